// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/historywindow/frm_History.h"

#include "app/base/DialogSeams.h"
#include "app/base/ErrorReport.h"
#include "app/history/HistoryExport.h"
#include "app/historywindow/HistoryModel.h"
#include "localization/SMLFormLangRes.h"
#include "localization/SMLMenuLangRes.h"
#include "localization/SMLMsgLangRes.h"
#include "localization/WindowLocalizers.h"
#include "ui_frm_History.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

constexpr char StarredOnlyProperty[] = "starredOnly";
constexpr char FormatProperty[] = "exportFormat";

// The beginning of a text that overflows a cell of this width, when one does, else the whole
// text. The style lays out and shapes every character it is given before it elides the text,
// and the list's texts run to History::PreviewLength characters where a cell shows some fifty:
// painting the list after each key typed took most of the time from the key to the list.
// What is kept is twice what average characters fill, ending after the marks of its last
// letter, and only when it overflows the cell: the style then elides it at the same place
// as the whole text.
QString visiblePart(const QString &text, const QFontMetrics &metrics, int width)
{
    qsizetype end = 2 * qsizetype(std::max(width, 0)) / std::max(1, metrics.averageCharWidth()) + 2;
    if (end >= text.size())
        return text;
    while (end < text.size() && (text.at(end).isLowSurrogate() || text.at(end).isMark()))
        ++end;
    const QString part = text.left(end);
    return metrics.horizontalAdvance(part) > width ? part : text;
}

// Paints the texts of the list as QStyledItemDelegate does, handing the style only what
// shows of them (see visiblePart).
class PreviewDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.text = visiblePart(item.text, item.fontMetrics, item.rect.width());
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    }
};

} // namespace

TfrmHistory::TfrmHistory(History::Store *store, const QString &languageFile, QWidget *parent)
    : TfrmRoot(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmHistory>()), m_languageFile(languageFile),
      m_model(new HistoryModel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->lvEntries->setModel(m_model);
    auto *preview = new PreviewDelegate(ui->lvEntries);
    ui->lvEntries->setItemDelegateForColumn(HistoryModel::SourceColumn, preview);
    ui->lvEntries->setItemDelegateForColumn(HistoryModel::ResultColumn, preview);
    createExportMenu();
    registerComponents({
        QStringLiteral("labSearch"),
        QStringLiteral("edtSearch"),
        QStringLiteral("chkStarredOnly"),
        QStringLiteral("lvEntries"),
        QStringLiteral("labSource"),
        QStringLiteral("memSource"),
        QStringLiteral("labResult"),
        QStringLiteral("memResult"),
        QStringLiteral("labCount"),
        QStringLiteral("btnRestore"),
        QStringLiteral("btnStar"),
        QStringLiteral("btnDelete"),
        QStringLiteral("btnExport"),
        QStringLiteral("btnClearHistory"),
        QStringLiteral("btnClose"),
        QStringLiteral("pmExport"),
    });
    createLocalizers();
    connectHandlers();
    guarded(this, [this, store] {
        FormCreate(this);
        setStore(store);
    });
}

TfrmHistory::~TfrmHistory() = default;

void TfrmHistory::createExportMenu()
{
    pmExport = new QMenu(this);
    pmExport->setObjectName(QStringLiteral("pmExport"));
    const auto item = [this](const char *name, const char *caption, bool starredOnly,
                             History::ExportFormat format) {
        QAction *action = pmExport->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty(StarredOnlyProperty, starredOnly);
        action->setProperty(FormatProperty, static_cast<int>(format));
    };
    item("miExportPhrasebookCsv", "Phrasebook as &CSV…", true, History::ExportFormat::Csv);
    item("miExportPhrasebookAnki", "Phrasebook for &Anki…", true, History::ExportFormat::Anki);
    item("miExportHistoryCsv", "Whole history as C&SV…", false, History::ExportFormat::Csv);
    item("miExportHistoryAnki", "Whole history for A&nki…", false, History::ExportFormat::Anki);
    ui->btnExport->setMenu(pmExport);
}

