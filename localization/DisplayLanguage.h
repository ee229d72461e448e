// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QString>
#include <QStringList>

// The locale items the program asks for.
enum class LocaleItem
{
    AbbreviatedLanguageName, // three letters: "CHS", "CHT", "ENU", "VIT", ...
};

// One item of the system default locale's information; empty when the system has none.
QString SystemLocaleInfo(LocaleItem item);
// Tests answer the locale question themselves; an empty function restores the system's.
void setSystemLocaleInfoForTesting(std::function<QString(LocaleItem)> answer);

namespace DisplayLanguage {

// Chooses the display language from Settings::Keys::DisplayLanguage of the settings file (or,
// when that is empty, from the system locale, writing the choice back) and returns its
// language file, relative to the executable's folder ("./Languages/<name>.lng"); falls back to
// English (writing "English" back) when the chosen file is missing or the name is no language
// name. Existence is tested beside the executable, where the localizers read. A settings file
// that cannot be read is not written to.
QString resolve(const QString &settingsFile);

// Whether name can name a language: a file name in the Languages folder, never a path. No
// "/", "\\", "..", NUL or line break, and not empty or blank.
bool isLanguageName(const QString &name);

// The language names found in the executable's Languages folder: the base names of its
// "*.lng" entries that are language names, in the order the folder lists them.
QStringList list();

// "./Languages/<name>.lng"
QString relativeFileFor(const QString &name);

} // namespace DisplayLanguage
