// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frm_Main.h"

#include "app/Accessibility.h"
#include "app/base/DialogSeams.h"
#include "app/base/ErrorReport.h"
#include "app/base/Icons.h"
#include "app/base/QtTranslations.h"
#include "app/base/ShortcutTips.h"
#include "app/base/Skin.h"
#include "app/base/WindowPlacement.h"
#include "app/BusyInput.h"
#include "app/core/Error.h"
#include "app/core/Maker.h"
#include "app/historywindow/frm_History.h"
#include "app/historywindow/HistoryKeeper.h"
#include "app/launch/FailureMessages.h"
#include "app/Loading.h"
#include "app/panes/HtmlPane.h"
#include "app/PictureMessages.h"
#include "app/recognition/PictureFiles.h"
#include "app/recognition/Recognition.h"
#include "app/screenarea/AreaChooser.h"
#include "app/settings/AppPaths.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "app/SpeechButtons.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_Options.h"
#include "localization/DisplayLanguage.h"
#include "localization/SMLFormLangRes.h"
#include "localization/SMLMenuLangRes.h"
#include "localization/SMLMsgLangRes.h"
#include "localization/WindowLocalizers.h"
#include "translation/Decode.h"
#include "translation/Engines.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"
#include "translation/ServiceClients.h"
#include "translation/SourceLanguage.h"
#include "translation/TextFile.h"
#include "ui_frm_Main.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <utility>

