// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/historywindow/HistoryLaunch.h"

#include <QCommandLineParser>

namespace HistoryLaunch {

QCommandLineOption option()
{
    return QCommandLineOption(QStringLiteral("history"),
                              QStringLiteral("Open the History window of the translations kept."));
}

bool requested(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(option());
    parser.parse(arguments); // unknown options are no error here
    return parser.isSet(option());
}

} // namespace HistoryLaunch
