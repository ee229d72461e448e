// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/historyinbox/HistoryInbox.h"

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;
class QLockFile;

namespace History {

// The schema this program writes. A file of a higher version is left alone.
inline constexpr int SchemaVersion = 3;
// Texts in a list of entries (search) are cut to this many characters; entry() gives them whole.
inline constexpr int PreviewLength = 300;
// The write-ahead log beside the file is copied into it and emptied once it grows past this,
// however many writes come without a pause; it passes it by one write and one step of the
// search index's at most.
inline constexpr qint64 LogLimitBytes = 16 * 1024 * 1024;

// The engine that gave a translation: see WebEngine in HistoryInbox.h.

// 0: English to Vietnamese; 1: Vietnamese to English (any other value given is taken as 1).
struct Entry
{
    qint64 id = 0;
    int direction = 0;
    QString source;
    QString result;
    QDateTime usedAt; // the last translation of the source in that direction (UTC)
    bool starred = false;
    qint64 recency = 0;                        // the order of use: a larger one was used later
    QString engine = QLatin1String(WebEngine); // that gave the result (see WebEngine)
};

// The translations kept in a SQLite database, one entry per source text and direction.
//
// Every write is one transaction in write-ahead-log mode, so a program killed at any moment
// loses at most the write under way, and the file always opens afterwards. Only one store
// opens a file at a time, across processes: a lock file beside it says who holds it, and a
// lock left by a process that died is taken over.
//
// What a translation must wait for is kept short: the entry is written at once, while its
// words go into the search index a second later, together with those of the translations
// that follow, or before the next search, whichever comes first (an entry written just
// before a kill is indexed at the next opening). The log is copied into the file in such a
// pause too, and at once when writes without a pause have grown it past LogLimitBytes.
//
// A file that is not a database, or that proves damaged (at opening or at any later step), is
// moved aside as "<file>.broken-<time>" and an empty history takes its place; movedAside()
// says so. Every method but open() requires isOpen() and throws TzError when the database
// fails in another way (a full disk, a file that cannot be written).
class Store final : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Closed,
        Open,
        NewerSchema, // written by a newer program: left untouched, not opened
        InUse,       // another store, here or in another process, holds the file
        Failed,      // could not be opened or created (see Opening::error)
    };
    struct Opening
    {
        State state = State::Closed;
        QString movedAside; // where a damaged file went, when one was moved aside
        QString error;      // why it failed, for State::Failed
    };

    explicit Store(QObject *parent = nullptr);
    ~Store() override;
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens the file, creating it, or bringing an older schema up to date, and takes in what
    // its inbox holds (collectInbox). Never throws.
    Opening open(const QString &fileName);
    void close();
    bool isOpen() const;
    QString fileName() const { return m_fileName; }

    // Keeps a translation. An entry of the same source text (exactly) and direction is
    // updated instead: its result and engine replaced, its time set, its star kept. Returns the
    // entry's id. An empty engine is the web service.
    // Whether there is one was looked up already when find() or expect() was last given the
    // same text and direction, and nothing was written since.
    qint64 record(const QString &source, const QString &result, int direction,
                  const QDateTime &at = {}, const QString &engine = QLatin1String(WebEngine));
    // The entry of exactly this source text in that direction.
    std::optional<Entry> find(const QString &source, int direction);
    // A record() of this text is likely soon, say once the service has answered: looks up
    // now whether it is kept, so that record() need not. Quiet: a failure is left for
    // record() to meet.
    void expect(const QString &source, int direction);
    // The entry was used again now: it becomes the most recent.
    void touch(qint64 id, const QDateTime &at = {});
    std::optional<Entry> entry(qint64 id);

    // Entries newest first whose texts hold every word typed (see matchQuery), all entries
    // when nothing searchable was typed; starred ones only when asked. At most limit entries,
    // all older than beforeRecency when that is above 0 (the next page after an entry).
    // Texts are cut to PreviewLength characters.
    QList<Entry> search(const QString &typed, bool starredOnly, int limit,
                        qint64 beforeRecency = 0);
    qint64 count(bool starredOnly = false);
    // Every entry, newest first, texts whole.
    void forEach(bool starredOnly, const std::function<void(const Entry &)> &visit);

    // Keeps the translations delivered to the file's inbox (HistoryInbox.h) by programs that
    // do not open the history, as record() would at the times they were made, and empties
    // the inbox. Called by open(), and while the store is open whenever the inbox changes.
    // Returns how many were kept.
    int collectInbox();

    void setStarred(const QList<qint64> &ids, bool starred);
    void remove(const QList<qint64> &ids);
    // Puts removed entries back as they were (read whole with entry() before the removal):
    // their ids, places in the order of use, times, engines and stars. An entry whose text
    // was kept again meanwhile stays as it is now; its star comes back. Returns how many
    // came back.
    int reinstate(const QList<Entry> &entries);
    // Removes every entry, or every one without a star; nothing of the removed texts stays
    // in the file.
    void clear(bool keepStarred = false);

signals:
    // After every change of the entries.
    void changed();
    // A damaged file was moved aside while the store was open; the store goes on empty.
    void movedAside(const QString &brokenFile);

private:
    struct Connection;
    Opening openChecked(const QString &fileName);
    void closeDatabase();
    QString moveAside();
    template <typename Body> auto recovering(Body body) -> decltype(body());
    void written();
    void whenIdle();
    struct Expected
    {
        QString source;
        int direction = 0;
        qint64 key = 0;
        qint64 id = 0; // of the entry, when kept
        bool kept = false;
    };
    Expected lookUp(const QString &source, int direction);
    void indexPending();
    void watchInbox();
    qint64 logSize() const;
    void checkpoint();

    QString m_fileName;
    QString m_connectionName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<Connection> m_db;
    qint64 m_nextRecency = 1;
    bool m_indexPending = false;
    QTimer m_idleTimer;
    QFileSystemWatcher *m_inboxWatch = nullptr; // while open
    // What the last lookup found, until the next write.
    std::optional<Expected> m_expected;
};

} // namespace History