namespace {

int tagOf(const QObject *sender)
{
    return sender ? sender->property("Tag").toInt() : 0;
}

// What Translate sends of a typed text: trimmed, and without U+0000, which no service takes
// (nulsLeftOut says whether one stood between other characters).
QString translatableText(const QString &typed, bool *nulsLeftOut)
{
    QString text = Translation::trimmedSource(typed);
    *nulsLeftOut = text.contains(QChar(0));
    text.remove(QChar(0));
    return text;
}

QString directForm(const QString &html)
{
    return QLatin1String(PaneMetaHeader) + QStringLiteral("<div>") + html +
           QStringLiteral("</div>");
}

// Text as the clipboard holds it: Qt's clipboard separates lines by LF on every platform
// (and converts where a platform wants CR LF), while the panes give CR LF.
QString clipboardForm(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString clipboardText()
{
    return clipboardForm(QGuiApplication::clipboard()->text());
}

// Set here rather than in the form, whose icons would be read with the image format
// guessed (see loadIcon).
void setButtonIcons(Ui::frmMain &ui)
{
    const auto set = [](const char *icon, std::initializer_list<QAbstractButton *> buttons) {
        const QIcon loaded = loadIcon(icon);
        for (QAbstractButton *button : buttons)
            button->setIcon(loaded);
    };
    set("open", {ui.btnOpen});
    set("clear", {ui.btnClear, ui.btnClear2});
    set("save", {ui.btnSave, ui.btnSave2});
    set("copy", {ui.btnCopy, ui.btnCopy2});
    set("paste", {ui.btnPaste, ui.btnPaste2});
    set("swap", {ui.btnSwap});
    set("print", {ui.btnPrint});
    set("help", {ui.btnHelp});
    set("translate", {ui.btnTranslate});
}

} // namespace

bool OpenFileDialog::Execute(QWidget *parent)
{
    const QString name =
        FileDialog::getOpenFileName(parent, QString(), QString(), Filter, DefaultExt);
    if (name.isEmpty())
        return false;
    FileName = name;
    return true;
}

TfrmMain::TfrmMain(QWidget *parent)
    : TfrmRoot(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint),
      HTTP(new HttpClient(this)), ui(std::make_unique<Ui::frmMain>())
{
    // A QDialog underneath, but the program's main window to anyone who asks.
    announceAsWindow(staticMetaObject.className());
    ui->setupUi(this);
    setButtonIcons(*ui);
    createSpeechButtons();
    createHelpMenu();
    registerComponents({
        QStringLiteral("labFromLang"),  QStringLiteral("labToLang"),
        QStringLiteral("labFrom"),      QStringLiteral("labTo"),
        QStringLiteral("ImgLoad"),      QStringLiteral("btnPaste"),
        QStringLiteral("btnCopy"),      QStringLiteral("btnSwap"),
        QStringLiteral("btnClear"),     QStringLiteral("btnClear2"),
        QStringLiteral("btnPrint"),     QStringLiteral("btnOpen"),
        QStringLiteral("btnCopy2"),     QStringLiteral("btnPaste2"),
        QStringLiteral("btnSave2"),     QStringLiteral("btnSave"),
        QStringLiteral("Bar"),          QStringLiteral("btnHelp"),
        QStringLiteral("btnTranslate"), QStringLiteral("rgDirection"),
        QStringLiteral("rbEngToChn"),   QStringLiteral("rbChnToEng"),
        QStringLiteral("E1"),           QStringLiteral("e2"),
        QStringLiteral("pmHelp"),       QStringLiteral("miOptions"),
        QStringLiteral("miHistory"),    QStringLiteral("N2"),
        QStringLiteral("miWebSite"),    QStringLiteral("miContactUs"),
        QStringLiteral("N1"),           QStringLiteral("miAbout"),
        QStringLiteral("miShortcuts"),  QStringLiteral("miScreenArea"),
    });
    registerComponents(SpeechButtons::componentNames());
    createLocalizers();
    m_history = new HistoryKeeper(this, [this](const char *name) { return msg(name); });
    connectHandlers();
    createShortcuts();
    guarded(this, [this] { FormCreate(this); });
    restorePlacement();
}

TfrmMain::~TfrmMain() = default;

// The window opens at its designed size, or where and as large as the user left it; the
// panes take any room beyond the designed size.
void TfrmMain::restorePlacement()
{
    if (!SettingsFile.isEmpty())
        WindowPlacement::restore(this, SettingsFile);
}

void TfrmMain::savePlacement()
{
    // Closing must not fail on a settings file that cannot be written.
    try {
        WindowPlacement::save(this, SettingsFile);
    } catch (const std::exception &) {
    }
}

void TfrmMain::createHelpMenu()
{
    pmHelp = new QMenu(this);
    pmHelp->setObjectName(QStringLiteral("pmHelp"));
    // The pictures are read when the menu first opens: nobody sees them before, and reading
    // them at start-up delayed the window's first showing.
    auto icons = std::make_shared<QList<std::pair<QAction *, const char *>>>();
    const auto item = [this, icons](const char *name, const char *caption, const char *icon) {
        QAction *action = pmHelp->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        icons->append({action, icon});
        return action;
    };
    connect(pmHelp, &QMenu::aboutToShow, this, [icons] {
        for (const auto &[action, icon] : std::as_const(*icons))
            action->setIcon(loadIcon(icon));
        icons->clear();
    });
    const auto separator = [this](const char *name) {
        pmHelp->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    item("miOptions", "&Options", "options");
    // The menu shows only on demand, so the window carries the item for its key.
    QAction *history = item("miHistory", "H&istory…", "history");
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    addAction(history);
    QAction *screenArea = item("miScreenArea", "&Translate a screen area…", "translate");
    screenArea->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    addAction(screenArea);
    separator("N2");
    item("miWebSite", "Visit &Home", "home");
    item("miContactUs", "&Contact Us", "mail");
    item("miShortcuts", "&Keyboard shortcuts", "help");
    separator("N1");
    item("miAbout", "&About", "about");
}

// The localizers with the settings the window is designed with; each starts its first pass
// when it becomes active, reading "English.ini" until the window hands it the language file.
void TfrmMain::createLocalizers()
{
    ui->ImgLoad->setProperty(ImageControlProperty, true); // an image: a hint, no caption
    setProperty(FontCharsetProperty, DefaultCharset);     // unlike the dialogs, not ANSI

    smlFormLangRes1 =
        WindowLocalizers::createForm(this, {QStringLiteral("Caption"), QStringLiteral("Hint")});
    const QStringList messages =
        QStringList{
            QStringLiteral("strInfomation=Information"),
            QStringLiteral("strEnglish=English"),
            QStringLiteral("strVietnamese=Vietnamese"),
            QStringLiteral("strSourceText=Source text"),
            QStringLiteral("strTranslation=Translation"),
            QStringLiteral("strClearSource=Clear source text"),
            QStringLiteral("strClearTranslation=Clear translation"),
            QStringLiteral("strSaveSource=Save source text"),
            QStringLiteral("strSaveTranslation=Save translation"),
            QStringLiteral("strCopySource=Copy source text"),
            QStringLiteral("strCopyTranslation=Copy translation"),
            QStringLiteral("strPasteSource=Paste into source text"),
            QStringLiteral("strPasteTranslation=Paste into translation"),
            QStringLiteral("strLoading=Translating"),
            QStringLiteral("strAnsweredBy=Translated by %1."),
            QStringLiteral("strSettingsUnreadable=The settings cannot be read from %1. The program "
                           "runs with the default settings, and changes cannot be saved until the "
                           "file can be read."),
            QStringLiteral("strNothingSelected=No text is selected."),
            QStringLiteral("strStillTranslating=Translating… (Esc cancels)"),
            QStringLiteral(
                "strLooksVietnamese=The text looks Vietnamese. Press Ctrl+Enter again to "
                "translate it from Vietnamese into English."),
            QStringLiteral("strLooksEnglish=The text looks English. Press Ctrl+Enter again to "
                           "translate it from English into Vietnamese."),
            QStringLiteral("strKeptBehind=The desktop kept this window behind other windows."),
            QStringLiteral("strSourceTooLong=The source text has %1 characters; at most %2 can be "
                           "translated at once."),
            QStringLiteral("strNulsLeftOut=NUL characters in the source text were left out."),
            QStringLiteral("strLargeFile=%1 is %2. Opening a file this large takes a while and "
                           "much memory. Open it anyway?"),
            QStringLiteral("strFileTooLarge=%1 is %2; files larger than %3 cannot be opened."),
            QStringLiteral("strBytesReplaced=Some bytes of the file were not valid text and were "
                           "replaced."),
            QStringLiteral("strNulsRemoved=NUL characters in the file were left out."),
            QStringLiteral("strPasswordInSettingsFile=The desktop's keyring did not take the "
                           "proxy password, so it is kept in %1, which only you can read."),
            QStringLiteral("strApiKeyInSettingsFile=The desktop's keyring did not take the "
                           "translation server's API key, so it is kept in %1, which only you can "
                           "read."),
            QStringLiteral("strKeysTitle=Keyboard shortcuts"),
            QStringLiteral("strKeysMainWindow=In the main window:"),
            QStringLiteral("strKeysHistoryWindow=In the History window:"),
            QStringLiteral("strKeyTranslate=Translate"),
            QStringLiteral("strKeyOpen=Open a text file as the source text"),
            QStringLiteral("strKeyPrint=Print the translation"),
            QStringLiteral("strKeyHelp=Open the Help menu"),
            QStringLiteral("strKeyHistory=Open the History window"),
            QStringLiteral("strKeyCancel=Stop a translation under way"),
            QStringLiteral("strKeyQuit=Quit"),
            QStringLiteral("strKeyRestore=Put the selected translation back into the panes"),
            QStringLiteral("strKeyDelete=Remove the selected translations"),
            QStringLiteral("strKeyUndo=Put back the translations removed last"),
            QStringLiteral("strKeyFind=Go to the search box"),
            QStringLiteral("strKeyClose=Close the window"),
            QStringLiteral("strKeyringSilent=The desktop's keyring did not answer within %1 "
                           "seconds, so the proxy password was not used. The next translation "
                           "asks the keyring again."),
        } +
        FailureMessages::defaults() + HistoryKeeper::messages() + SpeechButtons::messages() +
        PictureMessages::defaults();
    smlMsgLangRes1 = WindowLocalizers::createMessages(this, messages);
    smlMenuLangRes1 = WindowLocalizers::createMenu(this, pmHelp);
}

void TfrmMain::run(QObject *sender, void (TfrmMain::*handler)(QObject *))
{
    guarded(this, [this, sender, handler] { (this->*handler)(sender); });
}

void TfrmMain::connectHandlers()
{
    const auto onClick = [this](QAbstractButton *button, void (TfrmMain::*handler)(QObject *)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, handler] { run(button, handler); });
    };
    onClick(ui->btnOpen, &TfrmMain::btnOpenClick);
    for (QAbstractButton *b : {ui->btnClear, ui->btnClear2})
        onClick(b, &TfrmMain::btnClearClick);
    for (QAbstractButton *b : {ui->btnSave, ui->btnSave2})
        onClick(b, &TfrmMain::btnSaveClick);
    for (QAbstractButton *b : {ui->btnCopy, ui->btnCopy2})
        onClick(b, &TfrmMain::btnCopyClick);
    for (QAbstractButton *b : {ui->btnPaste, ui->btnPaste2})
        onClick(b, &TfrmMain::btnPasteClick);
    onClick(ui->btnSwap, &TfrmMain::btnSwapClick);
    onClick(ui->btnPrint, &TfrmMain::btnPrintClick);
    onClick(ui->btnHelp, &TfrmMain::btnHelpClick);
    onClick(ui->btnTranslate, &TfrmMain::btnTranslateClick);
    connect(ui->E1, &QTextEdit::textChanged, this, &TfrmMain::showSourceLength);

