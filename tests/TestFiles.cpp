// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFiles.h"

#include <csignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

// WriteOnly truncates an existing file; a short write counts as failure just like a failed open.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString &dir)
{
    // AllEntries takes files and folders alike, Hidden adds dot-files, and NoDotAndDotDot drops
    // "." and "..".
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool underFileSizeLimit(qint64 bytes, const std::function<void()> &write)
{
#ifdef Q_OS_UNIX
    // The current limits are kept so they can be put back; only the soft limit is lowered below,
    // and the hard limit stays as it was.
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    rlimit small = saved;
    small.rlim_cur = rlim_t(bytes);
    // SIGXFSZ is ignored before the limit takes effect, so a write past it fails with EFBIG
    // instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, oldHandler);
        return false;
    }
    // Restored even when write throws, or a later test would run under the limit.
    struct Restore
    {
        // Refers to saved, which lives in the same scope as restore and so outlasts its
        // destructor.
        const rlimit &limit;
        decltype(oldHandler) handler;
        ~Restore()
        {
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{saved, oldHandler};
    write();
    return true;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(write);
    return false;
#endif
}

QList<int> opensDuring(const QStringList &paths, const std::function<void()> &body)
{
#ifdef Q_OS_LINUX
    // IN_NONBLOCK lets the read loop below end once the queue is drained instead of blocking.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return {};
    // Closes are watched too: identical events in a row would be merged into one.
    QList<int> watches;
    for (const QString &path : paths) {
        watches << inotify_add_watch(fd, QFile::encodeName(path).constData(),
                                     IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
        if (watches.last() < 0) {
            ::close(fd);
            return {};
        }
    }
    body();
    // One count per path in the order given, found through the index of the event's watch
    // descriptor in watches.
    QList<int> opens(paths.size(), 0);
    // Aligned for the cast below; each event is a header followed by len bytes of name, so events
    // vary in length.
    alignas(inotify_event) char buffer[16384];
    // Reads until read returns 0 or -1, which with a non-blocking descriptor happens when no
    // events are left.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_OPEN)
                ++opens[watches.indexOf(event->wd)];
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(fd);
    return opens;
#else
    Q_UNUSED(paths);
    Q_UNUSED(body);
    return {};
#endif
}

bool waitUntilOlderThan(const QString &path, std::chrono::milliseconds age)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // The later of the content change and the metadata change, so a rename or a change of
    // permissions counts as well.
    const QDateTime changed = std::max(info.lastModified(), info.metadataChangeTime());
    // Polls every 10 ms; the comparison is strict, so it returns only once more than age has gone
    // by.
    while (QDateTime::currentDateTime() <= changed.addMSecs(age.count()))
        QThread::msleep(10);
    return true;
}

QString longText(qsizetype length)
{
    const QStringList sentences = {
        QStringLiteral("The river rose overnight and the ferry stayed on the far bank. "),
        QStringLiteral("Người lái đò đợi đến sáng rồi mới sang sông. "),
        QStringLiteral("Why would anyone cross in the dark? "),
        QStringLiteral("Nobody did!\n"),
    };
    QString text;
    // Cycles through the sentences until length is reached, then cuts the last one mid-way: length
    // 10 gives "The river ", and length 0 gives an empty text.
    for (int i = 0; text.size() < length; ++i)
        text += sentences[i % sentences.size()];
    text.truncate(length);
    return text;
}

qint64 peakMemoryKiB(const QString &statusFile)
{
    QFile file(statusFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
