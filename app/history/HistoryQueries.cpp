// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The store's reads and writes of the entries, and the indexing of their words; the opening
// of the file and its schema are in HistoryStore.cpp.
#include "app/core/Error.h"
#include "app/history/Folding.h"
#include "app/history/HistorySql.h"
#include "app/history/HistoryStore.h"

#include <limits>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QtEndian>

namespace History {

namespace {

// Where the log is copied into the file: in a pause, when it has grown this large.
constexpr qint64 CheckpointLogBytes = 4 * 1024 * 1024;
// The entries indexed in one transaction, and their characters: the log holds a transaction
// whole until it is copied into the file, so a history of a million waiting to be indexed
// (after a bulk import, or an upgrade of the index) goes in steps of a few megabytes of the
// log each, which is emptied between them once past LogLimitBytes.
constexpr int IndexBatch = 2000;
constexpr qsizetype IndexBatchCharacters = 1'000'000;

int normalDirection(int direction)
{
    return direction == 0 ? 0 : 1;
}

// The text with each lone surrogate as U+FFFD, as the request sends it: SQLite would read a
// lone high surrogate together with the character after it as one character, and keep a
// text other than the one shown. Every text is made so where it enters the store. A null
// text is an empty one: Qt would bind it as NULL, which no column takes.
QString wellFormed(const QString &text)
{
    if (text.isNull())
        return QStringLiteral("");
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
    "id, direction, source, result, used_at, starred, recency, engine, indexed_as";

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
    entry.engine = query.value(7).toString();
    return entry;
}

// The key under which the index holds the words of the entry just read, if it holds them.
std::optional<qint64> indexedAs(const QSqlQuery &query)
{
    const QVariant key = query.value(8);
    return key.isNull() ? std::nullopt : std::optional<qint64>(key.toLongLong());
}

// The engine as kept: none given is the web service.
QString engineKept(const QString &engine)
{
    return engine.isEmpty() ? QString::fromLatin1(WebEngine) : wellFormed(engine);
}

void prepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        throw SqlFailure(query.lastError());
}

} // namespace

// ---- The connection's statements ----------------------------------------------------------

Store::Connection::Connection(const QSqlDatabase &database) : db(database)
{
    // Rows are read once, in order: the driver keeps no copies of earlier rows, and a query
    // sets up no cache of rows each time it runs.
    for (QSqlQuery *query : {&exists, &find, &byId, &toIndex, &indexMark, &counts, &list[0][0],
                             &list[0][1], &list[1][0], &list[1][1]})
        query->setForwardOnly(true);
    const QString columns = QLatin1String(EntryColumns);
    const QString bySource =
        QStringLiteral(" FROM entries WHERE source_key = ? AND direction = ? AND source = ?");
    prepare(begin, QStringLiteral("BEGIN"));
    prepare(commit, QStringLiteral("COMMIT"));
    prepare(rollback, QStringLiteral("ROLLBACK"));
    prepare(exists, QStringLiteral("SELECT id") + bySource);
    prepare(insertEntry, QStringLiteral("INSERT INTO entries (source_key, direction, source,"
                                        " recency, result, created_at, used_at, engine)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    prepare(reuseEntry, QStringLiteral("UPDATE entries SET recency = ?, used_at = ?, engine = ?"
                                       " WHERE id = ? AND result = ?"));
    prepare(find, QStringLiteral("SELECT %1").arg(columns) + bySource);
    prepare(byId, QStringLiteral("SELECT %1 FROM entries WHERE id = ?").arg(columns));
    prepare(updateEntry, QStringLiteral("UPDATE entries SET recency = ?, result = ?,"
                                        " used_at = ?, engine = ?, indexed_as = ? WHERE id = ?"));
    prepare(deleteEntry, QStringLiteral("DELETE FROM entries WHERE id = ?"));
    prepare(indexAdd, QStringLiteral("INSERT INTO history_index (rowid, source, result)"
                                     " VALUES (?, ?, ?)"));
    prepare(indexDrop, QStringLiteral("INSERT INTO history_index (history_index, rowid, source,"
                                      " result) VALUES ('delete', ?, ?, ?)"));
    prepare(toIndex, QStringLiteral("SELECT %1 FROM entries WHERE recency > ?"
                                    " AND indexed_as IS NOT recency ORDER BY recency LIMIT ?")
                         .arg(columns));
    prepare(indexMark, QStringLiteral("SELECT up_to FROM index_state"));
    prepare(counts, QStringLiteral("SELECT entries, starred FROM entry_counts"));
    prepare(indexedUpTo, QStringLiteral("UPDATE index_state SET up_to = ?"));
    prepare(markIndexed, QStringLiteral("UPDATE entries SET indexed_as = recency WHERE id = ?"));
    prepare(setStar, QStringLiteral("UPDATE entries SET starred = ? WHERE id = ?"));
    const QString preview =
        QStringLiteral("e.id, e.direction, substr(e.source, 1, %1), substr(e.result, 1, %1),"
                       " e.used_at, e.starred, e.recency, e.engine")
            .arg(PreviewLength);
    for (const bool starred : {false, true}) {
        const QString star = starred ? QStringLiteral(" AND e.starred") : QString();
        prepare(list[0][starred],
                QStringLiteral("SELECT %1 FROM entries e WHERE e.recency < :before%2"
                               " ORDER BY e.recency DESC LIMIT :limit")
                    .arg(preview, star));
        // The index hands out its rows by descending rowid, the recency: the newest matches
        // come first and the search stops at the limit.
        prepare(list[1][starred],
                QStringLiteral("SELECT %1 FROM history_index i JOIN entries e ON e.recency ="
                               " i.rowid WHERE history_index MATCH :match AND i.rowid <"
                               " :before%2 ORDER BY i.rowid DESC LIMIT :limit")
                    .arg(preview, star));
    }
}