    // A radio button runs the handler whenever it becomes checked, by the user or by code.
    for (QRadioButton *rb : {ui->rbEngToChn, ui->rbChnToEng})
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool checked) {
            if (checked)
                run(rb, &TfrmMain::rbEngToChnClick);
        });

    const auto onTrigger = [this](const char *name, void (TfrmMain::*handler)(QObject *)) {
        QAction *action = pmHelp->findChild<QAction *>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, action, handler] { run(action, handler); });
    };
    onTrigger("miOptions", &TfrmMain::miOptionsClick);
    onTrigger("miWebSite", &TfrmMain::miWebSiteClick);
    onTrigger("miContactUs", &TfrmMain::miContactUsClick);
    onTrigger("miAbout", &TfrmMain::miAboutClick);
    onTrigger("miHistory", &TfrmMain::miHistoryClick);
    onTrigger("miShortcuts", &TfrmMain::miShortcutsClick);
    onTrigger("miScreenArea", &TfrmMain::miScreenAreaClick);
    // A picture pasted or dropped into the source pane is read for its text.
    ui->E1->setPictureTaker([this](const QMimeData *data) { return takePicture(data); });
    connect(m_history, &HistoryKeeper::restoreRequested, this, [this](const History::Entry &entry) {
        guarded(this, [this, &entry] { restoreFromHistory(entry); });
    });
    // A proxy password or an API key that the keyring did not take went into the settings
    // file; the status bar says where, and a file that would not take it either is an error to
    // show.
    const auto keptInFile = [this](const char *message) {
        return [this, message](const QString &file, const QString &problem) {
            if (problem.isEmpty())
                ui->Bar->showMessage(msg(message).arg(QDir::toNativeSeparators(file)));
            else
                MessageBox::critical(this, windowTitle(), problem);
        };
    };
    connect(&Settings::PasswordSaves::instance(), &Settings::PasswordSaves::keptInFile, this,
            keptInFile("strPasswordInSettingsFile"));
    connect(&Settings::PasswordSaves::instance(), &Settings::PasswordSaves::apiKeyKeptInFile, this,
            keptInFile("strApiKeyInSettingsFile"));
    // What the status bar says of a text from the history, or of its language, goes when the
    // text changes.
    connect(ui->E1, &QTextEdit::textChanged, this, [this] {
        if (const QString shown = ui->Bar->currentMessage();
            !shown.isEmpty() && (isHistoryNote(shown) || shown == m_otherLanguageNote))
            ui->Bar->clearMessage();
    });
    // Both panes show at one zoom.
    for (HtmlPane *pane : {ui->E1, ui->e2})
        connect(pane, &HtmlPane::zoomChanged, this,
                [this](int percent) { guarded(this, [this, percent] { zoomPanes(percent); }); });
    m_busyLook.setSingleShot(true);
    m_busyLook.setInterval(BusyLookDelayMs);
    connect(&m_busyLook, &QTimer::timeout, this,
            [this] { ui->btnTranslate->setEnabled(!isTranslating()); });
    m_waitNotice.setSingleShot(true);
    m_waitNotice.setInterval(WaitNoticeDelay);
    connect(&m_waitNotice, &QTimer::timeout, this, &TfrmMain::showWaitNotice);
}

// The keys of the commands. Each presses its button, so it runs exactly as a click does
// and does nothing while the button is disabled.
void TfrmMain::createShortcuts()
{
    const auto key = [this](const QKeySequence &sequence, QAbstractButton *button) {
        auto *shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    };
    for (const KeyOfCommand &command : keysOfCommands()) {
        QAbstractButton *button = findChild<QAbstractButton *>(QLatin1String(command.button));
        if (!button)
            continue;
        for (const QKeySequence &sequence : command.keys)
            key(sequence, button);
        ShortcutTips::name(button, command.keys);
    }
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // The zoom of the panes: Ctrl+= is Ctrl++ without Shift on keyboards that have + above =.
    const auto zoomKey = [this](const QKeySequence &sequence, const std::function<int()> &to) {
        auto *shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, to] { guarded(this, [this, to] { zoomPanes(to()); }); });
    };
    const auto in = [this] { return HtmlPane::zoomedIn(ui->E1->zoom()); };
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Plus), in);
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), in);
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Minus),
            [this] { return HtmlPane::zoomedOut(ui->E1->zoom()); });
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_0), [] { return 100; });
}

// Both panes at the zoom, which the settings keep for the next start.
void TfrmMain::zoomPanes(int percent)
{
    ui->E1->setZoom(percent);
    ui->e2->setZoom(percent);
    if (ui->E1->zoom() == m_savedZoom)
        return;
    m_savedZoom = ui->E1->zoom();
    Settings::writeInteger(SettingsFile, Settings::Keys::PaneZoom, m_savedZoom);
}

void TfrmMain::loadZoom()
{
    m_savedZoom = std::clamp(Settings::readInteger(SettingsFile, Settings::Keys::PaneZoom),
                             HtmlPane::MinZoom, HtmlPane::MaxZoom);
    zoomPanes(m_savedZoom);
}

// The keys of the buttons, each with the message that the list of keys describes it by.
QList<TfrmMain::KeyOfCommand> TfrmMain::keysOfCommands()
{
    // Enter of the keypad arrives as Key_Enter, that of the main keyboard as Key_Return.
    return {
        {"btnTranslate",
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
         "strKeyTranslate"},
        {"btnOpen", {QKeySequence(Qt::CTRL | Qt::Key_O)}, "strKeyOpen"},
        {"btnSave", {QKeySequence(Qt::CTRL | Qt::Key_S)}, "strSaveSource"},
        {"btnSave2", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, "strSaveTranslation"},
        {"btnPrint", {QKeySequence(Qt::CTRL | Qt::Key_P)}, "strKeyPrint"},
        {"btnHelp", {QKeySequence(Qt::Key_F1)}, "strKeyHelp"},
    };
}

