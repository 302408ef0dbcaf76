// The evaluation statistics window over fixed run figures, and the small
// rules of the main window's texts (progress, elapsed time).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestUtil.h"
#include "gui/ui/BLEUStat.h"
#include "gui/ui/ResultTexts.h"
#include "gui/ui/StatTableModel.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Launcher.h"

namespace kestar {

namespace {

using test::RecordingLauncher;

// A run of two orders: order 1 with 1,000 n-grams, 600 full, 150 partial and 20 repaired matches.
LastRun SampleRun() {
  // The arrays are indexed by the n-gram order itself, so slot 0 is a filler and slots 1 and 2
  // carry this run's unigrams and bigrams. For order 1 the total is 600 + 150 = 750 of 1,000
  // tokens, which the window shows as 75.00; the weighted 700.5 gives the precision of 70.05.
  LastRun run;
  RunResult& r = run.result;
  r.score = 0.5;
  r.candidateNgrams = {0, 1000, 400, 0, 0, 0};
  r.fullMatches = {0, 600, 100, 0, 0, 0};
  r.partialMatches = {0, 150, 100, 0, 0, 0};
  r.repairedMatches = {0, 20, 5, 0, 0, 0};
  r.matches = {0, 700.5, 160.25, 0, 0, 0};
  r.candidateLength = 1000;
  r.referenceLength = 1100;
  r.referenceCount = 3;
  r.currentSentence = 40;
  r.candidateWords = 1000;
  r.candidatePunctuation = 80;
  r.referenceWords = 302;  // 100 + 101 + 101
  r.referencePunctuation = 31;
  run.params.maxN = 2;
  run.logFileName = "/home/u/KestarLog7.xml";
  // This must come last, as it formats what has been set in r and run.params by now. A test that
  // changes the run afterwards keeps these texts, so any figure that then differs is worked out by
  // the window itself.
  run.texts = FormatResults(r, run.params, std::chrono::seconds(3725), NumberSeparators());
  return run;
}

}  // namespace

// Checks the statistics window against known run figures, and three text helpers without any
// window. QTest runs each private slot as a test of its own, and a slot ending in _data supplies
// the rows for the slot it is named after. The class has no fields, so the tests share nothing.
// Those with a window declare the run, the dialogs and the launcher before it, so that all three
// outlive it, then call show() before reading any widget by its object name.
class StatFormTest : public QObject {
  Q_OBJECT

  template <typename T>
  T* Child(QObject* parent, const char* name) {
    // findChild searches the whole widget tree for both the type and the object name, so a widget
    // renamed or changed to another class ends up here as null. QVERIFY cannot be used in a
    // function that returns a value, hence qFatal, which ends the whole test program and not just
    // the current test.
    T* child = parent->findChild<T*>(name);
    if (!child) qFatal("no child %s", name);
    return child;
  }
  QString Text(QObject* parent, const char* name) { return Child<QLineEdit>(parent, name)->text(); }

 private slots:
  void fillsEveryEditOnShow() {
    const LastRun run = SampleRun();
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    launcher.opens = false;
    TBLEUStatForm stat(run, launcher, dialogs);
    stat.show();
    QCOMPARE(stat.windowTitle(), QString("Kestar Statistics..."));
    QCOMPARE(Text(&stat, "edBLEUStat"), QString("0.5000"));
    QCOMPARE(Text(&stat, "edBLEU1Stat"), QString("% 70.05"));
    QCOMPARE(Text(&stat, "edBLEU2Stat"), QString("% 40.06"));
    // The run has maxN = 2, so the edit for order 3 holds a single space and not a zero
    // percentage.
    QCOMPARE(Text(&stat, "edBLEU3Stat"), QString(" "));
    // SampleRun sets no METEOR score, and the window has to say so instead of showing a number.
    QCOMPARE(Text(&stat, "edMETEORScoreStat"), QString("NAN"));
    QCOMPARE(Text(&stat, "edBP"), QString("0.9048"));  // exp(1 - 1100/1000)
    QCOMPARE(Text(&stat, "edR"), QString("1100"));
    QCOMPARE(Text(&stat, "edC"), QString("1000"));
    QCOMPARE(Text(&stat, "edSentCount"), QString("40"));
    QCOMPARE(Text(&stat, "candWords"), QString("1,000"));
    QCOMPARE(Text(&stat, "refAvgWords"), QString("101"));     // 100.67
    QCOMPARE(Text(&stat, "refAvgPunc"), QString("10"));       // 10.33
    QCOMPARE(Text(&stat, "candUnigrams"), QString("1,000"));  // punctuation off: the word counts
    QCOMPARE(Text(&stat, "refAvgUnigrams"), QString("101"));
  }