void TfrmHistory::createLocalizers()
{
    // The count under the list is the window's own text.
    smlFormLangRes1 = WindowLocalizers::createForm(
        this, {QStringLiteral("Caption"), QStringLiteral("Hint")}, {QStringLiteral("labCount")});
    smlMsgLangRes1 = WindowLocalizers::createMessages(
        this, {
                  QStringLiteral("strInfomation=Information"),
                  QStringLiteral("strTitle=History"),
                  QStringLiteral("strStarred=Starred"),
                  QStringLiteral("strNotStarred=Not starred"),
                  QStringLiteral("strDirection=Direction"),
                  QStringLiteral("strSourceText=Source text"),
                  QStringLiteral("strTranslation=Translation"),
                  QStringLiteral("strTime=Time"),
                  QStringLiteral("strEngine=Engine"),
                  QStringLiteral("strWebService=Web service"),
                  QStringLiteral("strLanguageModel=Language model"),
                  QStringLiteral("strEnglishToVietnamese=EN → VI"),
                  QStringLiteral("strVietnameseToEnglish=VI → EN"),
                  QStringLiteral("strSearchHint=Words of either text"),
                  QStringLiteral("strCount=Translations kept: %1, starred: %2."),
                  QStringLiteral("strOff=History is off: new translations are not kept."),
                  QStringLiteral("strUnavailable=The history is not available in this run."),
                  QStringLiteral("strClearAll=Remove every translation from the history (%1 in "
                                 "all)? This cannot be undone."),
                  QStringLiteral("strExported=Translations exported to %2: %1."),
                  QStringLiteral("strCsvFiles=CSV files (*.csv)"),
                  QStringLiteral("strAnkiFiles=Text files for Anki (*.txt)"),
              });
    smlMenuLangRes1 = WindowLocalizers::createMenu(this, pmExport);
}

void TfrmHistory::run(QObject *sender, void (TfrmHistory::*handler)(QObject *))
{
    guarded(this, [this, sender, handler] { (this->*handler)(sender); });
}

void TfrmHistory::connectHandlers()
{
    const auto onClick = [this](QAbstractButton *button, void (TfrmHistory::*handler)(QObject *)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, handler] { run(button, handler); });
    };
    onClick(ui->btnRestore, &TfrmHistory::btnRestoreClick);
    onClick(ui->btnStar, &TfrmHistory::btnStarClick);
    onClick(ui->btnDelete, &TfrmHistory::btnDeleteClick);
    onClick(ui->btnClearHistory, &TfrmHistory::btnClearHistoryClick);
    onClick(ui->chkStarredOnly, &TfrmHistory::chkStarredOnlyClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->edtSearch, &QLineEdit::textChanged, this,
            [this] { run(ui->edtSearch, &TfrmHistory::edtSearchChange); });
    for (QAction *action : pmExport->actions())
        connect(action, &QAction::triggered, this,
                [this, action] { run(action, &TfrmHistory::miExportClick); });

    connect(ui->lvEntries->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { run(ui->lvEntries, &TfrmHistory::lvEntriesSelect); });
    connect(ui->lvEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ui->btnStar->setEnabled(!selectedIds().isEmpty()); });
    // The star is a switch of its own: one click; a double click elsewhere restores.
    connect(ui->lvEntries, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == HistoryModel::StarColumn)
            guarded(this, [this, index] { toggleStar(index); });
    });
    connect(ui->lvEntries, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) {
                if (index.column() != HistoryModel::StarColumn)
                    run(ui->lvEntries, &TfrmHistory::btnRestoreClick);
            });
    // Delete removes entries only from the list: in the search box it deletes characters.
    auto *remove =
        new QShortcut(QKeySequence::Delete, ui->lvEntries, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, ui->btnDelete, &QAbstractButton::click);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        ui->edtSearch->setFocus();
        ui->edtSearch->selectAll();
    });
}

void TfrmHistory::setStore(History::Store *store)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // Changes come in bursts (a translation, then its index) and from the main window in the
    // middle of its work: the list reads them once, when the event loop next runs.
    if (m_store)
        connect(m_store, &History::Store::changed, this, [this] {
            if (m_refreshScheduled)
                return;
            m_refreshScheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_refreshScheduled = false;
                guarded(this, [this] { storeChanged(); });
            });
        });
    m_model->setStore(available() ? m_store.data() : nullptr);
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->edtSearch, ui->chkStarredOnly, ui->btnRestore, ui->btnStar, ui->btnDelete,
             ui->btnExport, ui->btnClearHistory})
        control->setEnabled(available());
    m_notice.clear();
    m_model->setFilter(ui->edtSearch->text(), ui->chkStarredOnly->isChecked());
    selectFirst();
    showCount();
}

QString TfrmHistory::msg(const char *name) const
{
    return smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
}

bool TfrmHistory::available() const
{
    return m_store && m_store->isOpen();
}

