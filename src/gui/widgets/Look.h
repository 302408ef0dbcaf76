// The program's look: the light or dark palette and the font size it starts
// with, and the few colours a window derives from its palette.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace kestar {

struct Look {
  bool dark = false;      // Fusion with DarkPalette(); else the platform's style and palette
  double fontPoints = 0;  // the application font's size; 0 keeps the system's
};

// KESTAR_PALETTE=dark|light and KESTAR_FONT_SIZE=POINTS; anything else keeps the default.
Look LookFromEnvironment();

// Sets the application's style, palette and font (before any window is made).
void ApplyLook(const Look& look);

// What kestar-gui sets up once its application object exists: the menu
// entry and icon it belongs to and the look from the environment. No display
// name is set: the platform would add " — Kestar" to every window's caption.
void SetUpDesktopApplication();

// A dark palette in every colour group, readable with Fusion.
QPalette DarkPalette();

// Text that reports a problem: dark red on a light window, light red on a dark one.
QColor ProblemTextColor(const QPalette& palette);

// True when the palette's window colour is dark.
bool IsDark(const QPalette& palette);

}  // namespace kestar
