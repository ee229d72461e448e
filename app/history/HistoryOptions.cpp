// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/HistoryOptions.h"

#include "app/history/HistoryStore.h"
#include "app/settings/AppPaths.h"
#include "app/settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace History {

namespace {

bool readSwitch(const QString &settingsFile, const char *key, bool fallback)
{
    const QString text =
        ReadIniString(settingsFile, QLatin1String(SettingsSection), QLatin1String(key));
    int32_t value = 0;
    if (text.isEmpty() || !Settings::parseInteger(text, &value))
        return fallback;
    return value != 0;
}

} // namespace

Options loadOptions(const QString &settingsFile)
{
    const Options defaults;
    return {readSwitch(settingsFile, KeepKey, defaults.keep),
            readSwitch(settingsFile, AnswerKey, defaults.answerFromHistory)};
}

void saveOptions(const QString &settingsFile, const Options &options)
{
    const QString section = QLatin1String(SettingsSection);
    WriteIniBool(settingsFile, section, QLatin1String(KeepKey), options.keep);
    WriteIniBool(settingsFile, section, QLatin1String(AnswerKey), options.answerFromHistory);
}

QString historyFile(const QString &settingsFile)
{
    const QFileInfo settings(settingsFile);
    // A portable copy on a medium it cannot write to reads its settings from beside itself,
    // but a database it could not write would keep nothing.
    if (settings.absoluteDir() == QDir(AppPaths::executableFolder()) &&
        QFileInfo(settings.absolutePath()).isWritable())
        return settings.absoluteDir().filePath(QLatin1String(FileName));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QLatin1String(FileName));
}

} // namespace History
