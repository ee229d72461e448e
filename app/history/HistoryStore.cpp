// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The store's opening: the lock, the connection and its settings, the schema and its
// migrations, and a file that proves damaged moved aside. Its queries are in
// HistoryQueries.cpp.
#include "app/history/HistoryStore.h"

#include "app/core/Error.h"
#include "app/history/HistorySql.h"

#include <algorithm>
#include <atomic>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QtEndian>
#include <QTimer>
#include <utility>

namespace History {

namespace {

constexpr char SqliteMagic[] = "SQLite format 3";
constexpr int HeaderSize = 100;
constexpr int UserVersionOffset = 60;

// How long after a write the store waits for a pause: a burst of translations is indexed in
// one go, while the user reads.
constexpr int IdleDelayMs = 1000;

// Each step brings a file from the version before it to its own, in one transaction with
// the new version number, so a file is always at one version or at the next.
struct Migration
{
    int version;
    QStringList statements;
};

const QList<Migration> &migrations()
{
    static const QList<Migration> steps = {
        {1,
         {
             // One row per source text and direction. recency orders the entries by their last
             // use; the full-text index is keyed by it, so a search reads the newest first.
             // indexed_as is the key under which the index holds an entry's words (none yet:
             // NULL); an entry whose key differs from its recency waits to be indexed anew.
             // Every such entry is more recent than index_state.up_to: a write gives its
             // entry a recency above all others.
             QStringLiteral("CREATE TABLE entries ("
                            " id INTEGER PRIMARY KEY,"
                            " recency INTEGER NOT NULL UNIQUE,"
                            " direction INTEGER NOT NULL CHECK (direction IN (0, 1)),"
                            " source TEXT NOT NULL,"
                            " result TEXT NOT NULL,"
                            " source_key INTEGER NOT NULL,"
                            " created_at INTEGER NOT NULL,"
                            " used_at INTEGER NOT NULL,"
                            " starred INTEGER NOT NULL DEFAULT 0,"
                            " indexed_as INTEGER)"),
             QStringLiteral("CREATE INDEX entries_by_source ON entries (source_key)"),
             QStringLiteral("CREATE INDEX entries_starred ON entries (recency) WHERE starred"),
             QStringLiteral("CREATE TABLE index_state (up_to INTEGER NOT NULL)"),
             QStringLiteral("INSERT INTO index_state (up_to) VALUES (0)"),
             // The folded texts, indexed only (no copy of them is kept): the index is told the
             // folded texts again when a row leaves it. Marks count as parts of words (the
             // folding leaves them on other scripts' letters), and prefixes of one to three
             // characters have indexes of their own, so the first keys typed find fast.
             QStringLiteral(
                 "CREATE VIRTUAL TABLE history_index USING fts5 ("
                 " source, result, content='', columnsize=0, prefix='1 2 3',"
                 " tokenize=\"unicode61 remove_diacritics 0 categories 'L* N* Co M*'\")"),
         }},
        {2,
         {
             // The engine that gave each translation (see WebEngine): the entries kept before
             // came from the web service.
             QStringLiteral("ALTER TABLE entries ADD COLUMN engine TEXT NOT NULL DEFAULT 'web'"),
         }},
        {3,
         {
             // The number of entries and of starred ones, kept by the database as they change:
             // the History window shows both each time it opens, and counting a million rows
             // takes longer than the rest of its opening.
             QStringLiteral("CREATE TABLE entry_counts (entries INTEGER NOT NULL,"
                            " starred INTEGER NOT NULL)"),
             QStringLiteral("INSERT INTO entry_counts (entries, starred)"
                            " SELECT count(*), coalesce(sum(starred != 0), 0) FROM entries"),
             QStringLiteral("CREATE TRIGGER entries_counted_in AFTER INSERT ON entries BEGIN"
                            " UPDATE entry_counts SET entries = entries + 1,"
                            " starred = starred + (new.starred != 0); END"),
             QStringLiteral("CREATE TRIGGER entries_counted_out AFTER DELETE ON entries BEGIN"
                            " UPDATE entry_counts SET entries = entries - 1,"
                            " starred = starred - (old.starred != 0); END"),
             QStringLiteral("CREATE TRIGGER entries_star_counted AFTER UPDATE OF starred ON"
                            " entries WHEN (new.starred != 0) IS NOT (old.starred != 0) BEGIN"
                            " UPDATE entry_counts SET starred = starred + (new.starred != 0) -"
                            " (old.starred != 0); END"),
             // Prefixes of up to six characters get indexes of their own: a word typed is
             // looked up in an index whose rows come newest first, and the search stops at
             // the page it shows. A longer one, and a prefix without an index, makes the
             // database gather every entry of every word that begins so before the first is
             // shown: the four letters of "viet" took 39 ms in a history of a million. Six
             // letters hold nearly every Vietnamese syllable whole, and English words that
             // begin with longer typed prefixes are rarer. The index is made anew: its words
             // wait to be indexed again, as after a write (see indexPending).
             QStringLiteral("DROP TABLE history_index"),
             QStringLiteral(
                 "CREATE VIRTUAL TABLE history_index USING fts5 ("
                 " source, result, content='', columnsize=0, prefix='1 2 3 4 5 6',"
                 " tokenize=\"unicode61 remove_diacritics 0 categories 'L* N* Co M*'\")"),
             QStringLiteral("UPDATE entries SET indexed_as = NULL WHERE indexed_as IS NOT NULL"),
             QStringLiteral("UPDATE index_state SET up_to = 0"),
         }},
    };
    return steps;
}

void migrate(QSqlDatabase &db, int from)
{
    for (const Migration &step : migrations()) {
        if (step.version <= from)
            continue;
        if (!db.transaction())
            throw SqlFailure(db.lastError());
        try {
            for (const QString &statement : step.statements)
                exec(db, statement);
            exec(db, QStringLiteral("PRAGMA user_version = %1").arg(step.version));
        } catch (const SqlFailure &) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            throw SqlFailure(db.lastError());
    }
}

enum class Header
{
    Empty,      // no file, or an empty one: a new database
    Database,   // a database of a version this program knows
    Newer,      // a database of a newer schema
    NoDatabase, // anything else
};

Header readHeader(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists() || file.size() == 0)
        return Header::Empty;
    if (!file.open(QIODevice::ReadOnly))
        return Header::Database; // let SQLite say what is wrong
    const QByteArray header = file.read(HeaderSize);
    if (header.size() < HeaderSize ||
        !header.startsWith(QByteArray(SqliteMagic, sizeof SqliteMagic)))
        return Header::NoDatabase;
    const auto version = qFromBigEndian<qint32>(header.constData() + UserVersionOffset);
    return version > SchemaVersion ? Header::Newer : Header::Database;
}

} // namespace