// Every key of the main window and of the History window, one a line under each window's name.
QString TfrmMain::keyboardShortcutsText() const
{
    QStringList lines{msg("strKeysMainWindow")};
    const auto line = [&lines, this](const QList<QKeySequence> &keys, const char *message) {
        lines << QStringLiteral("    ") + ShortcutTips::keysText(keys) + QStringLiteral(": ") +
                     msg(message);
    };
    for (const KeyOfCommand &command : keysOfCommands())
        line(command.keys, command.message);
    line({QKeySequence(Qt::CTRL | Qt::Key_H)}, "strKeyHistory");
    line({QKeySequence(Qt::Key_Escape)}, "strKeyCancel");
    line({QKeySequence(Qt::CTRL | Qt::Key_Q)}, "strKeyQuit");
    lines << QString() << msg("strKeysHistoryWindow");
    for (const TfrmHistory::Key &key : TfrmHistory::keys())
        line(key.keys, key.message);
    return lines.join(u'\n');
}

void TfrmMain::miShortcutsClick(QObject *)
{
    MessageBox::information(this, msg("strKeysTitle"), keyboardShortcutsText());
}

// Screen readers tell the buttons of the two columns apart by the pane they act on; the
// others are named by their hint.
void TfrmMain::nameButtonsForScreenReaders()
{
    for (QToolButton *button : findChildren<QToolButton *>())
        button->setAccessibleName(button->toolTip());
    const std::pair<QAbstractButton *, const char *> names[] = {
        {ui->btnClear, "strClearSource"}, {ui->btnClear2, "strClearTranslation"},
        {ui->btnSave, "strSaveSource"},   {ui->btnSave2, "strSaveTranslation"},
        {ui->btnCopy, "strCopySource"},   {ui->btnCopy2, "strCopyTranslation"},
        {ui->btnPaste, "strPasteSource"}, {ui->btnPaste2, "strPasteTranslation"},
    };
    for (const auto &[button, message] : names)
        button->setAccessibleName(msg(message));
    // The animation is there to be seen only while a translation runs.
    setLoadingName(ui->ImgLoad, msg("strLoading"));
}

// A speaker button beside each pane: the source pane's above Open, the result pane's below
// Print, each one button's place (25 pixels and the 5 between) from its neighbour.
void TfrmMain::createSpeechButtons()
{
    m_speech = new SpeechButtons(
        this, {SpeechButtons::Side{ui->E1, ui->btnOpen, -30}, {ui->e2, ui->btnPrint, 30}},
        [this](int pane) {
            const bool english = (Params.Direction == 0) == (pane == 0);
            return english ? QStringLiteral("en") : QStringLiteral("vi");
        },
        [this](const char *name) { return msg(name); }, [this] { return SettingsFile; });
}

// ---- Start-up and window ------------------------------------------------------------------

void TfrmMain::FormCreate(QObject *)
{
    SkinH_AttachEx("aero.she", "");
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { followClipboard(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            run(this, &TfrmMain::FormActivate);
    });
    setWindowTitle(QString::fromLatin1(Maker::ProductLabel));
    auto *notice = new QLabel(QString::fromUtf8(Maker::CopyrightNotice), ui->Bar);
    notice->setObjectName(QStringLiteral("BarPanel"));
    ui->Bar->addWidget(notice, 1);
    SettingsFile = AppPaths::settingsFile();
    FileDialog::keepFolderIn(SettingsFile);
    ResolveLanguageFile();
    ApplyLanguageFile();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    TfrmRoot::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        run(this, &TfrmMain::FormShow);
    }
}

void TfrmMain::FormShow(QObject *)
{
    LoadSettings();
    ShowDirection();
    ApplyProxySettings();
    // Said once, over the window, instead of running on the defaults in silence until the
    // first write fails.
    if (IniFile::isUnreadable(SettingsFile))
        QTimer::singleShot(0, this, [this] {
            MessageBox::critical(this, QGuiApplication::applicationDisplayName(),
                                 msg("strSettingsUnreadable").arg(SettingsFile));
        });
}

void TfrmMain::changeEvent(QEvent *event)
{
    TfrmRoot::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        run(this, &TfrmMain::FormActivate);
}

void TfrmMain::FormActivate(QObject *)
{
    // The source pane is the text being translated: nothing rewrites it meanwhile.
    if (isTranslating())
        return;
    if (Params.AutoPaste)
        btnPasteClick(this);
}

