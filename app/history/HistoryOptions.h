// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The history's own keys in the settings file: section "History", "Keep" and
// "AnswerFromHistory", booleans stored as "1" and "0". A missing or empty key, or one that is
// not a number, reads as on.
namespace History {

inline constexpr char SettingsSection[] = "History";
inline constexpr char KeepKey[] = "Keep";
inline constexpr char AnswerKey[] = "AnswerFromHistory";

struct Options
{
    bool keep = true;              // keep every successful translation
    bool answerFromHistory = true; // show a repeated text's translation from the history
};

Options loadOptions(const QString &settingsFile);
// Throws the settings store's TzError ("Unable to write to %s") on failure.
void saveOptions(const QString &settingsFile, const Options &options);

// Where the history of a settings file lives (AppPaths::dataFile).
QString historyFile(const QString &settingsFile);

} // namespace History
