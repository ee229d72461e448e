// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/HistoryOptions.h"

#include "app/history/HistoryStore.h"
#include "app/settings/AppPaths.h"
#include "app/settings/Settings.h"

namespace History {

namespace {

bool readSwitch(const QString &settingsFile, const char *key, bool fallback)
{
    // A key that is missing or empty reads as empty text, and so takes the fallback, as does text
    // that is not an integer.
    const QString text =
        ReadIniString(settingsFile, QLatin1String(SettingsSection), QLatin1String(key));
    int32_t value = 0;
    if (text.isEmpty() || !Settings::parseInteger(text, &value))
        return fallback;
    // Any nonzero integer is on, so "2" or "-1" read as on and only "0" reads as off.
    return value != 0;
}

} // namespace

Options loadOptions(const QString &settingsFile)
{
    // The fallbacks are the member initializers of Options, so a new settings file has both
    // switches on.
    const Options defaults;
    return {readSwitch(settingsFile, KeepKey, defaults.keep),
            readSwitch(settingsFile, AnswerKey, defaults.answerFromHistory)};
}

void saveOptions(const QString &settingsFile, const Options &options)
{
    const QString section = QLatin1String(SettingsSection);
    // Both keys are written on each save, even when only one changed.
    WriteIniBool(settingsFile, section, QLatin1String(KeepKey), options.keep);
    WriteIniBool(settingsFile, section, QLatin1String(AnswerKey), options.answerFromHistory);
}

QString historyFile(const QString &settingsFile)
{
    return AppPaths::dataFile(settingsFile, QLatin1String(FileName));
}

} // namespace History
