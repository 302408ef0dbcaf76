// Every window at its minimum size and at 800x600, in the light and the dark
// palette and with the system font and a larger one: no label, button, check
// box, group title, tab or column heading is narrower (or, wrapped, lower)
// than its text, no text widget overlaps a sibling, coloured bars and notes
// stay readable, and the captions are the documented ones.
// KESTAR_LAYOUT_SHOTS=DIR also saves a PNG of each window in each case.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>

#include <functional>
#include <memory>

#include "GuiTestUtil.h"
#include "engine/BLEUMod2.h"
#include "gui/settings/BLEUParam2.h"
#include "gui/settings/ExceptSyn.h"
#include "gui/settings/meteorParams.h"
#include "gui/ui/About.h"
#include "gui/ui/BLEU.h"
#include "gui/ui/BLEUStat.h"
#include "gui/unimatch/UniMatchForm.h"
#include "gui/unimatch/UniMatchStat.h"
#include "gui/widgets/Bytes.h"
#include "gui/widgets/FileEdit.h"
#include "gui/widgets/Look.h"
#include "settings/WordNet.h"

namespace kestar {

namespace {

QString Plain(QString text) {
  text.replace("&&", "\x01");
  text.remove('&');
  text.replace('\x01', '&');
  return text;
}

QString Where(const QWidget* widget) {
  QString name = widget->objectName();
  if (name.isEmpty()) name = widget->metaObject()->className();
  return name;
}

int Advance(const QWidget* widget, const QString& text) {
  int width = 0;
  for (const QString& line : Plain(text).split('\n'))
    width = std::max(width, widget->fontMetrics().horizontalAdvance(line));
  return width;
}

int Lines(const QString& text) { return static_cast<int>(text.count('\n')) + 1; }

// The problems of one widget's text against its geometry.
void CheckText(QWidget* widget, QStringList& problems) {
  const auto problem = [&](const QString& text, int need, int have) {
    problems << QString("%1 \"%2\": needs %3 px, has %4").arg(Where(widget), Plain(text).left(40)).arg(need).arg(have);
  };
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->text().isEmpty() || label->pixmap().isNull() == false) return;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich && !label->wordWrap()) {
      QTextDocument document;
      document.setDefaultFont(label->font());
      document.setDocumentMargin(0);
      document.setHtml(label->text());
      const QRect inside =
          label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
      const QSizeF need = document.size();
      if (need.width() > inside.width() + 1) problem(label->text(), qCeil(need.width()), inside.width());
      if (need.height() > inside.height() + 1) problem(label->text(), qCeil(need.height()), inside.height());
      return;
    }
    if (label->wordWrap()) {
      const int need = label->heightForWidth(label->width());
      if (need > label->height()) problem(label->text(), need, label->height());
      return;
    }
    const QSize need = label->minimumSizeHint();
    if (need.width() > label->width()) problem(label->text(), need.width(), label->width());
    if (need.height() > label->height()) problem(label->text(), need.height(), label->height());
    return;
  }
  if (auto* check = qobject_cast<QCheckBox*>(widget); check || qobject_cast<QRadioButton*>(widget)) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button->text().isEmpty()) return;
    const int need = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                     button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button) +
                     Advance(button, button->text());
    if (need > button->width()) problem(button->text(), need, button->width());
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->text().isEmpty()) return;
    if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
      return;
    }
    int need = Advance(button, button->text());
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    int have = button->width() - 6;
    if (auto* push = qobject_cast<QPushButton*>(button)) {
      QStyleOptionButton option;
      option.initFrom(push);
      have = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    }
    if (need > have) problem(button->text(), need, have);
    const int height = button->fontMetrics().height() * Lines(button->text());
    if (height > button->height()) problem(button->text(), height, button->height());
    return;
  }
  if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    if (group->title().isEmpty()) return;
    const int need = Advance(group, group->title()) + (group->isCheckable() ? 20 : 0);
    if (need > group->width()) problem(group->title(), need, group->width());
    return;
  }
  if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i) {
      const int need = Advance(tabs, tabs->tabText(i));
      if (need > tabs->tabRect(i).width() || tabs->tabRect(i).right() > tabs->width()) {
        problem(tabs->tabText(i), need, std::min(tabs->tabRect(i).width(), tabs->width() - tabs->tabRect(i).left()));
      }
    }
    return;
  }
  if (auto* header = qobject_cast<QHeaderView*>(widget); header && header->model()) {
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) continue;
      const QString text = header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
      if (header->orientation() == Qt::Horizontal) {
        const int need = Advance(header, text) + 2 * margin;
        if (need > header->sectionSize(i)) problem(text, need, header->sectionSize(i));
      }
    }
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->isReadOnly() && !edit->text().isEmpty()) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    const QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const int need = edit->fontMetrics().horizontalAdvance(edit->text()) + 4;
    if (need > inside.width()) problem(edit->text(), need, inside.width());
  }
}

