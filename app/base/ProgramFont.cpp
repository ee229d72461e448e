// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/ProgramFont.h"

#include "localization/FontFace.h"

#include <QApplication>
#include <QFont>

void setUpProgramFont()
{
    // Where Tahoma is missing, a face of close width with full Vietnamese coverage keeps the
    // captions as wide as the windows were designed for.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("DejaVu Sans")});
    // Left at the system's, the application's face showed a second face and cost two more
    // font loads at start-up.
    QApplication::setFont(QFont(FontFace::installed(QStringLiteral("Tahoma")), 9));
}
