// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program finds its files (settings, language files, skin, resource library) beside its
// executable. Tests point this at a folder of their own.
namespace AppPaths {

// The executable's folder, with a trailing "/".
QString executableFolder();
// Empty restores the real folder.
void setExecutableFolderForTesting(const QString &folder);

} // namespace AppPaths
