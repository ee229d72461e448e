// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Where a window stood and how large it was, kept in the settings file (Settings::Keys
// WindowLeft, WindowTop, WindowWidth and WindowHeight of its area in its normal, not maximized,
// state, and WindowMaximized).
namespace WindowPlacement {

// Gives the window its stored size (never below its minimum size, never beyond the screen)
// and place, and maximizes it when it was. Without a stored size the window keeps its own.
// A place that lies off every screen there is now (a screen since unplugged) becomes the
// centre of the primary screen. Call it before the window is first shown.
void restore(QWidget *window, const QString &settingsFile);

// Writes the window's placement; throws as the settings writes do.
void save(const QWidget *window, const QString &settingsFile);

// The rule restore() follows, for a stored area: the area itself when at least MinVisible
// pixels of its top edge lie on one of the screens' available areas, else the same size
// centred on the primary screen; either way no larger than that screen's available area
// and no smaller than `minimum`.
inline constexpr int MinVisible = 64;
QRect placeOnScreens(const QRect &stored, const QSize &minimum);

} // namespace WindowPlacement