// The manual proxy's password, from the keyring, with the window busy: it paints, drops input
// and can be closed while the keyring is waited for, at most Secrets::ReadWait. A keyring
// that stays silent is asked again at the next translation; the status bar says so, and this
// request goes without the password.
void TfrmMain::readProxyPassword()
{
    bool silent = false;
    const QString password =
        Settings::readPendingPassword(SettingsFile, Secrets::Waiting::AllEvents, &silent);
    if (silent) {
        ui->Bar->showMessage(
            msg("strKeyringSilent").arg(std::chrono::seconds(Secrets::ReadWait).count()));
        return;
    }
    m_passwordPending = false;
    Params.Password = password;
    // Given again with the password, as at load; a port that failed then fails the same
    // way now, again before the password, and was reported then.
    try {
        ApplyProxySettings();
    } catch (const TzError &) {
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A request under way is abandoned, so a service that never answers cannot keep the
    // program from ending.
    HTTP->abort();
    m_speech->stop();
    if (m_stopRecognition)
        *m_stopRecognition = true;
    savePlacement();
    event->accept();
    QDialog::done(QDialog::Rejected);
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close the main window the way it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    TfrmRoot::keyPressEvent(event);
}

void TfrmMain::LoadSettings()
{
    const int shownDirection = Params.Direction;
    // The keyring is asked for a manual proxy's password when the first request needs it.
    Params = Settings::loadParams(SettingsFile, Settings::Keyring::Later, &m_passwordPending);
    m_savedDirection = Params.Direction == 0 ? 0 : 1;
    m_history->loadOptions(SettingsFile);
    {
        // A direction chosen for a given text stays until the user chooses one.
        const QScopedValueRollback quiet(m_choosingForText, m_directionUnsaved);
        if (m_directionUnsaved)
            Params.Direction = shownDirection;
        ShowDirection();
    }
    loadZoom();
}

void TfrmMain::ApplyProxySettings()
{
    ::ApplyProxySettings(*HTTP, Params);
}

QString TfrmMain::msg(const char *name) const
{
    return smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
}

void TfrmMain::ResolveLanguageFile()
{
    LanguageFile = DisplayLanguage::resolve(SettingsFile);
}

void TfrmMain::ApplyLanguageFile()
{
    // Qt's own texts (file dialogs, print preview, the panes' context menus) follow too.
    applyQtTranslations(QFileInfo(LanguageFile).completeBaseName());
    smlFormLangRes1->setLangFileName(LanguageFile);
    smlMsgLangRes1->setLangFileName(LanguageFile);
    smlMenuLangRes1->setLangFileName(LanguageFile);
    // Screen readers name the panes, and the buttons that show only a glyph, in the display
    // language too.
    ui->E1->setAccessibleName(msg("strSourceText"));
    ui->e2->setAccessibleName(msg("strTranslation"));
    nameButtonsForScreenReaders();
    m_speech->applyLanguage();
    m_history->applyLanguageFile(LanguageFile);
    ArrangeLanguageLabels();
}

void TfrmMain::ShowDirection()
{
    const bool english = Params.Direction == 0;
    (english ? ui->rbEngToChn : ui->rbChnToEng)->setChecked(true);
    ui->labFromLang->setText(msg(english ? "strEnglish" : "strVietnamese"));
    ui->labToLang->setText(msg(english ? "strVietnamese" : "strEnglish"));
    ui->labFromLang->adjustSize();
    ui->labToLang->adjustSize();
}

void TfrmMain::rbEngToChnClick(QObject *)
{
    Params.Direction = ui->rbEngToChn->isChecked() ? 0 : 1;
    if (const QString shown = ui->Bar->currentMessage();
        !shown.isEmpty() && shown == m_otherLanguageNote)
        ui->Bar->clearMessage();
    if (m_choosingForText) {
        m_directionUnsaved = Params.Direction != m_savedDirection;
    } else {
        Settings::writeInteger(SettingsFile, Settings::Keys::Direction, Params.Direction);
        m_savedDirection = Params.Direction;
        m_directionUnsaved = false;
    }
    ShowDirection();
    ArrangeLanguageLabels();
}

void TfrmMain::ArrangeLanguageLabels()
{
    // The window's layout sizes each label to its text and places it 4 pixels behind the one
    // before it, ImgLoad 20 pixels behind labToLang; it runs now, so that the places follow a
    // new text at once and the window grows where a text needs more room.
    settleLayout();
}

void TfrmMain::btnHelpClick(QObject *)
{
    const QPoint corner(ui->btnHelp->x(), ui->btnHelp->y() + ui->btnHelp->height());
    const QPoint screen = mapToGlobal(corner);
    pmHelp->popup(QPoint(screen.x(), screen.y() + 2));
}

void TfrmMain::miOptionsClick(QObject *)
{
    // The dialog goes also when a step after it fails; the steps after a failing one do not run.
    const auto options = std::make_unique<TfrmOptions>(this);
    const bool keptHistory = m_history->options().keep;
    options->exec();
    ApplyLanguageFile();
    LoadSettings();
    ApplyProxySettings();
    if (keptHistory && !m_history->options().keep)
        m_history->offerToClear();
}

void TfrmMain::miAboutClick(QObject *)
{
    const auto about = std::make_unique<TfrmAbout>();
    about->exec();
}

void TfrmMain::miHistoryClick(QObject *)
{
    showHistory();
}

QWidget *TfrmMain::showHistory()
{
    return m_history->showWindow();
}

// A desktop that starts no browser or mail program is not reported.
void TfrmMain::miWebSiteClick(QObject *)
{
    DesktopServices::openUrl(QUrl(QString::fromLatin1(Maker::HomePage)));
}

void TfrmMain::miContactUsClick(QObject *)
{
    DesktopServices::openUrl(QUrl(QStringLiteral("mailto:") +
                                  QString::fromLatin1(Maker::SupportMail) +
                                  QString::fromLatin1(Maker::ContactSubject)));
}

// ---- Pane commands ------------------------------------------------------------------------

HtmlPane *TfrmMain::paneByTag(QObject *sender) const
{
    switch (tagOf(sender)) {
    case 0:
        return ui->E1;
    case 1:
        return ui->e2;
    default:
        return nullptr;
    }
}

void TfrmMain::btnClearClick(QObject *sender)
{
    if (HtmlPane *pane = paneByTag(sender))
        pane->SetText(QString());
}

void TfrmMain::btnCopyClick(QObject *sender)
{
    if (HtmlPane *pane = paneByTag(sender))
        putOnClipboard(pane->GetText());
}

void TfrmMain::btnPasteClick(QObject *sender)
{
    switch (tagOf(sender)) {
    case 0:
        if (sender == ui->btnPaste) {
            const QString text = clipboardText();
            // A picture without text is read for its text.
            if (text.isEmpty() && pastePicture())
                break;
            // The button pastes an empty text too, but for one read while the window is not
            // active: a Wayland window without the keyboard reads no clipboard at all (its
            // button pressed through the accessibility bus).
            if (text.isEmpty() && !isActiveWindow())
                break;
            FCopyBuffer = text;
            ui->E1->SetText(FCopyBuffer);
        } else {
            autoPaste();
        }
        break;
    case 1:
        if (const QString text = clipboardText(); !text.isEmpty()) {
            FCopyBuffer = text;
            ui->e2->SetText(text);
            FResultText = text;
        }
        break;
    default:
        break;
    }
}

// Pastes only what the user copied elsewhere since the window last had the clipboard:
// coming back without copying anything keeps what was typed, and the last result does not
// come back into the source pane. A translation under way keeps its source pane as it is.
void TfrmMain::autoPaste()
{
    if (HTTP->isBusy())
        return;
    const QString text = clipboardText();
    if (text.isEmpty()) {
        // A picture is read once, not at each return to the window.
        const QImage picture = QGuiApplication::clipboard()->image();
        const size_t key =
            picture.isNull() ? 0 : qHashBits(picture.constBits(), size_t(picture.sizeInBytes()));
        if (key != 0 && key != m_lastClipboardPicture) {
            m_lastClipboardPicture = key;
            recognizePicture(picture);
        }
        return;
    }
    if (text == FResultText || text == FCopyBuffer)
        return;
    FCopyBuffer = text;
    ui->E1->SetText(text);
}

void TfrmMain::putOnClipboard(const QString &text)
{
    FCopyBuffer = clipboardForm(text);
    QGuiApplication::clipboard()->setText(FCopyBuffer);
}

// A text that the program itself put on the clipboard (Copy or Cut in a pane or a dialog's
// field, as well as the buttons) is no text copied elsewhere: the automatic paste must not
// bring it back. The platform tells who owns the clipboard; whether our window is still
// active is no guide, since X11 reports leaving a window only some time after the fact.
void TfrmMain::followClipboard()
{
    if (QGuiApplication::clipboard()->ownsClipboard())
        FCopyBuffer = clipboardText();
}

void TfrmMain::btnSaveClick(QObject *sender)
{
    HtmlPane *pane = paneByTag(sender);
    if (!pane || pane->GetText().isEmpty())
        return;
    pane->SaveAs(QString());
}

void TfrmMain::btnOpenClick(QObject *)
{
    applyOpenFilter();
    if (!dgOpen.Execute(this))
        return;
    if (PictureFiles::isPicture(dgOpen.FileName)) {
        openPicture(dgOpen.FileName);
        return;
    }
    if (!mayOpen(dgOpen.FileName))
        return;
    TextFile::Notes notes;
    ui->E1->LoadFromFile(dgOpen.FileName, &notes);
    ui->E1->SetSource(ui->E1->GetSourceHTML() + QLatin1String(PaneMetaHeader));
    QStringList told;
    if (notes.bytesReplaced)
        told << msg("strBytesReplaced");
    if (notes.nulsRemoved)
        told << msg("strNulsRemoved");
    if (!told.isEmpty())
        MessageBox::information(this, msg("strInfomation"), told.join(u'\n'));
}

// A large file is opened when the user says so, a far larger one not at all.
bool TfrmMain::mayOpen(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() <= HtmlPane::LargeFileSize)
        return true;
    const QLocale locale;
    const QString size = locale.formattedDataSize(info.size());
    if (info.size() > HtmlPane::MaxFileSize) {
        MessageBox::warning(
            this, msg("strInfomation"),
            msg("strFileTooLarge")
                .arg(info.fileName(), size, locale.formattedDataSize(HtmlPane::MaxFileSize)));
        return false;
    }
    return MessageBox::question(this, msg("strInfomation"),
                                msg("strLargeFile").arg(info.fileName(), size));
}