  void rowsFooterAndShowingTwice() {
    const LastRun run = SampleRun();
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    launcher.opens = false;
    TBLEUStatForm stat(run, launcher, dialogs);
    // The second pass proves that showing the window again refills the grid: rows added to the old
    // ones would make ten, and sums carried over would double the footer.
    for (int showing = 0; showing < 2; ++showing) {
      stat.show();
      DataGrid* grid = stat.grid();
      // The grid has a row for each of the orders 1 to 5, even though this run stops at maxN = 2.
      QCOMPARE(grid->DisplayedRowCount(), 5);
      // No Match: 1,000 - 600 full - 150 partial - 20 repaired.
      QCOMPARE(grid->DisplayedRow(0),
               (QStringList{"n=1", "600", "150", "20", "750", "700.50", "230", "1,000", "% 75.00"}));
      QCOMPARE(grid->DisplayedRow(1),
               (QStringList{"n=2", "100", "100", "5", "200", "160.25", "195", "400", "% 50.00"}));
      // An order without tokens has counts of zero but an empty ratio, since there is nothing to
      // divide by.
      QCOMPARE(grid->DisplayedRow(4), (QStringList{"n=5", "0", "0", "0", "0", "0.00", "0", "0", ""}));
      // Counts are summed over the orders: 600 + 100 full matches, 1,000 + 400 tokens, 700.50 +
      // 160.25 weighted. The ratio is averaged over the two orders that have one; counting the
      // three empty rows would give 25.00. The repaired column has no footer.
      QCOMPARE(grid->FooterText(StatTableModel::kFull), QString("700"));
      QCOMPARE(grid->FooterText(StatTableModel::kTokens), QString("1,400"));
      QCOMPARE(grid->FooterText(StatTableModel::kWeighted), QString("860.75"));
      QCOMPARE(grid->FooterText(StatTableModel::kRatio), QString("62.50"));  // average of 75 and 50, no "%"
      QCOMPARE(grid->FooterText(StatTableModel::kRepaired), QString());
      stat.hide();
    }
  }

  // The Credit Sources tab: each source's credit with its share of the
  // order's matches, the matches, and the pairs that earn most first.
  void creditTabShowsTheSourcesAndPairs() {
    LastRun run = SampleRun();
    // emplace returns a reference to the value now held by the run, so filling sources fills
    // run.creditSources.
    CreditSources& sources = run.creditSources.emplace();
    sources[CreditSource::kFull] = {0, 600, 100, 0, 0, 0};
    sources[CreditSource::kSynonym] = {0, 80.5, 40.25, 0, 0, 0};
    sources[CreditSource::kPairs] = {0, 20, 21, 0, 0, 0};
    sources.pairs["(+dA«»+yA)"] = {0, 5, 15, 0, 0, 0};
    sources.pairs["(+lAr«»$)"] = {0, 15, 5.5, 0, 0, 0};
    sources.pairs["(+Hm«»+Hn)"] = {0, 0, 0.5, 0, 0, 0};
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    TBLEUStatForm stat(run, launcher, dialogs);
    stat.show();
    auto* pages = Child<QTabWidget>(&stat, "statPages");
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(1), QString("Credit Sources"));
    // A widget on a page that is not current counts as hidden, so the tab must be selected before
    // isVisible can hold.
    pages->setCurrentIndex(1);
    auto* table = Child<QTableWidget>(&stat, "creditTable");
    QVERIFY(table->isVisible());
    QCOMPARE(table->columnCount(), 3);  // source, n=1, n=2
    // There is one row for each credit source, those without credit included, and one more for the
    // matches.
    QCOMPARE(table->rowCount(), static_cast<int>(kCreditSourceCount) + 1);
    const auto row = [](QTableWidget* grid, int r) {
      QStringList cells;
      for (int c = 0; c < grid->columnCount(); ++c) cells << grid->item(r, c)->text();
      return cells;
    };
    // 600 of 700.5 is 85.7%; 100 of 160.25 is 62.4%.
    QCOMPARE(row(table, 0), (QStringList{"Identical", "600.00 (85.7%)", "100.00 (62.4%)"}));
    QCOMPARE(row(table, 1), (QStringList{"Same root", "0.00 (0.0%)", "0.00 (0.0%)"}));
    QCOMPARE(row(table, 2), (QStringList{"Synonym", "80.50 (11.5%)", "40.25 (25.1%)"}));
    QCOMPARE(row(table, 6), (QStringList{"Feasible pairs", "20.00 (2.9%)", "21.00 (13.1%)"}));
    QCOMPARE(row(table, 8), (QStringList{"Matches", "700.50", "160.25"}));
    auto* pairs = Child<QTableWidget>(&stat, "creditPairsTable");
    QCOMPARE(pairs->rowCount(), 3);
    // The columns after the pair are its total, n=1 and n=2. The order goes by total credit: 15 +
    // 5.5 = 20.50 comes before 5 + 15 = 20.00, although the second pair earns more in bigrams and
    // was entered first.
    QCOMPARE(row(pairs, 0), (QStringList{"(+lAr«»$)", "20.50", "15.00", "5.50"}));
    QCOMPARE(row(pairs, 1), (QStringList{"(+dA«»+yA)", "20.00", "5.00", "15.00"}));
    QCOMPARE(row(pairs, 2), (QStringList{"(+Hm«»+Hn)", "0.50", "0.00", "0.50"}));
  }

