// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/historywindow/frm_History.h"

#include "app/base/DialogSeams.h"
#include "app/base/ErrorReport.h"
#include "app/base/QtTranslations.h"
#include "app/base/ShortcutTips.h"
#include "app/history/HistoryExport.h"
#include "app/historywindow/HistoryModel.h"
#include "localization/SMLFormLangRes.h"
#include "localization/SMLMenuLangRes.h"
#include "localization/SMLMsgLangRes.h"
#include "localization/WindowLocalizers.h"
#include "ui_frm_History.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Names of the properties that createExportMenu sets on each export action and miExportClick reads
// back to choose which entries to export and in what format. The two places must use the same
// names.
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
    // This allows about twice the characters of average width that fit, plus two. For example, a
    // width of 200 with an average character width of 7 gives 2*200/7 + 2 = 59 characters. A text
    // of 59 characters or fewer comes back whole. The std::max calls keep a negative width at zero
    // and avoid dividing by zero.
    qsizetype end = 2 * qsizetype(std::max(width, 0)) / std::max(1, metrics.averageCharWidth()) + 2;
    if (end >= text.size())
        return text;
    // This moves the cut past low surrogates and combining marks, so the part never splits a
    // surrogate pair or separates a mark from its base letter.
    while (end < text.size() && (text.at(end).isLowSurrogate() || text.at(end).isMark()))
        ++end;
    const QString part = text.left(end);
    // If the part fits in the cell, the cut could be seen, so the whole text goes to the style
    // instead.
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
        // This works on a copy of the option, filled from the index the way
        // QStyledItemDelegate::paint fills it. Only the text is then shortened before the style
        // draws the item.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.text = visiblePart(item.text, item.fontMetrics, item.rect.width());
        const QWidget *widget = option.widget;
        // When the option carries no widget, this falls back to the application's style.
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    }
};

} // namespace

// The order of the steps matters. The model goes into the list before the delegates and handlers
// use its selection model. pmExport is built before registerComponents names it, before
// createLocalizers hands it to the menu localizer, and before connectHandlers walks its actions.
TfrmHistory::TfrmHistory(History::Store *store, const QString &languageFile, QWidget *parent)
    : TfrmRoot(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmHistory>()), m_languageFile(languageFile),
      m_model(new HistoryModel(this))
{
    // The window is deleted when it closes. The model, delegate, menu and shortcuts have Qt
    // parents, and the form's widgets are held by ui.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->lvEntries->setModel(m_model);
    // A single delegate, owned by the list, paints both text columns. The other columns keep the
    // list's default delegate.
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
        QStringLiteral("btnUndo"),
        QStringLiteral("pmExport"),
    });
    createLocalizers();
    connectHandlers();
    // FormCreate runs before setStore, so the header modes, column widths and language texts are
    // in place before the model first reads the store. Both run under guarded, as every handler
    // does.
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
    // This adds one menu action, tagged with whether it exports only starred entries and with the
    // format. The format is stored as an int in the property and cast back in miExportClick.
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
    // Each entry has the form "name=English text". msg looks texts up by the part before '=', in
    // the current language file.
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
                  QStringLiteral("strClearUnstarred=Remove the %1 translations that are not in "
                                 "the phrasebook from the history? The phrasebook's %2 starred "
                                 "translations stay unless you tick the box below. This cannot be "
                                 "undone."),
                  QStringLiteral("strAlsoPhrasebook=Also the phrasebook"),
                  QStringLiteral("strDeleteStarred=The phrasebook holds %1 of the selected "
                                 "translations (starred). Remove them from the phrasebook and the "
                                 "history?"),
                  QStringLiteral("strRemoved=Translations removed: %1."),
                  QStringLiteral("strPutBack=Translations put back: %1."),
                  QStringLiteral("strExported=Translations exported to %2: %1."),
                  QStringLiteral("strCsvFiles=CSV files (*.csv)"),
                  QStringLiteral("strAnkiFiles=Text files for Anki (*.txt)"),
              });
    // The menu localizer takes pmExport's actions, so createExportMenu must have run first.
    smlMenuLangRes1 = WindowLocalizers::createMenu(this, pmExport);
}

