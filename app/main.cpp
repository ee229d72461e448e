// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frm_Main.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tranzora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tranzora Translator"));
    QApplication::setApplicationVersion(QStringLiteral(TRANZORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tranzora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tranzora.png")));

    // Where Tahoma is missing, a face of close width with full Vietnamese coverage keeps the
    // captions inside their fixed-size controls.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});

    TfrmMain window;
    window.show();
    return QApplication::exec();
}