  void punctuationOnCountsEveryUnigram() {
    LastRun run = SampleRun();
    run.params.usePunctuation = true;
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    launcher.opens = false;
    TBLEUStatForm stat(run, launcher, dialogs);
    stat.show();
    // With punctuation on, the candidate's unigrams are 1,000 words + 80 marks, and the
    // references' are (302 + 31) / 3.
    QCOMPARE(Text(&stat, "candUnigrams"), QString("1,080"));
    QCOMPARE(Text(&stat, "refAvgUnigrams"), QString("111"));  // 333 / 3
  }

  void noCandidateTokensHaveNoBrevityPenalty() {
    LastRun run = SampleRun();
    // The brevity penalty divides by the candidate length, so a length of zero has to give a text
    // and not a number.
    run.result.candidateLength = 0;
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    launcher.opens = false;
    TBLEUStatForm stat(run, launcher, dialogs);
    stat.show();
    QCOMPARE(Text(&stat, "edBP"), QString("N/A"));
  }

  void exportsTheGrid() {
    const LastRun run = SampleRun();
    QTemporaryDir dir;
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    launcher.opens = false;
    TBLEUStatForm stat(run, launcher, dialogs);
    stat.show();
    // No file answer has been set yet, so the chooser returns as if cancelled, which must pass
    // without a message.
    QTest::mouseClick(Child<QPushButton>(&stat, "btnExportText"), Qt::LeftButton);  // cancelled
    QVERIFY(dialogs.boxes.isEmpty());
    dialogs.fileAnswers = {dir.filePath("stat.txt")};
    QTest::mouseClick(Child<QPushButton>(&stat, "btnExportText"), Qt::LeftButton);
    const QByteArray text = test::ReadFile(dir.filePath("stat.txt"));
    QVERIFY(
        text.startsWith("n\tFull Match\tPartial Match\tRepaired Match\tTotal Match\tWeighted Match\tNo Match\t"
                        "Total Tokens\tRatio\r\n\r\nn=1\t600\t150\t20\t750\t700.50\t230\t1,000\t% 75.00\r\n"));
    // One line end for the header, one for the blank line and five for the rows make seven; a
    // footer line would be the eighth.
    QCOMPARE(text.count("\r\n"), 7);  // no footer line
    // The folder "missing" does not exist, so the write fails and must lead to exactly one message
    // that names the file.
    dialogs.fileAnswers = {dir.filePath("missing/stat.xlsx")};
    QTest::mouseClick(Child<QPushButton>(&stat, "btnExportExcel"), Qt::LeftButton);
    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY(dialogs.boxes[0].text.contains("stat.xlsx"));
  }