void TfrmHistory::run(QObject *sender, void (TfrmHistory::*handler)(QObject *))
{
    // Every button, menu and list handler runs through this wrapper, so each goes under guarded
    // the same way and receives the sender it was triggered from.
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
    onClick(ui->btnUndo, &TfrmHistory::btnUndoClick);
    // The check box is a QAbstractButton, so its clicked signal re-filters the list just as typing
    // in the search box does.
    onClick(ui->chkStarredOnly, &TfrmHistory::chkStarredOnlyClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    // textChanged fires on every key typed, so the filter and the repaint run once per key.
    connect(ui->edtSearch, &QLineEdit::textChanged, this,
            [this] { run(ui->edtSearch, &TfrmHistory::edtSearchChange); });
    // Every export action reaches the same handler and passes itself as sender, so miExportClick
    // can read its properties.
    for (QAction *action : pmExport->actions())
        connect(action, &QAction::triggered, this,
                [this, action] { run(action, &TfrmHistory::miExportClick); });

    connect(ui->lvEntries->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { run(ui->lvEntries, &TfrmHistory::lvEntriesSelect); });
    // The star button follows the selection, not the current row. This lets it stay usable with
    // several rows selected. lvEntriesSelect also sets it when the current row changes.
    connect(ui->lvEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ui->btnStar->setEnabled(!selectedIds().isEmpty()); });
    // The star is a switch of its own: one click; a double click elsewhere restores.
    connect(ui->lvEntries, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // A click on the star column changes the star of that row alone, whatever else is
        // selected.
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
    // The shortcut clicks the Delete button, so it goes through the same connection and handler as
    // a mouse click.
    connect(remove, &QShortcut::activated, ui->btnDelete, &QAbstractButton::click);
    // In the search box, the box's own undo comes first.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    // This calls the handler directly, not through the button, so it does not depend on btnUndo
    // being visible. btnUndoClick returns when there is nothing to put back.
    connect(undo, &QShortcut::activated, this,
            [this] { run(ui->btnUndo, &TfrmHistory::btnUndoClick); });
    ShortcutTips::name(ui->btnRestore, {QKeySequence(Qt::Key_Return)});
    ShortcutTips::name(ui->btnDelete, {QKeySequence(QKeySequence::Delete)});
    ShortcutTips::name(ui->btnUndo, {QKeySequence(QKeySequence::Undo)});
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Selecting the search text means the next key typed replaces the whole search.
    connect(find, &QShortcut::activated, this, [this] {
        ui->edtSearch->setFocus();
        ui->edtSearch->selectAll();
    });
}

QList<TfrmHistory::Key> TfrmHistory::keys()
{
    // Each sequence here is paired with the name of a message, which the caller looks up. The
    // shortcuts that connectHandlers creates are matched to this list by hand.
    return {
        {{QKeySequence(Qt::Key_Return)}, "strKeyRestore"},
        {{QKeySequence(QKeySequence::Delete)}, "strKeyDelete"},
        {{QKeySequence(QKeySequence::Undo)}, "strKeyUndo"},
        {{QKeySequence(QKeySequence::Find)}, "strKeyFind"},
        {{QKeySequence(Qt::Key_Escape)}, "strKeyClose"},
    };
}

void TfrmHistory::setStore(History::Store *store)
{
    // Dropping the old store's connections first means a store set a second time connects its
    // changed signal only once.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    // The entries kept for Undo belong to the store they were removed from. Setting another store,
    // or none, drops them; setting the same store again keeps them.
    if (m_store != store)
        forgetRemoved();
    m_store = store;
    // Changes come in bursts (a translation, then its index) and from the main window in the
    // middle of its work: the list reads them once, when the event loop next runs.
    if (m_store)
        connect(m_store, &History::Store::changed, this, [this] {
            // The flag merges a burst of changes into one reload. For example, three changed
            // signals before the event loop runs schedule one timer. The timer clears the flag
            // before calling storeChanged, so a change made during that pass schedules another.
            if (m_refreshScheduled)
                return;
            m_refreshScheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_refreshScheduled = false;
                guarded(this, [this] { storeChanged(); });
            });
        });
    // When no open store is available, the model gets null, so the list shows nothing. btnUndo and
    // btnClose are not in the list of controls disabled below.
    m_model->setStore(available() ? m_store.data() : nullptr);
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->edtSearch, ui->chkStarredOnly, ui->btnRestore, ui->btnStar, ui->btnDelete,
             ui->btnExport, ui->btnClearHistory})
        control->setEnabled(available());
    // A new store discards the old notice. The current search text and check box state are applied
    // to it, and its first row is selected.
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
    // QPointer becomes null when the store is destroyed, so a store that is gone counts the same
    // as a closed one.
    return m_store && m_store->isOpen();
}

