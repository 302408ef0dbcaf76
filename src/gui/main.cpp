// kestar-gui: the desktop program. It opens the main window; `--tool NAME`
// opens one window on its own instead (the unigram match tool, its
// statistics, the parameters dialog on a scorer of its own, or for
// screenshots the evaluation statistics and the About box). --help and
// --version need no display.
//
// Development options: --process presses "Process" once before the window
// is shown (with the file names the window starts with), --evaluate presses
// "Evaluate" once the main window is shown, --parameters presses
// "Parameters" then (after the run, with --evaluate), and --screenshot FILE
// saves a PNG of the window once it is on screen (after the run, with
// --evaluate; of the parameters dialog over the main window, with
// --parameters) and then quits; boxes are then written to standard error
// instead of being shown. --page picks the page or companion dialog of the
// parameters dialog that a screenshot shows.
//
// KESTAR_PALETTE=dark starts with the Fusion style and a dark palette, and
// KESTAR_FONT_SIZE=POINTS with a larger (or smaller) font, as a desktop
// theme would set them.
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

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
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Launcher.h"
#include "gui/widgets/Look.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"
#include "settings/WordNet.h"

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
    std::cerr << "kestar-gui: " << kind << ": " << kestar::Bytes(text) << '\n';
  }
};

void Centre(QWidget& window) {
  const QRect screen = window.screen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
}

// Saves a PNG of `window` after `delay` ms, then quits the event loop.
void GrabLater(QApplication& app, QWidget* window, const QString& file, int delay, int& status) {
  QTimer::singleShot(delay, window, [&app, window, file, &status] {
    if (!window->grab().save(file, "PNG")) {
      std::cerr << "kestar-gui: cannot write \"" << kestar::Bytes(file) << "\"\n";
      status = 1;
    }
    app.quit();
  });
}

// Saves a PNG of what the screen shows of `windows` (the parameters dialog
// over the main window); a platform that cannot read the screen gets the
// last window alone.
bool SaveScreenArea(const QList<QWidget*>& windows, const QString& file) {
  QRect area;
  for (const QWidget* window : windows) area |= window->frameGeometry();
  QPixmap shot = windows.last()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (shot.isNull()) shot = windows.last()->grab();
  return shot.save(file, "PNG");
}

// The main window, or a window it owns (tool "statistics", "about").
int RunMainWindow(QApplication& app, const QString& tool, const QString& homeOption, bool evaluate, bool parameters,
                  const QString& screenshot, kestar::Dialogs& dialogs, const QString& page) {
  std::string home;
  try {
    home = kestar::FindKestarHome(kestar::Bytes(homeOption));
  } catch (const std::exception& error) {
    std::cerr << "kestar-gui: " << error.what() << '\n';
    return 1;
  }
  kestar::Launcher launcher;
  kestar::TBLEUForm form(dialogs, launcher, home);
  form.show();
  if (evaluate) QTimer::singleShot(0, &form, [&form] { form.findChild<QPushButton*>("btnEvaluate")->click(); });
  int status = 0;
  if (tool.isEmpty() && parameters) {
    // The dialog is modal: the shot is taken from inside its event loop.
    const auto pressParameters = [&] {
      if (!screenshot.isEmpty()) {
        // Aside, so that the window and its Parameters button show beside it;
        // the shot once both have been drawn there.
        QTimer::singleShot(300, &form, [&] {
          if (QWidget* dialog = QApplication::activeModalWidget()) {
            const QRect screen = form.screen()->availableGeometry();
            dialog->move(std::min(form.x() + 340, screen.right() - dialog->width()), form.y() + 40);
          }
        });
        QTimer::singleShot(800, &form, [&] {
          QWidget* dialog = QApplication::activeModalWidget();
          if (!dialog || !SaveScreenArea({&form, dialog}, screenshot)) {
            std::cerr << "kestar-gui: cannot write \"" << kestar::Bytes(screenshot) << "\"\n";
            status = 1;
          }
          if (dialog) dialog->close();
          app.quit();
        });
      }
      form.findChild<QPushButton*>("btnParams")->click();
    };
    if (evaluate) {
      QObject::connect(&form, &kestar::TBLEUForm::runFinished, &form, pressParameters);
    } else {
      QTimer::singleShot(0, &form, pressParameters);
    }
    app.exec();
    if (!screenshot.isEmpty()) form.SaveSession();
    return status;
  }
  if (tool.isEmpty()) {
    if (screenshot.isEmpty()) return app.exec();
    if (evaluate) {
      QObject::connect(&form, &kestar::TBLEUForm::runFinished, &form,
                       [&] { GrabLater(app, &form, screenshot, 300, status); });
    } else {
      GrabLater(app, &form, screenshot, 500, status);
    }
    app.exec();
    form.SaveSession();
    return status;
  }
  QDialog* window = nullptr;
  std::unique_ptr<kestar::AboutBox> about;
  if (tool == "statistics") {
    window = form.statForm();
  } else {
    about = std::make_unique<kestar::AboutBox>(&form);
    window = about.get();
  }
  const auto showWindow = [&, window] {
    // --page credit: the statistics window's credit sources.
    if (auto* pages = window->findChild<QTabWidget*>("statPages"); pages && page == "credit") pages->setCurrentIndex(1);
    window->adjustSize();
    Centre(*window);
    if (screenshot.isEmpty()) {
      window->exec();
      app.quit();
      return;
    }
    window->show();
    GrabLater(app, window, screenshot, 500, status);
  };
  if (evaluate) {
    QObject::connect(&form, &kestar::TBLEUForm::runFinished, &form, showWindow);
  } else {
    QTimer::singleShot(0, &form, showWindow);
  }
  app.exec();
  return status;
}

