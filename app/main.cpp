// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frm_Main.h"
#include "app/base/Icons.h"
#include "app/base/ProgramFont.h"
#include "app/core/Maker.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tranzora"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(Maker::StartTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(Maker::Version));
    QApplication::setDesktopFileName(QString::fromLatin1(Maker::DesktopId));
    // Title bar and task bar sizes. The 128 and 256 px renditions are left out: decoding
    // them and handing them to the window system cost about a tenth of the start-up's
    // instructions.
    QApplication::setWindowIcon(loadIcon("tranzora", {48, 64}));

    setUpProgramFont();

    TfrmMain window;
    window.show();
    return QApplication::exec();
}