// A new text: one statement, its own transaction. Returns the new entry's id.
qint64 Store::Connection::insert(qint64 key, int direction, const QString &source, qint64 recency,
                                 const QString &result, qint64 time, const QString &engine)
{
    exec(insertEntry, {key, direction, source, recency, result, time, time, engine});
    return insertEntry.lastInsertId().toLongLong();
}

// An entry kept with this translation is used again: only its use changes, in one statement,
// and its engine, and what the index holds of it stays right. False when its translation is
// another.
bool Store::Connection::reuse(qint64 id, qint64 recency, qint64 time, const QString &result,
                              const QString &engine)
{
    exec(reuseEntry, {recency, time, engine, id, result});
    return reuseEntry.numRowsAffected() == 1;
}

// Drops an entry's words from the index, which must be told the texts it was given.
void Store::Connection::unindex(qint64 key, const QString &source, const QString &result)
{
    exec(indexDrop, {key, fold(source), fold(result)});
}

void Store::Connection::index(qint64 key, const QString &source, const QString &result)
{
    exec(indexAdd, {key, fold(source), fold(result)});
}

std::optional<Store::Connection::Row> Store::Connection::one(QSqlQuery &query,
                                                             std::initializer_list<QVariant> values)
{
    exec(query, values);
    const auto done = qScopeGuard([&query] { query.finish(); });
    if (!query.next())
        return std::nullopt;
    return Row{entryFrom(query), indexedAs(query)};
}

// An entry changed its recency, and its result to newResult: its words wait to be indexed
// anew. Words the index holds under another result must go now, while that result is still
// known.
void Store::Connection::update(const Row &old, qint64 recency, const QString &newResult,
                               qint64 time, const QString &engine)
{
    QVariant indexed; // NULL: none
    if (old.indexedAs) {
        if (newResult != old.entry.result)
            unindex(*old.indexedAs, old.entry.source, old.entry.result);
        else
            indexed = *old.indexedAs;
    }
    exec(updateEntry, {recency, newResult, time, engine, indexed, old.entry.id});
}

// ---- The store's reads and writes ---------------------------------------------------------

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
// copied into the file; its syncs then hold up no translation. Writes that come with no
// pause between them, as in a bulk import, have it done as soon as the log passes
// LogLimitBytes: the log would otherwise take gigabytes of the disk, and every entry kept
// meanwhile would wait for the index in one transaction as large.
void Store::written()
{
    m_expected.reset();
    if (!m_idleTimer.isActive())
        m_idleTimer.start();
    if (!m_db || logSize() <= LogLimitBytes)
        return;
    try {
        recovering([this] {
            if (m_indexPending)
                indexPending();
            checkpoint();
        });
    } catch (const TzError &) {
        // The next search or write meets the failure again and reports it.
    }
}

qint64 Store::logSize() const
{
    return QFileInfo(m_fileName + QLatin1String("-wal")).size();
}

