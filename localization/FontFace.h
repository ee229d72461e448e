// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Faces named by the windows and the language files (Tahoma) are often not installed. Qt
// answers a font of a missing family by asking fontconfig for fallbacks at its first use, a
// sort of every installed font, for each family and style; naming the installed face that
// stands in for it skips that search. The name asked for is kept beside the font, so that a
// language file written back names the face it named before.
namespace FontFace {

// `family` when it is installed, else the first of its substitutes (QFont::substitutes)
// that is, else `family` as it stands.
QString installed(const QString &family);

// Gives `widget` the face `family` (its installed stand-in, see installed()) in its own font.
void setFace(QWidget *widget, const QString &family);

// The face `widget` was given by name through setFace, else its font's family.
QString requested(const QWidget *widget);

} // namespace FontFace
