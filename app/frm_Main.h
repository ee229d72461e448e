// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/frm_Root.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTimer;
class BusyInput;
class SpeechButtons;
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
    void readProxyPassword();
    void rbEngToChnClick(QObject *sender);
    void btnHelpClick(QObject *sender);
    void miOptionsClick(QObject *sender);
    void miAboutClick(QObject *sender);
    void miShortcutsClick(QObject *sender);
    // What "Keyboard shortcuts" in the Help menu lists: every key of this window and of the
    // History window, in the display language.
    QString keyboardShortcutsText() const;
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
    // How long a translation runs before Translate shows it is off.
    static constexpr int BusyLookDelayMs = 200;

    // Asked from outside the window, by a start of the program with --selection:
    // the direction for the text it gives (0: English to Vietnamese, 1: Vietnamese to
    // English), shown and used until the user chooses one, but not written to the settings:
    // the direction the user chose stays the one of later starts;
    void chooseDirection(int direction);
    // the text put into the source pane and translated at once; a blank text translates
    // nothing and is reported in the status bar.
    void translateGivenText(const QString &text);
    // The direction the user last chose, as the settings keep it (0 or 1).
    int savedDirection() const { return m_savedDirection; }

    // How long a translation is awaited before the status bar says that it still runs and
    // how to cancel it.
    void setWaitNoticeDelay(std::chrono::milliseconds delay) { m_waitNotice.setInterval(delay); }
    static constexpr std::chrono::milliseconds WaitNoticeDelay{1000};

    // When the desktop did not let the window come forward, that said in the status bar
    // after what it says already.
    void showKeptBehind();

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
    struct KeyOfCommand
    {
        const char *button;
        QList<QKeySequence> keys;
        const char *message; // that describes it in the list of keys
    };
    static QList<KeyOfCommand> keysOfCommands();
    void createSpeechButtons();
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
    void showWaitNotice();
    void takeBackWaitNotice();
    QString otherLanguageNote(int direction) const;
    void showOtherLanguageNote(const QString &note, int direction);
    void zoomPanes(int percent);
    void loadZoom();
    bool takePicture(const QMimeData *data);
    bool pastePicture();
    void openPicture(const QString &fileName);
    void applyOpenFilter();

    std::unique_ptr<Ui::frmMain> ui;
    bool m_shown = false;
    bool m_passwordPending = false; // a manual proxy's password is still in the keyring
    std::unique_ptr<BusyInput> m_busy;
    QPointer<QWidget> m_focusBeforeBusy;
    // Turns Translate off once a translation has taken BusyLookDelayMs.
    QTimer m_busyLook;
    HistoryKeeper *m_history = nullptr;
    QString m_engineNote;    // what the status bar says of the engine that answered
    QString m_lengthMessage; // what the status bar says of the source text's length
    // The direction the user last chose, as written to the settings; whether the one shown
    // was chosen for a given text instead; and whether it is being set that way now.
    int m_savedDirection = 0;
    bool m_directionUnsaved = false;
    bool m_choosingForText = false;
    // What the status bar says of a source text in the other language, the text and the
    // direction it said it of.
    QString m_otherLanguageNote;
    QString m_otherLanguageSource;
    int m_otherLanguageDirection = 0;
    // The status bar's notice of a long wait, and what it said before it.
    QTimer m_waitNotice;
    bool m_waitNoticeShown = false;
    QString m_messageBeforeWait;
    int m_savedZoom = 100; // the panes' zoom as the settings keep it
    SpeechButtons *m_speech = nullptr;
    QPointer<AreaChooser> m_areaChooser; // while the user chooses a screen area
    // Raised to end the recognition under way (Escape, the close).
    std::shared_ptr<std::atomic_bool> m_stopRecognition;
    size_t m_lastClipboardPicture = 0; // the picture the automatic paste read last (a hash)
};