Store::Store(QObject *parent) : QObject(parent)
{
    static std::atomic<int> stores = 0;
    m_connectionName = QStringLiteral("tranzora-history-%1").arg(++stores);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(IdleDelayMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &Store::whenIdle);
}

Store::~Store()
{
    close();
}

bool Store::isOpen() const
{
    return m_db != nullptr;
}

void Store::closeDatabase()
{
    m_idleTimer.stop();
    m_expected.reset();
    if (m_db) {
        {
            QSqlDatabase db = m_db->db;
            m_db.reset(); // its own statements first: SQLite closes no connection that has any
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void Store::close()
{
    if (m_db && m_indexPending) {
        try {
            indexPending();
        } catch (const SqlFailure &) {
            // Indexed at the next opening.
        }
    }
    // Not deleted at once: a change of the inbox may be what closes the store.
    if (m_inboxWatch)
        std::exchange(m_inboxWatch, nullptr)->deleteLater();
    closeDatabase();
    m_lock.reset();
}

Store::Opening Store::open(const QString &fileName)
{
    close();
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());

    // A lock of our own beside the file: SQLite's locks would let a second program in
    // between two writes of the first.
    m_lock = std::make_unique<QLockFile>(m_fileName + QLatin1String(".lock"));
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone, however old
    if (!m_lock->tryLock(0)) {
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (held)
            return {State::InUse, {}, {}};
        return {State::Failed, {}, QStringLiteral("%1 cannot be locked.").arg(m_fileName)};
    }
    Opening opening = openChecked(m_fileName);
    if (opening.state != State::Open) {
        close();
        return opening;
    }
    watchInbox();
    try {
        collectInbox();
    } catch (const TzError &) {
        // The inbox stays as it was; a failing database tells at its next use.
    }
    return opening;
}

int Store::collectInbox()
{
    return History::collect(m_fileName, [this](const Arrival &arrival) {
        record(arrival.source, arrival.result, arrival.direction, arrival.at, arrival.engine);
    });
}

// The inbox is made when the store opens, so that its changes can be watched; one removed
// meanwhile is made again.
void Store::watchInbox()
{
    const QString inbox = inboxFile(m_fileName);
    QFile file(inbox);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner);
    file.close();
    if (!m_inboxWatch) {
        m_inboxWatch = new QFileSystemWatcher(this);
        connect(m_inboxWatch, &QFileSystemWatcher::fileChanged, this, [this] {
            if (!isOpen() || !m_inboxWatch)
                return;
            if (m_inboxWatch->files().isEmpty())
                watchInbox();
            try {
                collectInbox();
            } catch (const TzError &) {
                // Taken in at the next change or opening.
            }
        });
    }
    if (m_inboxWatch->files().isEmpty())
        m_inboxWatch->addPath(inbox);
}

Store::Opening Store::openChecked(const QString &fileName)
{
    Opening opening;
    switch (readHeader(fileName)) {
    case Header::Newer:
        opening.state = State::NewerSchema;
        return opening;
    case Header::NoDatabase:
        opening.movedAside = moveAside();
        break;
    case Header::Empty:
    case Header::Database:
        break;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(fileName);
        try {
            if (!db.open())
                throw SqlFailure(db.lastError());
            // The file is ours alone while it is open (the lock file says so to our own kind):
            // SQLite holds its locks from the first access on, which also spares each
            // transaction its locking. Write-ahead logging: a commit is one append to the log,
            // which survives the process being killed. NORMAL synchronisation syncs at
            // checkpoints only: a power cut may lose the last commits, never the file. The
            // checkpoints wait for a pause (see written()).
            exec(db, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
            exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
            exec(db, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            // Removed entries do not linger in the file's free pages.
            exec(db, QStringLiteral("PRAGMA secure_delete = ON"));
            const qint64 version = scalar(db, QStringLiteral("PRAGMA user_version"));
            if (version > SchemaVersion) { // committed by a newer program, not yet in the header
                db.close();
                db = {};
                QSqlDatabase::removeDatabase(m_connectionName);
                opening.state = State::NewerSchema;
                return opening;
            }
            migrate(db, static_cast<int>(version));
            // Above every recency used, and above the index's mark even when the entries
            // above it were removed since.
            const qint64 newest =
                scalar(db, QStringLiteral("SELECT coalesce(max(recency), 0) FROM entries"));
            const qint64 indexed = scalar(db, QStringLiteral("SELECT up_to FROM index_state"));
            m_nextRecency = std::max(newest, indexed) + 1;
            m_indexPending = newest > indexed;
            m_db = std::make_unique<Connection>(db);
            opening.state = State::Open;
            if (m_indexPending)
                written(); // left over from a run that ended before they were indexed
            return opening;
        } catch (const SqlFailure &failure) {
            m_db.reset();
            db.close();
            db = {};
            QSqlDatabase::removeDatabase(m_connectionName);
            if (!failure.damaged() || attempt > 0 || !opening.movedAside.isEmpty()) {
                opening.state = State::Failed;
                opening.error = failure.text();
                return opening;
            }
            opening.movedAside = moveAside();
            if (opening.movedAside.isEmpty()) {
                opening.state = State::Failed;
                opening.error =
                    QStringLiteral("%1 is damaged and cannot be moved aside.").arg(fileName);
                return opening;
            }
        }
    }
    opening.state = State::Failed;
    return opening;
}

// Moves the closed file aside with its log; the log's index is rebuilt from the log. Returns
// the new name, empty when the file could not be moved.
QString Store::moveAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString broken = m_fileName + QLatin1String(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(broken); ++n)
        broken =
            m_fileName + QLatin1String(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(m_fileName, broken))
        return {};
    // A log left beside the new file would be replayed into it.
    const QString log = m_fileName + QLatin1String("-wal");
    if (QFileInfo::exists(log) && !QFile::rename(log, broken + QLatin1String("-wal")))
        QFile::remove(log);
    QFile::remove(m_fileName + QLatin1String("-shm"));
    return broken;
}

} // namespace History
