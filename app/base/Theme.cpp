// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Theme.h"

#include <algorithm>
#include <cmath>

namespace Theme {

namespace {

double linear(double channel)
{
    // Turns an sRGB channel in 0..1 into linear light: a straight segment up to 0.04045, the power
    // curve above it. For example, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mix(const QColor &from, const QColor &to, double amount)
{
    // Interpolates the sRGB channel values themselves, not linear light. An amount of 0 gives
    // `from` and 1 gives `to`; the result is opaque.
    const auto blend = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(blend(from.redF(), to.redF())),
                            float(blend(from.greenF(), to.greenF())),
                            float(blend(from.blueF(), to.blueF())));
}

// The program's maroon, and its counterpart for dark windows.
const QColor Maroon(0x80, 0x00, 0x00);
const QColor LightRose(0xf0, 0xa0, 0xa0);

} // namespace

double relativeLuminance(const QColor &colour)
{
    // Converting to RGB first makes redF, greenF and blueF meaningful for a colour given in
    // another spec.
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// White wins once the luminance falls below about 0.179, where (1.05)/(L + 0.05) equals (L +
// 0.05)/0.05.
bool isDark(const QColor &background)
{
    // Where white and black text read equally well.
    return contrastRatio(background, Qt::white) > contrastRatio(background, Qt::black);
}

QColor accentColour(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // On a tie Maroon is chosen, because the comparison is >=.
    const QColor accent =
        contrastRatio(Maroon, window) >= contrastRatio(LightRose, window) ? Maroon : LightRose;
    if (contrastRatio(accent, window) >= TextContrast)
        return accent;
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor focusRingColour(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Eleven steps, from the pure highlight (0.0) to the text colour itself (1.0) in tenths. The
    // final return is reached only when even the text misses 3:1.
    for (int step = 0; step <= 10; ++step) {
        const QColor ring = mix(highlight, text, step / 10.0);
        if (contrastRatio(ring, window) >= IndicatorContrast)
            return ring;
    }
    return text;
}

} // namespace Theme
