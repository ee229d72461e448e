// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/HistoryStore.h"

#include "app/core/Error.h"
#include "app/history/Folding.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <limits>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QtEndian>
#include <QTimer>

namespace History {

namespace {

// SQLite's primary result codes for a damaged file and for a file that is no database.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

constexpr char SqliteMagic[] = "SQLite format 3";
constexpr int HeaderSize = 100;
constexpr int UserVersionOffset = 60;

class SqlFailure final : public std::exception
{
public:
    explicit SqlFailure(QSqlError error) : m_error(std::move(error)) {}
    const char *what() const noexcept override { return "SQL failure"; }
    bool damaged() const
    {
        bool ok = false;
        const int code = m_error.nativeErrorCode().toInt(&ok) & 0xff;
        return ok && (code == SqliteCorrupt || code == SqliteNotADatabase);
    }
    QString text() const
    {
        const QString database = m_error.databaseText();
        return database.isEmpty() ? m_error.text() : database;
    }

private:
    QSqlError m_error;
};

// Runs a prepared statement with these values for its placeholders, in order.
void exec(QSqlQuery &query, std::initializer_list<QVariant> values = {})
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw SqlFailure(query.lastError());
}

void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw SqlFailure(query.lastError());
}

void prepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        throw SqlFailure(query.lastError());
}

qint64 scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        throw SqlFailure(query.lastError());
    return query.value(0).toLongLong();
}

// A transaction on statements prepared once: BEGIN, COMMIT and ROLLBACK made anew for each
// transaction cost as much as the rest of a small write. Rolls back unless committed; a
// failure while rolling back is of no more use to anyone.
class Transaction final
{
public:
    Transaction(QSqlQuery &begin, QSqlQuery &commit, QSqlQuery &rollback)
        : m_commit(commit), m_rollback(rollback)
    {
        exec(begin);
    }
    ~Transaction()
    {
        if (!m_done)
            m_rollback.exec();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        exec(m_commit);
        m_done = true;
    }

private:
    QSqlQuery &m_commit;
    QSqlQuery &m_rollback;
    bool m_done = false;
};

int normalDirection(int direction)
{
    return direction == 0 ? 0 : 1;
}

// The text with each lone surrogate as U+FFFD, as the request sends it: SQLite would read a
// lone high surrogate together with the character after it as one character, and keep a
// text other than the one shown. Every text is made so where it enters the store.
QString wellFormed(const QString &text)
{
    if (text.isValidUtf16())
        return text;
    // Stateless: a high surrogate at the end is replaced too, not kept for a next piece.
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray utf8 = toUtf8(text);
    return QString::fromUtf8(utf8);
}

// A short key for the lookup of a source text: the index holds it instead of the text.
qint64 sourceKey(const QString &source, int direction)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(direction) + '\n');
    hash.addData(source.toUtf8());
    return qFromBigEndian<qint64>(hash.result().constData());
}

