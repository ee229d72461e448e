// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the two halves of the history's store share, and nothing outside the store includes:
// HistoryStore.cpp opens the file and keeps its schema, HistoryQueries.cpp reads and writes
// the entries. Both run their SQL through Qt's driver, with the failures it reports, on one
// connection whose statements are prepared once.
#pragma once

#include "app/history/HistoryStore.h"

#include <exception>
#include <initializer_list>
#include <optional>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace History {

class SqlFailure final : public std::exception
{
public:
    explicit SqlFailure(QSqlError error) : m_error(std::move(error)) {}
    const char *what() const noexcept override { return "SQL failure"; }
    // A damaged file, or a file that is no database: SQLite's primary result codes.
    bool damaged() const
    {
        constexpr int Corrupt = 11;
        constexpr int NotADatabase = 26;
        bool ok = false;
        const int code = m_error.nativeErrorCode().toInt(&ok) & 0xff;
        return ok && (code == Corrupt || code == NotADatabase);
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
inline void exec(QSqlQuery &query, std::initializer_list<QVariant> values = {})
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw SqlFailure(query.lastError());
}

inline void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw SqlFailure(query.lastError());
}

// The first column of the first row.
inline qint64 scalar(const QSqlDatabase &db, const QString &sql)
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

// The open database and its statements, each prepared once (see HistoryQueries.cpp).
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
        toIndex{db}, indexMark{db}, markIndexed{db}, indexedUpTo{db}, setStar{db}, counts{db};
    QSqlQuery list[2][2] = {{QSqlQuery(db), QSqlQuery(db)},
                            {QSqlQuery(db), QSqlQuery(db)}}; // [matching][starred only]

    explicit Connection(const QSqlDatabase &database);

    Transaction transaction() { return Transaction(begin, commit, rollback); }
    qint64 insert(qint64 key, int direction, const QString &source, qint64 recency,
                  const QString &result, qint64 time, const QString &engine);
    bool reuse(qint64 id, qint64 recency, qint64 time, const QString &result,
               const QString &engine);
    void unindex(qint64 key, const QString &source, const QString &result);
    void index(qint64 key, const QString &source, const QString &result);
    std::optional<Row> one(QSqlQuery &query, std::initializer_list<QVariant> values);
    std::optional<Row> row(qint64 id) { return one(byId, {id}); }
    void update(const Row &old, qint64 recency, const QString &newResult, qint64 time,
                const QString &engine);
};

} // namespace History
