// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/history/HistoryStore.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <QStringList>

// The entries of the history that match a search, newest first, a page at a time as the
// view scrolls. The texts are the stores' previews, each on one line.
class HistoryModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        StarColumn,
        DirectionColumn,
        SourceColumn,
        ResultColumn,
        EngineColumn,
        TimeColumn,
        ColumnCount
    };
    // Entries read at a time: a screenful and more.
    static constexpr int PageSize = 100;

    explicit HistoryModel(QObject *parent = nullptr);

    // No store: no entries.
    void setStore(History::Store *store);
    // The column titles in Column order, the two directions as the list shows them, what a
    // screen reader says of an entry without a star, and what the list calls the web service
    // and a chat server whose model has no name.
    void setTexts(const QStringList &titles, const QString &englishToVietnamese,
                  const QString &vietnameseToEnglish, const QString &notStarred,
                  const QString &webService, const QString &languageModel);
    // The locale the times are written in.
    void setLocale(const QLocale &locale);
    // The engine of an entry as the list shows it: the web service, LibreTranslate, or the
    // model of a chat server; a name it does not know as it was kept.
    QString engineText(const QString &engine) const;
    // Searches anew (see History::Store::search). Throws TzError when the store fails.
    void setFilter(const QString &typed, bool starredOnly);
    // The same search again, as far down as the list was read; after the store changed.
    void reload();

    const History::Entry &entryAt(int row) const { return m_rows.at(row); }
    // The row of an entry among those read, or -1.
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    QList<History::Entry> query(int limit, qint64 before) const;
    void runQuery(int limit);

    QPointer<History::Store> m_store;
    QString m_typed;
    bool m_starredOnly = false;
    QList<History::Entry> m_rows;
    bool m_more = false;
    QStringList m_titles;
    QString m_englishToVietnamese;
    QString m_vietnameseToEnglish;
    QString m_notStarred;
    QString m_webService;
    QString m_languageModel;
    QLocale m_locale;
};