// Says in the status bar while the source text is longer than Translate takes.
void TfrmMain::showSourceLength()
{
    qsizetype length = 0;
    // The plain text has at most two characters for each of the document's (a line break
    // becomes CR LF), so a short document needs no count.
    if (ui->E1->document()->characterCount() * 2 > Translation::MaxSourceLength) {
        bool nuls = false;
        length = translatableText(ui->E1->GetText(), &nuls).size();
    }
    const QString text = length > Translation::MaxSourceLength ? sourceTooLong(length) : QString();
    if (!text.isEmpty())
        ui->Bar->showMessage(text);
    else if (!m_lengthMessage.isEmpty() && ui->Bar->currentMessage() == m_lengthMessage)
        ui->Bar->clearMessage();
    m_lengthMessage = text;
}

QString TfrmMain::sourceTooLong(qsizetype length) const
{
    const QLocale locale;
    return msg("strSourceTooLong")
        .arg(locale.toString(length), locale.toString(Translation::MaxSourceLength));
}

void TfrmMain::btnSwapClick(QObject *)
{
    const QString source = ui->E1->GetText();
    const QString result = ui->e2->GetText();
    ui->e2->SetSource(directForm(textAsHtml(source)));
    ui->E1->SetSource(directForm(textAsHtml(result)));
    exchangeDirection();
}

// The swapped source is in the other language now: the other direction is checked as a
// click on its radio button checks it, which writes it to the settings.
void TfrmMain::exchangeDirection()
{
    (ui->rbEngToChn->isChecked() ? ui->rbChnToEng : ui->rbEngToChn)->click();
}

void TfrmMain::btnPrintClick(QObject *)
{
    ui->e2->Print();
}

// ---- Translate ----------------------------------------------------------------------------

void TfrmMain::btnTranslateClick(QObject *)
{
    Translate();
}

void TfrmMain::Translate()
{
    bool nulsLeftOut = false;
    FSourceText = translatableText(ui->E1->GetText(), &nulsLeftOut);
    if (FSourceText.isEmpty()) {
        ui->e2->setFocus();
        return;
    }
    // The panes are about to change: what was being read aloud stops.
    m_speech->stop();
    if (FSourceText.size() > Translation::MaxSourceLength) {
        showSourceLength();
        MessageBox::warning(this, msg("strInfomation"), sourceTooLong(FSourceText.size()));
        return;
    }
    // Translate again on a text that the status bar said is in the other language: the other
    // way, as a click on the other direction chooses it.
    if (!m_otherLanguageNote.isEmpty() && ui->Bar->currentMessage() == m_otherLanguageNote &&
        FSourceText == m_otherLanguageSource &&
        (Params.Direction == 0 ? 0 : 1) == m_otherLanguageDirection)
        exchangeDirection();
    if (nulsLeftOut)
        ui->Bar->showMessage(msg("strNulsLeftOut"));
    else if (const QString shown = ui->Bar->currentMessage();
             !shown.isEmpty() && (shown == msg("strNulsLeftOut") || isHistoryNote(shown)))
        ui->Bar->clearMessage();
    const int direction = Params.Direction == 0 ? 0 : 1;
    // Translated as the user chose, but the status bar says when the text tells otherwise.
    const QString otherLanguage = otherLanguageNote(direction);
    if (const std::optional<QString> kept = m_history->answer(FSourceText, direction)) {
        showKeptTranslation(*kept);
        ui->Bar->showMessage(msg("strFromHistory"));
        showOtherLanguageNote(otherLanguage, direction);
        return;
    }
    ui->e2->SetSource(QString());
    PrepareRequestHeaders(*HTTP, Maker::HomePage);
    ShowLoading(ui->ImgLoad, QStringLiteral("bar"));
    const auto hide = qScopeGuard([this] { HideLoading(ui->ImgLoad); });

    const bool english = direction == 0;
    TranslationOutcome outcome;
    Translation::EngineChoice engine;
    Translation::EngineKind answeredBy = Translation::EngineKind::Web;
    {
        beginBusy([this] { HTTP->cancel(); });
        // Said of a translation alone: reading a picture has its busy state too.
        m_waitNotice.start();
        const auto idle = qScopeGuard([this] { endBusy(); });
        if (m_passwordPending)
            readProxyPassword();
        Translation::ClientChoice clients(
            AppPaths::dataFile(SettingsFile, QLatin1String(Translation::ClientChoice::FileName)));
        engine = Translation::withApiKey(Translation::engineChoiceOf(SettingsFile), SettingsFile);
        outcome = Translation::TranslateWithChoice(
            *HTTP, engine, Params.ServiceURL, FSourceText,
            english ? QStringLiteral("en") : QStringLiteral("vi"),
            english ? QStringLiteral("vi") : QStringLiteral("en"), clients, &answeredBy);
    }
    // Said whenever another engine than the web service answered, and gone when it did.
    const QString engineNote = answeredBy != Translation::EngineKind::Web && outcome.error.isEmpty()
                                   ? msg("strAnsweredBy").arg(engineTitle(engine.engine))
                                   : QString();
    if (!engineNote.isEmpty())
        ui->Bar->showMessage(engineNote);
    else if (!m_engineNote.isEmpty() && ui->Bar->currentMessage() == m_engineNote)
        ui->Bar->clearMessage();
    m_engineNote = engineNote;
    outcome.result = Translation::cleanResult(outcome.result);
    // The escapes are fixed up in the text before it becomes HTML, so what they turn into is
    // text, and the document is written once.
    qsizetype lastFix = -1;
    const QString shown =
        outcome.error.isEmpty() ? fixedEscapes(outcome.result, &lastFix) : QString();
    // Kept before it shows: a translation the user saw is in the history.
    if (outcome.error.isEmpty())
        m_history->keep(FSourceText, shown, direction,
                        answeredBy == Translation::EngineKind::OpenAI
                            ? QLatin1String(History::ChatEnginePrefix) + engine.engine.model
                            : Translation::engineName(answeredBy));

    ui->e2->BeginUpdate();
    {
        const auto endUpdate = qScopeGuard([this] { ui->e2->EndUpdate(); });
        if (!outcome.error.isEmpty()) {
            writeResult(failureText(outcome));
        } else {
            ui->e2->execFontName(QStringLiteral("Tahoma"));
            writeResult(shown);
            if (lastFix >= 0) {
                // Where fixing up in the pane leaves the cursor: after the last replacement.
                QTextCursor cursor(ui->e2->document());
                cursor.setPosition(
                    int(std::min<qsizetype>(lastFix, ui->e2->document()->characterCount() - 1)));
                ui->e2->setTextCursor(cursor);
            }
        }
    }
    copyResult(outcome.error.isEmpty());
    showOtherLanguageNote(otherLanguage, direction);
}

