// kestar-gui: the desktop program. Until the main window exists, it opens
// the unigram match tool (`--tool unimatch`, also the default).
//
// Development options: --process presses "Process" once before the window
// is shown (with the file names the window starts with), and --screenshot
// FILE saves a PNG of the window once it is on screen and then quits; boxes
// are then written to standard error instead of being shown.
//
// --help and --version are answered before the application object exists,
// so they work without a display.
#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <iostream>
#include <memory>

#include "gui/widgets/Dialogs.h"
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

 private:
  static void Print(const char* kind, const QString& text) {
    std::cerr << "kestar-gui: " << kind << ": " << text.toStdString() << '\n';
  }
};

struct GuiOptions {
  QCommandLineOption help{{"h", "help"}, "Show this help."};
  QCommandLineOption version{{"v", "version"}, "Show the version."};
  QCommandLineOption tool{"tool", "Window to open: unimatch (default) or unimatch-stat.", "name", "unimatch"};
  QCommandLineOption process{"process", "Press Process once before showing the window."};
  QCommandLineOption screenshot{"screenshot", "Save a PNG of the window to FILE, then quit.", "FILE"};

  void AddTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription("Kestar desktop program");
    parser.addOptions({help, version, tool, process, screenshot});
  }
};

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

void Centre(QWidget& window) {
  const QRect screen = window.screen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
}

}  // namespace

int main(int argc, char** argv) {
  const GuiOptions options;
  {
    QCommandLineParser early;
    options.AddTo(early);
    // A command line that does not parse is reported by the parser below.
    if (early.parse(Arguments(argc, argv))) {
      if (early.isSet(options.help)) {
        // Without an application object the parser cannot know the program's name.
        std::cout << early.helpText().replace("<executable_name>", "kestar-gui").toStdString();
        return std::cout.flush() ? 0 : 1;
      }
      if (early.isSet(options.version)) {
        std::cout << "kestar-gui " << KESTAR_VERSION << '\n';
        return std::cout.flush() ? 0 : 1;
      }
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestar");
  QApplication::setApplicationDisplayName("Kestar");

  QCommandLineParser parser;
  options.AddTo(parser);
  parser.process(app);
  const QCommandLineOption& toolOption = options.tool;
  const QCommandLineOption& processOption = options.process;
  const QCommandLineOption& screenshotOption = options.screenshot;

  const QString screenshot = parser.value(screenshotOption);
  const std::unique_ptr<kestar::Dialogs> dialogs =
      screenshot.isEmpty() ? std::make_unique<kestar::Dialogs>() : std::make_unique<ConsoleDialogs>();
  kestar::TUniMatchForm form(*dialogs);
  if (parser.isSet(processOption)) form.findChild<QPushButton*>("btnTransform")->click();

  QDialog* window = nullptr;
  const QString tool = parser.value(toolOption);
  if (tool == "unimatch") {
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
  int status = 0;
  QTimer::singleShot(500, window, [&] {
    if (!window->grab().save(screenshot, "PNG")) {
      std::cerr << "kestar-gui: cannot write \"" << screenshot.toStdString() << "\"\n";
      status = 1;
    }
    app.quit();
  });
  app.exec();
  return status;
}
