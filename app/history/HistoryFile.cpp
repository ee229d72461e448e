// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/HistoryFile.h"

#include "app/history/HistoryStore.h"
#include "app/settings/AppPaths.h"

namespace History {

QString historyFile(const QString &settingsFile)
{
    return AppPaths::dataFile(settingsFile, QLatin1String(FileName));
}

} // namespace History
