// Drives the main window as a user would: files named, buttons clicked,
// boxes answered by the seam, runs waited for through runFinished. Every
// test has its own Kestar home in a temporary folder.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

#include "GuiTestUtil.h"
#include "gui/settings/BLEUParam2.h"
#include "gui/ui/BLEU.h"
#include "gui/ui/BLEUStat.h"
#include "gui/ui/EvaluationJob.h"
#include "gui/ui/ResultTexts.h"
#include "gui/ui/Session.h"
#include "gui/ui/StatTableModel.h"
#include "gui/unimatch/UniMatchForm.h"
#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Launcher.h"
#include "settings/Profile.h"

namespace kestar {

namespace {

using test::RecordingLauncher;

// Accepts Ctrl+U's shortcut override, as a line edit with that key bound does.
class ClaimsCtrlU : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_U)) {
      event->accept();
    }
    return false;
  }
};

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<test::RecordingDialogs> dialogs_;
  RecordingLauncher launcher_;
  std::unique_ptr<TBLEUForm> form_;
  QString home_;
  QString unwritable_;  // made by MakeUnwritableFolder
  bool mounted_ = false;

  // A folder that cannot be written: by its mode, or for root (whom modes do
  // not stop) a read-only tmpfs mounted on it. False when neither can be had.
  bool MakeUnwritableFolder(const QString& path) {
    QDir().mkpath(path);
    unwritable_ = path;
    if (::geteuid() != 0) return QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    mounted_ = ::mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    return mounted_;
  }

  // Found without qFatal, so that a failure still reaches cleanup (and its unmount).
  QString StatusText() {
    auto* line = form_->findChild<QLabel*>("statusLine");
    return line ? line->text() : QString();
  }

  template <typename T>
  T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(name);
    if (!child) qFatal("no child %s", name);
    return child;
  }
  QString File(const QString& name) const { return dir_->filePath(name); }
  QString Text(const char* name) { return Child<QLineEdit>(form_.get(), name)->text(); }
  QPushButton* ButtonOf(const char* name) { return Child<QPushButton>(form_.get(), name); }
  QListWidget* List() { return Child<QListWidget>(form_.get(), "refFileList"); }

  void MakeForm() {
    form_ = std::make_unique<TBLEUForm>(*dialogs_, launcher_, Bytes(home_));
    form_->show();
  }

  void SetFiles(const QString& candidate, const QStringList& references) {
    Child<QLineEdit>(form_.get(), "edCandFile")->setText(candidate);
    List()->clear();
    List()->addItems(references);
  }

  // Writes a candidate and `references` identical references.
  void WriteCorpus(const QByteArray& candidate, const QByteArray& reference, int references = 1) {
    test::WriteFile(File("cand.txt"), candidate);
    QStringList names;
    for (int i = 0; i < references; ++i) {
      names << File(QString("ref%1.txt").arg(i));
      test::WriteFile(names.last(), reference);
    }
    SetFiles(File("cand.txt"), names);
  }

  // Clicks Evaluate and waits until the window is idle again.
  bool Run() {
    QSignalSpy finished(form_.get(), &TBLEUForm::runFinished);
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    return finished.wait(60000);
  }

  void WriteSessionText(const QByteArray& text) {
    QDir().mkpath(home_);
    test::WriteFile(home_ + "/session.ini", text);
  }

  void SaveNamedProfile(const char* name, int maxN) {
    Profile profile;
    profile.params.maxN = maxN;
    QDir().mkpath(home_);
    SaveProfile(profile, ProfilePath(Bytes(home_), name), Bytes(home_));
  }

  // A candidate of many short lines, so that a run lasts long enough to be stopped.
  void WriteLongCorpus(int lines) {
    QByteArray text;
    for (int i = 0; i < lines; ++i) text += "ev+lAr gel+DH ve git+DH .\n";
    WriteCorpus(text, text);
  }

  // Presses `button`, which opens a modal window, and hands that window to
  // `answer` once it is up; `answer` must close it.
  void WithModal(QAbstractButton* button, const std::function<void(QWidget*)>& answer) {
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &poll, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        poll.stop();
        answer(modal);
      }
    });
    poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  QStringList BoxTexts(const QString& kind) const {
    QStringList texts;
    for (const auto& box : dialogs_->boxes) {
      if (box.kind == kind) texts << box.text;
    }
    return texts;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    home_ = dir_->filePath("home");
    dialogs_ = std::make_unique<test::RecordingDialogs>();
    launcher_.opened.clear();
  }

  void cleanup() {
    if (mounted_) ::umount2(unwritable_.toLocal8Bit().constData(), MNT_DETACH);
    if (!unwritable_.isEmpty() && !mounted_)
      QFile::setPermissions(unwritable_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mounted_ = false;
    unwritable_.clear();
    form_.reset();
    dialogs_.reset();
    dir_.reset();
  }

  void startsIdleWithItsCaptions() {
    MakeForm();
    QCOMPARE(form_->windowTitle(), QString("Kestar MT Evaluation Tool..."));
    QVERIFY(ButtonOf("btnEvaluate")->isVisible());
    QVERIFY(!ButtonOf("btnStop")->isVisible());
    QVERIFY(!ButtonOf("btnStats")->isEnabled());
    QVERIFY(!Child<QProgressBar>(form_.get(), "progBar")->isVisible());
    QVERIFY(!Child<QToolButton>(form_.get(), "btnRefDelete")->isEnabled());
    QCOMPARE(Child<QLabel>(form_.get(), "labelNumOfRefFiles")->text(), QString("0 reference(s)"));
    QCOMPARE(ButtonOf("btnEvaluate")->text(), QString("&Evaluate !"));
    QCOMPARE(ButtonOf("btnStop")->toolTip(), QString("Stop evaluation process!"));
    QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
  }

  void logNumbering_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList() << "KestarLog1.xml";
    QTest::newRow("1 and 2") << QStringList{"KestarLog1.xml", "KestarLog2.xml"} << "KestarLog3.xml";
    QTest::newRow("only 2") << QStringList{"KestarLog2.xml"} << "KestarLog1.xml";
  }
  void logNumbering() {
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QDir().mkpath(home_);
    for (const QString& name : present) test::WriteFile(home_ + "/" + name, "old");
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n");
    QVERIFY(Run());
    QCOMPARE(QString::fromStdString(form_->lastRun().logFileName), home_ + "/" + expected);
    QVERIFY(test::ReadFile(home_ + "/" + expected).contains("<?xml"));
    for (const QString& name : present) QCOMPARE(test::ReadFile(home_ + "/" + name), QByteArray("old"));
  }

  // What the statistics window says of the log.
  QString StatLogText() {
    QString text;
    WithModal(ButtonOf("btnStats"), [&](QWidget* modal) {
      text = Child<QLabel>(modal, "logLocation")->text();
      static_cast<QDialog*>(modal)->accept();
    });
    return text;
  }

  // Sends a drag of local files onto `target` and drops it; false when the drag was refused.
  static bool DropFiles(QWidget* target, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }

  void filesDroppedOnTheFieldAndTheList() {
    MakeForm();
    auto* candidate = Child<QLineEdit>(form_.get(), "edCandFile");
    QVERIFY(DropFiles(candidate, {File("c.txt"), File("d.txt")}));
    QCOMPARE(candidate->text(), File("c.txt"));
    QVERIFY(DropFiles(List()->viewport(), {File("r0.txt"), File("r1.txt")}));
    QVERIFY(DropFiles(List()->viewport(), {File("r2.txt")}));
    QCOMPARE(List()->count(), 3);
    QCOMPARE(List()->item(2)->text(), File("r2.txt"));
    QCOMPARE(Child<QLabel>(form_.get(), "labelNumOfRefFiles")->text(), QString("3 reference(s)"));
    // Not a local file: left to the widget, which takes no URL.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/r.txt")});
    QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
  }

  // Each run's files go first in Recent; an entry puts its files back; the list outlives the session.
  void recentSetsOfFiles() {
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n", 2);
    QVERIFY(Run());
    const QStringList first{File("ref0.txt"), File("ref1.txt")};
    test::WriteFile(File("other.txt"), "a b\n");
    SetFiles(File("other.txt"), {File("ref0.txt")});
    QVERIFY(Run());
    auto* menu = Child<QMenu>(form_.get(), "recentMenu");
    QCOMPARE(Child<QToolButton>(form_.get(), "btnRecent")->menu(), menu);
    Child<QAction>(menu, "actionRecent1")->trigger();  // the older set
    QCOMPARE(Text("edCandFile"), File("cand.txt"));
    QCOMPARE(List()->count(), 2);
    QCOMPARE(List()->item(1)->text(), first[1]);
    QCOMPARE(Child<QLabel>(form_.get(), "labelNumOfRefFiles")->text(), QString("2 reference(s)"));
    QVERIFY(Run());  // the same set again: first, and not twice
    form_->close();
    const Session saved = ReadSession(Bytes(home_ + "/session.ini"));
    QCOMPARE(saved.recent.size(), size_t{2});
    QCOMPARE(saved.recent[0].candidateFile, Bytes(File("cand.txt")));
    QCOMPARE(saved.recent[0].referenceFiles.size(), size_t{2});
    QCOMPARE(saved.recent[1], (FileSet{Bytes(File("other.txt")), {Bytes(File("ref0.txt"))}}));
    form_.reset();
    MakeForm();
    menu = Child<QMenu>(form_.get(), "recentMenu");
    SetFiles("", {});
    Child<QAction>(menu, "actionRecent1")->trigger();
    QCOMPARE(Text("edCandFile"), File("other.txt"));
    QCOMPARE(List()->count(), 1);
    Child<QAction>(menu, "actionClearRecent")->trigger();
    QStringList entries;
    for (const QAction* action : menu->actions()) entries << action->text();
    QCOMPARE(entries, (QStringList{"No recent files", "", "&Clear Recent"}));
    form_->close();
    QVERIFY(ReadSession(Bytes(home_ + "/session.ini")).recent.empty());
  }

  // The candidate chooser opens on the file shown, with its filter selected
  // (All Files when no other matches); with no file shown it opens where the
  // last chooser left off, also after a restart.
  void choosersStartNearTheFileShown_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("filter");
    QTest::newRow("reference") << "sys.ref0"
                               << "Reference Files (*.ref*)";
    QTest::newRow("text") << "sys.txt"
                          << "Text Files (*.txt*)";
    QTest::newRow("other") << "sys.hyp"
                           << "All Files (*)";
    QTest::newRow("no extension") << "output"
                                  << "All Files (*)";
  }
  void choosersStartNearTheFileShown() {
    QFETCH(QString, shown);
    QFETCH(QString, filter);
    MakeForm();
    QDir().mkpath(File("corpus"));
    QDir().mkpath(File("picked"));
    Child<QLineEdit>(form_.get(), "edCandFile")->setText(File("corpus/" + shown));
    dialogs_->fileAnswers = {File("picked/c.txt")};
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnCandSelect"), Qt::LeftButton);
    QCOMPARE(dialogs_->choosers.size(), 1);
    QCOMPARE(dialogs_->choosers[0].start.folder, File("corpus"));
    QCOMPARE(dialogs_->choosers[0].start.file, File("corpus/" + shown));
    QCOMPARE(dialogs_->choosers[0].start.selectedFilter, filter);
    QCOMPARE(Text("edCandFile"), File("picked/c.txt"));
    // References open near the candidate when the list is empty, then near the last reference.
    SetFiles(File("corpus/" + shown), {});
    dialogs_->filesAnswers = {{File("picked/r0.txt")}};
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnRefAdd"), Qt::LeftButton);
    QCOMPARE(dialogs_->choosers.last().start.folder, File("corpus"));
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnRefAdd"), Qt::LeftButton);  // cancelled
    QCOMPARE(dialogs_->choosers.last().start.folder, File("picked"));
    form_->close();
    form_.reset();
    dialogs_ = std::make_unique<test::RecordingDialogs>();  // a new program: nothing in memory
    MakeForm();
    SetFiles("", {});
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnCandSelect"), Qt::LeftButton);
    QCOMPARE(dialogs_->choosers.last().start.folder, File("picked"));
    QCOMPARE(dialogs_->choosers.last().start.selectedFilter, QString());
  }

  void emptyReferenceEntriesInTheSessionAreDropped() {
    WriteSessionText(
        "[Reference Files]\nTotal Reference Files=4\nReference File Path 0=/data/r0\nReference File Path 1=\n"
        "Reference File Path 3=/data/r3\n");
    MakeForm();
    QCOMPARE(List()->count(), 2);
    QCOMPARE(List()->item(0)->text(), QString("/data/r0"));
    QCOMPARE(List()->item(1)->text(), QString("/data/r3"));
    QCOMPARE(Child<QLabel>(form_.get(), "labelNumOfRefFiles")->text(), QString("2 reference(s)"));
  }

  // The General page's settings: the newest logs stay, only logs go, and
  // with "Keep detailed log" off a run writes none.
  void logsAreKeptAsTheGeneralPageSays() {
    QDir().mkpath(home_);
    const auto age = [this](const QString& name, int hours) {
      test::WriteFile(home_ + "/" + name, "old");
      std::filesystem::last_write_time(Bytes(home_ + "/" + name),
                                       std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
    };
    age("KestarLog1.xml", 1);  // the newest of the old ones
    age("KestarLog2.xml", 3);
    age("KestarLog2.html", 3);  // its page goes with it
    age("KestarLog3.xml", 2);
    for (const char* other : {"KestarLog01.xml", "KestarLog.xml", "KestarLog5.xml.bak", "kestarlog6.xml", "notes.xml"})
      age(other, 9);
    QDir().mkpath(home_ + "/KestarLog7.xml");  // a folder of that name is no log
    MakeForm();
    const auto setLogs = [this](bool keep, int kept) {
      WithModal(ButtonOf("btnParams"), [&](QWidget* modal) {
        Child<QCheckBox>(modal, "cbKeepLog")->setChecked(keep);
        if (keep) Child<QSpinBox>(modal, "seLogsKept")->setValue(kept);
        QTest::mouseClick(Child<QPushButton>(modal, "btnSave"), Qt::LeftButton);
      });
    };
    WithModal(ButtonOf("btnParams"), [&](QWidget* modal) {
      QVERIFY(Child<QCheckBox>(modal, "cbKeepLog")->isChecked());
      QCOMPARE(Child<QSpinBox>(modal, "seLogsKept")->value(), 20);
      QTest::mouseClick(Child<QPushButton>(modal, "btnCancel"), Qt::LeftButton);
    });
    setLogs(true, 2);
    WriteCorpus("a b c d\n", "a b c d\n");
    QVERIFY(Run());
    QCOMPARE(QString::fromStdString(form_->lastRun().logFileName), home_ + "/KestarLog4.xml");
    QStringList left = QDir(home_).entryList({"*Log*", "notes.xml"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, (QStringList{"KestarLog.xml", "KestarLog01.xml", "KestarLog1.xml", "KestarLog4.xml",
                                "KestarLog5.xml.bak", "KestarLog7.xml", "kestarlog6.xml", "notes.xml"}));
    QCOMPARE(StatLogText(), "Detailed log: " + home_ + "/KestarLog4.xml");
    setLogs(false, 2);
    QVERIFY(Run());
    QVERIFY(form_->lastRun().logFileName.empty());
    QVERIFY(!QFileInfo::exists(home_ + "/KestarLog2.xml"));
    QCOMPARE(StatLogText(), QString(kNoLogKept));
    form_->close();
    QCOMPARE(ReadSession(Bytes(home_ + "/session.ini")).logs, (LogKeeping{false, 2}));
  }

  void resultsFollowMaxNAndMeteor() {
    MakeForm();
    ScorerParams params;
    params.maxN = 2;
    params.calcMeteor = false;
    form_->engine().SetParams(params);
    WriteCorpus("a b c d\nx y z\n", "a b c d\nx y w\n");
    QVERIFY(Run());
    QCOMPARE(Text("edBLEU1"), QString("% 85.71"));  // 6 of 7
    QCOMPARE(Text("edBLEU2"), QString("% 80.00"));
    QCOMPARE(Text("edBLEU3"), QString(" "));
    QCOMPARE(Text("edBLEU4"), QString(" "));
    QCOMPARE(Text("edMeteorScore"), QString("N/A"));
    QCOMPARE(Text("edBLEU"), QString::fromStdString(FormatFloat(",0.0000", form_->lastRun().result.score)));
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(Text("edElapsed")).hasMatch());
    QVERIFY(ButtonOf("btnStats")->isEnabled());

    // The statistics after maxN 2: orders 3 to 5 count nothing.
    TBLEUStatForm* stat = form_->statForm();
    stat->show();
    DataGrid* grid = stat->grid();
    for (int row = 2; row < 5; ++row) {
      const QStringList cells = grid->DisplayedRow(row);
      QCOMPARE(cells, (QStringList{QString("n=%1").arg(row + 1), "0", "0", "0", "0", "0.00", "0", "0", ""}));
    }
    QCOMPARE(Child<QLineEdit>(stat, "edBLEU3Stat")->text(), QString(" "));
    QCOMPARE(Child<QLineEdit>(stat, "edMETEORScoreStat")->text(), QString("N/A"));
    stat->hide();
  }

  // A root scheme on plain text: the status line names --roots until a run on fitting input.
  void statusLineWarnsOfInputThatDoesNotSuitTheScheme() {
    MakeForm();
    ScorerParams params;
    params.matchType = kOnlyRootMatch;
    form_->engine().SetParams(params);
    WriteCorpus("evlerimizde kitaplar var\n", "evimizde kitaplar vardı\n");
    QVERIFY(Run());
    QVERIFY2(StatusText().contains("--roots stem:LANG"), qPrintable(StatusText()));
    params.roots = "stem:turkish";
    form_->engine().SetParams(params);
    QVERIFY(Run());
    QVERIFY2(StatusText() == "Kestar home: " + home_, qPrintable(StatusText()));
    QCOMPARE(form_->lastRun().result.partialMatches[1], 2);
  }

  void meteorOnShowsItsScore() {
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n");
    QVERIFY(Run());
    QCOMPARE(Text("edMeteorScore"),
             QString::fromStdString(FormatFloat(",0.0000", form_->lastRun().result.meteorScore)));
    QVERIFY(Text("edMeteorScore") != "N/A");
  }

  void sessionCountLimitsTheEntries() {
    WriteSessionText(
        "[Candidate File]\nCandidate File Path=/data/cand.txt\n[Reference Files]\nTotal Reference Files=2\n"
        "Reference File Path 0=/data/r0\nReference File Path 1=/data/r1\nReference File Path 2=/data/r2\n");
    MakeForm();
    QCOMPARE(Text("edCandFile"), QString("/data/cand.txt"));
    QCOMPARE(List()->count(), 2);
    QCOMPARE(List()->item(1)->text(), QString("/data/r1"));
    QCOMPARE(Child<QLabel>(form_.get(), "labelNumOfRefFiles")->text(), QString("2 reference(s)"));
    // No profile named: the picker stays empty.
    QCOMPARE(Child<QComboBox>(form_.get(), "profiles")->count(), 0);
  }

  void sessionSurvivesGarbageAndMissingNames() {
    SaveNamedProfile("present", 3);
    WriteSessionText(
        QByteArray("\x01\x02[[[\n=\n[Reference Files]\nTotal Reference Files=999999999\n"
                   "Reference File Path 0=/gone/file\n[Parameters]\nLast Profile Name=absent\n"));
    MakeForm();
    QCOMPARE(List()->count(), 1);
    QCOMPARE(List()->item(0)->text(), QString("/gone/file"));
    QCOMPARE(form_->engine().params().maxN, 4);  // nothing was loaded
    QCOMPARE(Child<QComboBox>(form_.get(), "profiles")->currentIndex(), -1);
    QVERIFY(dialogs_->boxes.isEmpty());
  }

  void sessionRoundTripWithTheLastProfile() {
    SaveNamedProfile("alpha", 2);
    SaveNamedProfile("beta", 3);
    WriteSessionText("[Parameters]\nLast Profile Name=BETA\n");
    MakeForm();
    auto* picker = Child<QComboBox>(form_.get(), "profiles");
    QCOMPARE(picker->count(), 2);
    QCOMPARE(picker->currentText(), QString("beta"));
    QCOMPARE(form_->engine().params().maxN, 3);
    picker->setCurrentIndex(0);  // the user picks alpha
    QCOMPARE(form_->engine().params().maxN, 2);
    SetFiles("/c.txt", {"/r0", "/r1"});
    form_->close();
    const Session saved = ReadSession(Bytes(home_ + "/session.ini"));
    QCOMPARE(saved.candidateFile, std::string("/c.txt"));
    QCOMPARE(saved.referenceFiles, (std::vector<std::string>{"/r0", "/r1"}));
    QCOMPARE(saved.lastProfile, std::string("alpha"));
  }

  void emptyListOrCandidateStartsNoRun() {
    MakeForm();
    SetFiles(File("cand.txt"), {});
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    QVERIFY(!form_->running());
    QCOMPARE(BoxTexts("warning"), QStringList{"Please add at least one reference translations file."});
    SetFiles("  ", {File("ref0.txt")});
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    QVERIFY(!form_->running());
    QCOMPARE(BoxTexts("warning").last(), QString("Please choose a candidate translations file."));
    QVERIFY(!QFileInfo::exists(home_ + "/KestarLog1.xml"));
  }

  void addAndRemoveReferences() {
    MakeForm();
    dialogs_->filesAnswers = {QStringList{"/b", "/a", "/c"}};
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnRefAdd"), Qt::LeftButton);
    QCOMPARE(List()->count(), 3);
    QCOMPARE(List()->item(0)->text(), QString("/b"));  // the chooser's order
    QCOMPARE(List()->item(2)->text(), QString("/c"));
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnRefAdd"), Qt::LeftButton);  // cancelled
    QCOMPARE(Child<QLabel>(form_.get(), "labelNumOfRefFiles")->text(), QString("3 reference(s)"));

    auto* remove = Child<QToolButton>(form_.get(), "btnRefDelete");
    List()->setCurrentRow(1);
    QVERIFY(remove->isEnabled());
    dialogs_->confirmAnswer = false;
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(List()->count(), 3);
    QCOMPARE(dialogs_->boxes.last().text, QString("Are you really sure to delete this file from reference list?"));
    dialogs_->confirmAnswer = true;
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(List()->count(), 2);
    QCOMPARE(List()->item(1)->text(), QString("/c"));
    QCOMPARE(Child<QLabel>(form_.get(), "labelNumOfRefFiles")->text(), QString("2 reference(s)"));

    List()->setCurrentRow(1);
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnRefView"), Qt::LeftButton);
    QCOMPARE(launcher_.opened, QStringList{"/c"});
    dialogs_->fileAnswers = {"/chosen.txt"};
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnCandSelect"), Qt::LeftButton);
    QCOMPARE(Text("edCandFile"), QString("/chosen.txt"));
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnCandView"), Qt::LeftButton);
    QCOMPARE(launcher_.opened.last(), QString("/chosen.txt"));
  }

  void noReferenceCopyInTheWorkingDirectory() {
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    // A stray file "ref" changes nothing.
    test::WriteFile(File("ref"), "nothing like the references\n");
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n", 2);
    QVERIFY(Run());
    QCOMPARE(form_->lastRun().result.referenceCount, 2);
    QCOMPARE(Text("edBLEU"), QString("1.0000"));
    SetFiles(File("missing.txt"), {File("ref0.txt")});
    QVERIFY(Run());
    const QStringList left = QDir(dir_->path()).entryList({"ref?", "ref??"}, QDir::Files);
    QDir::setCurrent(previous);
    QCOMPARE(left, QStringList());
    QCOMPARE(test::ReadFile(File("ref")), QByteArray("nothing like the references\n"));
  }

  // A reference scored as the candidate against the references is a sanity check, not an error.
  void aCandidateThatIsAReferenceScores() {
    MakeForm();
    WriteCorpus("a b c d\n", "w x y z\n", 2);
    SetFiles(File("ref0.txt"), {File("ref0.txt"), File("ref1.txt")});
    QVERIFY(Run());
    QCOMPARE(BoxTexts("error"), QStringList());
    QCOMPARE(Text("edBLEU"), QString("1.0000"));
  }

  void twelveReferencesAllTakePart() {
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n", 12);
    QVERIFY(Run());
    QCOMPARE(form_->lastRun().result.referenceCount, 12);
  }

  void unreadableCandidateKeepsThePreviousResults() {
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n");
    QVERIFY(Run());
    QCOMPARE(Text("edBLEU"), QString("1.0000"));
    SetFiles(File("missing.txt"), {File("ref0.txt")});
    QVERIFY(Run());
    QCOMPARE(Text("edBLEU"), QString("1.0000"));
    QVERIFY(!ButtonOf("btnStats")->isEnabled());
    QVERIFY(ButtonOf("btnEvaluate")->isVisible() && ButtonOf("btnEvaluate")->isEnabled());
    QVERIFY(!ButtonOf("btnStop")->isVisible());
    QVERIFY(ButtonOf("btnParams")->isEnabled());
    const QStringList errors = BoxTexts("error");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(File("missing.txt")), qPrintable(errors[0]));
  }

  void unequalLineCountsShowNan() {
    MakeForm();
    WriteCorpus("a b\nc d\n", "a b\n");
    QVERIFY(Run());
    QCOMPARE(Text("edBLEU"), QString("NAN"));
    QCOMPARE(Text("edBLEU1"), QString("-"));
    QCOMPARE(Text("edMeteorScore"), QString("NAN"));
    QVERIFY(!ButtonOf("btnStats")->isEnabled());
    QCOMPARE(BoxTexts("error").size(), 1);
    QVERIFY(BoxTexts("error")[0].startsWith(TBLEU::kUnequalLinesMessage));
    QVERIFY(!QFileInfo::exists(home_ + "/KestarLog1.xml"));
  }

  void stopGivesNanAndHoldsEvaluateBack() {
    MakeForm();
    WriteLongCorpus(200000);
    QSignalSpy finished(form_.get(), &TBLEUForm::runFinished);
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    QVERIFY(form_->running());
    QVERIFY(ButtonOf("btnStop")->isVisible());
    QVERIFY(!ButtonOf("btnParams")->isEnabled());
    QTest::mouseClick(ButtonOf("btnStop"), Qt::LeftButton);
    QVERIFY(ButtonOf("btnEvaluate")->isVisible());
    QVERIFY(!ButtonOf("btnStop")->isVisible());
    // Stop twice and Evaluate during the stopping run change nothing.
    QMetaObject::invokeMethod(ButtonOf("btnStop"), "click");
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(form_->lastRun().result.stopped);
    QCOMPARE(Text("edBLEU"), QString("NAN"));
    QVERIFY(!ButtonOf("btnStats")->isEnabled());
    QVERIFY(ButtonOf("btnEvaluate")->isEnabled());
    QVERIFY(BoxTexts("error").isEmpty());
    QVERIFY(!QFileInfo::exists(home_ + "/KestarLog1.xml"));
    // The next run starts from a cleared stop request.
    WriteCorpus("a b c d\n", "a b c d\n");
    QVERIFY(Run());
    QCOMPARE(Text("edBLEU"), QString("1.0000"));
  }

  void progressTextsOfEachPhase_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("done");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    const auto sentences = static_cast<int>(RunPhase::kSentences);
    QTest::newRow("reading") << static_cast<int>(RunPhase::kReading) << 0 << 0.0 << "Reading the files...";
    QTest::newRow("first second") << sentences << 1234 << 0.5 << "1,234 of 100,000 sentences";
    QTest::newRow("seconds left") << sentences << 50000 << 4.2 << "50,000 of 100,000 sentences, about 5 s left";
    QTest::newRow("minutes left") << sentences << 1234 << 6.0 << "1,234 of 100,000 sentences, about 8 min left";
    QTest::newRow("log") << static_cast<int>(RunPhase::kWritingLog) << 100000 << 9.0 << "Writing the log...";
    QTest::newRow("report") << static_cast<int>(RunPhase::kPreparingReport) << 100000 << 9.0
                            << "Preparing the report...";
  }

  void progressTextsOfEachPhase() {
    QFETCH(int, phase);
    QFETCH(int, done);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    const RunProgress progress{static_cast<RunPhase>(phase), done, 100000, seconds};
    QCOMPARE(QString::fromStdString(ProgressText(progress, NumberSeparators{".", ","})), text);
  }

  // The bar counts the sentences, stops short of 100 % until the last one is
  // in, and is busy while the log is finished and the report made.
  void progressBarShowsTheSentencesThenTheLogPhase() {
    MakeForm();
    auto* bar = Child<QProgressBar>(form_.get(), "progBar");
    auto* text = Child<QLabel>(form_.get(), "progText");
    form_->ShowProgress(RunProgress{RunPhase::kSentences, 99999, 100000, 3});
    QCOMPARE(bar->value(), 99);
    form_->ShowProgress(RunProgress{RunPhase::kWritingLog, 100000, 100000, 3});
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(text->text(), QString("Writing the log..."));

    WriteLongCorpus(20000);
    QSignalSpy shown(form_.get(), &TBLEUForm::progressShown);
    QSignalSpy finished(form_.get(), &TBLEUForm::runFinished);
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    QVERIFY(bar->isVisible());
    QVERIFY(text->isVisible());
    QCOMPARE(text->text(), QString("Reading the files..."));
    QVERIFY(finished.wait(60000));
    QVERIFY(!bar->isVisible());
    QVERIFY(!text->isVisible());
    // Every phase in its order, the sentences counted among all of them.
    QStringList phases;
    for (const QList<QVariant>& arguments : shown) {
      QString phase = arguments.at(0).toString();
      if (phase.contains(" sentences")) {
        QVERIFY2(
            QRegularExpression(R"(^[0-9][0-9,. \x{a0}\x{202f}]* of 20.000 sentences(, about [0-9]+ (s|min) left)?$)")
                .match(phase)
                .hasMatch(),
            qPrintable(phase));
        phase = "sentences";
      }
      if (phases.isEmpty() || phases.last() != phase) phases << phase;
    }
    QCOMPARE(phases,
             (QStringList{"Reading the files...", "sentences", "Writing the log...", "Preparing the report..."}));
  }

  void profilePickedDuringARunAppliesAfterIt() {
    SaveNamedProfile("four", 4);
    SaveNamedProfile("two", 2);
    WriteSessionText("[Parameters]\nLast Profile Name=four\n");
    MakeForm();
    WriteLongCorpus(100000);
    QSignalSpy finished(form_.get(), &TBLEUForm::runFinished);
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    Child<QComboBox>(form_.get(), "profiles")->setCurrentIndex(1);
    QCOMPARE(form_->engine().params().maxN, 4);
    QTest::mouseClick(ButtonOf("btnStop"), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QCOMPARE(form_->engine().params().maxN, 2);
  }

  void closingDuringARunStopsItFirst() {
    MakeForm();
    WriteLongCorpus(200000);
    QSignalSpy finished(form_.get(), &TBLEUForm::runFinished);
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    QVERIFY(!form_->close());  // refused for now, the run is stopping
    QVERIFY(form_->isVisible());
    QVERIFY(finished.wait(60000));
    QTRY_VERIFY(!form_->isVisible());
    QVERIFY(QFileInfo::exists(home_ + "/session.ini"));
    QVERIFY(form_->lastRun().result.stopped);
  }

  void destroyingDuringARunWaitsForIt() {
    MakeForm();
    WriteLongCorpus(100000);
    QTest::mouseClick(ButtonOf("btnEvaluate"), Qt::LeftButton);
    QVERIFY(form_->running());
    form_.reset();  // stops the run and waits; no crash, no leak
  }

  void unwritableHomeCostsOnlyTheLogAndSession() {
    test::WriteFile(File("plain"), "a file, not a folder");
    home_ = File("plain") + "/home";
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n");
    QVERIFY(Run());
    QCOMPARE(Text("edBLEU"), QString("1.0000"));
    QVERIFY(ButtonOf("btnStats")->isEnabled());
    QCOMPARE(BoxTexts("error").size(), 1);
    QVERIFY(BoxTexts("error")[0].startsWith("The log could not be written"));
    QVERIFY(form_->lastRun().logFileName.empty());
    QVERIFY(!form_->SaveSession());
    QVERIFY(BoxTexts("error").last().startsWith("The session could not be saved"));
  }

  // A profile whose pairs file cannot be read is not scored with what did
  // load: Evaluate stays off, the status line says why, and the profile's
  // files are not saved over, until a profile loads whole.
  void aProfileThatDidNotLoadWholeKeepsEvaluateOff() {
    std::filesystem::copy(KESTAR_SOURCE_DIR "/examples/home", Bytes(home_), std::filesystem::copy_options::recursive);
    const QString data = home_ + "/example.data";
    test::WriteFile(data, test::ReadFile(data) + "maybe\tlAr\tlEr\t1\t\n");
    const QByteArray badData = test::ReadFile(data);
    const QByteArray profileText = test::ReadFile(home_ + "/example.prof");
    SaveNamedProfile("good", 3);
    WriteSessionText("[Parameters]\nLast Profile Name=example\n");
    MakeForm();
    WriteCorpus("a b c d\n", "a b c d\n");
    QCOMPARE(BoxTexts("error").size(), 1);
    QVERIFY(!ButtonOf("btnEvaluate")->isEnabled());
    QVERIFY2(StatusText().contains("Evaluate is off") && StatusText().contains("\"example\"") &&
                 StatusText().contains("example.data"),
             qPrintable(StatusText()));
    QMetaObject::invokeMethod(ButtonOf("btnEvaluate"), "click");
    QVERIFY(!form_->running());
    QCOMPARE(test::ReadFile(data), badData);
    QCOMPARE(test::ReadFile(home_ + "/example.prof"), profileText);
    // Picking it again fails again; another profile that loads whole turns Evaluate on.
    auto* picker = Child<QComboBox>(form_.get(), "profiles");
    QCOMPARE(picker->itemText(1), QString("good"));
    picker->setCurrentIndex(1);
    QVERIFY(ButtonOf("btnEvaluate")->isEnabled());
    QCOMPARE(form_->engine().params().maxN, 3);
    QVERIFY2(!StatusText().contains("Evaluate is off"), qPrintable(StatusText()));
    QVERIFY(Run());
    QCOMPARE(Text("edBLEU"), QString("1.0000"));
    picker->setCurrentIndex(0);
    QVERIFY(!ButtonOf("btnEvaluate")->isEnabled());
    QCOMPARE(form_->engine().params().maxN, 3);  // the failed load applied nothing
  }

  void statusLineSaysWhatIsMissing() {
    MakeForm();
    QVERIFY2(StatusText() == "Kestar home: " + home_, qPrintable(StatusText()));
    form_.reset();

    test::WriteFile(File("ref0.txt"), "a b\n");
    WriteSessionText(("[Candidate File]\nCandidate File Path=" + File("gone.txt") +
                      "\n[Reference Files]\nTotal Reference Files=3\nReference File Path 0=" + File("ref0.txt") +
                      "\nReference File Path 1=" + File("r1") + "\nReference File Path 2=" + File("r2") +
                      "\n[Parameters]\nLast Profile Name=absent\n")
                         .toUtf8());
    MakeForm();
    for (const QString& part : {"The candidate file \"" + File("gone.txt") + "\" is missing",
                                "2 of the 3 reference files cannot be read; the first: \"" + File("r1") + "\"",
                                QString("The session's profile \"absent\" is not in the Kestar home")}) {
      QVERIFY2(StatusText().contains(part), qPrintable(StatusText() + " / " + part));
    }
    QVERIFY(ButtonOf("btnEvaluate")->isEnabled());  // a run would say so itself
    dialogs_->fileAnswers = {File("ref0.txt")};
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnCandSelect"), Qt::LeftButton);
    QVERIFY2(!StatusText().contains("candidate"), qPrintable(StatusText()));
    form_.reset();

    // A home under a plain file can never be made.
    test::WriteFile(File("plain"), "a file, not a folder");
    home_ = File("plain") + "/home";
    MakeForm();
    QVERIFY2(StatusText().contains("The Kestar home \"" + home_ + "\" cannot be made: \"" + File("plain") +
                                   "\" is not a folder"),
             qPrintable(StatusText()));
  }

  // A save into a folder that cannot be written says it is the folder.
  void savesNameTheFolderThatCannotBeWritten() {
    if (!MakeUnwritableFolder(File("locked"))) QSKIP("no read-only folder here (a read-only tmpfs cannot be mounted)");
    home_ = File("locked");
    MakeForm();
    const QString folder = "\"" + home_ + "\"";
    QVERIFY(!form_->SaveSession());
    QVERIFY2(BoxTexts("error").last().contains("the folder " + folder), qPrintable(BoxTexts("error").last()));
    QVERIFY2(StatusText().contains("The Kestar home " + folder + " cannot be written"), qPrintable(StatusText()));
  }

  void helpFindsTheManualOrSaysWhereItLooked() {
    MakeForm();
    form_->SetManualFolders({File("first"), File("second")});
    QTest::mouseClick(ButtonOf("btnHelp"), Qt::LeftButton);
    QVERIFY(launcher_.opened.isEmpty());
    QVERIFY(BoxTexts("error")[0].contains(File("first")) && BoxTexts("error")[0].contains(File("second")));
    QDir().mkpath(File("second"));
    test::WriteFile(File("second") + "/manual.pdf", "%PDF");
    QTest::mouseClick(ButtonOf("btnHelp"), Qt::LeftButton);
    QCOMPARE(launcher_.opened, QStringList{File("second") + "/manual.pdf"});
  }

  // The window as the program builds it: Parameters shows the parameters
  // dialog modally, on the remembered profile; Cancel leaves the scorer as
  // it was, OK applies the dialog's values and saves them to the profile.
  void parametersOpensTheDialog() {
    SaveNamedProfile("alpha", 3);
    MakeForm();
    ScorerParams params;
    params.maxN = 2;
    form_->engine().SetParams(params);
    for (const bool ok : {false, true}) {
      QString title;
      bool visible = false;
      int shownMaxN = 0;
      QStringList entries;
      WithModal(ButtonOf("btnParams"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<TBLEUParamForm2*>(modal);
        if (!dialog) {
          modal->close();
          return;
        }
        visible = dialog->isVisible();
        title = dialog->windowTitle();
        auto* picker = Child<QComboBox>(dialog, "profiles");
        for (int i = 0; i < picker->count(); ++i) entries << picker->itemText(i);
        auto* maxN = Child<QSpinBox>(dialog, "seBLEUMaxN");
        shownMaxN = maxN->value();
        maxN->setValue(5);
        QTest::mouseClick(Child<QPushButton>(dialog, ok ? "btnSave" : "btnCancel"), Qt::LeftButton);
      });
      QVERIFY(visible);
      QCOMPARE(title, QString("Kestar Parameters"));
      QCOMPARE(entries, (QStringList{"< New profile... >", "alpha"}));
      QCOMPARE(shownMaxN, 3);
      QVERIFY(QApplication::activeModalWidget() == nullptr);
      QCOMPARE(form_->engine().params().maxN, ok ? 5 : 2);
    }
    Profile saved;
    LoadProfile(saved, ProfilePath(Bytes(home_), "alpha"), Bytes(home_), nullptr);
    QCOMPARE(saved.params.maxN, 5);
    // The dialog filled the main window's picker and keeps it on its profile.
    auto* picker = Child<QComboBox>(form_.get(), "profiles");
    QCOMPARE(picker->count(), 1);
    QCOMPARE(picker->currentText(), QString("alpha"));
  }

  void ctrlUOpensTheUnigramTool() {
    MakeForm();
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    bool shown = false;
    QObject scope;  // the answer dies with the test
    QTimer::singleShot(100, &scope, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      shown = modal == form_->uniMatchForm();
      if (modal) static_cast<QDialog*>(modal)->reject();
    });
    QAction* action = form_->findChild<QAction*>("actionUniMatch");
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    QTest::keyClick(form_.get(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(shown);
  }

  // The line edit's own Ctrl+U (clear the line) gives way to the tool's shortcut.
  void ctrlUInTheCandidateFieldOpensTheToolAndKeepsTheText() {
    MakeForm();
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    auto* candidate = Child<QLineEdit>(form_.get(), "edCandFile");
    candidate->setText("cand.txt");
    candidate->setFocus();
    // The offscreen platform binds no Ctrl+U; the edit claims it here as it
    // does on X11 desktops (the claim reaches the window's handling, after it).
    ClaimsCtrlU claim;
    candidate->installEventFilter(&claim);
    bool shown = false;
    QObject scope;
    QTimer::singleShot(100, &scope, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      shown = modal == form_->uniMatchForm();
      if (modal) static_cast<QDialog*>(modal)->reject();
    });
    QTest::keyClick(candidate, Qt::Key_U, Qt::ControlModifier);
    QVERIFY(shown);
    QCOMPARE(candidate->text(), QString("cand.txt"));
  }

  // Tab walks the window as it stands on screen and passes the results by.
  void tabSkipsTheResultsAndTakesToolsBeforeHelp() {
    MakeForm();
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    Child<QComboBox>(form_.get(), "profiles")->setFocus();
    QStringList visited;
    for (int i = 0; i < 20 && !visited.contains(QApplication::focusWidget()->objectName()); ++i) {
      visited << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList expected{"profiles",  "edCandFile", "btnCandSelect", "btnCandView", "refFileList",
                               "btnRefAdd", "btnRefView", "btnEvaluate",   "btnParams",   "btnRecent",
                               "btnTools",  "btnHelp",    "btnAbout"};
    QCOMPARE(visited, expected);
    // A click still reaches a result, to copy it.
    QCOMPARE(Child<QLineEdit>(form_.get(), "edBLEU")->focusPolicy(), Qt::ClickFocus);
  }

  // Each field's label has its Alt key, which takes the focus to the field.
  void everyFieldLabelHasAMnemonic() {
    MakeForm();
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    int fields = 0;
    for (QLabel* label : form_->findChildren<QLabel*>()) {
      if (label->window() != form_.get() || label->objectName() == "labelNumOfRefFiles" ||
          label->objectName() == "statusLine" || label->objectName() == "progText") {
        continue;
      }
      ++fields;
      QVERIFY2(label->buddy(), qPrintable(label->text()));
      const QKeySequence mnemonic = QKeySequence::mnemonic(label->text());
      QVERIFY2(!mnemonic.isEmpty(), qPrintable(label->text()));
      Child<QPushButton>(form_.get(), "btnEvaluate")->setFocus();
      QTest::keyClick(QApplication::focusWidget(), mnemonic[0].key(), mnemonic[0].keyboardModifiers());
      QVERIFY2(label->buddy()->hasFocus(), qPrintable(label->text()));
    }
    QCOMPARE(fields, 7);
  }

  void aboutNamesTheLibraries() {
    MakeForm();
    QString text;
    QObject scope;
    QTimer::singleShot(100, &scope, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      text = Child<QLabel>(modal, "aboutText")->text();
      static_cast<QDialog*>(modal)->accept();
    });
    QTest::mouseClick(ButtonOf("btnAbout"), Qt::LeftButton);
    for (const char* part : {"Kestar", "Version", "Licence", "Qt", "PCRE2", "libxlsxwriter"}) {
      QVERIFY2(text.contains(part), part);
    }
  }

  // The bundled example, as a user runs it, against the command line on the same input.
  void exampleEndToEnd() {
    std::filesystem::copy(KESTAR_SOURCE_DIR "/examples/home", Bytes(home_), std::filesystem::copy_options::recursive);
    // Shorter ties, so that the signature names them as well as the lexical database.
    const QString profileFile = home_ + "/example.prof";
    test::WriteFile(
        profileFile,
        test::ReadFile(profileFile).replace("[General]\n", "[General]\nShorter Reference Length On Ties=1\n"));
    const QString examples = KESTAR_SOURCE_DIR "/examples";
    MakeForm();
    auto* picker = Child<QComboBox>(form_.get(), "profiles");
    QCOMPARE(picker->count(), 0);  // no session: empty until the parameters dialog was opened
    // The dialog opens on the only profile; OK applies it.
    WithModal(ButtonOf("btnParams"),
              [this](QWidget* modal) { QTest::mouseClick(Child<QPushButton>(modal, "btnSave"), Qt::LeftButton); });
    QCOMPARE(picker->count(), 1);
    QCOMPARE(picker->currentText(), QString("example"));
    dialogs_->fileAnswers = {examples + "/candidate.txt"};
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnCandSelect"), Qt::LeftButton);
    dialogs_->filesAnswers = {QStringList{examples + "/reference0.txt", examples + "/reference1.txt"}};
    QTest::mouseClick(Child<QToolButton>(form_.get(), "btnRefAdd"), Qt::LeftButton);
    QVERIFY(Run());
    QCOMPARE(BoxTexts("error"), QStringList());

    QProcess cli;
    cli.start(KESTAR_CLI, {"evaluate", "-c", examples + "/candidate.txt", "-r", examples + "/reference0.txt",
                           examples + "/reference1.txt", "--profile", "example", "--home", home_, "--json"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QJsonObject json = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    const auto show = [](const char* pattern, double value) {
      return QString::fromStdString(FormatFloat(pattern, value));
    };
    QCOMPARE(Text("edBLEU"), show(",0.0000", json["score"].toDouble()));
    QVERIFY(Text("edBLEU") != "0.0000" && Text("edBLEU") != "1.0000");
    const QJsonArray matches = json["matches"].toArray();
    const QJsonArray candidateNgrams = json["candidateNgrams"].toArray();
    for (int k = 1; k <= 4; ++k) {
      const double percent = 100 * matches[k - 1].toDouble() / candidateNgrams[k - 1].toDouble();
      QCOMPARE(Text(QByteArray("edBLEU" + QByteArray::number(k)).constData()), "% " + show(",0.00", percent));
    }
    QCOMPARE(Text("edMeteorScore"), show(",0.0000", json["meteorScore"].toDouble()));
    QCOMPARE(form_->lastRun().result.score, json["score"].toDouble());

    // Statistics: both exports read back, and the log through the launcher.
    const QString xlsx = File("stat.xlsx");
    const QString tsv = File("stat.txt");
    dialogs_->fileAnswers = {xlsx, tsv};
    QVERIFY(ButtonOf("btnStats")->isEnabled());
    form_->statForm()->SetStylesheetFolders({std::string(KESTAR_SOURCE_DIR) + "/docs"});
    QObject scope;
    QTimer::singleShot(100, &scope, [&] {
      auto* stat = qobject_cast<TBLEUStatForm*>(QApplication::activeModalWidget());
      if (!stat) return;
      QTest::mouseClick(Child<QPushButton>(stat, "btnExportExcel"), Qt::LeftButton);
      QTest::mouseClick(Child<QPushButton>(stat, "btnExportText"), Qt::LeftButton);
      QTest::mouseClick(Child<QPushButton>(stat, "btnViewLog"), Qt::LeftButton);
      QTest::mouseClick(Child<QPushButton>(stat, "btnOpenReport"), Qt::LeftButton);
      QTest::mouseClick(Child<QPushButton>(stat, "btnClose"), Qt::LeftButton);
    });
    QTest::mouseClick(ButtonOf("btnStats"), Qt::LeftButton);
    QCOMPARE(launcher_.opened, (QStringList{home_ + "/KestarLog1.html", home_ + "/KestarReport1.html"}));
    const QByteArray log = test::ReadFile(home_ + "/KestarLog1.xml");
    QVERIFY(log.contains("example"));
    // The log as a page beside it, one block per sentence of the log.
    const QByteArray logPage = test::ReadFile(home_ + "/KestarLog1.html");
    QVERIFY(logPage.contains("<h1>Kestar evaluation log</h1>"));
    QCOMPARE(logPage.count("<div class=\"sentence\""), log.count("<SENTENCE id="));
    // The report carries the run's credits: a partial match with its pair rule.
    const QByteArray report = test::ReadFile(home_ + "/KestarReport1.html");
    QVERIFY(report.contains("Kestar evaluation report"));
    QVERIFY(report.contains("scheme:fine"));
    QVERIFY(report.contains("\"credits\":[[[\""));
    QVERIFY(report.contains("\xc2\xab\xc2\xbb+"));
    // The command line's report of the same files and profile is the same page but for its date.
    QProcess cliReport;
    cliReport.start(KESTAR_CLI,
                    {"report", "-c", examples + "/candidate.txt", "-r", examples + "/reference0.txt",
                     examples + "/reference1.txt", "--profile", "example", "--home", home_, "-o", File("cli.html")});
    QVERIFY(cliReport.waitForFinished(60000));
    QCOMPARE(cliReport.exitCode(), 0);
    const auto withoutDate = [](const QByteArray& page) {
      return QString::fromUtf8(page).replace(QRegularExpression("\"date\":\"[^\"]*\""), "\"date\":\"\"");
    };
    QVERIFY(report.contains("|ties:shorter|") &&
            QRegularExpression("\\|lex:[0-9a-f]{8}\\|").match(QString::fromUtf8(report)).hasMatch());
    QVERIFY2(withoutDate(test::ReadFile(File("cli.html"))) == withoutDate(report), "the reports differ");

    const QList<QByteArray> lines = test::ReadFile(tsv).split('\n');
    QCOMPARE(lines[0], QByteArray("n\tFull Match\tPartial Match\tRepaired Match\tTotal Match\tWeighted Match\t"
                                  "No Match\tTotal Tokens\tRatio\r"));
    QCOMPARE(lines[1], QByteArray("\r"));
    const QJsonArray full = json["fullMatches"].toArray();
    const QJsonArray partial = json["partialMatches"].toArray();
    for (int k = 1; k <= 5; ++k) {
      const QList<QByteArray> cells = lines[k + 1].chopped(1).split('\t');
      QCOMPARE(cells[0], "n=" + QByteArray::number(k));
      QCOMPARE(cells[1].toLongLong(), full[k - 1].toInteger());
      QCOMPARE(cells[2].toLongLong(), partial[k - 1].toInteger());
      QCOMPARE(cells[7].toLongLong(), candidateNgrams[k - 1].toInteger());
    }
    const QByteArray sheet = test::ZipMember(xlsx, "xl/worksheets/sheet1.xml");
    QVERIFY(sheet.contains("<v>" + QByteArray::number(full[0].toInteger()) + "</v>"));
    const QByteArray strings = test::ZipMember(xlsx, "xl/sharedStrings.xml");
    QVERIFY(strings.contains("Weighted Match") && strings.contains("n=5"));
    // Ratio is a fraction in a percent format; the footer row holds numbers.
    const test::XlsxCellInfo ratio = test::XlsxCellAt(xlsx, "I2");
    QCOMPARE(ratio.format, QString("0.00%"));
    QCOMPARE(ratio.value.toDouble(), (full[0].toDouble() + partial[0].toDouble()) / candidateNgrams[0].toDouble());
    const test::XlsxCellInfo tokens = test::XlsxCellAt(xlsx, "H7");
    QCOMPARE(tokens.type, QString("n"));
    QCOMPARE(tokens.format, QString("#,##0"));
    QCOMPARE(test::XlsxCellAt(xlsx, "I7").format, QString("0.00%"));
  }
};

}  // namespace kestar

QTEST_MAIN(kestar::MainFormTest)
#include "MainFormTest.moc"
