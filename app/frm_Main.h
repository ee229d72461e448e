// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/frm_Root.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QPointer>
#include <QString>

class BusyInput;
class HistoryKeeper;
namespace History {
struct Entry;
}
struct TranslationOutcome;
class HttpClient;
class HtmlPane;
class TsmlFormLangRes;
class TsmlMenuLangRes;
class TsmlMsgLangRes;
class QMenu;
class QAction;
class QImage;
class QMimeData;
class AreaChooser;

namespace Ui {
class frmMain;
}

// The open-file dialog of the main window.
struct OpenFileDialog
{
    QString DefaultExt = QStringLiteral("txt");
    QString Filter = QStringLiteral("Text Documents (*.txt)");
    QString FileName;
    // Asks for a file; false when the user cancels.
    bool Execute(QWidget *parent);
};

// The main window: two panes, the direction, the pane commands and the Translate command.
class TfrmMain final : public TfrmRoot
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Start-up and window
    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormActivate(QObject *sender);
    void ShowDirection();
    void ArrangeLanguageLabels();
    void LoadSettings();
    void ResolveLanguageFile();
    void ApplyLanguageFile();
    void ApplyProxySettings();
    void rbEngToChnClick(QObject *sender);
    void btnHelpClick(QObject *sender);
    void miOptionsClick(QObject *sender);
    void miAboutClick(QObject *sender);
    void miWebSiteClick(QObject *sender);
    void miContactUsClick(QObject *sender);
    void miHistoryClick(QObject *sender);
    // Opens the History window, or brings it to the front (the Help menu, "--history"); the
    // History window.
    QWidget *showHistory();

    // Pane commands; the shared ones pick their pane by the sender's Tag.
    void btnClearClick(QObject *sender);
    void btnCopyClick(QObject *sender);
    void btnPasteClick(QObject *sender);
    void btnSaveClick(QObject *sender);
    void btnOpenClick(QObject *sender);
    void btnSwapClick(QObject *sender);
    void btnPrintClick(QObject *sender);

    // Translate command
    void btnTranslateClick(QObject *sender);
    void Translate();
    void FixEscapedEntities();
    // Whether a translation is under way: the window then takes no input but Escape, which
    // cancels it, and its close.
    bool isTranslating() const { return m_busy != nullptr; }

    // Asked from outside the window, by a start of the program with --selection:
    // the direction set as a click on its radio button sets it (0: English to Vietnamese,
    // 1: Vietnamese to English), and written to the settings;
    void chooseDirection(int direction);
    // the text put into the source pane and translated at once; a blank text translates
    // nothing and is reported in the status bar.
    void translateGivenText(const QString &text);

    // Text in pictures. The user drags an area over a still picture of the screen; its text,
    // read in the source language, goes into the source pane and is translated (the Help
    // menu, "--screen-area").
    void miScreenAreaClick(QObject *sender);
    void translateScreenArea();
    // Reads the text in the picture into the source pane, off the window's thread, with the
    // window busy as during a translation (Escape cancels). True when text came; a picture
    // without text leaves the pane as it was and says so in the status bar.
    bool recognizePicture(const QImage &picture);

    HttpClient *HTTP = nullptr;
    QMenu *pmHelp = nullptr;
    TsmlFormLangRes *smlFormLangRes1 = nullptr;
    TsmlMsgLangRes *smlMsgLangRes1 = nullptr;
    TsmlMenuLangRes *smlMenuLangRes1 = nullptr;
    OpenFileDialog dgOpen;

    // The source text of the last translation; the text last placed into the result pane;
    // and the text that the window last put on the system clipboard or took from it, with
    // LF line breaks as the clipboard holds them.
    QString FSourceText;
    QString FResultText;
    QString FCopyBuffer;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createHelpMenu();
    void restorePlacement();
    void savePlacement();
    void createLocalizers();
    void connectHandlers();
    void createShortcuts();
    void nameButtonsForScreenReaders();
    void exchangeDirection();
    HtmlPane *paneByTag(QObject *sender) const;
    void autoPaste();
    void putOnClipboard(const QString &text);
    void followClipboard();
    QString msg(const char *name) const;
    void run(QObject *sender, void (TfrmMain::*handler)(QObject *));
    void beginBusy(std::function<void()> onEscape);
    void endBusy();
    QString failureText(const TranslationOutcome &outcome) const;
    void showKeptTranslation(const QString &text);
    void writeResult(const QString &text);
    bool isHistoryNote(const QString &message) const;
    void restoreFromHistory(const History::Entry &entry);
    void copyResult(bool translated);
    bool mayOpen(const QString &fileName);
    void showSourceLength();
    QString sourceTooLong(qsizetype length) const;
    bool takePicture(const QMimeData *data);
    bool pastePicture();
    void openPicture(const QString &fileName);
    void applyOpenFilter();

    std::unique_ptr<Ui::frmMain> ui;
    bool m_shown = false;
    bool m_passwordPending = false; // a manual proxy's password is still in the keyring
    std::unique_ptr<BusyInput> m_busy;
    QPointer<QWidget> m_focusBeforeBusy;
    HistoryKeeper *m_history = nullptr;
    QString m_engineNote;                // what the status bar says of the engine that answered
    QString m_lengthMessage;             // what the status bar says of the source text's length
    QPointer<AreaChooser> m_areaChooser; // while the user chooses a screen area
    // Raised to end the recognition under way (Escape, the close).
    std::shared_ptr<std::atomic_bool> m_stopRecognition;
    size_t m_lastClipboardPicture = 0; // the picture the automatic paste read last (a hash)
};