// --help and --version are answered before a display is needed.
bool AsksHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    for (const char* option : {"--help", "-h", "-?", "--version", "-v", "--help-all"}) {
      if (std::strcmp(argv[i], option) == 0) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> application;
  if (AsksHelpOrVersion(argc, argv)) {
    application = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    application = std::make_unique<QApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName("Kestar");
  QCoreApplication::setApplicationVersion(kestar::AboutBox::Version());

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Kestar MT evaluation tool: the desktop program\n\n"
      "Environment: KESTAR_PALETTE=dark (a dark palette), KESTAR_FONT_SIZE=POINTS (the font size),\n"
      "KESTAR_OPENER=PROGRAM (opens the manual, files and pages instead of xdg-open).");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption toolOption(
      "tool", "Open one window instead of the main window: unimatch, unimatch-stat, parameters, statistics or about.",
      "name");
  const QCommandLineOption pageOption(
      "page",
      "Parameters dialog: page or dialog to show: general, root, pairs, oracle, meteor, exceptsyn; statistics: credit.",
      "name");
  const QCommandLineOption homeOption("home", "The Kestar home (session, profiles, logs).", "DIR");
  const QCommandLineOption processOption("process", "Press Process once before showing the window.");
  const QCommandLineOption evaluateOption("evaluate", "Press Evaluate once the main window is shown.");
  const QCommandLineOption parametersOption("parameters",
                                            "Press Parameters once the main window is shown (after --evaluate).");
  const QCommandLineOption screenshotOption("screenshot", "Save a PNG of the window to FILE, then quit.", "FILE");
  parser.addOption(toolOption);
  parser.addOption(homeOption);
  parser.addOption(pageOption);
  parser.addOption(processOption);
  parser.addOption(evaluateOption);
  parser.addOption(parametersOption);
  parser.addOption(screenshotOption);
  parser.process(*application);
  auto* gui = qobject_cast<QApplication*>(application.get());
  if (!gui) return 0;
  QApplication& app = *gui;
  kestar::SetUpDesktopApplication();

  const QString screenshot = parser.value(screenshotOption);
  const std::unique_ptr<kestar::Dialogs> dialogs =
      screenshot.isEmpty() ? std::make_unique<kestar::Dialogs>() : std::make_unique<ConsoleDialogs>();
  const QString tool = parser.value(toolOption);
  if (tool.isEmpty() || tool == "statistics" || tool == "about") {
    return RunMainWindow(app, tool, parser.value(homeOption), parser.isSet(evaluateOption),
                         parser.isSet(parametersOption), screenshot, *dialogs, parser.value(pageOption));
  }
  kestar::TUniMatchForm form(*dialogs);
  if (parser.isSet(processOption)) form.findChild<QPushButton*>("btnTransform")->click();

  QDialog* window = nullptr;
  kestar::TBLEUMod2 engine;
  kestar::WordNet wordNet;
  kestar::Launcher launcher;
  std::unique_ptr<kestar::TBLEUParamForm2> paramForm;
  if (tool == "parameters") {
    try {
      paramForm = std::make_unique<kestar::TBLEUParamForm2>(
          engine, wordNet, kestar::FindKestarHome(kestar::Bytes(parser.value(homeOption))), *dialogs, launcher);
    } catch (const std::exception& failure) {
      std::cerr << "kestar-gui: " << failure.what() << '\n';
      return 1;
    }
    window = paramForm.get();
  } else if (tool == "unimatch") {
    window = &form;
  } else if (tool == "unimatch-stat") {
    window = form.statForm();
  } else {
    std::cerr << "kestar-gui: unknown tool \"" << kestar::Bytes(tool) << "\"\n";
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
      std::cerr << "kestar-gui: cannot write \"" << kestar::Bytes(screenshot) << "\"\n";
      status = 1;
    }
    app.quit();
  });
  app.exec();
  return status;
}
