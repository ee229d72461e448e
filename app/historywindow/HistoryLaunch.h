// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QStringList>

// "tranzora --history" opens the History window beside the main window.
namespace HistoryLaunch {

QCommandLineOption option();
// Whether the arguments (the program's name first) ask for the History window; other
// options, known or not, are left to whoever reads them.
bool requested(const QStringList &arguments);

} // namespace HistoryLaunch
