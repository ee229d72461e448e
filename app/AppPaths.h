// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program finds its files (language files, skin, resource library) beside its
// executable, and keeps its settings there too when it runs as a portable program. Tests
// point this at a folder of their own.
namespace AppPaths {

// The executable's folder, with a trailing "/".
QString executableFolder();
// Empty restores the real folder.
void setExecutableFolderForTesting(const QString &folder);

// The settings file: "Tranzora.ini" beside the executable when that folder already holds
// one or can be written to (portable use); otherwise "Tranzora.ini" in the user's
// configuration folder for the program, which is created when missing. An installed
// program thus never needs to write into the folder it was installed to.
QString settingsFile();

} // namespace AppPaths
