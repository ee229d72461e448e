// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

// Colours that follow the desktop's palette, light or dark. Contrast is measured the WCAG 2
// way: relative luminance of the sRGB colour, ratio (L1 + 0.05) / (L2 + 0.05).
namespace Theme {

// 0 for black .. 1 for white.
double relativeLuminance(const QColor &colour);
// 1 (no contrast) .. 21 (black on white); the order of the two colours does not matter.
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast of body text and its background (WCAG AA).
inline constexpr double TextContrast = 4.5;
// The least contrast of a focus indicator against what surrounds it (WCAG 1.4.11).
inline constexpr double IndicatorContrast = 3.0;

// The colour of the bold language labels on a window of this palette: maroon on a light
// window, a light rose on a dark one, whichever stands out more. A window on which neither
// reads at TextContrast gets its own text colour.
QColor accentColour(const QPalette &palette);

// The colour of the ring around a small button that has the keyboard focus: the palette's
// highlight when it stands out from the window, else the highlight moved towards the window
// text until it does.
QColor focusRingColour(const QPalette &palette);

// Whether text on this background is light: the palette is a dark one.
bool isDark(const QColor &background);

} // namespace Theme
