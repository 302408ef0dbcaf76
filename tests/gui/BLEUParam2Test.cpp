// Drives the parameters dialog as a user would: picker choices by keys,
// buttons clicked, cells edited in place, every box answered by the seam.
// The scorer it is given is scored before and after OK, and a profile saved
// here is run from the command line.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <deque>

#include <sys/mount.h>

#include "GuiTestUtil.h"
#include "ProfilePickerDouble.h"
#include "engine/BLEUMod2.h"
#include "gui/settings/BLEUParam2.h"
#include "gui/settings/ExceptSyn.h"
#include "gui/settings/WordNetLoader.h"
#include "gui/settings/meteorParams.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/FileEdit.h"
#include "gui/widgets/Launcher.h"
#include "gui/widgets/Navigator.h"
#include "settings/WordNet.h"

namespace kestar {

namespace {

// Answers input boxes and questions from queues (empty: Cancel / No).
class ScriptedDialogs : public test::RecordingDialogs {
 public:
  std::deque<std::optional<QString>> inputs;
  std::deque<bool> answers;

  bool Confirm(QWidget*, const QString& text) override {
    boxes.append({"confirm", text});
    return Answer();
  }
  bool ConfirmWarning(QWidget*, const QString& text) override {
    boxes.append({"confirm-warning", text});
    return Answer();
  }
  std::optional<QString> InputText(QWidget*, const QString& caption, const QString& prompt,
                                   const QString& value) override {
    boxes.append({"input", caption + "|" + prompt + "|" + value});
    if (inputs.empty()) return std::nullopt;
    std::optional<QString> text = inputs.front();
    inputs.pop_front();
    return text;
  }
  Box Last() const { return boxes.isEmpty() ? Box{"none", ""} : boxes.last(); }
  int Count(const QString& kind) const {
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.kind == kind; }));
  }

 private:
  bool Answer() {
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

using test::RecordingLauncher;

using PickerDouble = test::PickerDouble;

const QString kSource = KESTAR_SOURCE_DIR;

QString ExampleFile(const char* name) { return kSource + "/examples/" + name; }

}  // namespace

