// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The history's own settings: Settings::Keys::KeepHistory and AnswerFromHistory, switches
// that are on when missing or empty, or when their value is not a number.
namespace History {

struct Options
{
    bool keep = true;              // keep every successful translation
    bool answerFromHistory = true; // show a repeated text's translation from the history
};

Options loadOptions(const QString &settingsFile);
// Throws the settings store's TzError ("Unable to write to %s") on failure.
void saveOptions(const QString &settingsFile, const Options &options);

} // namespace History