// The log copied into the file, and emptied: the file on disk shrinks back to nothing.
void Store::checkpoint()
{
    exec(m_db->db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void Store::whenIdle()
{
    if (!m_db)
        return;
    try {
        if (m_indexPending)
            recovering([this] { indexPending(); });
        if (logSize() > CheckpointLogBytes)
            exec(m_db->db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const TzError &) {
        // The next search or write meets the failure again and reports it.
    } catch (const SqlFailure &) {
        // A checkpoint that fails leaves the log as it is; the closing copies it.
    }
}

// Indexes every entry whose words wait for it, oldest first, in transactions of IndexBatch
// entries or IndexBatchCharacters of text; the mark moves with each, so that every entry at
// or below it is indexed. A log grown past LogLimitBytes meanwhile is emptied between two.
void Store::indexPending()
{
    Connection &c = *m_db;
    qint64 after = 0;
    {
        exec(c.indexMark);
        const auto done = qScopeGuard([&c] { c.indexMark.finish(); });
        if (c.indexMark.next())
            after = c.indexMark.value(0).toLongLong();
    }
    for (;;) {
        QList<Connection::Row> rows;
        {
            exec(c.toIndex, {after, IndexBatch});
            const auto done = qScopeGuard([&c] { c.toIndex.finish(); });
            while (c.toIndex.next())
                rows.append({entryFrom(c.toIndex), indexedAs(c.toIndex)});
        }
        Transaction transaction = c.transaction();
        qsizetype taken = 0;
        qsizetype characters = 0;
        while (taken < rows.size() && characters < IndexBatchCharacters) {
            const Connection::Row &row = rows.at(taken++);
            if (row.indexedAs)
                c.unindex(*row.indexedAs, row.entry.source, row.entry.result);
            c.index(row.entry.recency, row.entry.source, row.entry.result);
            exec(c.markIndexed, {row.entry.id});
            characters += row.entry.source.size() + row.entry.result.size();
        }
        const bool last = taken == rows.size() && rows.size() < IndexBatch;
        after = last ? m_nextRecency - 1 : rows.at(taken - 1).entry.recency;
        exec(c.indexedUpTo, {after});
        transaction.commit();
        if (last)
            break;
        if (logSize() > LogLimitBytes)
            checkpoint();
    }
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
                     const QDateTime &at, const QString &givenEngine)
{
    const QString source = wellFormed(givenSource);
    const QString result = wellFormed(givenResult);
    const QString engine = engineKept(givenEngine);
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
            id = c.insert(found.key, direction, source, recency, result, time, engine);
        } else if (c.reuse(found.id, recency, time, result, engine)) {
            id = found.id;
        } else {
            // Kept before: the entry is updated, with what the index holds of it.
            Transaction transaction = c.transaction();
            const std::optional<Connection::Row> old = c.row(found.id);
            if (!old)
                throw TzError(QStringLiteral("The history lost an entry while it was kept."));
            c.update(*old, recency, result, time, engine);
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
        c.update(*old, recency, old->entry.result, milliseconds(at), old->entry.engine);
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
        QSqlQuery &counts = m_db->counts;
        exec(counts);
        const auto done = qScopeGuard([&counts] { counts.finish(); });
        if (!counts.next())
            throw SqlFailure(counts.lastError());
        return counts.value(starredOnly ? 1 : 0).toLongLong();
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

int Store::reinstate(const QList<Entry> &entries)
{
    const int reinstated = recovering([&] {
        Connection &c = *m_db;
        Transaction transaction = c.transaction();
        QSqlQuery insert(c.db);
        prepare(insert, QStringLiteral("INSERT INTO entries (id, source_key, direction, source,"
                                       " recency, result, created_at, used_at, engine, starred,"
                                       " indexed_as) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const auto taken = [&c](const char *column, qint64 value) {
            return scalar(c.db, QStringLiteral("SELECT count(*) FROM entries WHERE %1 = %2")
                                    .arg(QLatin1String(column))
                                    .arg(value)) != 0;
        };
        int count = 0;
        for (const Entry &given : entries) {
            const QString source = wellFormed(given.source);
            const QString result = wellFormed(given.result);
            const int direction = normalDirection(given.direction);
            const Expected found = lookUp(source, direction);
            if (found.kept) {
                if (given.starred)
                    exec(c.setStar, {1, found.id});
                continue;
            }
            // A recency is never given twice: the entry's own is free, unless it was handed
            // out by no store of this file (a made-up entry), when it becomes the newest.
            qint64 recency = given.recency;
            if (recency <= 0 || recency >= m_nextRecency || taken("recency", recency))
                recency = m_nextRecency++;
            const qint64 time = milliseconds(given.usedAt);
            const bool idFree = given.id > 0 && !taken("id", given.id);
            // Its words go into the index now, under its recency, as an entry indexed long ago.
            exec(insert, {idFree ? QVariant(given.id) : QVariant(QMetaType(QMetaType::LongLong)),
                          found.key, direction, source, recency, result, time, time,
                          engineKept(given.engine), given.starred ? 1 : 0, recency});
            c.index(recency, source, result);
            ++count;
        }
        transaction.commit();
        return count;
    });
    written();
    emit changed();
    return reinstated;
}

void Store::clear(bool keepStarred)
{
    m_expected.reset();
    recovering([&] {
        Connection &c = *m_db;
        {
            Transaction transaction = c.transaction();
            if (keepStarred) {
                // The index is rebuilt from the starred entries: telling it every removed
                // text would take longer when the starred entries are the few.
                exec(c.db, QStringLiteral("DELETE FROM entries WHERE NOT starred"));
                exec(c.db, QStringLiteral(
                               "INSERT INTO history_index (history_index) VALUES ('delete-all')"));
                QList<Connection::Row> rows;
                {
                    QSqlQuery kept(c.db);
                    kept.setForwardOnly(true);
                    if (!kept.exec(QStringLiteral("SELECT %1 FROM entries")
                                       .arg(QLatin1String(EntryColumns))))
                        throw SqlFailure(kept.lastError());
                    while (kept.next())
                        rows.append({entryFrom(kept), indexedAs(kept)});
                }
                for (const Connection::Row &row : std::as_const(rows)) {
                    c.index(row.entry.recency, row.entry.source, row.entry.result);
                    exec(c.markIndexed, {row.entry.id});
                }
                exec(c.indexedUpTo, {m_nextRecency - 1});
            } else {
                exec(c.db, QStringLiteral("DELETE FROM entries"));
                exec(c.db, QStringLiteral(
                               "INSERT INTO history_index (history_index) VALUES ('delete-all')"));
            }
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
