// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include "app/settings/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Copies recursively: a folder is made with mkpath and filled entry by entry, and a plain file
// goes through QFile::copy, whose result is not checked here.
void copyTree(const QString &from, const QString &to)
{
    if (QFileInfo(from).isDir()) {
        QDir().mkpath(to);
        // Without QDir::Hidden in the filter, hidden files and folders are not listed and so not
        // copied.
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            copyTree(it.filePath(), to + QLatin1Char('/') + it.fileName());
        }
    } else {
        QFile::copy(from, to);
    }
}

} // namespace

ProgramFolder::ProgramFolder(const QStringList &files)
{
    // Each name is taken relative to the running test binary's folder and keeps the same relative
    // path inside the temporary folder.
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString &name : files)
        copyTree(bin + QLatin1Char('/') + name, m_dir.filePath(name));
    // Set only after every copy, so the files are in place once the folder takes effect.
    AppPaths::setExecutableFolderForTesting(m_dir.path());
}

ProgramFolder::~ProgramFolder()
{
    // A newer folder may have taken over already.
    if (AppPaths::executableFolder() == m_dir.path() + QLatin1Char('/'))
        AppPaths::setExecutableFolderForTesting(QString());
}