// ---- Creation and language ----------------------------------------------------------------

void TfrmHistory::FormCreate(QObject *sender)
{
    TfrmRoot::FormCreate(sender);
    QHeaderView *header = ui->lvEntries->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(HistoryModel::SourceColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(HistoryModel::ResultColumn, QHeaderView::Stretch);
    ui->splHistory->setStretchFactor(0, 3);
    ui->splHistory->setStretchFactor(1, 2);
    ApplyLanguageFile(m_languageFile);
    ui->edtSearch->setFocus();
}

void TfrmHistory::ApplyLanguageFile(const QString &languageFile)
{
    m_languageFile = languageFile;
    smlFormLangRes1->setLangFileName(languageFile);
    smlMsgLangRes1->setLangFileName(languageFile);
    smlMenuLangRes1->setLangFileName(languageFile);
    setWindowTitle(msg("strTitle"));
    m_model->setTexts({msg("strStarred"), msg("strDirection"), msg("strSourceText"),
                       msg("strTranslation"), msg("strEngine"), msg("strTime")},
                      msg("strEnglishToVietnamese"), msg("strVietnameseToEnglish"),
                      msg("strNotStarred"), msg("strWebService"), msg("strLanguageModel"));
    ui->edtSearch->setPlaceholderText(msg("strSearchHint"));
    ui->lvEntries->setAccessibleName(msg("strTitle"));
    ui->memSource->setAccessibleName(msg("strSourceText"));
    ui->memResult->setAccessibleName(msg("strTranslation"));
    // The narrow columns fit their widest content in this language.
    const QFontMetrics metrics = ui->lvEntries->fontMetrics();
    const int margin = 2 * metrics.averageCharWidth() + 8;
    QHeaderView *header = ui->lvEntries->header();
    header->resizeSection(HistoryModel::StarColumn, metrics.horizontalAdvance(u'★') + margin);
    header->resizeSection(HistoryModel::DirectionColumn,
                          std::max({metrics.horizontalAdvance(msg("strEnglishToVietnamese")),
                                    metrics.horizontalAdvance(msg("strVietnameseToEnglish")),
                                    header->fontMetrics().horizontalAdvance(msg("strDirection"))}) +
                              margin);
    // Room for the engines' names; a longer model's name shows whole in its tip.
    header->resizeSection(HistoryModel::EngineColumn,
                          std::max({metrics.horizontalAdvance(msg("strWebService")),
                                    metrics.horizontalAdvance(QStringLiteral("LibreTranslate")),
                                    header->fontMetrics().horizontalAdvance(msg("strEngine"))}) +
                              margin);
    const QString sampleTime =
        QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    header->resizeSection(HistoryModel::TimeColumn,
                          std::max(metrics.horizontalAdvance(sampleTime),
                                   header->fontMetrics().horizontalAdvance(msg("strTime"))) +
                              margin);
    showCount();
}

void TfrmHistory::setKeeping(bool keeping)
{
    m_keeping = keeping;
    showCount();
}

void TfrmHistory::showCount()
{
    QStringList lines;
    if (!available()) {
        // Off with nothing kept before, or not to be had in this run.
        lines << msg(m_keeping ? "strUnavailable" : "strOff");
    } else {
        if (!m_notice.isEmpty())
            lines << m_notice;
        else
            lines << msg("strCount")
                         .arg(QLocale().toString(m_store->count()),
                              QLocale().toString(m_store->count(true)));
        if (!m_keeping)
            lines << msg("strOff");
    }
    ui->labCount->setText(lines.join(QLatin1Char(' ')));
}

// ---- The list -----------------------------------------------------------------------------

void TfrmHistory::selectFirst()
{
    if (m_model->rowCount() == 0) {
        lvEntriesSelect(ui->lvEntries);
        return;
    }
    ui->lvEntries->selectionModel()->setCurrentIndex(m_model->index(0, HistoryModel::SourceColumn),
                                                     QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

QList<qint64> TfrmHistory::selectedIds() const
{
    QList<qint64> ids;
    for (const QModelIndex &index : ui->lvEntries->selectionModel()->selectedRows())
        ids << m_model->entryAt(index.row()).id;
    return ids;
}

void TfrmHistory::edtSearchChange(QObject *)
{
    m_model->setFilter(ui->edtSearch->text(), ui->chkStarredOnly->isChecked());
    selectFirst();
}

void TfrmHistory::chkStarredOnlyClick(QObject *sender)
{
    edtSearchChange(sender);
}

// Both texts of the current entry, whole.
void TfrmHistory::lvEntriesSelect(QObject *)
{
    const QModelIndex current = ui->lvEntries->currentIndex();
    std::optional<History::Entry> entry;
    if (current.isValid() && available())
        entry = m_store->entry(m_model->entryAt(current.row()).id);
    ui->memSource->setPlainText(entry ? entry->source : QString());
    ui->memResult->setPlainText(entry ? entry->result : QString());
    ui->btnRestore->setEnabled(entry.has_value());
    ui->btnDelete->setEnabled(entry.has_value());
    ui->btnStar->setEnabled(entry.has_value());
}

// The store changed, here or in the main window: the list reads again and keeps what was
// selected where it still is.
void TfrmHistory::storeChanged()
{
    const QList<qint64> selected = selectedIds();
    const QModelIndex current = ui->lvEntries->currentIndex();
    const qint64 currentId = current.isValid() ? m_model->entryAt(current.row()).id : 0;
    const int currentRow = current.isValid() ? current.row() : 0;
    m_notice.clear();
    const auto count = qScopeGuard([this] { showCount(); });
    m_model->reload();

    QItemSelectionModel *selection = ui->lvEntries->selectionModel();
    QItemSelection kept;
    for (const qint64 id : selected)
        if (const int row = m_model->rowOf(id); row >= 0)
            kept.select(m_model->index(row, 0), m_model->index(row, HistoryModel::ColumnCount - 1));
    int row = m_model->rowOf(currentId);
    if (row < 0) // the current entry went: the one that took its place
        row = std::min(currentRow, m_model->rowCount() - 1);
    if (row >= 0)
        selection->setCurrentIndex(m_model->index(row, HistoryModel::SourceColumn),
                                   QItemSelectionModel::NoUpdate);
    if (kept.isEmpty() && row >= 0)
        kept.select(m_model->index(row, 0), m_model->index(row, HistoryModel::ColumnCount - 1));
    selection->select(kept, QItemSelectionModel::ClearAndSelect);
    lvEntriesSelect(ui->lvEntries);
}

// ---- Commands -----------------------------------------------------------------------------

void TfrmHistory::btnRestoreClick(QObject *)
{
    const QModelIndex current = ui->lvEntries->currentIndex();
    if (!current.isValid() || !available())
        return;
    if (const std::optional<History::Entry> entry =
            m_store->entry(m_model->entryAt(current.row()).id))
        emit restoreRequested(*entry);
}

void TfrmHistory::toggleStar(const QModelIndex &index)
{
    if (!index.isValid() || !available())
        return;
    const History::Entry &entry = m_model->entryAt(index.row());
    m_store->setStarred({entry.id}, !entry.starred);
}

// Stars the selected entries; when all of them have one already, takes it away.
void TfrmHistory::btnStarClick(QObject *)
{
    const QModelIndexList rows = ui->lvEntries->selectionModel()->selectedRows();
    if (rows.isEmpty() || !available())
        return;
    const bool allStarred = std::all_of(rows.cbegin(), rows.cend(), [this](const QModelIndex &i) {
        return m_model->entryAt(i.row()).starred;
    });
    m_store->setStarred(selectedIds(), !allStarred);
}

void TfrmHistory::btnDeleteClick(QObject *)
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty() || !available())
        return;
    m_store->remove(ids);
}

void TfrmHistory::btnClearHistoryClick(QObject *)
{
    if (!available())
        return;
    const qint64 count = m_store->count();
    if (count == 0)
        return;
    if (MessageBox::question(this, windowTitle(),
                             msg("strClearAll").arg(QLocale().toString(count))))
        m_store->clear();
}

void TfrmHistory::miExportClick(QObject *sender)
{
    if (!available() || !sender)
        return;
    const bool starredOnly = sender->property(StarredOnlyProperty).toBool();
    const auto format =
        static_cast<History::ExportFormat>(sender->property(FormatProperty).toInt());
    const bool csv = format == History::ExportFormat::Csv;
    const QString fileName = FileDialog::getSaveFileName(
        this, windowTitle(), QString(), msg(csv ? "strCsvFiles" : "strAnkiFiles"),
        csv ? QStringLiteral("csv") : QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    const qint64 written = History::exportEntries(*m_store, starredOnly, format, fileName);
    m_notice =
        msg("strExported").arg(QLocale().toString(written), QDir::toNativeSeparators(fileName));
    showCount();
}