// ---- Creation and language ----------------------------------------------------------------

void TfrmHistory::FormCreate(QObject *sender)
{
    TfrmRoot::FormCreate(sender);
    QHeaderView *header = ui->lvEntries->header();
    // Only the two text columns stretch, sharing the spare width between them. The other columns
    // keep the widths ApplyLanguageFile gives them and can be dragged.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(HistoryModel::SourceColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(HistoryModel::ResultColumn, QHeaderView::Stretch);
    // The first pane of the splitter gets three parts of any extra space and the second pane gets
    // two.
    ui->splHistory->setStretchFactor(0, 3);
    ui->splHistory->setStretchFactor(1, 2);
    ApplyLanguageFile(m_languageFile);
    ui->edtSearch->setFocus();
}

void TfrmHistory::ApplyLanguageFile(const QString &languageFile)
{
    m_languageFile = languageFile;
    // The locale is taken from the language file's name without its folder and last suffix. It
    // formats the counts, the times in the model and the sample time below.
    m_locale = displayLocale(QFileInfo(languageFile).completeBaseName());
    m_model->setLocale(m_locale);
    // All three localizers switch to the new file before the first msg call, because msg reads
    // from smlMsgLangRes1.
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
    // Each narrow column gets a margin on top of its content. With an average character width of
    // 7, for example, the margin is 2*7 + 8 = 22 pixels.
    const int margin = 2 * metrics.averageCharWidth() + 8;
    QHeaderView *header = ui->lvEntries->header();
    header->resizeSection(HistoryModel::StarColumn, metrics.horizontalAdvance(u'★') + margin);
    // The direction column fits the wider of the two direction labels, or its heading, which is
    // measured in the header's font, whichever is widest.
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
    // A single date and time is written in the locale's short format, and its width sizes the time
    // column, unless the heading is wider.
    const QString sampleTime =
        m_locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    header->resizeSection(HistoryModel::TimeColumn,
                          std::max(metrics.horizontalAdvance(sampleTime),
                                   header->fontMetrics().horizontalAdvance(msg("strTime"))) +
                              margin);
    // The count line is made again in the new language.
    showCount();
}

void TfrmHistory::setKeeping(bool keeping)
{
    m_keeping = keeping;
    showCount();
}

void TfrmHistory::showCount()
{
    // The line says one of these. Without an available store: strUnavailable while translations
    // are kept, otherwise strOff. With a store: the pending notice if there is one, otherwise the
    // counts, followed by strOff when not keeping. For example, 120 entries with 8 starred give
    // "Translations kept: 120, starred: 8.", written in the locale's digits.
    QStringList lines;
    if (!available()) {
        // Off with nothing kept before, or not to be had in this run.
        lines << msg(m_keeping ? "strUnavailable" : "strOff");
    } else {
        if (!m_notice.isEmpty())
            lines << m_notice;
        else
            lines << msg("strCount")
                         .arg(m_locale.toString(m_store->count()),
                              m_locale.toString(m_store->count(true)));
        if (!m_keeping)
            lines << msg("strOff");
    }
    ui->labCount->setText(lines.join(QLatin1Char(' ')));
}

// ---- The list -----------------------------------------------------------------------------

