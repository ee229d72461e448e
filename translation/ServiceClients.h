// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace Translation {

// The names a request gives the service as its client, in the order they are tried. The
// service refuses one of them to every caller at times (with 429 and its "Sorry" page) while
// it answers the others: a request it refuses goes once to the next.
QStringList clientIds();

// Whether an answer is the service refusing the client: a 429; a 403 with an HTML page; a
// redirect to its "/sorry/" page; or a page that says "sorry" in place of the answer (any
// status, 200 included). status is the answer's, body its body, location its Location.
bool isBlockedAnswer(int status, const QByteArray &body, const QByteArray &location);

// Which client the service answered last, and which it refused lately. A request begins with
// the client that answered; one refused within PassOver is passed over. Kept in a small file
// of its own so that the window and the command line share it, and the next start begins
// where the last one ended; never in the settings file.
class ClientChoice
{
public:
    // The state file's name, in the folder where the program keeps its state.
    static constexpr char FileName[] = "Service.json";

    static constexpr std::chrono::minutes PassOver{10};

    // stateFile: where the choice is kept; empty keeps it in memory only.
    explicit ClientChoice(QString stateFile = {});

    // Reads the file again (the other side may have written it) for the service at this
    // address: what was learned of another address does not hold for this one.
    void load(const QString &service);
    // Writes the file when anything changed since load; a failure to write is no failure of
    // the translation, and the next one learns again.
    void save();

    // The clients to try for a request, in order: the one that answered last (the first
    // of clientIds() until one did), then the others in their order, each only when not
    // refused within PassOver. When every one was, only the one refused longest ago: a
    // user asking again gets one request, not one per client.
    QStringList order(const QDateTime &now) const;
    void answered(const QString &client);
    void refused(const QString &client, const QDateTime &now);

    QString current() const;

private:
    QString m_file;
    QString m_service;
    QString m_current;
    QHash<QString, QDateTime> m_refused;
    bool m_changed = false;
};

} // namespace Translation
