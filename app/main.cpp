// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Icons.h"
#include "app/base/ProcessSetup.h"
#include "app/core/Maker.h"
#include "app/frm_Main.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    ignoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tranzora"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(Maker::StartTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(Maker::Version));
    QApplication::setDesktopFileName(QString::fromLatin1(Maker::DesktopId));
    // Title bar and task bar sizes. The 128 and 256 px renditions are left out: decoding
    // them and handing them to the window system cost about a tenth of the start-up's
    // instructions.
    QApplication::setWindowIcon(loadIcon("tranzora", {48, 64}));

    // Where Tahoma is missing, a face of close width with full Vietnamese coverage keeps the
    // captions inside their fixed-size controls.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("DejaVu Sans")});
    // The windows set this face themselves, but a caption given a font of its own in a form
    // (the bold direction labels) and every popup take the family from the application.
    // Left at the system's, it showed a second face and cost two more font loads at start-up.
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));

    TfrmMain window;
    window.show();
    return QApplication::exec();
}