qint64 milliseconds(const QDateTime &at)
{
    return (at.isValid() ? at : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

constexpr char EntryColumns[] =
    "id, direction, source, result, used_at, starred, recency, indexed_as";

Entry entryFrom(const QSqlQuery &query)
{
    Entry entry;
    entry.id = query.value(0).toLongLong();
    entry.direction = query.value(1).toInt();
    entry.source = query.value(2).toString();
    entry.result = query.value(3).toString();
    entry.usedAt = QDateTime::fromMSecsSinceEpoch(query.value(4).toLongLong(), Qt::UTC);
    entry.starred = query.value(5).toBool();
    entry.recency = query.value(6).toLongLong();
    return entry;
}

// The key under which the index holds the words of the entry just read, if it holds them.
std::optional<qint64> indexedAs(const QSqlQuery &query)
{
    const QVariant key = query.value(7);
    return key.isNull() ? std::nullopt : std::optional<qint64>(key.toLongLong());
}

// Where the log is copied into the file: when it has grown this large.
constexpr qint64 CheckpointLogBytes = 4 * 1024 * 1024;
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

struct Store::Connection
{
    struct Row
    {
        Entry entry;
        std::optional<qint64> indexedAs;
    };

    QSqlDatabase db;
    QSqlQuery begin{db}, commit{db}, rollback{db};
    // A translation's write: whether its text is kept, and the new entry, or the entry kept
    // with the same translation used again.
    QSqlQuery exists{db}, insertEntry{db}, reuseEntry{db};
    QSqlQuery find{db}, byId{db}, updateEntry{db}, deleteEntry{db}, indexAdd{db}, indexDrop{db},
        toIndex{db}, markIndexed{db}, indexedUpTo{db}, setStar{db};
    QSqlQuery list[2][2] = {{QSqlQuery(db), QSqlQuery(db)},
                            {QSqlQuery(db), QSqlQuery(db)}}; // [matching][starred only]

    explicit Connection(const QSqlDatabase &database) : db(database)
    {
        // Rows are read once, in order: the driver keeps no copies of earlier rows, and a
        // query sets up no cache of rows each time it runs.
        for (QSqlQuery *query :
             {&exists, &find, &byId, &toIndex, &list[0][0], &list[0][1], &list[1][0], &list[1][1]})
            query->setForwardOnly(true);
        const QString columns = QLatin1String(EntryColumns);
        const QString bySource =
            QStringLiteral(" FROM entries WHERE source_key = ? AND direction = ? AND source = ?");
        prepare(begin, QStringLiteral("BEGIN"));
        prepare(commit, QStringLiteral("COMMIT"));
        prepare(rollback, QStringLiteral("ROLLBACK"));
        prepare(exists, QStringLiteral("SELECT id") + bySource);
        prepare(insertEntry, QStringLiteral("INSERT INTO entries (source_key, direction, source,"
                                            " recency, result, created_at, used_at)"
                                            " VALUES (?, ?, ?, ?, ?, ?, ?)"));
        prepare(reuseEntry, QStringLiteral("UPDATE entries SET recency = ?, used_at = ?"
                                           " WHERE id = ? AND result = ?"));
        prepare(find, QStringLiteral("SELECT %1").arg(columns) + bySource);
        prepare(byId, QStringLiteral("SELECT %1 FROM entries WHERE id = ?").arg(columns));
        prepare(updateEntry, QStringLiteral("UPDATE entries SET recency = ?, result = ?,"
                                            " used_at = ?, indexed_as = ? WHERE id = ?"));
        prepare(deleteEntry, QStringLiteral("DELETE FROM entries WHERE id = ?"));
        prepare(indexAdd, QStringLiteral("INSERT INTO history_index (rowid, source, result)"
                                         " VALUES (?, ?, ?)"));
        prepare(indexDrop, QStringLiteral("INSERT INTO history_index (history_index, rowid, source,"
                                          " result) VALUES ('delete', ?, ?, ?)"));
        prepare(toIndex, QStringLiteral("SELECT %1 FROM entries WHERE recency >"
                                        " (SELECT up_to FROM index_state)"
                                        " AND indexed_as IS NOT recency")
                             .arg(columns));
        prepare(indexedUpTo, QStringLiteral("UPDATE index_state SET up_to = ?"));
        prepare(markIndexed,
                QStringLiteral("UPDATE entries SET indexed_as = recency WHERE id = ?"));
        prepare(setStar, QStringLiteral("UPDATE entries SET starred = ? WHERE id = ?"));
        const QString preview =
            QStringLiteral("e.id, e.direction, substr(e.source, 1, %1), substr(e.result, 1, %1),"
                           " e.used_at, e.starred, e.recency")
                .arg(PreviewLength);
        for (const bool starred : {false, true}) {
            const QString star = starred ? QStringLiteral(" AND e.starred") : QString();
            prepare(list[0][starred],
                    QStringLiteral("SELECT %1 FROM entries e WHERE e.recency < :before%2"
                                   " ORDER BY e.recency DESC LIMIT :limit")
                        .arg(preview, star));
            // The index hands out its rows by descending rowid, the recency: the newest
            // matches come first and the search stops at the limit.
            prepare(list[1][starred],
                    QStringLiteral("SELECT %1 FROM history_index i JOIN entries e ON e.recency ="
                                   " i.rowid WHERE history_index MATCH :match AND i.rowid <"
                                   " :before%2 ORDER BY i.rowid DESC LIMIT :limit")
                        .arg(preview, star));
        }
    }

    Transaction transaction() { return Transaction(begin, commit, rollback); }

    // A new text: one statement, its own transaction. Returns the new entry's id.
    qint64 insert(qint64 key, int direction, const QString &source, qint64 recency,
                  const QString &result, qint64 time)
    {
        exec(insertEntry, {key, direction, source, recency, result, time, time});
        return insertEntry.lastInsertId().toLongLong();
    }

    // An entry kept with this translation is used again: only its use changes, in one
    // statement, and what the index holds of it stays right. False when its translation is
    // another.
    bool reuse(qint64 id, qint64 recency, qint64 time, const QString &result)
    {
        exec(reuseEntry, {recency, time, id, result});
        return reuseEntry.numRowsAffected() == 1;
    }

    // Drops an entry's words from the index, which must be told the texts it was given.
    void unindex(qint64 key, const QString &source, const QString &result)
    {
        exec(indexDrop, {key, fold(source), fold(result)});
    }

    void index(qint64 key, const QString &source, const QString &result)
    {
        exec(indexAdd, {key, fold(source), fold(result)});
    }

    std::optional<Row> one(QSqlQuery &query, std::initializer_list<QVariant> values)
    {
        exec(query, values);
        const auto done = qScopeGuard([&query] { query.finish(); });
        if (!query.next())
            return std::nullopt;
        return Row{entryFrom(query), indexedAs(query)};
    }

    std::optional<Row> row(qint64 id) { return one(byId, {id}); }

    // An entry changed its recency, and its result to newResult: its words wait to be
    // indexed anew. Words the index holds under another result must go now, while that
    // result is still known.
    void update(const Row &old, qint64 recency, const QString &newResult, qint64 time)
    {
        QVariant indexed; // NULL: none
        if (old.indexedAs) {
            if (newResult != old.entry.result)
                unindex(*old.indexedAs, old.entry.source, old.entry.result);
            else
                indexed = *old.indexedAs;
        }
        exec(updateEntry, {recency, newResult, time, indexed, old.entry.id});
    }
};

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
    if (opening.state != State::Open)
        close();
    return opening;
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

template <typename Body> auto Store::recovering(Body body) -> decltype(body())
{
    if (!m_db)
        throw TzError(QStringLiteral("The history is not open."));
    try {
        return body();
    } catch (const SqlFailure &failure) {
        if (!failure.damaged())
            throw TzError(failure.text());
    }
    // The file proved damaged: it goes aside and the step runs again on an empty history.
    closeDatabase();
    const QString broken = moveAside();
    const Opening reopened =
        broken.isEmpty() ? Opening{State::Failed, {}, {}} : openChecked(m_fileName);
    if (reopened.state != State::Open) {
        close();
        throw TzError(QStringLiteral("The history file %1 is damaged.").arg(m_fileName));
    }
    emit movedAside(broken);
    emit changed();
    try {
        return body();
    } catch (const SqlFailure &failure) {
        throw TzError(failure.text());
    }
}

// After a write: in the next pause, a second after a burst of translations, the search index
// takes the entries written (unless a search needs them first), and a log grown large is
// copied into the file; its syncs then hold up no translation.
void Store::written()
{
    m_expected.reset();
    if (!m_idleTimer.isActive())
        m_idleTimer.start();
}

void Store::whenIdle()
{
    if (!m_db)
        return;
    try {
        if (m_indexPending)
            recovering([this] { indexPending(); });
        if (QFileInfo(m_fileName + QLatin1String("-wal")).size() > CheckpointLogBytes)
            exec(m_db->db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const TzError &) {
        // The next search or write meets the failure again and reports it.
    } catch (const SqlFailure &) {
        // A checkpoint that fails leaves the log as it is; the closing copies it.
    }
}

// Indexes every entry whose words wait for it, in one transaction.
void Store::indexPending()
{
    Connection &c = *m_db;
    QList<Connection::Row> rows;
    {
        exec(c.toIndex);
        const auto done = qScopeGuard([&c] { c.toIndex.finish(); });
        while (c.toIndex.next())
            rows.append({entryFrom(c.toIndex), indexedAs(c.toIndex)});
    }
    Transaction transaction = c.transaction();
    for (const Connection::Row &row : std::as_const(rows)) {
        if (row.indexedAs)
            c.unindex(*row.indexedAs, row.entry.source, row.entry.result);
        c.index(row.entry.recency, row.entry.source, row.entry.result);
        exec(c.markIndexed, {row.entry.id});
    }
    exec(c.indexedUpTo, {m_nextRecency - 1});
    transaction.commit();
    m_indexPending = false;
}

// Whether the text is kept.
Store::Expected Store::lookUp(const QString &source, int direction)
{
    QSqlQuery &exists = m_db->exists;
    const qint64 key = sourceKey(source, direction);
    exec(exists, {key, direction, source});
    const auto done = qScopeGuard([&exists] { exists.finish(); });
    const bool kept = exists.next();
    return {source, direction, key, kept ? exists.value(0).toLongLong() : 0, kept};
}

void Store::expect(const QString &givenSource, int direction)
{
    const QString source = wellFormed(givenSource);
    m_expected.reset();
    if (!m_db)
        return;
    try {
        m_expected = lookUp(source, normalDirection(direction));
    } catch (const SqlFailure &) {
        // record() looks again, and meets the failure where it can be dealt with.
    }
}

qint64 Store::record(const QString &givenSource, const QString &givenResult, int direction,
                     const QDateTime &at)
{
    const QString source = wellFormed(givenSource);
    const QString result = wellFormed(givenResult);
    direction = normalDirection(direction);
    const qint64 id = recovering([&] {
        Connection &c = *m_db;
        const bool expected =
            m_expected && m_expected->direction == direction && m_expected->source == source;
        const Expected found = expected ? *m_expected : lookUp(source, direction);
        m_expected.reset();
        const qint64 recency = m_nextRecency;
        const qint64 time = milliseconds(at);
        qint64 id = 0;
        if (!found.kept) {
            id = c.insert(found.key, direction, source, recency, result, time);
        } else if (c.reuse(found.id, recency, time, result)) {
            id = found.id;
        } else {
            // Kept before: the entry is updated, with what the index holds of it.
            Transaction transaction = c.transaction();
            const std::optional<Connection::Row> old = c.row(found.id);
            if (!old)
                throw TzError(QStringLiteral("The history lost an entry while it was kept."));
            c.update(*old, recency, result, time);
            id = old->entry.id;
            transaction.commit();
        }
        m_nextRecency = recency + 1;
        m_indexPending = true;
        return id;
    });
    written();
    emit changed();
    return id;
}

std::optional<Entry> Store::find(const QString &givenSource, int direction)
{
    const QString source = wellFormed(givenSource);
    direction = normalDirection(direction);
    return recovering([&]() -> std::optional<Entry> {
        Connection &c = *m_db;
        const qint64 key = sourceKey(source, direction);
        const std::optional<Connection::Row> row = c.one(c.find, {key, direction, source});
        m_expected = Expected{source, direction, key, row ? row->entry.id : 0, row.has_value()};
        if (row)
            return row->entry;
        return std::nullopt;
    });
}

std::optional<Entry> Store::entry(qint64 id)
{
    return recovering([&]() -> std::optional<Entry> {
        if (const std::optional<Connection::Row> row = m_db->row(id))
            return row->entry;
        return std::nullopt;
    });
}

void Store::touch(qint64 id, const QDateTime &at)
{
    const bool touched = recovering([&] {
        Connection &c = *m_db;
        Transaction transaction = c.transaction();
        const std::optional<Connection::Row> old = c.row(id);
        if (!old)
            return false;
        const qint64 recency = m_nextRecency;
        c.update(*old, recency, old->entry.result, milliseconds(at));
        transaction.commit();
        m_nextRecency = recency + 1;
        m_indexPending = true;
        return true;
    });
    if (touched) {
        written();
        emit changed();
    }
}

QList<Entry> Store::search(const QString &typed, bool starredOnly, int limit, qint64 beforeRecency)
{
    const QString match = matchQuery(typed);
    return recovering([&] {
        if (!match.isEmpty() && m_indexPending)
            indexPending();
        QSqlQuery &query = m_db->list[!match.isEmpty()][starredOnly];
        if (!match.isEmpty())
            query.bindValue(QStringLiteral(":match"), match);
        query.bindValue(QStringLiteral(":before"),
                        beforeRecency > 0 ? beforeRecency : std::numeric_limits<qint64>::max());
        query.bindValue(QStringLiteral(":limit"), limit);
        exec(query);
        const auto done = qScopeGuard([&query] { query.finish(); });
        QList<Entry> entries;
        while (query.next())
            entries.append(entryFrom(query));
        return entries;
    });
}

qint64 Store::count(bool starredOnly)
{
    return recovering([&] {
        return scalar(m_db->db, starredOnly
                                    ? QStringLiteral("SELECT count(*) FROM entries WHERE starred")
                                    : QStringLiteral("SELECT count(*) FROM entries"));
    });
}

void Store::forEach(bool starredOnly, const std::function<void(const Entry &)> &visit)
{
    recovering([&] {
        QSqlQuery query(m_db->db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM entries%2 ORDER BY recency DESC")
                            .arg(QLatin1String(EntryColumns),
                                 starredOnly ? QStringLiteral(" WHERE starred") : QString())))
            throw SqlFailure(query.lastError());
        while (query.next())
            visit(entryFrom(query));
    });
}

void Store::setStarred(const QList<qint64> &ids, bool starred)
{
    recovering([&] {
        Connection &c = *m_db;
        Transaction transaction = c.transaction();
        for (const qint64 id : ids)
            exec(c.setStar, {starred ? 1 : 0, id});
        transaction.commit();
    });
    written();
    emit changed();
}

void Store::remove(const QList<qint64> &ids)
{
    recovering([&] {
        Connection &c = *m_db;
        Transaction transaction = c.transaction();
        for (const qint64 id : ids) {
            const std::optional<Connection::Row> old = c.row(id);
            if (!old)
                continue;
            if (old->indexedAs)
                c.unindex(*old->indexedAs, old->entry.source, old->entry.result);
            exec(c.deleteEntry, {id});
        }
        transaction.commit();
    });
    written();
    emit changed();
}

void Store::clear()
{
    m_expected.reset();
    recovering([&] {
        Connection &c = *m_db;
        {
            Transaction transaction = c.transaction();
            exec(c.db, QStringLiteral("DELETE FROM entries"));
            exec(c.db,
                 QStringLiteral("INSERT INTO history_index (history_index) VALUES ('delete-all')"));
            transaction.commit();
        }
        m_indexPending = false;
        // Nothing of the texts stays in the file or in its log.
        exec(c.db, QStringLiteral("VACUUM"));
        exec(c.db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
    emit changed();
}

} // namespace History
