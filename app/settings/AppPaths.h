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

// Where the program keeps a file of its own state (the history, what it learned of the
// service) for a settings file: beside it when the settings file sits beside the program (a
// portable copy) in a folder that can be written to, else in the user's data folder for the
// program. A portable copy on a medium it cannot write to reads its settings from beside
// itself, but state it could not write would be lost.
QString dataFile(const QString &settingsFile, const QString &name);

} // namespace AppPaths
