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

// The install rules put this file beside an installed program; a portable copy has none.
inline constexpr char InstalledMarker[] = "tranzora.installed";
bool isInstalled();

// The settings file. An installed program keeps it in the user's configuration folder for
// the program ("Tranzora.ini", the folder created when missing), whether or not it could
// write beside itself: one copy serves every user. A portable copy keeps it beside the
// executable when that folder already holds one or can be written to, else in the user's
// configuration folder too.
QString settingsFile();

} // namespace AppPaths