class BLEUParam2Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<RecordingLauncher> launcher_;
  std::unique_ptr<TBLEUMod2> engine_;
  std::unique_ptr<WordNet> wordNet_;
  std::unique_ptr<PickerDouble> picker_;
  std::unique_ptr<TBLEUParamForm2> form_;

  template <typename T>
  T* Child(const char* name, QObject* parent = nullptr) {
    T* child = (parent ? parent : form_.get())->findChild<T*>(name);
    if (!child) qFatal("no child %s", name);
    return child;
  }
  QString Home() const { return dir_->path() + "/home"; }
  bool mounted_ = false;  // a read-only tmpfs on the home
  QString HomeFile(const QString& name) const { return Home() + "/" + name; }
  test::RecordingDialogs::Box LastBox() const { return dialogs_->Last(); }
  QComboBox* Profiles() { return Child<QComboBox>("profiles"); }
  QStringList ProfileEntries() {
    QStringList entries;
    for (int i = 0; i < Profiles()->count(); ++i) entries << Profiles()->itemText(i);
    return entries;
  }

  void Create() {
    form_ = std::make_unique<TBLEUParamForm2>(*engine_, *wordNet_, Home().toStdString(), *dialogs_, *launcher_);
    form_->SetMainPicker(picker_.get());
  }
  // A profile whose Max N tells it apart.
  void SaveNamed(const QString& name, int maxN) {
    Profile profile;
    profile.params.maxN = maxN;
    SaveProfile(profile, HomeFile(name + ".prof").toStdString(), Home().toStdString());
  }
  void Reshow() {
    form_->hide();
    form_->show();
  }
  // The user steps the picker by keys, as the arrow keys of a drop-down do.
  void StepPicker(int steps) {
    for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(Profiles(), steps < 0 ? Qt::Key_Up : Qt::Key_Down);
  }
  // A choice in the picker's list, as the list's popup makes it.
  void ChooseEntry(int index) {
    Profiles()->setCurrentIndex(index);
    emit Profiles()->activated(index);
  }
  // Brings the button's page to the front, then clicks it.
  void Press(QAbstractButton* button) {
    auto* pages = Child<QTabWidget>("pages");
    for (QWidget* w = button; w; w = w->parentWidget()) {
      if (pages->indexOf(w) >= 0) pages->setCurrentWidget(w);
    }
    QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void Click(const char* name) { Press(Child<QAbstractButton>(name)); }
  void Nav(const char* name, const char* navigator = "pairsNavigator") {
    Press(Child<QToolButton>(name, Child<Navigator>(navigator)));
  }
  bool TabShown(const char* page) {
    auto* pages = Child<QTabWidget>("pages");
    return pages->isTabVisible(pages->indexOf(Child<QWidget>(page)));
  }
  QTableView* PairsTable() { return Child<DataGrid>("pairsGrid")->tableView(); }
  // Opens the editor of a cell by F2 and returns it.
  QWidget* EditCell(QTableView* table, int row, int column) {
    const QModelIndex index = table->model()->index(row, column);
    table->setCurrentIndex(index);
    QTest::keyClick(table, Qt::Key_F2);
    QWidget* editor = table->indexWidget(index);
    if (!editor) qFatal("no editor at %d,%d", row, column);
    return editor;
  }
  void TypeInto(QWidget* editor, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->selectAll();
      QTest::keyClicks(line, text);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
      spin->selectAll();
      QTest::keyClicks(spin, text);
    }
  }
  static QByteArray RunCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(KESTAR_CLI, arguments);
    if (!cli.waitForFinished(60000)) qFatal("kestar did not finish");
    if (cli.exitCode() != 0) qWarning("kestar: %s", cli.readAllStandardError().constData());
    return cli.readAllStandardOutput();
  }
  static double JsonScore(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object().value("score").toDouble(-1);
  }
  static double Score(TBLEUMod2& engine) {
    return engine
        .Evaluate(ExampleFile("candidate.txt").toStdString(),
                  std::vector<std::string>{ExampleFile("reference0.txt").toStdString(),
                                           ExampleFile("reference1.txt").toStdString()})
        .score;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QDir().mkpath(Home());
    dialogs_ = std::make_unique<ScriptedDialogs>();
    launcher_ = std::make_unique<RecordingLauncher>();
    engine_ = std::make_unique<TBLEUMod2>();
    wordNet_ = std::make_unique<WordNet>();
    picker_ = std::make_unique<PickerDouble>();
  }

  void cleanup() {
    if (mounted_) ::umount2(Home().toLocal8Bit().constData(), MNT_DETACH);
    mounted_ = false;
    form_.reset();
    picker_.reset();
    wordNet_.reset();
    engine_.reset();
    launcher_.reset();
    dialogs_.reset();
    dir_.reset();
  }

  void startsWithTheDataModelsControls() {
    Create();
    QCOMPARE(form_->windowTitle(), QString("Kestar Parameters"));
    QCOMPARE(Child<QTabWidget>("pages")->currentWidget(), Child<QWidget>("pageGeneral"));
    QVERIFY(!Child<QCheckBox>("cbUsePunct")->isChecked());
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 4);
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->maximum(), 5);
    QCOMPARE(Child<QComboBox>("cbMatchType")->count(), 3);
    QCOMPARE(Child<QComboBox>("cbMatchType")->itemText(1), QString("Kestar (Only Root Match)"));
    QVERIFY(!Child<QCheckBox>("cbCalcMeteor")->isChecked());
    QCOMPARE(Child<QDoubleSpinBox>("synonymPenalty")->value(), 1.0);
    QCOMPARE(Child<QDoubleSpinBox>("synonymPenalty")->singleStep(), 0.1);
    QCOMPARE(Child<QDoubleSpinBox>("seHypernym3")->decimals(), 2);
    QCOMPARE(Child<QSpinBox>("seDistT")->value(), 4);
    QVERIFY(Child<QPushButton>("btnExceptSyn")->isHidden());
    QCOMPARE(Child<QPushButton>("btnSave")->text(), QString("&OK"));
    QCOMPARE(Child<QToolButton>("navInsert", Child<Navigator>("pairsNavigator"))->toolTip(), QString("Insert rule"));
    // Surface matching: neither the root nor the pairs page.
    QVERIFY(!TabShown("pageRootMatching"));
    QVERIFY(!TabShown("pageFeasiblePairs"));
  }

  void firstStartWithNoProfileAppliesWithoutWritingFiles() {
    Create();
    form_->show();
    QCOMPARE(ProfileEntries(), QStringList{"< New profile... >"});
    QCOMPARE(Profiles()->currentIndex(), -1);
    QVERIFY(dialogs_->boxes.isEmpty());
    Child<QSpinBox>("seBLEUMaxN")->setValue(3);
    Child<QComboBox>("cbMatchType")->setCurrentIndex(1);
    Click("btnSave");
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    QCOMPARE(engine_->params().maxN, 3);
    QCOMPARE(int(engine_->params().matchType), int(kOnlyRootMatch));
    QVERIFY(QDir(Home()).isEmpty());
  }

  // The roots of plain text: a stemmer's language, kept by the profile and shown again.
  void rootsChoiceReachesTheScorerAndTheProfile() {
    Profile stems;
    stems.params.matchType = kOnlyRootMatch;
    stems.params.roots = "stem:finnish";
    SaveProfile(stems, HomeFile("stems.prof").toStdString(), Home().toStdString());
    Create();
    form_->show();
    QCOMPARE(Profiles()->currentText(), QString("stems"));
    auto* roots = Child<QComboBox>("cbRoots");
    QCOMPARE(roots->currentData().toString(), QString("stem:finnish"));
    QCOMPARE(roots->itemData(0).toString(), QString());
    roots->setCurrentIndex(roots->findData(QString("stem:turkish")));
    Click("btnSave");
    QCOMPARE(engine_->params().roots, std::string("stem:turkish"));
    Profile saved;
    LoadProfile(saved, HomeFile("stems.prof").toStdString(), Home().toStdString(), nullptr);
    QCOMPARE(saved.params.roots, std::string("stem:turkish"));
  }

  void cancelChangesNothingOutsideTheControls() {
    Create();
    form_->show();
    Child<QSpinBox>("seBLEUMaxN")->setValue(2);
    Click("btnCancel");
    QCOMPARE(form_->result(), int(QDialog::Rejected));
    QCOMPARE(engine_->params().maxN, 4);
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 2);
    form_->show();  // the next showing takes the scorer's values again
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 4);
  }

  void newProfileCancelledThenOkStoresZero() {
    SaveNamed("a", 2);
    Create();
    form_->show();
    QCOMPARE(Profiles()->currentText(), QString("a"));
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 2);
    StepPicker(-1);  // "< New profile... >", cancelled
    QCOMPARE(LastBox().kind, QString("input"));
    QCOMPARE(LastBox().text, QString("New profile...|Please enter new profile name:|"));
    QCOMPARE(Profiles()->currentIndex(), 0);
    Click("btnSave");
    QCOMPARE(form_->rememberedProfileIndex(), 0);
    QCOMPARE(QDir(Home()).entryList(QDir::Files).size(), 3);  // a's files only
    const int asked = dialogs_->Count("input");
    Reshow();  // the new-profile entry again, and the name is asked at once
    QCOMPARE(Profiles()->currentIndex(), 0);
    QCOMPARE(dialogs_->Count("input"), asked + 1);
  }

  void existingNameAnsweredNoSavesNothing() {
    SaveNamed("a", 2);
    Create();
    form_->show();
    const QByteArray before = test::ReadFile(HomeFile("a.prof"));
    Child<QSpinBox>("seBLEUMaxN")->setValue(5);
    dialogs_->inputs = {QString("a")};
    dialogs_->answers = {false};
    StepPicker(-1);
    QCOMPARE(LastBox().kind, QString("confirm-warning"));
    QCOMPARE(LastBox().text,
             QString("This profile name is already in use. Do you really want to \noverwrite this profile?"));
    QCOMPARE(test::ReadFile(HomeFile("a.prof")), before);
    QCOMPARE(Profiles()->currentIndex(), 0);
  }

  void newProfileBetweenTwoIsSelectedInBothPickers() {
    SaveNamed("a", 1);
    SaveNamed("c", 3);
    Create();
    form_->show();
    QCOMPARE(Profiles()->currentText(), QString("c"));
    Child<QSpinBox>("seBLEUMaxN")->setValue(2);
    dialogs_->inputs = {QString("b")};
    ChooseEntry(0);
    QCOMPARE(ProfileEntries(), (QStringList{"< New profile... >", "a", "b", "c"}));
    QCOMPARE(Profiles()->currentIndex(), 2);
    QCOMPARE(picker_->items, (std::vector<std::string>{"a", "b", "c"}));
    QCOMPARE(picker_->index, 1);
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 2);  // a copy of the values on screen
    QVERIFY(test::ReadFile(HomeFile("b.prof")).contains("Max N=2"));
  }

  void badNewNamesAreRefused() {
    Create();
    form_->show();
    dialogs_->inputs = {QString("../x")};
    StepPicker(1);  // from nothing to the new-profile entry
    QCOMPARE(LastBox().kind, QString("error"));
    QVERIFY(LastBox().text.contains("../x"));
    QVERIFY(QDir(Home()).isEmpty());
    QVERIFY(!QFile::exists(dir_->filePath("x.prof")));
  }

  void deletingReselectsTheRememberedEntry() {
    SaveNamed("a", 1);
    SaveNamed("b", 2);
    SaveNamed("c", 3);
    test::WriteFile(HomeFile("b.exs"), "word1\tword2\tpos\n");
    Create();
    form_->show();
    StepPicker(-1);  // b
    Click("btnSave");
    QCOMPARE(form_->rememberedProfileIndex(), 2);
    form_->show();
    QCOMPARE(Profiles()->currentText(), QString("b"));
    dialogs_->answers = {true};
    Click("btnProfDelete");
    QCOMPARE(LastBox().text, QString("Do you really want to delete this profile?"));
    QVERIFY(!QFile::exists(HomeFile("b.prof")));
    QVERIFY(!QFile::exists(HomeFile("b.data")));
    QVERIFY(QFile::exists(HomeFile("b.exs")));
    QCOMPARE(Profiles()->currentText(), QString("c"));  // entry 2 again, loaded
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 3);
    QCOMPARE(picker_->index, 1);
  }

  void movingPairsExchangesValuesAndSelection() {
    ScorerParams params;
    params.matchType = kFineGrainedMatch;
    params.feasiblePairs = {{"p", "p2", 0.1, ""}, {"q", "q2", 0.2, "n"}, {"r", "r2", 0.3, ""}};
    engine_->SetParams(params);
    Create();
    form_->show();
    QVERIFY(TabShown("pageFeasiblePairs"));
    Child<QTabWidget>("pages")->setCurrentWidget(Child<QWidget>("pageFeasiblePairs"));
    QTableView* table = PairsTable();
    QCOMPARE(Child<DataGrid>("pairsGrid")->FooterText(0), QString("3"));
    QVERIFY(!Child<QPushButton>("btnUp")->isEnabled());  // first row
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(Child<DataGrid>("pairsGrid")->CurrentRow(), 1);
    QVERIFY(Child<QPushButton>("btnUp")->isEnabled());
    Click("btnUp");
    auto cell = [&](int row, int column) { return table->model()->index(row, column).data().toString(); };
    QCOMPARE((QStringList{cell(0, 2), cell(1, 2), cell(2, 2)}), (QStringList{"q", "p", "r"}));
    QCOMPARE((QStringList{cell(0, 0), cell(1, 0)}), (QStringList{"1", "2"}));  // row numbers stay
    QCOMPARE(cell(0, 5), QString("n"));
    QCOMPARE(Child<DataGrid>("pairsGrid")->CurrentRow(), 0);
    QVERIFY(!Child<QPushButton>("btnUp")->isEnabled());
    QVERIFY(Child<QPushButton>("btnDown")->isEnabled());
    Nav("navLast");
    QVERIFY(!Child<QPushButton>("btnDown")->isEnabled());
    Click("btnSave");
    QCOMPARE(engine_->params().feasiblePairs[0].pair1, std::string("q"));
  }

  void pairsAreEditedInPlaceAndOkStoresTheOpenCell() {
    Create();
    form_->show();
    Child<QComboBox>("cbMatchType")->setCurrentIndex(2);
    QTableView* table = PairsTable();
    Nav("navInsert");
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(Child<DataGrid>("pairsGrid")->FooterText(0), QString("1"));
    table->setCurrentIndex(table->model()->index(0, 1));
    QTest::keyClick(table, Qt::Key_Space);  // ticks "Active"
    QCOMPARE(table->model()->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QWidget* editor = EditCell(table, 0, 2);
    TypeInto(editor, "+dA");
    QTest::keyClick(editor, Qt::Key_Return);
    editor = EditCell(table, 0, 4);
    QCOMPARE(static_cast<QDoubleSpinBox*>(editor)->maximum(), 1.0);
    TypeInto(editor, "7");  // beyond the range: the field keeps its bounds
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(table->model()->index(0, 4).data(Qt::EditRole).toDouble(), 1.0);
    editor = EditCell(table, 0, 3);
    TypeInto(editor, "+yA");  // still being edited when OK is pressed
    Click("btnSave");
    QCOMPARE(engine_->params().feasiblePairs, (std::vector<FeasiblePair>{{"+dA", "+yA", 1, ""}}));

    // Deleting asks first; No keeps the row.
    form_->show();
    table->setCurrentIndex(table->model()->index(0, 2));
    dialogs_->answers = {false, true};
    Nav("navDelete");
    QCOMPARE(LastBox().kind, QString("confirm"));
    QCOMPARE(table->model()->rowCount(), 1);
    Nav("navDelete");
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(Child<DataGrid>("pairsGrid")->FooterText(0), QString("0"));
  }

  void pagesAndPanelsFollowTheSchemeAndCheckBoxes_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("pairs");
    QTest::newRow("surface") << 0 << false << false;
    QTest::newRow("only root") << 1 << true << false;
    QTest::newRow("fine grained") << 2 << true << true;
  }
  void pagesAndPanelsFollowTheSchemeAndCheckBoxes() {
    QFETCH(int, scheme);
    QFETCH(bool, root);
    QFETCH(bool, pairs);
    // By the user.
    Create();
    form_->show();
    Child<QComboBox>("cbMatchType")->setCurrentIndex((scheme + 1) % 3);
    Child<QComboBox>("cbMatchType")->setCurrentIndex(scheme);
    QCOMPARE(TabShown("pageRootMatching"), root);
    QCOMPARE(TabShown("pageFeasiblePairs"), pairs);
    // By FromParams on showing.
    ScorerParams params;
    params.matchType = static_cast<unsigned char>(MatchTypeOfIndex(scheme));
    params.useSynonyms = scheme == 1;
    params.replaceWithReferences = scheme == 2;
    engine_->SetParams(params);
    Child<QComboBox>("cbMatchType")->setCurrentIndex((scheme + 1) % 3);
    Reshow();
    QCOMPARE(TabShown("pageRootMatching"), root);
    QCOMPARE(TabShown("pageFeasiblePairs"), pairs);
    QCOMPARE(Child<QWidget>("panelSyn")->isHidden(), scheme != 1);
    QCOMPARE(Child<QWidget>("panelThreshold")->isHidden(), scheme != 2);
    // By LoadProfile.
    test::WriteFile(HomeFile("p.prof"), QString("[General]\nMatch Type=%1\nReplace With Reference N-Grams=%2\n"
                                                "[Root Match]\nUse Synonyms=%3\n")
                                            .arg(scheme)
                                            .arg(scheme == 1 ? 1 : 0)
                                            .arg(scheme == 2 ? 1 : 0)
                                            .toUtf8());
    Child<QComboBox>("cbMatchType")->setCurrentIndex((scheme + 1) % 3);
    form_->refreshProfiles();
    QCOMPARE(Profiles()->currentText(), QString("p"));
    QCOMPARE(TabShown("pageRootMatching"), root);
    QCOMPARE(TabShown("pageFeasiblePairs"), pairs);
    QCOMPARE(Child<QWidget>("panelSyn")->isHidden(), scheme != 2);
    QCOMPARE(Child<QWidget>("panelThreshold")->isHidden(), scheme != 1);
    // And the check boxes by the user.
    Child<QCheckBox>("cbUseSyn")->setChecked(scheme != 2);
    QCOMPARE(Child<QWidget>("panelSyn")->isHidden(), scheme == 2);
  }

  void lookupTestsShowTheirMessages() {
    test::WriteFile(HomeFile("wn.csv"),
                    "word;senseNo;synsetID;pos;hypernymID\nev;1;s1;n;s2\nkonut;1;s1;n;s2\nyap\xc4\xb1;1;s2;n;\n"
                    "ev;2;s3;v;\n");
    test::WriteFile(HomeFile("w.prof"), "[Root Match]\nWordNET File=wn.csv\nUse Synonyms=1\n[General]\nMatch Type=1\n");
    Create();
    form_->show();
    dialogs_->inputs = {QString("ev"), QString("konut")};
    Click("btnTestSynonym");
    QCOMPARE(LastBox().kind, QString("information"));
    QCOMPARE(LastBox().text, QString("Synonym!"));
    QVERIFY(dialogs_->boxes[dialogs_->boxes.size() - 3].text.startsWith("Root 1|"));
    QVERIFY(wordNet_->synonymCache.Find(PairKey("ev", "konut")) != nullptr);  // the scorer's cache
    dialogs_->inputs = {QString("ev"), std::nullopt};                         // Cancel gives the empty text
    Click("btnTestSynonym");
    QCOMPARE(LastBox().kind, QString("error"));
    QCOMPARE(LastBox().text, QString("Not Synonym!"));
    dialogs_->inputs = {QString(""), QString("ev")};
    Click("btnTestHypernym");
    QCOMPARE(LastBox().kind, QString("error"));
    QCOMPARE(LastBox().text, QString("No Hypernym Match!"));
    dialogs_->inputs = {QString::fromUtf8("yap\xc4\xb1"), QString("ev")};
    Click("btnTestHypernym");
    QCOMPARE(LastBox().kind, QString("information"));
    QCOMPARE(LastBox().text, QString("Hypernym Match !\n\rLevel = 1"));
    dialogs_->inputs = {QString("ev")};
    Click("btnGetPos");
    QCOMPARE(LastBox().text, QString("POS=n/v"));
    QCOMPARE(dialogs_->boxes[dialogs_->boxes.size() - 2].text, QString("Root||"));
  }

  // The Root Matching page with its file field on screen.
  FileEdit* ShowWordnetField() {
    form_->show();
    Child<QComboBox>("cbMatchType")->setCurrentIndex(1);
    Child<QCheckBox>("cbUseSyn")->setChecked(true);
    Child<QTabWidget>("pages")->setCurrentWidget(Child<QWidget>("pageRootMatching"));
    return Child<FileEdit>("wordnetFile");
  }

  // The full-size word net, chosen with the browse button, loads on a worker
  // under a busy cursor while the window goes on; then the tests ask it.
  void choosingAWordnetFileLoadsItInTheBackground() {
    const QString packed = QString(KESTAR_SHARED_DATA) + "/wordnet-en/pwn30-en.table.csv.gz";
    if (!QFile::exists(packed)) QSKIP("wordnet-en/pwn30-en.table.csv.gz not found in " KESTAR_SHARED_DATA);
    const QString table = dir_->filePath("pwn30-en.csv");
    QProcess gzip;
    gzip.setStandardOutputFile(table);
    gzip.start("gzip", {"-dc", packed});
    QVERIFY(gzip.waitForFinished(60000) && gzip.exitCode() == 0);
    Create();
    FileEdit* field = ShowWordnetField();
    dialogs_->fileAnswers = {table};
    QTest::mouseClick(field->browseButton(), Qt::LeftButton);
    QCOMPARE(field->text(), table);
    QVERIFY(form_->wordnetLoader().busy());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QCOMPARE(wordNet_->size(), 0u);  // the rows are put in place by the window's thread
    QTRY_VERIFY_WITH_TIMEOUT(!form_->wordnetLoader().busy(), 110000);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(wordNet_->size(), 206941u);
    QCOMPARE(QString::fromStdString(wordNet_->file()), table);
    dialogs_->inputs = {QString("dog"), QString("canine")};
    Click("btnTestHypernym");
    QCOMPARE(LastBox().text, QString("Hypernym Match !\n\rLevel = 1"));
    dialogs_->inputs = {QString("dog")};
    Click("btnGetPos");
    QCOMPARE(LastBox().text, QString("POS=n/v"));
    QCOMPARE(dialogs_->Count("error"), 0);
  }

  // A test pressed before the file shown has loaded loads it first, and a
  // test before any file leaves no "no match" in the cache behind.
  void testsTestTheFileShown() {
    test::WriteFile(HomeFile("a.csv"), "word;senseNo;synsetID;pos;hypernymID\nev;1;s1;n;s2\nbina;1;s2;n;\n");
    test::WriteFile(HomeFile("b.csv"), "word;senseNo;synsetID;pos;hypernymID\nev;1;s1;n;\nkonut;1;s1;n;\n");
    Create();
    FileEdit* field = ShowWordnetField();
    dialogs_->inputs = {QString("ev"), QString("bina")};
    Click("btnTestHypernym");
    QCOMPARE(LastBox().text, QString("No Hypernym Match!"));
    QCOMPARE(wordNet_->hypernymCache.Find(PairKey("ev", "bina")), nullptr);
    // Typed, not yet settled: the test loads it.
    field->lineEdit()->setText("a.csv");
    dialogs_->inputs = {QString("ev"), QString("bina")};
    Click("btnTestHypernym");
    QCOMPARE(LastBox().text, QString("Hypernym Match !\n\rLevel = 1"));
    QCOMPARE(QString::fromStdString(wordNet_->file()), HomeFile("a.csv"));
    // Another file, dropped on the field.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(HomeFile("b.csv"))});
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field->lineEdit(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field->lineEdit(), &drop);
    QCOMPARE(field->text(), HomeFile("b.csv"));
    dialogs_->inputs = {QString("konut"), QString("ev")};
    Click("btnTestSynonym");
    QCOMPARE(LastBox().text, QString("Synonym!"));
    delete mime;
    // A file that is not there is named, not tested.
    field->lineEdit()->setText("gone.csv");
    const int inputs = dialogs_->Count("input");
    Click("btnTestSynonym");
    QCOMPARE(LastBox().kind, QString("error"));
    QCOMPARE(LastBox().text, QString("WordNET file can not be found!"));
    QCOMPARE(dialogs_->Count("input"), inputs);
  }

  // A profile saved into a home that cannot be written names the folder. The
  // home is a read-only tmpfs (modes do not stop root); skipped without one.
  void aSaveIntoAFolderThatCannotBeWrittenNamesIt() {
    SaveNamed("a", 3);
    Create();
    form_->show();
    ChooseEntry(1);  // a
    if (::mount("tmpfs", Home().toLocal8Bit().constData(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
      QSKIP("no read-only folder here (a read-only tmpfs cannot be mounted)");
    }
    mounted_ = true;
    Click("btnProfSave");
    QCOMPARE(LastBox().kind, QString("error"));
    QVERIFY2(LastBox().text.contains("the folder \"" + Home() + "\" cannot be written"), qPrintable(LastBox().text));
  }

  void badFilesAreReportedAndTheWorkingCopyStays() {
    test::WriteFile(HomeFile("a.prof"), "[General]\nMax N=2\n[Root Match]\nWordNET File=missing.csv\n");
    Create();
    form_->show();
    QCOMPARE(LastBox().kind, QString("error"));
    QCOMPARE(LastBox().text, QString("WordNET file can not be found!"));
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 2);
    // Loaded from the main window while hidden: silent.
    form_->hide();
    const int boxes = static_cast<int>(dialogs_->boxes.size());
    form_->controller().MainPickerChanged(0);
    QCOMPARE(static_cast<int>(dialogs_->boxes.size()), boxes);

    test::WriteFile(HomeFile("b.prof"), "[General]\nMax N=5\n[Feasible Pairs]\nData File=b.data\n");
    test::WriteFile(HomeFile("b.data"), "use\tpair1\tpair2\tpenalty\tappliesToPOS\n1\t+a\t+b\tx\t\n");
    form_->show();
    Child<QSpinBox>("seBLEUMaxN")->setValue(3);
    ChooseEntry(2);  // b
    QCOMPARE(LastBox().kind, QString("error"));
    QVERIFY2(LastBox().text.contains(HomeFile("b.data")), qPrintable(LastBox().text));
    QCOMPARE(Child<QSpinBox>("seBLEUMaxN")->value(), 3);
  }

  void tenThousandPairsStayUsable() {
    Profile big;
    std::vector<FeasiblePairRow> rows(10000);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = {0, i % 2 == 0, "+m" + std::to_string(i), "+n", 0.5, ""};
    big.params.matchType = kFineGrainedMatch;
    big.SetFeasiblePairs(std::move(rows));
    SaveProfile(big, HomeFile("big.prof").toStdString(), Home().toStdString());
    Create();
    form_->show();
    Child<QTabWidget>("pages")->setCurrentWidget(Child<QWidget>("pageFeasiblePairs"));
    QCOMPARE(PairsTable()->model()->rowCount(), 10000);
    QCOMPARE(Child<DataGrid>("pairsGrid")->FooterText(0), QString("10,000"));
    Nav("navLast");
    QCOMPARE(Child<DataGrid>("pairsGrid")->CurrentRow(), 9999);
    Click("btnUp");
    QCOMPARE(PairsTable()->model()->index(9998, 2).data().toString(), QString("+m9999"));
    Click("btnSave");
    QCOMPARE(engine_->params().feasiblePairs.size(), 5000u);
  }

  void okAppliesTheLoadedProfileToTheScorer() {
    for (const char* name : {"example.prof", "example.data", "example.exs", "wordnet.csv"}) {
      QVERIFY(QFile::copy(ExampleFile("home/") + name, HomeFile(name)));
    }
    const double before = Score(*engine_);
    Create();
    form_->show();
    QCOMPARE(Profiles()->currentText(), QString("example"));
    QCOMPARE(Score(*engine_), before);  // loading alone does not apply
    Click("btnSave");
    const double after = Score(*engine_);
    QVERIFY(after != before);
    const QByteArray json =
        RunCli({"evaluate", "--profile", "example", "--home", Home(), "-c", ExampleFile("candidate.txt"), "-r",
                ExampleFile("reference0.txt"), ExampleFile("reference1.txt"), "--json"});
    QCOMPARE(JsonScore(json), after);
  }

  void aProfileSavedHereRunsFromTheCommandLineAsItsOptions() {
    QVERIFY(QFile::copy(ExampleFile("home/wordnet.csv"), HomeFile("wordnet.csv")));
    Create();
    form_->show();
    Child<QComboBox>("cbMatchType")->setCurrentIndex(2);
    Child<QSpinBox>("seBLEUMaxN")->setValue(3);
    Child<QCheckBox>("cbUseSyn")->setChecked(true);
    dialogs_->fileAnswers = {HomeFile("wordnet.csv")};
    QTest::mouseClick(Child<FileEdit>("wordnetFile")->browseButton(), Qt::LeftButton);
    Child<QDoubleSpinBox>("synonymPenalty")->setValue(0.9);
    Child<QDoubleSpinBox>("seHypernym1")->setValue(0.7);
    Child<QDoubleSpinBox>("seHypernym2")->setValue(0.5);
    Child<QDoubleSpinBox>("seHypernym3")->setValue(0.3);
    Child<QCheckBox>("cbCalcMeteor")->setChecked(true);
    Child<QDoubleSpinBox>("edMeteorAlpha", form_->meteorForm())->setValue(0.6);
    QTableView* table = PairsTable();
    Nav("navInsert");
    table->setCurrentIndex(table->model()->index(0, 1));
    QTest::keyClick(table, Qt::Key_Space);
    for (const auto& [column, text] :
         std::vector<std::pair<int, QString>>{{2, "+dA"}, {3, "+yA"}, {4, "0.8"}, {5, "n"}}) {
      QWidget* editor = EditCell(table, 0, column);
      TypeInto(editor, text);
      QTest::keyClick(editor, Qt::Key_Return);
    }
    dialogs_->inputs = {QString("edited")};
    StepPicker(1);
    QCOMPARE(Profiles()->currentText(), QString("edited"));
    Click("btnSave");

    test::WriteFile(dir_->filePath("pairs.data"), "use\tpair1\tpair2\tpenalty\tappliesToPOS\n1\t+dA\t+yA\t0.8\t\n");
    const QStringList files{
        "-c",    ExampleFile("candidate.txt"), "-r", ExampleFile("reference0.txt"), ExampleFile("reference1.txt"),
        "--json"};
    const QByteArray fromProfile = RunCli(QStringList{"evaluate", "--profile", "edited", "--home", Home()} + files);
    const QByteArray fromOptions =
        RunCli(QStringList{"evaluate", "--scheme", "fine", "--max-n", "3", "--synonyms", "--wordnet",
                           HomeFile("wordnet.csv"), "--synonym-penalty", "0.9", "--hypernym-penalties", "0.7,0.5,0.3",
                           "--pairs", dir_->filePath("pairs.data"), "--alpha", "0.6", "--meteor"} +
               files);
    QVERIFY(fromProfile.contains("\"score\""));
    QCOMPARE(fromProfile, fromOptions);
    QCOMPARE(JsonScore(fromProfile), Score(*engine_));  // and as OK applied it here
  }

  void meteorDialogHoldsTheWorkingCopy() {
    Create();
    TmeteorParamsForm* meteor = form_->meteorForm();
    QCOMPARE(meteor->windowTitle(), QString("METEOR Score Parameters..."));
    auto* alpha = Child<QDoubleSpinBox>("edMeteorAlpha", meteor);
    auto* beta = Child<QDoubleSpinBox>("edMeteorBeta", meteor);
    QCOMPARE(alpha->value(), 0.82);
    QCOMPARE(beta->maximum(), 100.0);
    QCOMPARE(Child<QDoubleSpinBox>("edMeteorGamma", meteor)->value(), 0.21);
    alpha->setValue(0.5);
    QCOMPARE(form_->controller().profile().params.meteorAlpha, 0.5);
    beta->setValue(250);  // kept within its range
    QCOMPARE(form_->controller().profile().params.meteorBeta, 100.0);
    auto* link = Child<QLabel>("meteorLink", meteor);
    emit link->linkActivated(kMeteorDescriptionUrl);
    QCOMPARE(launcher_->opened, QStringList{kMeteorDescriptionUrl});
  }

  // Reopened after the link had the focus, the dialog starts on OK again.
  void meteorDialogReopensOnOk() {
    Create();
    TmeteorParamsForm* meteor = form_->meteorForm();
    auto* ok = Child<QPushButton>("btnOk", meteor);
    auto* link = Child<QLabel>("meteorLink", meteor);
    for (int opening = 0; opening < 2; ++opening) {
      meteor->show();
      QApplication::setActiveWindow(meteor);
      QVERIFY(QTest::qWaitForWindowActive(meteor));
      QCOMPARE(QApplication::focusWidget(), ok);
      link->setFocus(Qt::TabFocusReason);
      QCOMPARE(QApplication::focusWidget(), link);
      meteor->hide();
    }
  }

  void exceptionalSynonymsOkKeepsAndCancelDropsThePendingRow() {
    test::WriteFile(HomeFile("a.prof"), "[General]\nMax N=4\n");
    test::WriteFile(HomeFile("a.exs"),
                    "word1\tword2\tpos\nsev\tbe\xc4\x9f"
                    "en\tv\n");
    Create();
    form_->show();
    TExceptSynForm* form = form_->exceptSynForm();
    QCOMPARE(form->windowTitle(), QString("Exceptional Synonyms..."));
    DataGrid* grid = form->grid();
    QCOMPARE(grid->FooterText(0), QString("Count = 1"));
    QCOMPARE(grid->DisplayedCaptions(), (QStringList{"Word 1", "Word 2", "POS"}));
    form->show();
    auto* navigator = Child<Navigator>("exceptSynNavigator", form);
    QTest::mouseClick(Child<QToolButton>("navInsert", navigator), Qt::LeftButton);
    TypeInto(EditCell(grid->tableView(), grid->CurrentRow(), 0), "ev");
    QTest::mouseClick(Child<QPushButton>("btnOk", form), Qt::LeftButton);
    QCOMPARE(form_->controller().profile().exceptSyn.size(), 2u);
    QCOMPARE(form_->controller().profile().exceptSyn[0].word1, std::string("ev"));  // ordered by Word 1

    form->show();
    QTest::mouseClick(Child<QToolButton>("navInsert", navigator), Qt::LeftButton);
    TypeInto(EditCell(grid->tableView(), grid->CurrentRow(), 0), "zz");
    QTest::mouseClick(Child<QPushButton>("btnCancel", form), Qt::LeftButton);
    QCOMPARE(form_->controller().profile().exceptSyn.size(), 2u);
    QCOMPARE(grid->FooterText(0), QString("Count = 2"));
    // The table travels with the profile.
    Click("btnProfSave");
    QVERIFY(test::ReadFile(HomeFile("a.exs")).contains("ev\t"));
  }
};

}  // namespace kestar

QTEST_MAIN(kestar::BLEUParam2Test)
#include "BLEUParam2Test.moc"
