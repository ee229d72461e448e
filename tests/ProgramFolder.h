// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary folder that stands in for the executable's folder while it lives: settings are
// written there, and the program's files named here are copied in from the build's bin folder.
class ProgramFolder final
{
public:
    // Files and folders of the build's bin folder to copy, e.g. "QuillorySys.DLL", "Languages".
    explicit ProgramFolder(const QStringList &files = {QStringLiteral("QuillorySys.DLL")});
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
