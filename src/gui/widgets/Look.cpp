#include "gui/widgets/Look.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QStyleFactory>

namespace kestar {

Look LookFromEnvironment() {
  Look look;
  look.dark = qEnvironmentVariable("KESTAR_PALETTE").compare("dark", Qt::CaseInsensitive) == 0;
  bool ok = false;
  const double points = qEnvironmentVariable("KESTAR_FONT_SIZE").toDouble(&ok);
  if (ok && points >= 4 && points <= 72) look.fontPoints = points;
  return look;
}

void ApplyLook(const Look& look) {
  if (look.dark) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(DarkPalette());
  }
  if (look.fontPoints > 0) {
    QFont font = QApplication::font();
    font.setPointSizeF(look.fontPoints);
    QApplication::setFont(font);
  }
}

void SetUpDesktopApplication() {
  // The menu entry and the icon the package installs (kestar.desktop, hicolor "kestar").
  QGuiApplication::setDesktopFileName("kestar");
  QApplication::setWindowIcon(QIcon::fromTheme("kestar"));
  ApplyLook(LookFromEnvironment());
}

QPalette DarkPalette() {
  QPalette palette;
  const QColor window(45, 45, 48);
  const QColor base(30, 30, 32);
  const QColor text(225, 225, 225);
  const QColor disabled(127, 127, 127);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
  palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 50));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, disabled);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, QColor(55, 55, 58));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, QColor(255, 110, 110));
  palette.setColor(QPalette::Light, QColor(80, 80, 84));
  palette.setColor(QPalette::Midlight, QColor(65, 65, 68));
  palette.setColor(QPalette::Mid, QColor(40, 40, 42));
  palette.setColor(QPalette::Dark, QColor(25, 25, 26));
  palette.setColor(QPalette::Shadow, QColor(10, 10, 10));
  palette.setColor(QPalette::Highlight, QColor(42, 96, 160));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(110, 170, 255));
  palette.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled);
  }
  palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
  return palette;
}

bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor ProblemTextColor(const QPalette& palette) {
  return IsDark(palette) ? QColor(255, 130, 130) : QColor(156, 28, 28);
}

}  // namespace kestar