// What the status bar says of a source text plainly in the other language than the direction
// takes; empty when it is not.
QString TfrmMain::otherLanguageNote(int direction) const
{
    const std::optional<int> told = Translation::directionOf(FSourceText);
    if (!told || *told == direction)
        return {};
    return msg(*told == 1 ? "strLooksVietnamese" : "strLooksEnglish");
}

void TfrmMain::showOtherLanguageNote(const QString &note, int direction)
{
    if (!note.isEmpty())
        ui->Bar->showMessage(note);
    else if (!m_otherLanguageNote.isEmpty() && ui->Bar->currentMessage() == m_otherLanguageNote)
        ui->Bar->clearMessage();
    m_otherLanguageNote = note;
    m_otherLanguageSource = note.isEmpty() ? QString() : FSourceText;
    m_otherLanguageDirection = direction;
}

void TfrmMain::copyResult(bool translated)
{
    if (Params.AutoCopy) {
        // The result as shown, the escapes fixed up. A failure or an empty result leaves
        // the clipboard as it was: the user's text there is worth more than nothing.
        FResultText = translated ? clipboardForm(ui->e2->GetText()) : QString();
        if (!FResultText.isEmpty())
            putOnClipboard(FResultText);
    }
}

// The result pane's document as Translate writes it: the header, then the text in a div, the
// text's characters never markup.
void TfrmMain::writeResult(const QString &text)
{
    ui->e2->SetSource(resultDocument(text));
}

// A translation from the history, shown as one from the service is; it was kept as shown,
// its escapes fixed up.
void TfrmMain::showKeptTranslation(const QString &text)
{
    ui->e2->BeginUpdate();
    {
        const auto endUpdate = qScopeGuard([this] { ui->e2->EndUpdate(); });
        ui->e2->execFontName(QStringLiteral("Tahoma"));
        writeResult(text);
    }
    copyResult(true);
}

// What the status bar says of a translation answered or put back from the history.
bool TfrmMain::isHistoryNote(const QString &message) const
{
    return message == msg("strFromHistory") || message == msg("strRestoredFromHistory");
}