  // A name typed without an extension gets the export's own; one with an extension stays.
  void exportAddsTheMissingExtension_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("excel") << "btnExportExcel"
                           << "stat"
                           << "stat.xlsx";
    QTest::newRow("text") << "btnExportText"
                          << "stat"
                          << "stat.txt";
    QTest::newRow("text with its own") << "btnExportText"
                                       << "stat.tsv"
                                       << "stat.tsv";
    // A bare trailing dot counts as no extension, and the dot is not doubled.
    QTest::newRow("trailing dot") << "btnExportExcel"
                                  << "stat."
                                  << "stat.xlsx";
    // The leading dot of a hidden name does not start an extension, so ".stat" still gets one.
    QTest::newRow("hidden name") << "btnExportText"
                                 << ".stat"
                                 << ".stat.txt";
  }
  void exportAddsTheMissingExtension() {
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const LastRun run = SampleRun();
    QTemporaryDir dir;
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    TBLEUStatForm stat(run, launcher, dialogs);
    stat.show();
    dialogs.fileAnswers = {dir.filePath(typed)};
    // The temporary byte array lives until the end of the full expression, so the name pointer is
    // valid while Child searches.
    QTest::mouseClick(Child<QPushButton>(&stat, button.toLatin1().constData()), Qt::LeftButton);
    QVERIFY(dialogs.boxes.isEmpty());
    // The hidden filter is needed to list ".stat.txt". Comparing the whole listing also proves
    // that no second file was left under the name as typed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    QVERIFY(dialogs.choosers.last().filter.endsWith(";;All Files (*)"));
  }

  // The window says where the log is, or why the run has none.
  void saysWhereTheLogIs() {
    LastRun run = SampleRun();
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    TBLEUStatForm stat(run, launcher, dialogs);
    // The run is changed after the window was built, and the window must follow. It therefore has
    // to refer to the caller's run and read it at each show, not keep a copy.
    run.logFileName = "/home/u/.local/share/kestar/KestarLog3.xml";
    stat.show();
    QCOMPARE(Child<QLabel>(&stat, "logLocation")->text(),
             QString("Detailed log: /home/u/.local/share/kestar/KestarLog3.xml"));
    QVERIFY(Child<QPushButton>(&stat, "btnViewLog")->isEnabled());
    stat.hide();
    run.logFileName.clear();
    // With no log name, the note takes the place of the location and the button is disabled, as
    // there is nothing to open.
    run.logNote = kNoLogKept;
    stat.show();
    QCOMPARE(Child<QLabel>(&stat, "logLocation")->text(), QString(kNoLogKept));
    QVERIFY(!Child<QPushButton>(&stat, "btnViewLog")->isEnabled());
  }

  // The log becomes a page beside it, which the launcher is asked to open;
  // the log itself stays as it was.
  void viewLogWritesThePageBesideTheLog() {
    QTemporaryDir dir;
    LastRun run = SampleRun();
    const QByteArray log = test::ReadFile(QString(KESTAR_TEST_DATA) + "/sample-log.xml");
    test::WriteFile(dir.filePath("KestarLog7.xml"), log);
    run.logFileName = dir.filePath("KestarLog7.xml").toStdString();
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    TBLEUStatForm stat(run, launcher, dialogs);
    // The first folder does not exist, so the style sheet is found only if the search goes on to
    // the next one.
    stat.SetStylesheetFolders({dir.filePath("none").toStdString(), std::string(KESTAR_SOURCE_DIR) + "/docs"});
    stat.show();
    QTest::mouseClick(Child<QPushButton>(&stat, "btnViewLog"), Qt::LeftButton);
    // The page keeps the log's folder and base name; only the extension changes.
    QCOMPARE(launcher.opened, QStringList{dir.filePath("KestarLog7.html")});
    QVERIFY(dialogs.boxes.isEmpty());
    const QByteArray page = test::ReadFile(dir.filePath("KestarLog7.html"));
    QVERIFY(page.startsWith("<!DOCTYPE html"));
    QCOMPARE(page.count("<div class=\"sentence\""), 3);
    QVERIFY(page.contains("<title>Kestar log: turkish-fine, 22.12.2026 03:10:38</title>"));
    QCOMPARE(test::ReadFile(dir.filePath("KestarLog7.xml")), log);

    // A launcher that fails: the page is there, the message names it.
    launcher.opens = false;
    QTest::mouseClick(Child<QPushButton>(&stat, "btnViewLog"), Qt::LeftButton);
    // The second click reaches the launcher again, which makes two requests, but only the failed
    // one adds a message.
    QCOMPARE(launcher.opened.size(), 2);
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, "Cannot open the log file \"" + dir.filePath("KestarLog7.html") + "\"");
  }

  // No page, no launch: a missing log or style sheet is a message naming it.
  void viewLogReportsWhatIsMissing() {
    QTemporaryDir dir;
    LastRun run = SampleRun();
    run.logFileName = dir.filePath("KestarLog8.xml").toStdString();
    test::RecordingDialogs dialogs;
    RecordingLauncher launcher;
    TBLEUStatForm stat(run, launcher, dialogs);
    stat.SetStylesheetFolders({std::string(KESTAR_SOURCE_DIR) + "/docs"});
    stat.show();
    // Here the style sheet can be found and only the log is absent, so the message must be about
    // the log.
    QTest::mouseClick(Child<QPushButton>(&stat, "btnViewLog"), Qt::LeftButton);
    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY2(dialogs.boxes[0].text.contains("KestarLog8.xml"), qPrintable(dialogs.boxes[0].text));
    test::WriteFile(dir.filePath("KestarLog8.xml"), test::ReadFile(QString(KESTAR_TEST_DATA) + "/sample-log.xml"));
    // Now the log exists and the only folder searched does not, which leaves the style sheet as
    // the single cause.
    stat.SetStylesheetFolders({dir.filePath("share").toStdString()});
    QTest::mouseClick(Child<QPushButton>(&stat, "btnViewLog"), Qt::LeftButton);
    QCOMPARE(dialogs.boxes.size(), 2);
    QCOMPARE(dialogs.boxes[1].text, "Cannot find log.xsl; Kestar looked in:\n" + dir.filePath("share"));
    // Neither failure may reach the launcher or leave a page behind, even though the second one
    // had a readable log.
    QVERIFY(launcher.opened.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("KestarLog8.html")));
  }

  void progressRoundsHalfToEven_data() {
    QTest::addColumn<int>("sentence");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("start") << 0 << 8 << 0;
    // Exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives
    // 38. Plain rounding up would give 13 in the first case.
    QTest::newRow("12.5 down") << 1 << 8 << 12;
    QTest::newRow("37.5 up") << 3 << 8 << 38;
    QTest::newRow("62.5 down") << 5 << 8 << 62;
    QTest::newRow("one third") << 1 << 3 << 33;
    QTest::newRow("two thirds") << 2 << 3 << 67;
    QTest::newRow("end") << 100000 << 100000 << 100;
    // A total of zero means 0 percent, not a division by zero.
    QTest::newRow("unknown total") << 5 << 0 << 0;
  }
  void progressRoundsHalfToEven() {
    QFETCH(int, sentence);
    QFETCH(int, total);
    QFETCH(int, percent);
    QCOMPARE(ProgressPercent(sentence, total), percent);
  }

  void elapsedTime() {
    // Parts of a second are cut off, not rounded, so 999 ms is still zero. The hours do not wrap
    // into days: 100 hours simply widen the field to three digits.
    QCOMPARE(FormatElapsed(std::chrono::milliseconds(999)), std::string("00:00:00"));
    QCOMPARE(FormatElapsed(std::chrono::seconds(3725)), std::string("01:02:05"));
    QCOMPARE(FormatElapsed(std::chrono::hours(100)), std::string("100:00:00"));
  }

  void resultTextsUseTheSeparators() {
    RunResult r;
    r.score = 1234.56789;
    r.matches = {0, 1, 0, 0, 0, 0};
    r.candidateNgrams = {0, 3, 0, 0, 0, 0};
    r.meteorScore = 0.25;
    ScorerParams params;
    // The first separator is the decimal one, the second groups thousands. The score is rounded to
    // four decimals, so 1234.56789 becomes 1.234,5679, and one match in three candidates becomes
    // 33,33.
    const ResultTexts texts = FormatResults(r, params, {}, NumberSeparators{",", "."});
    QCOMPARE(texts.bleu, std::string("1.234,5679"));
    QCOMPARE(texts.precisions[1], std::string("% 33,33"));
    QCOMPARE(texts.precisions[2], std::string("-"));  // no candidate bigram
    QCOMPARE(texts.meteor, std::string("0,2500"));
  }
};

}  // namespace kestar

// QTEST_MAIN supplies the main function that runs the slots. Because the Q_OBJECT class is defined
// in a .cpp file, the moc output has to be included here, after the class.
QTEST_MAIN(kestar::StatFormTest)
#include "StatFormTest.moc"
