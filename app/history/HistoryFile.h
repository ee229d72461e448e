// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace History {

// Where the history of a settings file lives (AppPaths::dataFile).
QString historyFile(const QString &settingsFile);

} // namespace History
