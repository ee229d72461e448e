// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/AppPaths.h"

#include "app/settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_folder;
}

namespace AppPaths {

namespace {
QString configFolderFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // A folder that cannot be made shows up at the first write, as "Unable to write to ...".
    QDir().mkpath(config);
    return QDir(config).filePath(QLatin1String(SettingsFileName));
}
} // namespace

QString executableFolder()
{
    QString folder = g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setExecutableFolderForTesting(const QString &folder)
{
    g_folder = folder;
}

QString settingsFile()
{
    const QString folder = executableFolder();
    const QString beside = Settings::settingsFileBeside(folder);
    if (isInstalled())
        return configFolderFile();
    // An existing file wins even in a folder that cannot be written to: it is a portable
    // copy on a read-only medium, whose settings are read where they have always been.
    // QFileInfo asks the system (access()), so a read-only mount counts as read-only too.
    if (QFileInfo::exists(beside) || QFileInfo(folder).isWritable())
        return beside;
    return configFolderFile();
}

QString dataFile(const QString &settingsFile, const QString &name)
{
    const QFileInfo settings(settingsFile);
    if (settings.absoluteDir() == QDir(executableFolder()) &&
        QFileInfo(settings.absolutePath()).isWritable())
        return settings.absoluteDir().filePath(name);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(name);
}

bool isInstalled()
{
    return QFileInfo::exists(executableFolder() + QLatin1String(InstalledMarker));
}

} // namespace AppPaths