// An entry of the History window back into the panes, with its direction chosen as a click
// on its radio button chooses it. Translate on it then asks the service.
void TfrmMain::restoreFromHistory(const History::Entry &entry)
{
    if (isTranslating())
        return;
    QRadioButton *direction = entry.direction == 0 ? ui->rbEngToChn : ui->rbChnToEng;
    if (!direction->isChecked())
        direction->click();
    ui->E1->SetText(entry.source);
    FSourceText = entry.source;
    showKeptTranslation(entry.result);
    m_history->restored(entry.source, entry.direction);
    ui->Bar->showMessage(msg("strRestoredFromHistory"));
    // The result is to be seen: the window comes in front of the History window.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// The window while the request runs: a wait cursor, Translate off, the panes read-only,
// all input dropped but Escape, which cancels the request (onEscape), and the close, which
// abandons it.
void TfrmMain::beginBusy(std::function<void()> onEscape)
{
    m_focusBeforeBusy = QApplication::focusWidget();
    m_busy = std::make_unique<BusyInput>(std::move(onEscape));
    ui->E1->setReadOnly(true);
    ui->e2->setReadOnly(true);
    // Translate goes grey only when the answer is slow enough to be waited for: for a quick
    // one it would only flicker. It takes no input meanwhile anyway.
    m_busyLook.start();
}

void TfrmMain::endBusy()
{
    takeBackWaitNotice();
    ui->E1->setReadOnly(false);
    ui->e2->setReadOnly(false);
    m_busyLook.stop();
    ui->btnTranslate->setEnabled(true);
    m_busy.reset();
    // Turning Translate off moved the focus on when it had it.
    if (m_focusBeforeBusy && isVisible())
        m_focusBeforeBusy->setFocus();
    m_focusBeforeBusy = nullptr;
}

// A wait longer than a moment looks like something: the status bar says that the translation
// runs and how to cancel it, until it ends.
void TfrmMain::showWaitNotice()
{
    if (!isTranslating())
        return;
    m_messageBeforeWait = ui->Bar->currentMessage();
    m_waitNoticeShown = true;
    ui->Bar->showMessage(msg("strStillTranslating"));
}

// The status bar says again what it said before the notice, unless something else was said
// meanwhile.
void TfrmMain::takeBackWaitNotice()
{
    m_waitNotice.stop();
    if (!std::exchange(m_waitNoticeShown, false))
        return;
    if (ui->Bar->currentMessage() == msg("strStillTranslating")) {
        if (m_messageBeforeWait.isEmpty())
            ui->Bar->clearMessage();
        else
            ui->Bar->showMessage(m_messageBeforeWait);
    }
    m_messageBeforeWait.clear();
}

QString TfrmMain::failureText(const TranslationOutcome &outcome) const
{
    return FailureMessages::paneText(
        outcome,
        FailureMessages::explanation(
            outcome.failure, smlMsgLangRes1->GetMsg(FailureMessages::nameOf(outcome.failure)),
            proxyName(Params)));
}

void TfrmMain::FixEscapedEntities()
{
    fixEscapedEntities(*ui->e2);
}

void TfrmMain::chooseDirection(int direction)
{
    // Checking a button runs rbEngToChnClick, as a click does, but without writing; the
    // checked one stays as it is.
    const QScopedValueRollback quiet(m_choosingForText, true);
    (direction == 0 ? ui->rbEngToChn : ui->rbChnToEng)->setChecked(true);
}

void TfrmMain::translateGivenText(const QString &text)
{
    if (Translation::trimmedSource(text).isEmpty()) {
        // Until the user edits the source pane or a text is given again.
        ui->Bar->showMessage(msg("strNothingSelected"));
        connect(ui->E1, &QTextEdit::textChanged, ui->Bar, &QStatusBar::clearMessage,
                Qt::UniqueConnection);
        return;
    }
    ui->Bar->clearMessage();
    ui->E1->SetText(text);
    run(ui->btnTranslate, &TfrmMain::btnTranslateClick);
}

void TfrmMain::showKeptBehind()
{
    const QString said = ui->Bar->currentMessage();
    const QString kept = msg("strKeptBehind");
    if (!said.endsWith(kept))
        ui->Bar->showMessage(said.isEmpty() ? kept : said + QLatin1Char(' ') + kept);
}

// ---- Text in pictures ---------------------------------------------------------------------

// Pictures beside text files, in one filter first and each kind alone after it. Made when
// the dialog opens: asking Qt for the formats it reads loads its image plugins, which the
// start does without.
void TfrmMain::applyOpenFilter()
{
    const QString pictures = PictureFiles::patterns().join(u' ');
    dgOpen.Filter = QStringLiteral("%1 (*.txt %2);;Text Documents (*.txt);;%3 (%2)")
                        .arg(msg("strTextAndPictures"), pictures, msg("strPictures"));
}

void TfrmMain::miScreenAreaClick(QObject *)
{
    translateScreenArea();
}

void TfrmMain::translateScreenArea()
{
    if (isTranslating() || m_areaChooser)
        return;
    m_areaChooser = new AreaChooser(this);
    const auto done = [this] {
        if (m_areaChooser)
            m_areaChooser->deleteLater();
    };
    connect(m_areaChooser, &AreaChooser::chosen, this, [this, done](const QImage &area) {
        done();
        guarded(this, [this, &area] {
            if (recognizePicture(area))
                Translate();
        });
    });
    connect(m_areaChooser, &AreaChooser::cancelled, this, done);
    connect(m_areaChooser, &AreaChooser::failed, this, [this, done](ScreenPicture::Failure why) {
        done();
        if (why == ScreenPicture::Failure::NoPortal)
            MessageBox::warning(this, msg("strInfomation"), msg("strNoScreenshotPortal"));
        else if (why == ScreenPicture::Failure::Refused)
            MessageBox::warning(this, msg("strInfomation"), msg("strScreenshotRefused"));
    });
    m_areaChooser->start();
}

bool TfrmMain::recognizePicture(const QImage &picture)
{
    if (isTranslating())
        return false;
    const Recognition::Language language =
        Params.Direction == 0 ? Recognition::Language::English : Recognition::Language::Vietnamese;
    auto stop = std::make_shared<std::atomic_bool>(false);
    Recognition::Outcome outcome;
    {
        m_stopRecognition = stop;
        beginBusy([stop] { *stop = true; });
        ShowLoading(ui->ImgLoad, QStringLiteral("bar"));
        const auto idle = qScopeGuard([this] {
            HideLoading(ui->ImgLoad);
            endBusy();
            m_stopRecognition.reset();
        });
        // The engine reads on a thread of its own; the window repaints and takes Escape and
        // its close meanwhile.
        QEventLoop loop;
        const std::unique_ptr<QThread> reader(QThread::create([&outcome, picture, language, stop] {
            outcome = Recognition::recognize(picture, language, stop.get());
        }));
        connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit);
        reader->start();
        loop.exec();
        reader->wait();
    }
    switch (outcome.failure) {
    case Recognition::Failure::None:
        ui->E1->SetText(outcome.text);
        return true;
    case Recognition::Failure::NoText:
        ui->Bar->showMessage(msg("strNoTextInPicture"));
        break;
    case Recognition::Failure::MissingLanguage:
        MessageBox::warning(this, msg("strInfomation"),
                            msg("strNoLanguageData").arg(outcome.missingPackages.join(u' ')));
        break;
    case Recognition::Failure::EngineFailed:
        MessageBox::warning(this, msg("strInfomation"), msg("strRecognitionFailed"));
        break;
    case Recognition::Failure::Cancelled:
        break;
    }
    return false;
}

// What is pasted or dropped into the source pane: a picture without text, or local picture
// files, are read for their text (after the paste or drop has ended); anything else is
// inserted as before.
bool TfrmMain::takePicture(const QMimeData *data)
{
    if (data->hasImage() && !data->hasText()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (picture.isNull())
            return false;
        QTimer::singleShot(0, this, [this, picture] {
            guarded(this, [this, &picture] { recognizePicture(picture); });
        });
        return true;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !std::all_of(urls.begin(), urls.end(), [](const QUrl &url) {
            return url.isLocalFile() && PictureFiles::isPicture(url.toLocalFile());
        }))
        return false;
    // The first picture: the pane holds one text.
    const QString file = urls.constFirst().toLocalFile();
    QTimer::singleShot(0, this,
                       [this, file] { guarded(this, [this, &file] { openPicture(file); }); });
    return true;
}

// The Paste button with a picture and no text on the clipboard.
bool TfrmMain::pastePicture()
{
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        return false;
    m_lastClipboardPicture = qHashBits(picture.constBits(), size_t(picture.sizeInBytes()));
    recognizePicture(picture);
    return true;
}

void TfrmMain::openPicture(const QString &fileName)
{
    QString why;
    const std::optional<QImage> picture = PictureFiles::read(fileName, &why);
    if (!picture) {
        MessageBox::warning(this, msg("strInfomation"),
                            msg("strNotAPicture").arg(QDir::toNativeSeparators(fileName)) +
                                (why.isEmpty() ? QString() : u'\n' + why));
        return;
    }
    recognizePicture(*picture);
}
