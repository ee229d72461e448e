// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/WindowProgram.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <QFile>
#include <unistd.h>

namespace Launch {

QString windowProgram()
{
    char path[PATH_MAX];
    // Readlink adds no terminating NUL, and one byte is kept spare; on failure the bare name is
    // returned, which execv resolves against the current folder.
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0)
        return QLatin1String(WindowProgramName);
    QString exe = QFile::decodeName(QByteArray(path, size));
    // Keeps the folder up to its last slash: "/usr/bin/tranzora" gives "/usr/bin/tranzora-window".
    return exe.left(exe.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(WindowProgramName);
}

int becomeWindowProgram(char *argv[])
{
    const QByteArray path = QFile::encodeName(windowProgram());
    // Whatever this process wrote is out before another program takes it over.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(path.constData(), argv);
    // Saved at once, before fprintf may change errno.
    const int error = errno;
    std::fprintf(stderr, "tranzora: cannot start %s: %s\n", path.constData(), std::strerror(error));
    // 127 when the file is missing, 126 for any other failure, as shells report.
    return error == ENOENT ? 127 : 126;
}

} // namespace Launch
