// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/HistoryOptions.h"

#include "app/settings/Settings.h"

namespace History {

Options loadOptions(const QString &settingsFile)
{
    // The braces fill Options in field order, keep then answerFromHistory, so these two reads must
    // stay in the struct's order.
    return {Settings::readSwitch(settingsFile, Settings::Keys::KeepHistory),
            Settings::readSwitch(settingsFile, Settings::Keys::AnswerFromHistory)};
}

void saveOptions(const QString &settingsFile, const Options &options)
{
    // Two separate writes: if the second throws, the first switch has already been stored.
    Settings::writeSwitch(settingsFile, Settings::Keys::KeepHistory, options.keep);
    Settings::writeSwitch(settingsFile, Settings::Keys::AnswerFromHistory,
                          options.answerFromHistory);
}

} // namespace History
