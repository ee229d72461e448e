// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>

// Translations on their way into the history from a program that does not open it: the
// command line's --translate, which links no database and may run while a window holds the
// history. Each is one JSON line appended to "<history file>.inbox", beside the history; the
// history's store takes them in when it opens and whenever the file changes while it is open.
// Both sides hold "<history file>.inbox.lock" while they touch the file.
namespace History {

// The file name of the history, in the folder of the settings file (see HistoryFile.h).
inline constexpr char FileName[] = "History.sqlite";

// The engine that gave a translation, as the history keeps it: "web" for the web service,
// "libretranslate" for a LibreTranslate server, and "openai:" followed by the model's name
// for a chat server ("openai:llama3.2"). Entries kept before engines were recorded read as
// the web service's.
inline constexpr char WebEngine[] = "web";
inline constexpr char LibreTranslateEngine[] = "libretranslate";
inline constexpr char ChatEnginePrefix[] = "openai:";

struct Arrival
{
    QString source;
    QString result;
    int direction = 0; // 0: English to Vietnamese; 1: Vietnamese to English
    QString engine = QLatin1String(WebEngine);
    QDateTime at; // when it was translated (UTC)

    bool operator==(const Arrival &) const = default;
};

QString inboxFile(const QString &historyFile);

// The line for an arrival, with its line feed.
QByteArray encodeArrival(const Arrival &arrival);
// Nothing for a line that is no arrival (a line cut short by a full disk, say).
std::optional<Arrival> decodeArrival(const QByteArray &line);

// Appends the arrival, in one write, creating the inbox readable by its owner alone. False
// when it cannot (the lock is held for long, the folder cannot be written to): the
// translation is then not kept.
bool deliver(const QString &historyFile, const Arrival &arrival);

// Hands each arrival to keep, in the order delivered, and empties the inbox once keep has
// taken them all; a delivery waits meanwhile. Should keep throw, the inbox stays as it was
// and the exception goes on. Returns how many were kept; 0 when there is no inbox or it
// cannot be locked now (they are taken another time).
int collect(const QString &historyFile, const std::function<void(const Arrival &)> &keep);

} // namespace History
