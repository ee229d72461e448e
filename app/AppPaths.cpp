// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppPaths.h"

#include <QCoreApplication>

namespace {
// Empty means no test folder is set, so executableFolder falls back to the application's own
// folder.
QString g_folder;
}

namespace AppPaths {

QString executableFolder()
{
    QString folder = g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder;
    // The slash is added only when missing, so "/opt/x" and "/opt/x/" both give "/opt/x/" and
    // callers can append a file name directly.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setExecutableFolderForTesting(const QString &folder)
{
    g_folder = folder;
}

} // namespace AppPaths
