// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/historywindow/HistoryModel.h"

#include "app/core/Error.h"

#include <QLocale>

namespace {

// A text on one line: line breaks and tabs shown as blanks.
QString oneLine(QString text)
{
    // Each such character becomes one space, so the length stays the same: "a\r\nb" becomes "a
    // b".
    for (QChar &c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return text;
}

} // namespace

HistoryModel::HistoryModel(QObject *parent) : QAbstractTableModel(parent) {}

void HistoryModel::setStore(History::Store *store)
{
    // The view drops the old store's rows; no more are fetched until setFilter or reload runs a
    // query.
    beginResetModel();
    m_store = store;
    m_rows.clear();
    m_more = false;
    endResetModel();
}

void HistoryModel::setTexts(const QStringList &titles, const QString &englishToVietnamese,
                            const QString &vietnameseToEnglish, const QString &notStarred,
                            const QString &webService, const QString &languageModel)
{
    m_notStarred = notStarred;
    m_webService = webService;
    m_languageModel = languageModel;
    m_titles = titles;
    m_englishToVietnamese = englishToVietnamese;
    m_vietnameseToEnglish = vietnameseToEnglish;
    // The row guard matters because index(rowCount() - 1, …) with no rows would be invalid.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, DirectionColumn), index(rowCount() - 1, EngineColumn));
}

void HistoryModel::setLocale(const QLocale &locale)
{
    m_locale = locale;
    // Only the time column depends on the locale.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, TimeColumn), index(rowCount() - 1, TimeColumn));
}

QString HistoryModel::engineText(const QString &engine) const
{
    if (engine == QLatin1String(History::WebEngine))
        return m_webService;
    if (engine == QLatin1String(History::LibreTranslateEngine))
        return QStringLiteral("LibreTranslate");
    if (engine.startsWith(QLatin1String(History::ChatEnginePrefix))) {
        // sizeof counts the terminating null, hence the 1: "openai: llama3.2 " gives "llama3.2",
        // and "openai:" alone gives the text for a model without a name.
        const QString model = engine.mid(qsizetype(sizeof History::ChatEnginePrefix) - 1).trimmed();
        return model.isEmpty() ? m_languageModel : oneLine(model);
    }
    // A name it does not know is shown as kept, on one line.
    return oneLine(engine);
}

QList<History::Entry> HistoryModel::query(int limit, qint64 before) const
{
    // No store, or a closed one, gives no rows and no error; the guarded pointer becomes null when
    // the store is destroyed.
    if (!m_store || !m_store->isOpen())
        return {};
    // before 0 searches from the newest entry; fetchMore passes the recency of the last row read.
    return m_store->search(m_typed, m_starredOnly, limit, before);
}

void HistoryModel::setFilter(const QString &typed, bool starredOnly)
{
    m_typed = typed;
    m_starredOnly = starredOnly;
    // A new search starts again with one page.
    runQuery(PageSize);
}

void HistoryModel::reload()
{
    // Keeps as many rows as were read, and at least one page: with 250 rows read, 250 are asked
    // for.
    runQuery(std::max<int>(PageSize, static_cast<int>(m_rows.size())));
}

// A store that fails leaves the list empty, and the failure goes on to the caller.
void HistoryModel::runQuery(int limit)
{
    QList<History::Entry> rows;
    // The failure is held back so the reset below always runs as a complete pair before it goes
    // on.
    std::exception_ptr failure;
    try {
        rows = query(limit, 0);
    } catch (...) {
        failure = std::current_exception();
    }
    beginResetModel();
    m_rows = std::move(rows);
    // A full page may have more behind it: with a limit of 100, 100 rows set this, 37 clear it;
    // with exactly 100 entries, one further fetch returns none and clears it.
    m_more = m_rows.size() >= limit;
    endResetModel();
    if (failure)
        std::rethrow_exception(failure);
}

int HistoryModel::rowOf(qint64 id) const
{
    // A linear scan, over the rows read so far only.
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).id == id)
            return static_cast<int>(row);
    return -1;
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: an item has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row beyond those read gives an empty value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const History::Entry &entry = m_rows.at(index.row());
    // The tooltip gives the same text as the cell, except that source, result and engine show in
    // full, as kept.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case StarColumn:
            return entry.starred ? QStringLiteral("★") : QStringLiteral("☆");
        case DirectionColumn:
            return entry.direction == 0 ? m_englishToVietnamese : m_vietnameseToEnglish;
        case SourceColumn:
            return role == Qt::DisplayRole ? oneLine(entry.source) : entry.source;
        case ResultColumn:
            return role == Qt::DisplayRole ? oneLine(entry.result) : entry.result;
        case EngineColumn:
            // The tip says the kind of the engine too: "openai:llama3.2".
            return role == Qt::DisplayRole ? engineText(entry.engine) : entry.engine;
        case TimeColumn:
            // Kept times are turned into local time, then written in the model's locale.
            return m_locale.toString(entry.usedAt.toLocalTime(), QLocale::ShortFormat);
        default:
            break;
        }
    }
    // A screen reader says the star column's title for a starred entry and the not-starred text
    // otherwise.
    if (role == Qt::AccessibleTextRole && index.column() == StarColumn)
        return entry.starred ? m_titles.value(StarColumn) : m_notStarred;
    if (role == Qt::TextAlignmentRole && index.column() == StarColumn)
        return Qt::AlignCenter;
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The header shows the star glyph; its tooltip and screen-reader text give the column's title.
    if (role == Qt::DisplayRole)
        return section == StarColumn ? QStringLiteral("★") : m_titles.value(section);
    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return m_titles.value(section);
    return {};
}

bool HistoryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void HistoryModel::fetchMore(const QModelIndex &parent)
{
    // The next page starts after the last row read, so there must be one.
    if (parent.isValid() || !m_more || m_rows.isEmpty())
        return;
    QList<History::Entry> page;
    try {
        page = query(PageSize, m_rows.last().recency);
    } catch (const TzError &) {
        // The view asks on its own while it scrolls: the list ends here, and the next action
        // on the store reports the failure.
        m_more = false;
        return;
    }
    // A short page ends the list; a full one may have more behind it.
    m_more = page.size() == PageSize;
    if (page.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // The rows go in at the end, so the view keeps its place while it scrolls.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    m_rows.append(page);
    endInsertRows();
}
