// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/historyinbox/HistoryInbox.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace History {

namespace {

// A delivery holds the lock for one write; the store holds it while it records what it
// collects. Either waits this long for the other.
constexpr int LockWaitMs = 5000;

// The lock file sits beside the inbox; the caller holds the lock for as long as it keeps the
// returned pointer, and null means the lock was not got within waitMs.
std::unique_ptr<QLockFile> locked(const QString &inbox, int waitMs)
{
    auto lock = std::make_unique<QLockFile>(inbox + QLatin1String(".lock"));
    lock->setStaleLockTime(0); // stale only when its process is gone, however old
    if (!lock->tryLock(waitMs))
        return nullptr;
    return lock;
}

std::string utf8(const QString &text)
{
    // QString::toStdString gives UTF-8, the encoding the JSON library expects of its strings.
    return text.toStdString();
}

} // namespace

QString inboxFile(const QString &historyFile)
{
    return historyFile + QLatin1String(".inbox");
}

QByteArray encodeArrival(const Arrival &arrival)
{
    // Kept in this key order on the line; any direction other than 0 is written as 1, and the time
    // as milliseconds since the epoch.
    const nlohmann::ordered_json object{
        {"source", utf8(arrival.source)},
        {"result", utf8(arrival.result)},
        {"direction", arrival.direction == 0 ? 0 : 1},
        {"engine", utf8(arrival.engine)},
        {"at", arrival.at.toMSecsSinceEpoch()},
    };
    // Compact, with the line feeds inside the texts escaped, so each arrival is exactly one line;
    // invalid UTF-8 is replaced rather than thrown on, and other characters stay unescaped.
    return QByteArray::fromStdString(
               object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
           '\n';
}

std::optional<Arrival> decodeArrival(const QByteArray &line)
{
    // Parsing without exceptions: a malformed or cut-short line yields a discarded value, which
    // the object check below turns away.
    const nlohmann::json object =
        nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto member = [&object](const char *name) {
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    };
    const nlohmann::json *source = member("source");
    const nlohmann::json *result = member("result");
    const nlohmann::json *direction = member("direction");
    const nlohmann::json *engine = member("engine");
    const nlohmann::json *at = member("at");
    // Source, result, direction and time must be present with these types; the engine may be
    // missing.
    if (!source || !source->is_string() || !result || !result->is_string() || !direction ||
        !direction->is_number_integer() || !at || !at->is_number_integer())
        return std::nullopt;
    Arrival arrival;
    arrival.source = QString::fromStdString(source->get<std::string>());
    arrival.result = QString::fromStdString(result->get<std::string>());
    // Any nonzero direction reads as 1, so a line holding 7 gives 1.
    arrival.direction = direction->get<qint64>() == 0 ? 0 : 1;
    // A missing, non-string or empty engine keeps the default, the web service.
    if (engine && engine->is_string() && !engine->get<std::string>().empty())
        arrival.engine = QString::fromStdString(engine->get<std::string>());
    arrival.at = QDateTime::fromMSecsSinceEpoch(at->get<qint64>(), Qt::UTC);
    // A line whose source is empty is no arrival, even when it is otherwise well formed.
    if (arrival.source.isEmpty())
        return std::nullopt;
    return arrival;
}

bool deliver(const QString &historyFile, const Arrival &arrival)
{
    const QString inbox = inboxFile(historyFile);
    // The folder must exist before the lock file can be made in it.
    QDir().mkpath(QFileInfo(inbox).absolutePath());
    const std::unique_ptr<QLockFile> lock = locked(inbox, LockWaitMs);
    if (!lock)
        return false;
    QFile file(inbox);
    // The owner-only permissions apply only when the file is created here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFile::ReadOwner | QFile::WriteOwner))
        return false;
    const QByteArray line = encodeArrival(arrival);
    // The size before the write, to cut back to if the line goes in only in part.
    const qint64 before = file.size();
    if (file.write(line) == line.size())
        return true;
    // Half a line would spoil the next one.
    file.resize(before);
    return false;
}

int collect(const QString &historyFile, const std::function<void(const Arrival &)> &keep)
{
    const QString inbox = inboxFile(historyFile);
    QFile file(inbox);
    // Nothing to take: returns without waiting for the lock.
    if (!file.exists() || file.size() == 0)
        return 0;
    const std::unique_ptr<QLockFile> lock = locked(inbox, LockWaitMs);
    // Opened for reading and writing, so the same file can be emptied below.
    if (!lock || !file.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray content = file.readAll();
    int kept = 0;
    // The piece after the last line feed is empty and skipped; lines that do not decode are
    // dropped and are still removed when the file is emptied.
    for (const QByteArray &line : content.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<Arrival> arrival = decodeArrival(line)) {
            keep(*arrival);
            ++kept;
        }
    }
    // Emptied while the lock is still held, so no delivery can append between the reading and the
    // emptying.
    file.resize(0);
    // Counts only the lines that decoded: three lines, one of them cut short, give 2.
    return kept;
}

} // namespace History