void TfrmHistory::selectFirst()
{
    // With no rows there is no current index to change, so no currentRowChanged signal follows.
    // This call clears the panes and disables the buttons directly.
    if (m_model->rowCount() == 0) {
        lvEntriesSelect(ui->lvEntries);
        return;
    }
    // The whole first row becomes the only selection. The currentRowChanged connection then fills
    // the panes.
    ui->lvEntries->selectionModel()->setCurrentIndex(m_model->index(0, HistoryModel::SourceColumn),
                                                     QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

QList<qint64> TfrmHistory::selectedIds() const
{
    QList<qint64> ids;
    // selectedRows yields one index per fully selected row. The ids come from the model's entries
    // in those rows.
    for (const QModelIndex &index : ui->lvEntries->selectionModel()->selectedRows())
        ids << m_model->entryAt(index.row()).id;
    return ids;
}

void TfrmHistory::edtSearchChange(QObject *)
{
    // The filter is applied again with both the search text and the starred-only box, and then the
    // first match becomes current.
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
    // The store is asked again by id for the whole texts. The entry may be missing if it is gone
    // or the store is closed; then the panes are emptied and Restore, Delete and Star are
    // disabled.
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
    // The ids and the current row are saved before the reload, because reload makes the old model
    // indexes meaningless.
    const QList<qint64> selected = selectedIds();
    const QModelIndex current = ui->lvEntries->currentIndex();
    const qint64 currentId = current.isValid() ? m_model->entryAt(current.row()).id : 0;
    const int currentRow = current.isValid() ? current.row() : 0;
    // A removal or Undo sets m_keepNotice, so its notice survives exactly the store change it
    // causes. std::exchange reads the flag and resets it, so the next change after that clears the
    // notice. An export sets no flag, so its notice lasts only until the next change.
    if (!std::exchange(m_keepNotice, false))
        m_notice.clear();
    // The count is shown on every exit, after the selection has been restored.
    const auto count = qScopeGuard([this] { showCount(); });
    m_model->reload();

    QItemSelectionModel *selection = ui->lvEntries->selectionModel();
    QItemSelection kept;
    for (const qint64 id : selected)
        if (const int row = m_model->rowOf(id); row >= 0)
            kept.select(m_model->index(row, 0), m_model->index(row, HistoryModel::ColumnCount - 1));
    int row = m_model->rowOf(currentId);
    // For example, if the current row 5 was removed and five rows remain, min(5, 4) picks row 4.
    // With an empty list the result is -1, and no row is made current.
    if (row < 0) // the current entry went: the one that took its place
        row = std::min(currentRow, m_model->rowCount() - 1);
    if (row >= 0)
        selection->setCurrentIndex(m_model->index(row, HistoryModel::SourceColumn),
                                   QItemSelectionModel::NoUpdate);
    // If none of the selected entries survived, the current row becomes the selection.
    if (kept.isEmpty() && row >= 0)
        kept.select(m_model->index(row, 0), m_model->index(row, HistoryModel::ColumnCount - 1));
    selection->select(kept, QItemSelectionModel::ClearAndSelect);
    // This is called directly because currentRowChanged does not fire when the current row number
    // stays the same, yet that row's entry may have changed.
    lvEntriesSelect(ui->lvEntries);
}

// ---- Commands -----------------------------------------------------------------------------

void TfrmHistory::btnRestoreClick(QObject *)
{
    const QModelIndex current = ui->lvEntries->currentIndex();
    if (!current.isValid() || !available())
        return;
    // The entry is read again from the store by id. If it is no longer there, no restore is
    // requested.
    if (const std::optional<History::Entry> entry =
            m_store->entry(m_model->entryAt(current.row()).id))
        emit restoreRequested(*entry);
}

void TfrmHistory::toggleStar(const QModelIndex &index)
{
    if (!index.isValid() || !available())
        return;
    // Only the store is changed. The list is updated through the store's changed signal and
    // storeChanged.
    const History::Entry &entry = m_model->entryAt(index.row());
    m_store->setStarred({entry.id}, !entry.starred);
}

// Stars the selected entries; when all of them have one already, takes it away.
void TfrmHistory::btnStarClick(QObject *)
{
    const QModelIndexList rows = ui->lvEntries->selectionModel()->selectedRows();
    if (rows.isEmpty() || !available())
        return;
    // For example, with three rows selected and two of them starred, allStarred is false and all
    // three get a star. When all three are starred, all three lose it.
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
    // Read whole before they go, for Undo.
    QList<History::Entry> entries;
    // Ids the store no longer has are skipped, so entries may hold fewer than ids. The notice
    // counts entries.
    for (const qint64 id : ids)
        if (const std::optional<History::Entry> entry = m_store->entry(id))
            entries.append(*entry);
    const auto starred = std::count_if(entries.cbegin(), entries.cend(),
                                       [](const History::Entry &e) { return e.starred; });
    // The question is asked only when some of the entries being removed are starred, and it gives
    // how many. Answering no removes nothing.
    if (starred > 0 &&
        !MessageBox::question(this, windowTitle(),
                              msg("strDeleteStarred").arg(m_locale.toString(qint64(starred)))))
        return;
    m_store->remove(ids);
    // Each Delete is pushed as one group, so each Undo puts back one Delete at a time, the latest
    // first.
    m_removed.append(entries);
    m_notice = msg("strRemoved").arg(m_locale.toString(qint64(entries.size())));
    m_keepNotice = true;
    ui->btnUndo->setVisible(true);
    showCount();
}

// Puts back what the last Delete removed, where it was in the list.
void TfrmHistory::btnUndoClick(QObject *)
{
    if (m_removed.isEmpty() || !available())
        return;
    // The group is taken off the stack before reinstate runs. The notice reports the number
    // reinstate returns, which can be smaller than the group.
    const QList<History::Entry> entries = m_removed.takeLast();
    const int back = m_store->reinstate(entries);
    m_notice = msg("strPutBack").arg(m_locale.toString(back));
    m_keepNotice = true;
    ui->btnUndo->setVisible(!m_removed.isEmpty());
    showCount();
    // The entries put back become the selection once the list has read them.
    QTimer::singleShot(0, this, [this, entries] {
        guarded(this, [this, &entries] {
            if (m_refreshScheduled)
                storeChanged();
            QItemSelection selection;
            int first = -1;
            for (const History::Entry &entry : entries)
                if (const int row = m_model->rowOf(entry.id); row >= 0) {
                    selection.select(m_model->index(row, 0),
                                     m_model->index(row, HistoryModel::ColumnCount - 1));
                    // first ends as the lowest row among the entries that came back. That row
                    // becomes the current one.
                    first = first < 0 ? row : std::min(first, row);
                }
            // If none of the entries is in the list, for example because the filter hides them,
            // the selection is left as it is.
            if (first < 0)
                return;
            QItemSelectionModel *model = ui->lvEntries->selectionModel();
            model->setCurrentIndex(m_model->index(first, HistoryModel::SourceColumn),
                                   QItemSelectionModel::NoUpdate);
            model->select(selection, QItemSelectionModel::ClearAndSelect);
            lvEntriesSelect(ui->lvEntries);
        });
    });
}

void TfrmHistory::forgetRemoved()
{
    m_removed.clear();
    ui->btnUndo->setVisible(false);
}

// Everything but the phrasebook, unless the question's check box takes it too.
void TfrmHistory::btnClearHistoryClick(QObject *)
{
    if (!available())
        return;
    // When the history is empty, no question is asked and nothing is cleared.
    const qint64 count = m_store->count();
    if (count == 0)
        return;
    const qint64 starred = m_store->count(true);
    // This stays true when the question offers no check box, so the clear below takes everything.
    // In the other question, the check box writes its state into it.
    bool phrasebookToo = true;
    // With no phrasebook, or nothing but the phrasebook, there is nothing to choose.
    const bool yes = starred == 0 || starred == count
                         ? MessageBox::question(this, windowTitle(),
                                                msg("strClearAll").arg(m_locale.toString(count)))
                         : MessageBox::question(this, windowTitle(),
                                                msg("strClearUnstarred")
                                                    .arg(m_locale.toString(count - starred),
                                                         m_locale.toString(starred)),
                                                msg("strAlsoPhrasebook"), &phrasebookToo);
    if (!yes)
        return;
    // What was cleared leaves no copy behind, not even for Undo.
    forgetRemoved();
    m_store->clear(!phrasebookToo);
}

void TfrmHistory::miExportClick(QObject *sender)
{
    // sender is the export action that was triggered. The properties set in createExportMenu
    // choose the subset and the format.
    if (!available() || !sender)
        return;
    const bool starredOnly = sender->property(StarredOnlyProperty).toBool();
    const auto format =
        static_cast<History::ExportFormat>(sender->property(FormatProperty).toInt());
    const bool csv = format == History::ExportFormat::Csv;
    // The file type filter and the default suffix follow the format: .csv for CSV, .txt for Anki.
    const QString fileName = FileDialog::getSaveFileName(
        this, windowTitle(), QString(), msg(csv ? "strCsvFiles" : "strAnkiFiles"),
        csv ? QStringLiteral("csv") : QStringLiteral("txt"));
    // A cancelled dialog returns an empty name, and then nothing is written.
    if (fileName.isEmpty())
        return;
    // The count of entries written is what the notice reports. It lasts until the next store
    // change, because m_keepNotice is not set here.
    const qint64 written = History::exportEntries(*m_store, starredOnly, format, fileName);
    m_notice =
        msg("strExported").arg(QLocale().toString(written), QDir::toNativeSeparators(fileName));
    showCount();
}