bool IsTextWidget(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
         qobject_cast<const QGroupBox*>(widget);
}

// Every visible widget of `window` with its text checked; text widgets that
// overlap a visible sibling; a filled label whose text and ground are alike.
QStringList Problems(QWidget* window) {
  QStringList problems;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    if (!widget->isVisibleTo(window) || widget->isWindow()) continue;
    CheckText(widget, problems);
    if (IsTextWidget(widget) && widget->parentWidget()) {
      for (QObject* object : widget->parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(object);
        if (!sibling || sibling == widget || !sibling->isVisibleTo(window) || sibling->isWindow()) continue;
        if (sibling->geometry().intersects(widget->geometry())) {
          problems << QString("%1 overlaps %2").arg(Where(widget), Where(sibling));
        }
      }
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->autoFillBackground()) {
      const int contrast = std::abs(label->palette().color(label->foregroundRole()).lightness() -
                                    label->palette().color(label->backgroundRole()).lightness());
      if (contrast < 100) problems << QString("%1: text on its ground has contrast %2").arg(Where(label)).arg(contrast);
    }
  }
  problems.removeDuplicates();
  return problems;
}

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private:
  QString shots_ = qEnvironmentVariable("KESTAR_LAYOUT_SHOTS");
  QFont systemFont_;
  QPalette systemPalette_;
  QStringList problems_;

  void SetLook(bool dark, double points) {
    QApplication::setPalette(dark ? DarkPalette() : systemPalette_);
    QFont font = systemFont_;
    if (points > 0) font.setPointSizeF(points);
    QApplication::setFont(font);
  }

  // Checks `window` at its minimum size and at 800x600; `prepare` runs after
  // each resize (a page to show).
  void CheckWindow(QWidget* window, const QString& name, const std::function<void()>& prepare = {}) {
    const bool largeFont = QApplication::font().pointSizeF() > systemFont_.pointSizeF();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString tag = QTest::currentDataTag();
    for (const QSize size : {QSize(1, 1), QSize(800, 600)}) {
      if (prepare) prepare();
      // Wrapped texts ask for height once they know their width: settle.
      for (int round = 0; round < 3; ++round) {
        window->resize(size);
        QApplication::processEvents();
      }
      const QString where = QString("%1 at %2x%3 (%4)").arg(name).arg(window->width()).arg(window->height()).arg(tag);
      if (!shots_.isEmpty()) {
        QDir().mkpath(shots_);
        window->grab().save(QString("%1/%2-%3-%4.png").arg(shots_, tag, name, size.width() == 1 ? "min" : "800"));
      }
      for (const QString& problem : Problems(window)) problems_ << where + ": " + problem;
      // With the system font the window fits an 800x600 screen.
      if (!largeFont && size.width() == 800 && (window->width() > 800 || window->height() > 600)) {
        problems_ << where + ": larger than 800x600";
      }
    }
    window->hide();
  }

 private slots:
  void initTestCase() {
    systemFont_ = QApplication::font();
    systemPalette_ = QApplication::palette();
  }

  void cleanup() { SetLook(false, 0); }

  void everyWindowShowsItsTextsWhole_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("points");
    QTest::newRow("light") << false << 0.0;
    QTest::newRow("dark") << true << 0.0;
    QTest::newRow("light-large-font") << false << 13.0;
    QTest::newRow("dark-large-font") << true << 13.0;
  }

  void everyWindowShowsItsTextsWhole() {
    QFETCH(bool, dark);
    QFETCH(double, points);
    SetLook(dark, points);
    problems_.clear();
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString examples = KESTAR_SOURCE_DIR "/examples";
    for (const QString file : {"example.prof", "example.data", "example.exs", "wordnet.csv"}) {
      QFile::copy(examples + "/home/" + file, home.filePath(file));
    }
    test::WriteFile(home.filePath("session.ini"),
                    ("[Candidate File]\nCandidate File Path=" + examples + "/candidate.txt\n[Reference Files]\n" +
                     "Total Reference Files=2\nReference File Path 0=" + examples + "/reference0.txt\n" +
                     "Reference File Path 1=" + examples + "/reference1.txt\n[Parameters]\nLast Profile Name=example\n")
                        .toUtf8());
    test::RecordingDialogs dialogs;
    test::RecordingLauncher launcher;

    TBLEUForm form(dialogs, launcher, Bytes(home.path()));
    QCOMPARE(form.windowTitle(), QString("Kestar MT Evaluation Tool..."));
    form.show();
    QSignalSpy finished(&form, &TBLEUForm::runFinished);
    form.findChild<QPushButton*>("btnEvaluate")->click();
    QVERIFY(finished.wait(20000));
    CheckWindow(&form, "main");
    QCOMPARE(form.statForm()->windowTitle(), QString("Kestar Statistics..."));
    CheckWindow(form.statForm(), "statistics");
    auto* statPages = form.statForm()->findChild<QTabWidget*>("statPages");
    QVERIFY(statPages);
    CheckWindow(form.statForm(), "statistics-credit", [statPages] { statPages->setCurrentIndex(1); });
    statPages->setCurrentIndex(0);
    form.hide();
    AboutBox about(&form);
    CheckWindow(&about, "about");

    TBLEUMod2 engine;
    WordNet wordNet;
    TBLEUParamForm2 parameters(engine, wordNet, Bytes(home.path()), dialogs, launcher);
    QCOMPARE(parameters.windowTitle(), QString("Kestar Parameters"));
    auto* pages = parameters.findChild<QTabWidget*>("pages");
    QVERIFY(pages);
    // Every panel shown.
    for (const char* box : {"cbUseSyn", "cbReplaceWithReferences", "cbCalcMeteor"}) {
      parameters.findChild<QCheckBox*>(box)->setChecked(true);
    }
    const QStringList names{"general", "root", "pairs", "oracle"};
    for (int page = 0; page < pages->count(); ++page) {
      CheckWindow(&parameters, "parameters-" + names.value(page), [&] { pages->setCurrentIndex(page); });
    }
    QCOMPARE(parameters.meteorForm()->windowTitle(), QString("METEOR Score Parameters..."));
    CheckWindow(parameters.meteorForm(), "meteor");
    QCOMPARE(parameters.exceptSynForm()->windowTitle(), QString("Exceptional Synonyms..."));
    CheckWindow(parameters.exceptSynForm(), "exceptsyn");

    TUniMatchForm tool(dialogs);
    QCOMPARE(tool.windowTitle(), QString("Suffix Based Unigram Match Tool"));
    tool.findChild<FileEdit*>("decodeFile")->setText(examples + "/candidate.txt");
    tool.findChild<FileEdit*>("refFile")->setText(examples + "/reference0.txt");
    tool.findChild<FileEdit*>("outFile")->setText(home.filePath("output.txt"));
    tool.findChild<QPushButton*>("btnTransform")->click();
    CheckWindow(&tool, "unimatch");
    QCOMPARE(tool.statForm()->windowTitle(), QString("Statistics..."));
    CheckWindow(tool.statForm(), "unimatch-stat");
    QVERIFY2(problems_.isEmpty(), qPrintable("\n" + problems_.join("\n")));
  }

  // The platform adds the display name to every caption once one is set:
  // the program's set-up sets none (it follows the application name).
  void noDisplayNameIsAddedToCaptions() {
    const QString name = QCoreApplication::applicationName();
    SetUpDesktopApplication();
    QCoreApplication::setApplicationName("kestar-layout-probe");
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("kestar-layout-probe"));
    QCoreApplication::setApplicationName(name);
  }

  void darkLookComesFromTheEnvironment() {
    qputenv("KESTAR_PALETTE", "dark");
    qputenv("KESTAR_FONT_SIZE", "14");
    const Look look = LookFromEnvironment();
    qunsetenv("KESTAR_PALETTE");
    qunsetenv("KESTAR_FONT_SIZE");
    QVERIFY(look.dark);
    QCOMPARE(look.fontPoints, 14.0);
    QVERIFY(IsDark(DarkPalette()));
    QVERIFY(!LookFromEnvironment().dark);
  }
};

}  // namespace kestar

QTEST_MAIN(kestar::LayoutTest)
#include "LayoutTest.moc"
