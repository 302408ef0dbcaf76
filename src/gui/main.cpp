// kestar-gui: the desktop program. Until the main window exists, it opens
// the unigram match tool (`--tool unimatch`, also the default), or the
// parameters dialog on a scorer of its own (`--tool parameters [--home DIR]`,
// `--page` choosing the page or companion dialog a screenshot shows).
//
// Development options: --process presses "Process" once before the window
// is shown (with the file names the window starts with), and --screenshot
// FILE saves a PNG of the window once it is on screen and then quits; boxes
// are then written to standard error instead of being shown.
#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <iostream>
#include <memory>

#include "engine/BLEUMod2.h"
#include "gui/settings/BLEUParam2.h"
#include "gui/settings/ExceptSyn.h"
#include "gui/settings/meteorParams.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Launcher.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"
#include "settings/WordNet.h"
#include "gui/unimatch/UniMatchForm.h"
#include "gui/unimatch/UniMatchStat.h"

namespace {

class ConsoleDialogs : public kestar::Dialogs {
 public:
  void Error(QWidget*, const QString& text) override { Print("error", text); }
  void Warning(QWidget*, const QString& text) override { Print("warning", text); }
  void Information(QWidget*, const QString& text) override { Print("information", text); }
  bool Confirm(QWidget*, const QString& text) override {
    Print("confirm", text);
    return false;
  }
  bool ConfirmWarning(QWidget*, const QString& text) override { return Confirm(nullptr, text); }
  std::optional<QString> InputText(QWidget*, const QString& caption, const QString&, const QString&) override {
    Print("input", caption);
    return std::nullopt;
  }

 private:
  static void Print(const char* kind, const QString& text) {
    std::cerr << "kestar-gui: " << kind << ": " << text.toStdString() << '\n';
  }
};

void Centre(QWidget& window) {
  const QRect screen = window.screen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestar");
  QApplication::setApplicationDisplayName("Kestar");

  QCommandLineParser parser;
  parser.setApplicationDescription("Kestar desktop program");
  parser.addHelpOption();
  const QCommandLineOption toolOption("tool", "Window to open: unimatch (default), unimatch-stat or parameters.", "name",
                                      "unimatch");
  const QCommandLineOption processOption("process", "Press Process once before showing the window.");
  const QCommandLineOption screenshotOption("screenshot", "Save a PNG of the window to FILE, then quit.", "FILE");
  const QCommandLineOption homeOption("home", "Kestar home (profiles) of the parameters dialog.", "DIR");
  const QCommandLineOption pageOption(
      "page", "Parameters dialog: page or dialog to show: general, root, pairs, oracle, meteor, exceptsyn.", "name");
  parser.addOption(toolOption);
  parser.addOption(homeOption);
  parser.addOption(pageOption);
  parser.addOption(processOption);
  parser.addOption(screenshotOption);
  parser.process(app);

  const QString screenshot = parser.value(screenshotOption);
  const std::unique_ptr<kestar::Dialogs> dialogs =
      screenshot.isEmpty() ? std::make_unique<kestar::Dialogs>() : std::make_unique<ConsoleDialogs>();
  kestar::TUniMatchForm form(*dialogs);
  if (parser.isSet(processOption)) form.findChild<QPushButton*>("btnTransform")->click();

  QDialog* window = nullptr;
  const QString tool = parser.value(toolOption);
  kestar::TBLEUMod2 engine;
  kestar::WordNet wordNet;
  kestar::Launcher launcher;
  std::unique_ptr<kestar::TBLEUParamForm2> paramForm;
  if (tool == "parameters") {
    try {
      paramForm = std::make_unique<kestar::TBLEUParamForm2>(
          engine, wordNet, kestar::FindKestarHome(parser.value(homeOption).toStdString()), *dialogs, launcher);
    } catch (const kestar::FileError& failure) {
      std::cerr << "kestar-gui: " << failure.what() << '\n';
      return 1;
    }
    window = paramForm.get();
  } else if (tool == "unimatch") {
    window = &form;
  } else if (tool == "unimatch-stat") {
    window = form.statForm();
  } else {
    std::cerr << "kestar-gui: unknown tool \"" << tool.toStdString() << "\"\n";
    return 2;
  }
  Centre(*window);
  if (screenshot.isEmpty()) {
    window->exec();
    return 0;
  }
  window->show();
  QWidget* shot = window;
  if (paramForm) {
    const QString page = parser.value(pageOption);
    const QStringList tabs{"general", "root", "pairs", "oracle"};
    if (tabs.contains(page)) window->findChild<QTabWidget*>("pages")->setCurrentIndex(tabs.indexOf(page));
    if (page == "meteor") shot = paramForm->meteorForm();
    if (page == "exceptsyn") shot = paramForm->exceptSynForm();
    if (shot != window) shot->show();
  }
  int status = 0;
  QTimer::singleShot(500, window, [&] {
    if (!shot->grab().save(screenshot, "PNG")) {
      std::cerr << "kestar-gui: cannot write \"" << screenshot.toStdString() << "\"\n";
      status = 1;
    }
    app.quit();
  });
  app.exec();
  return status;
}
