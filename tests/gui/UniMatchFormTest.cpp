// Drives the unigram match tool's window and its statistics window as a user
// would: file names typed, buttons clicked, boxes answered by the seam.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "GuiTestUtil.h"
#include "gui/unimatch/UniMatchForm.h"
#include "gui/unimatch/UniMatchStat.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/FileEdit.h"

namespace kestar {

// Checks the window through its widgets, found by object name, and through the counters of the
// tool behind it. Qt Test calls init() and cleanup() around each test slot, so a test starts with
// an empty temporary directory, an empty dialog recorder and a new form. Most tests go through
// Process(), which writes both inputs and clicks the button, then compare the output file, the
// recorded boxes or the grid. Answers for the file dialogs must be queued before the click that
// asks for them. The tests of the figures skip the run and fill a TUniMatch by hand.
class UniMatchFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<test::RecordingDialogs> dialogs_;
  std::unique_ptr<TUniMatchForm> form_;

  // Searches the whole tree below parent by object name and type. A missing child aborts the run
  // through qFatal, so callers use the result without a null check; renaming a widget in the form
  // therefore stops the tests here.
  template <typename T>
  T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(name);
    if (!child) qFatal("no child %s", name);
    return child;
  }
  // Builds a path inside the temporary directory without creating anything, so a test can also
  // name a file that must not exist. Needs dir_, hence valid only between init() and cleanup().
  QString File(const char* name) const { return dir_->filePath(name); }

  // Types the three file names and the threshold, then presses "Process".
  void Process(const QByteArray& decoded, const QByteArray& reference, int threshold,
               const QString& output = QString()) {
    test::WriteFile(File("decoded"), decoded);
    test::WriteFile(File("reference"), reference);
    Child<FileEdit>(form_.get(), "decodeFile")->setText(File("decoded"));
    Child<FileEdit>(form_.get(), "refFile")->setText(File("reference"));
    // An empty output stands for output.txt in the temporary directory. The name must be set even
    // then, because the form's own default is the relative name output.txt, which would land in
    // the working directory.
    Child<FileEdit>(form_.get(), "outFile")->setText(output.isEmpty() ? File("output.txt") : output);
    Child<QSpinBox>(form_.get(), "threshold")->setValue(threshold);
    QTest::mouseClick(Child<QPushButton>(form_.get(), "btnTransform"), Qt::LeftButton);
  }

  QString Text(QObject* parent, const char* name) { return Child<QLineEdit>(parent, name)->text(); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<test::RecordingDialogs>();
    // The form is built on the recorder, so the recorder has to exist first; cleanup() goes the
    // other way round and destroys the form before it.
    form_ = std::make_unique<TUniMatchForm>(*dialogs_);
    form_->show();
  }

  void cleanup() {
    form_.reset();
    dialogs_.reset();
    dir_.reset();
  }

  void startsWithItsDefaults() {
    QCOMPARE(form_->windowTitle(), QString("Suffix Based Unigram Match Tool"));
    QCOMPARE(Child<FileEdit>(form_.get(), "decodeFile")->text(), QString("best1w2-3.tr3"));
    QCOMPARE(Child<FileEdit>(form_.get(), "refFile")->text(), QString("words-test.tr"));
    QCOMPARE(Child<FileEdit>(form_.get(), "outFile")->text(), QString("output.txt"));
    QCOMPARE(Child<QSpinBox>(form_.get(), "threshold")->value(), 1);
    QVERIFY(Child<QCheckBox>(form_.get(), "cbDoubleCost")->isChecked());
    QVERIFY(!Child<QPushButton>(form_.get(), "btnStat")->isEnabled());
  }

  void browseButtonsFillTheFileNames() {
    // One answer for two clicks: the first browse takes it, the second finds the list empty, which
    // counts as a cancelled dialog and must leave the old name standing.
    dialogs_->fileAnswers = {File("chosen.txt")};
    QTest::mouseClick(Child<FileEdit>(form_.get(), "outFile")->browseButton(), Qt::LeftButton);
    QCOMPARE(Child<FileEdit>(form_.get(), "outFile")->text(), File("chosen.txt"));
    QTest::mouseClick(Child<FileEdit>(form_.get(), "refFile")->browseButton(), Qt::LeftButton);  // cancelled
    QCOMPARE(Child<FileEdit>(form_.get(), "refFile")->text(), QString("words-test.tr"));
  }

  void thresholdStaysWithinZeroToTen() {
    auto* threshold = Child<QSpinBox>(form_.get(), "threshold");
    threshold->setValue(42);
    QCOMPARE(threshold->value(), 10);
    // Selecting the text first makes the typed keys replace the 10 instead of being added to it.
    // The check asks only for a value in range, not for a particular one.
    threshold->selectAll();
    QTest::keyClicks(threshold, "-3");
    QVERIFY(threshold->value() >= 0 && threshold->value() <= 10);
  }

  void distanceButtons() {
    auto* character = Child<QPushButton>(form_.get(), "btnCalculateDistance");
    auto* suffix = Child<QPushButton>(form_.get(), "btnSuffixDistance");
    QTest::mouseClick(character, Qt::LeftButton);
    QCOMPARE(Text(form_.get(), "edDistance"), QString("6"));
    QTest::mouseClick(suffix, Qt::LeftButton);
    QCOMPARE(Text(form_.get(), "edDistance"), QString("3"));
    // Without the double cost each distance falls by one, from 6 to 5 by characters and from 3 to
    // 2 by suffixes. The order of the clicks matters, since both buttons write to the same
    // edDistance box.
    Child<QCheckBox>(form_.get(), "cbDoubleCost")->setChecked(false);
    QTest::mouseClick(character, Qt::LeftButton);
    QCOMPARE(Text(form_.get(), "edDistance"), QString("5"));
    QTest::mouseClick(suffix, Qt::LeftButton);
    QCOMPARE(Text(form_.get(), "edDistance"), QString("2"));
    // Only the second word changes here, and the suffix distance jumps from 2 to 9999, far beyond
    // the largest threshold of 10.
    Child<QLineEdit>(form_.get(), "edWord2")->setText("okul+lAr");
    QTest::mouseClick(suffix, Qt::LeftButton);
    QCOMPARE(Text(form_.get(), "edDistance"), QString("9999"));
  }

  void processWritesTheFileAndEnablesStatistics() {
    // ev+lAr has no equal on the first reference line and becomes ev+dA at distance 2, within the
    // threshold of 3; this is the single entry in histogram[2]. okul shares no root with that line
    // and stays. The last ev+lAr finds itself and stays too. The empty line is kept, and the LF
    // input comes out with CRLF.
    Process("ev+lAr okul\n\nev+lAr\n", "ev+dA ev+HmHz\n\nev+dA ev+lAr\n", 3);
    QCOMPARE(test::ReadFile(File("output.txt")), QByteArray("ev+dA okul\r\n\r\nev+lAr\r\n"));
    QCOMPARE(dialogs_->boxes.size(), 1);
    QCOMPARE(dialogs_->boxes[0].kind, QString("warning"));
    QCOMPARE(dialogs_->boxes[0].text, QString("Output file has been generated!"));
    QVERIFY(Child<QPushButton>(form_.get(), "btnStat")->isEnabled());
    QCOMPARE(form_->tool().replacedCount, 1);
    QCOMPARE(form_->tool().histogram[2], 1);
  }

  void sizeMismatchWritesNothingAndResets() {
    // A good run comes first, so that there are counts and rows for the failed run to clear and
    // the statistics button is already enabled. Its own message box is dropped before the second
    // run, which has three lines against four.
    Process("ev\n", "ev\n", 1);
    dialogs_->boxes.clear();
    Process("a\nb\nc\n", "a\nb\nc\nd\n", 1, File("other.txt"));
    QCOMPARE(dialogs_->boxes.size(), 1);
    QCOMPARE(dialogs_->boxes[0].kind, QString("error"));
    QCOMPARE(dialogs_->boxes[0].text, QString("File size mismatch!"));
    QVERIFY(!QFile::exists(File("other.txt")));
    QCOMPARE(form_->tool().TotalWords(), 0);
    QVERIFY(form_->tool().statData.empty());
    QVERIFY(Child<QPushButton>(form_.get(), "btnStat")->isEnabled());  // stays enabled once enabled
  }

  void fileFailuresNameTheFile() {
    Child<FileEdit>(form_.get(), "decodeFile")->setText(File("absent.txt"));
    QTest::mouseClick(Child<QPushButton>(form_.get(), "btnTransform"), Qt::LeftButton);
    QCOMPARE(dialogs_->boxes.size(), 1);
    QVERIFY2(dialogs_->boxes[0].text.contains("absent.txt"), qPrintable(dialogs_->boxes[0].text));

    dialogs_->boxes.clear();
    // The directory "missing" is never created, so the output can't be opened. Matching has been
    // done by then, which is why fullMatchCount is 1 while the button, with no completed run in
    // this test, remains disabled.
    Process("ev+lAr\n", "ev+lAr\n", 1, File("missing/out.txt"));
    QCOMPARE(dialogs_->boxes.size(), 1);
    QCOMPARE(dialogs_->boxes[0].kind, QString("error"));
    QVERIFY2(dialogs_->boxes[0].text.contains("out.txt"), qPrintable(dialogs_->boxes[0].text));
    QCOMPARE(form_->tool().fullMatchCount, 1);  // the statistics of the run stay
    QVERIFY(!Child<QPushButton>(form_.get(), "btnStat")->isEnabled());
  }

  void statisticsWindowShowsTheRunAndExports() {
    Process("ev+lAr okul ev+yA\nev+lAr\n", "ev+dA ev+HmHz\nev+dA ev+lAr\n", 3);
    // Answers are taken in order, so they must follow the order of the export clicks below: Excel
    // first, then text.
    dialogs_->fileAnswers = {File("stat.xlsx"), File("stat.txt")};
    QString total, replaced, percent, average, histo2, footer;
    int rows = -1;
    bool shown = false;
    // The click on btnStat doesn't return until the modal window closes, so the work inside it is
    // queued beforehand and runs in that window's event loop. The lambda only collects values: a
    // failing QCOMPARE would return from the lambda before btnClose is clicked and leave the
    // window open. Capturing the locals by reference works because they outlive the blocked click.
    QTimer::singleShot(0, this, [&] {
      auto* stat = qobject_cast<TstatForm*>(QApplication::activeModalWidget());
      if (!stat) return;
      shown = true;
      total = Text(stat, "totalWords");
      replaced = Text(stat, "edtotalReplaced");
      percent = Text(stat, "totalReplacedPercent");
      average = Text(stat, "avgDist");
      histo2 = Text(stat, "histo2");
      rows = stat->grid()->DisplayedRowCount();
      footer = stat->grid()->FooterText(0);
      QTest::mouseClick(Child<QPushButton>(stat, "btnExportExcel"), Qt::LeftButton);
      QTest::mouseClick(Child<QPushButton>(stat, "btnExportText"), Qt::LeftButton);
      QTest::mouseClick(Child<QPushButton>(stat, "btnClose"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(form_.get(), "btnStat"), Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(total, QString("4"));
    QCOMPARE(replaced, QString("2"));
    // 2 replaced words out of 4 give 50.0 percent. The average divides by the replaced words
    // alone: (2 + 2) / 2 = 2.000, where dividing by all 4 words would give 1.000.
    QCOMPARE(percent, QString("%50.0"));
    QCOMPARE(average, QString("2.000"));
    QCOMPARE(histo2, QString("2 (%50.0)"));
    QCOMPARE(rows, 4);
    QCOMPARE(footer, QString("Total 4"));

    // A blank line follows the headings, and empty fields keep their tabs, so that each row has
    // six columns. Distance is filled in for the replaced words only, and the sentence number
    // turns to 2 with the second input line.
    QCOMPARE(test::ReadFile(File("stat.txt")),
             QByteArray("Sentence\tStatus\tDecoded (Original)\tReplaced By (Reference Corresponding)\tDistance\t"
                        "Above Threshold Match\r\n\r\n"
                        "1\tReplaced Match\tev+lAr\tev+dA\t2\t\r\n"
                        "1\tNo Root Match\tokul\t\t\t\r\n"
                        "1\tReplaced Match\tev+yA\tev+dA\t2\t\r\n"
                        "2\tFull Match\tev+lAr\t\t\t\r\n"));
    const QByteArray sheet = test::ZipMember(File("stat.xlsx"), "xl/worksheets/sheet1.xml");
    const QByteArray strings = test::ZipMember(File("stat.xlsx"), "xl/sharedStrings.xml");
    // Row 1 holds the headings, so the four words take rows 2 to 5: E2 is the distance of the
    // first word, A5 the sentence number of the last.
    QVERIFY(sheet.contains("<c r=\"A2\"><v>1</v></c>"));
    QVERIFY(sheet.contains("<c r=\"E2\"><v>2</v></c>"));
    QVERIFY(sheet.contains("<c r=\"A5\"><v>2</v></c>"));
    QVERIFY(sheet.contains("r=\"A6\""));  // the footer row
    for (const char* text : {"Sentence", "Above Threshold Match", "Replaced Match", "okul"}) {
      QVERIFY2(strings.contains(QByteArray(">") + text + "<"), text);
    }
    const test::XlsxCellInfo totalCell = test::XlsxCellAt(File("stat.xlsx"), "A6");  // a number, shown "Total 4"
    QCOMPARE(totalCell.type, QString("n"));
    QCOMPARE(totalCell.value, QString("4"));
    QCOMPARE(totalCell.format, QString("\"Total \"#,##0"));
  }

  void twoRunsBeforeOneShowing() {
    Process("ev+lAr okul\nev\n", "ev+dA\nev\n", 3);
    // With a threshold of 0 the distance of 2 is too large, so kitap+lAr is left unreplaced and
    // its candidate kitap+dA moves to the last column. The single row shows that nothing of the
    // first run is left.
    Process("kitap+lAr\n", "kitap+dA\n", 0);
    TstatForm* stat = form_->statForm();
    // show() returns at once, unlike the click on btnStat, so the window can be checked directly
    // without a timer.
    stat->show();
    QCOMPARE(stat->grid()->DisplayedRowCount(), 1);
    QCOMPARE(stat->grid()->DisplayedRow(0), (QStringList{"1", "Unreplaced Match", "kitap+lAr", "", "2", "kitap+dA"}));
    QCOMPARE(Text(stat, "totalWords"), QString("1"));
    QCOMPARE(Text(stat, "totalUnreplacedMatchPercent"), QString("%100.0"));
    stat->hide();
  }

  // Closed, the window lets go of its views; shown again, its filter and
  // grouping are as they were, over the rows of the last run.
  void closingKeepsTheFilterAndTheGroupingForTheNextShowing() {
    Process("ev+lAr okul ev+yA\nev+lAr\n", "ev+dA\nev+lAr\n", 3);
    TstatForm* stat = form_->statForm();
    stat->show();
    // Column 2 is the decoded word: the filter drops okul and leaves 3 of the 4 rows. Grouping by
    // column 1, the status, may reorder them, so the first row is remembered for comparison after
    // reopening.
    stat->grid()->SetFilterText(2, "ev");
    stat->grid()->GroupBy(1);
    const QStringList first = stat->grid()->DisplayedRow(0);
    QCOMPARE(stat->grid()->DisplayedRowCount(), 3);
    stat->hide();
    QCOMPARE(stat->grid()->DisplayedRowCount(), 0);  // nothing kept while closed
    stat->show();
    QCOMPARE(stat->grid()->filterEdit(2)->text(), QString("ev"));
    QCOMPARE(stat->grid()->groupColumns(), QList<int>{1});
    QCOMPARE(stat->grid()->DisplayedRowCount(), 3);
    QCOMPARE(stat->grid()->DisplayedRow(0), first);
    QCOMPARE(stat->grid()->groupTree()->model()->rowCount(), 2);  // Full Match, Replaced Match
    stat->hide();
  }

  // Enter in a filter cell filters and stays there: no default button fires.
  void enterInAFilterCellKeepsTheWindow() {
    Process("ev+lAr okul\nev\n", "ev+dA\nev\n", 3);
    TstatForm* stat = form_->statForm();
    stat->show();
    QApplication::setActiveWindow(stat);
    // Keyboard focus needs an active window; without this wait the hasFocus() check below could
    // fail for reasons unrelated to the grid.
    QVERIFY(QTest::qWaitForWindowActive(stat));
    const int all = stat->grid()->DisplayedRowCount();
    QVERIFY(all > 1);
    dialogs_->fileAnswers = {File("unasked.xlsx")};  // taken only if an export asked
    QLineEdit* filter = stat->grid()->filterEdit(2);
    filter->setFocus();
    QTest::keyClicks(filter, "okul");
    // Return and the keypad's Enter are separate key codes in Qt, so both are tried. An export
    // would take the queued answer and bring the size from 1 to 0.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(filter, key);
      QVERIFY(stat->isVisible());
      QCOMPARE(stat->grid()->DisplayedRowCount(), 1);
      QCOMPARE(dialogs_->fileAnswers.size(), 1);
      QVERIFY(filter->hasFocus());
    }
    stat->hide();
  }

  void figuresOfTwoHundredWords() {
    TUniMatch tool;
    tool.fullMatchCount = 120;
    tool.replacedCount = 50;
    tool.unreplacedCount = 20;
    tool.noRootMatchCount = 10;
    // Entry 0 is the sum of the distances, 30*1 + 15*2 + 5*3 = 75, and the others count words by
    // distance. The average is then 75 / 50 replaced words = 1.500, while the boxes give shares of
    // all 200 words, such as 15 / 200 = 7.5 percent. Entries 1 to 3 add up to replacedCount, so
    // change them together.
    tool.histogram = {30 + 30 + 15, 30, 15, 5, 0, 0, 0, 0, 0, 0, 0};
    TstatForm stat(tool, *dialogs_);
    // Set before showing, so that the expected texts with a decimal point don't depend on the
    // default separators.
    stat.SetSeparators(NumberSeparators{".", ","});
    stat.show();
    QCOMPARE(Text(&stat, "totalWords"), QString("200"));
    QCOMPARE(Text(&stat, "edtotalFullMatch"), QString("120"));
    QCOMPARE(Text(&stat, "totalFullMatchPercent"), QString("%60.0"));
    QCOMPARE(Text(&stat, "totalReplacedPercent"), QString("%25.0"));
    QCOMPARE(Text(&stat, "totalUnreplacedMatchPercent"), QString("%10.0"));
    QCOMPARE(Text(&stat, "totalNoRootMatchPercent"), QString("%5.0"));
    QCOMPARE(Text(&stat, "avgDist"), QString("1.500"));
    QCOMPARE(Text(&stat, "histo1"), QString("30 (%15.0)"));
    QCOMPARE(Text(&stat, "histo2"), QString("15 (%7.5)"));
    QCOMPARE(Text(&stat, "histo3"), QString("5 (%2.5)"));
    QCOMPARE(Text(&stat, "histo10"), QString("0 (%0.0)"));

    // No words at all: no division by zero.
    tool.fullMatchCount = tool.replacedCount = tool.unreplacedCount = tool.noRootMatchCount = 0;
    tool.histogram.fill(0);
    // The figures are refreshed on showing, so the window has to be hidden and shown again to pick
    // up the changed counters.
    stat.hide();
    stat.show();
    QCOMPARE(Text(&stat, "totalWords"), QString("0"));
    QCOMPARE(Text(&stat, "totalFullMatchPercent"), QString("%0.0"));
    QCOMPARE(Text(&stat, "avgDist"), QString("0"));
    QCOMPARE(Text(&stat, "histo1"), QString("0 (%0.0)"));
    QCOMPARE(stat.grid()->FooterText(0), QString("Total 0"));
  }

  void histogramBoxesShowTheirWholeText() {
    TUniMatch tool;
    tool.replacedCount = 7888;
    // Makes the total 52587, of which 7888 is 14.9999 percent, shown as 15.0. That gives a long,
    // realistic text to measure.
    tool.fullMatchCount = 52587 - 7888;
    tool.histogram = {7888, 7888, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TstatForm stat(tool, *dialogs_);
    stat.SetSeparators(NumberSeparators{".", ","});
    stat.show();
    // histo10 has a count of 0 here, yet it must have room for the same long text, so its own text
    // isn't compared.
    for (const char* name : {"histo1", "histo10"}) {
      auto* box = Child<QLineEdit>(&stat, name);
      const QString shown = QString("7888 (%15.0)");
      if (QByteArray(name) == "histo1") QCOMPARE(box->text(), shown);
      // Inside the frame and the line edit's own margin of 2 pixels a side.
      const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
      const int room = box->width() - 2 * frame - 4 - box->textMargins().left() - box->textMargins().right();
      QVERIFY2(room >= box->fontMetrics().horizontalAdvance(shown), name);
    }
  }

  void cancelledExportWritesNothing() {
    Process("ev\n", "ev\n", 1);
    TstatForm* stat = form_->statForm();
    stat->show();
    dialogs_->boxes.clear();
    QTest::mouseClick(Child<QPushButton>(stat, "btnExportText"), Qt::LeftButton);  // no answer: cancelled
    QVERIFY(dialogs_->boxes.isEmpty());
    // Now the dialog is answered, but with a path in a directory that doesn't exist: unlike a
    // cancelled dialog, a failed write must produce one box, naming the file.
    dialogs_->fileAnswers = {File("missing/stat.txt")};
    QTest::mouseClick(Child<QPushButton>(stat, "btnExportText"), Qt::LeftButton);
    QCOMPARE(dialogs_->boxes.size(), 1);
    QVERIFY(dialogs_->boxes[0].text.contains("stat.txt"));
    stat->hide();
  }
};

}  // namespace kestar

// Supplies a main() that creates the QApplication the widgets need and runs the test slots. The
// moc include below is required because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(kestar::UniMatchFormTest)
#include "UniMatchFormTest.moc"
