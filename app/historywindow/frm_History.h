// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/frm_Root.h"
#include "app/history/HistoryStore.h"

#include <memory>
#include <QKeySequence>
#include <QList>
#include <QLocale>
#include <QPointer>

class HistoryModel;
class QMenu;
class TsmlFormLangRes;
class TsmlMenuLangRes;
class TsmlMsgLangRes;

namespace Ui {
class frmHistory;
}

// The History window: the translations kept, newest first, with a search that finds an
// entry by either text as the user types, ignoring case and Vietnamese diacritics. The
// selected entry shows both texts whole. Enter or a double click asks for the entry to be put
// back into the panes; Delete removes the selected entries (after a question when the
// phrasebook holds some), and Undo or Ctrl+Z puts them back; "Clear history" removes all but
// the phrasebook after a question, whose check box takes the phrasebook too; a star marks an
// entry for the phrasebook, which a filter shows alone; the phrasebook or the whole history
// can be exported for a spreadsheet or for Anki.
//
// It is not modal: it follows every change of the store while it is open.
class TfrmHistory final : public TfrmRoot
{
    Q_OBJECT
public:
    // No store, or a closed one: the history is not available in this run, and the window
    // says so. The window's texts come from the language file, relative to the executable's
    // folder.
    TfrmHistory(History::Store *store, const QString &languageFile, QWidget *parent = nullptr);
    ~TfrmHistory() override;

    // The window's keys, each with the name of the main window's message that describes it.
    struct Key
    {
        QList<QKeySequence> keys;
        const char *message;
    };
    static QList<Key> keys();

    void FormCreate(QObject *sender);
    void ApplyLanguageFile(const QString &languageFile);
    // The store to show, or none; the list reads it anew.
    void setStore(History::Store *store);
    // Whether new translations are kept; the window tells when they are not.
    void setKeeping(bool keeping);

    void edtSearchChange(QObject *sender);
    void chkStarredOnlyClick(QObject *sender);
    void lvEntriesSelect(QObject *sender);
    void btnRestoreClick(QObject *sender);
    void btnStarClick(QObject *sender);
    void btnDeleteClick(QObject *sender);
    void btnUndoClick(QObject *sender);
    void miExportClick(QObject *sender);
    void btnClearHistoryClick(QObject *sender);

    TsmlFormLangRes *smlFormLangRes1 = nullptr;
    TsmlMsgLangRes *smlMsgLangRes1 = nullptr;
    TsmlMenuLangRes *smlMenuLangRes1 = nullptr;
    QMenu *pmExport = nullptr;

signals:
    // The entry, its texts whole, to go back into the panes with its direction.
    void restoreRequested(const History::Entry &entry);

private:
    void createExportMenu();
    void createLocalizers();
    void connectHandlers();
    void run(QObject *sender, void (TfrmHistory::*handler)(QObject *));
    QString msg(const char *name) const;
    bool available() const;
    QList<qint64> selectedIds() const;
    void selectFirst();
    void storeChanged();
    void showCount();
    void forgetRemoved();
    void toggleStar(const QModelIndex &index);

    std::unique_ptr<Ui::frmHistory> ui;
    QPointer<History::Store> m_store;
    QString m_languageFile;
    HistoryModel *m_model = nullptr;
    bool m_keeping = true;
    bool m_refreshScheduled = false;
    QString m_notice;          // the outcome of the last export or removal, until the next change
    bool m_keepNotice = false; // the next change is the one the notice tells of
    // The entries of each removal, whole, the last one last, for Undo.
    QList<QList<History::Entry>> m_removed;
    QLocale m_locale;
};
