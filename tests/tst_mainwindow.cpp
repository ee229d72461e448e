// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/base/ShortcutTips.h"
#include "app/core/Maker.h"
#include "app/frm_Main.h"
#include "app/panes/HtmlPane.h"
#include "app/recognition/PictureFiles.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "dialogs/frm_About.h"
#include "LayoutChecks.h"
#include "localization/DisplayLanguage.h"
#include "localization/SMLMsgLangRes.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <functional>
#include <memory>
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QToolTip>
#include <utility>

using namespace Qt::StringLiterals;

// The main window driven by its controls and the dialog seams: start-up, the direction, the
// Help menu and the pane commands. The Translate command has a test of its own.
class TestMainWindow final : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function. It makes a fresh watchdog and program folder, empties the
    // message and title lists, and routes each message box's title and text into those lists. It
    // also forgets the dialogs' folder and empties the clipboard, so no test sees another's state.
    void init();
    // Runs after each test function. It fails the test when a dialog went unanswered or a message
    // box was recorded that the test did not take.
    void cleanup();

    // Start-up and window checks: the first showing, the settings and language files, the
    // direction radio buttons, keyboard access, accessible names and the Help menu.
    void startUp();
    void startUpReadsEachFileOnce();
    // Each _data function fills QTest's table of rows. The test function of the same name runs
    // once per row and reads the columns with QFETCH or compares them with QTEST.
    void unreadableSettings_data();
    void unreadableSettings();
    void directionAtFirstShowing_data();
    void directionAtFirstShowing();
    void clickingTheOtherDirection_data();
    void clickingTheOtherDirection();
    void clickingTheCheckedDirectionWritesNothing();
    void failedDirectionWrite();
    void arrangeLanguageLabels_data();
    void arrangeLanguageLabels();
    void helpMenu();
    void escapeKeepsTheWindowOpen_data();
    void escapeKeepsTheWindowOpen();
    void keyboardReachesTheCommands_data();
    void keyboardReachesTheCommands();
    void tabOrder();
    void shortcuts_data();
    void shortcuts();
    void keyboardShortcutsListed_data();
    void keyboardShortcutsListed();
    void buttonTipsNameTheirKeys_data();
    void buttonTipsNameTheirKeys();
    void menuItemsHaveAccessLetters_data();
    void menuItemsHaveAccessLetters();
    void mainWindowIsAnnouncedAsAWindow();
    void buttonsNamedByTheirPane_data();
    void buttonsNamedByTheirPane();
    void titleInEveryLanguage_data();
    void titleInEveryLanguage();
    void visitHomeAndContactUs_data();
    void visitHomeAndContactUs();

    // Pane commands: clear, copy, paste, save, open, swap, print and zoom. The file dialog is
    // answered in advance through FileDialog::setNextFileName, or handled live by whenModal.
    void clearAndCopyByTag_data();
    void clearAndCopyByTag();
    void otherTagDoesNothing();
    void copyAndPaste_data();
    void copyAndPaste();
    void activationPastesOnlyWhatWasCopiedElsewhere();
    void saveWithoutTextOpensNoDialog_data();
    void saveWithoutTextOpensNoDialog();
    void saveWritesTheAddressedPane_data();
    void saveWritesTheAddressedPane();
    void saveIntoAnUnwritablePlace();
    void openTextFile();
    void openWithoutLoading_data();
    void openWithoutLoading();
    void openTellsWhatChanged_data();
    void openTellsWhatChanged();
    void openLargeFile_data();
    void openLargeFile();
    void swap_data();
    void swap();
    void swapShowsTypedMarkupAsText();
    void swapExchangesTheDirection_data();
    void swapExchangesTheDirection();
    void dialogsStartAtHomeThenInTheLastFolder();
    void openDialogRefusesAMissingFile();
    void saveDialogOffersPlainText();
    void saveDialogStartsWithTheFilterUsedLast_data();
    void saveDialogStartsWithTheFilterUsedLast();
    void printPrintsTheResultPane_data();
    void printPrintsTheResultPane();
    void zoomKeys_data();
    void zoomKeys();
    void zoomFromTheSettings_data();
    void zoomFromTheSettings();
    void zoomKeepsTheDocumentsFont();

private:
    // Builds and shows a new main window, replacing any earlier one. It returns false if the
    // window never became active.
    bool openWindow();
    // The three Open dialog filters in the order the dialog lists them. Two tests compare against
    // this: one joined by ";;", one as a list.
    static QStringList openFilters();
    // Hands back the recorded messages and empties the list. cleanup's final check then fails only
    // on messages a test never took.
    QStringList takeMessages() { return std::exchange(m_messages, {}); }
    // A name inside the test's own program folder; the files the tests create live there.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString settingsPath() const { return path(QLatin1String(SettingsFileName)); }
    // A path inside a "folder" that is a regular file, where nothing can be created.
    QString blockedPath(const QString &name) const;
    // Clicks the named button through QAbstractButton::click, which emits clicked as a mouse click
    // would. A missing button ends the run through child's qFatal.
    void click(const char *name) const;

    // Finds a descendant of the window by type and object name. A missing child stops the whole
    // run with qFatal, because every caller dereferences the result at once.
    template <typename T> T *child(const char *name) const
    {
        T *found = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // Looked up on each call, not cached, so they follow m_window when a test destroys the window
    // and opens a new one.
    HtmlPane *E1() const { return child<HtmlPane>("E1"); }
    HtmlPane *e2() const { return child<HtmlPane>("e2"); }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    // A message text by name from the window's language resources. The tests use it to build the
    // exact text a message box should carry.
    QString msg(const char *name) const
    {
        return m_window->smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
    }

    // The main window in a display language, with the shipped language files.
    bool openWindowIn(const QString &language);
    // Reads key from the TfrmMain section of Languages/<language>.lng in the program folder.
    // Expected texts are thus taken from the shipped file rather than copied into the test.
    QString languageText(const QString &language, const char *key) const;
    // Runs body on the next modal dialog of type T once it is up.
    template <typename T> void whenModal(QTimer &poll, std::function<void(T *)> body);

    // Replaced by openWindowIn with a folder built from the listed entries, so that folder holds
    // the language files.
    std::unique_ptr<ProgramFolder> m_dir;
    // The window under test. It is reset before a new one opens, and in cleanup before the seams
    // are taken down.
    std::unique_ptr<TfrmMain> m_window;
    // Asked in cleanup for the modal dialogs that no test answered.
    std::unique_ptr<ModalWatchdog> m_watchdog;
    // Texts of the recorded message boxes in order; m_titles holds their titles at the same
    // positions.
    QStringList m_messages;
    QStringList m_titles;
};

void TestMainWindow::init()
{
    // Created first. cleanup reads its list of unanswered dialogs before destroying it.
    m_watchdog = std::make_unique<ModalWatchdog>();
    m_dir = std::make_unique<ProgramFolder>();
    // A folder that could not be made fails the test here, before anything is written into it.
    QVERIFY(m_dir->isValid());
    m_messages.clear();
    m_titles.clear();
    // The lambda captures this. cleanup removes the recorder, so no later box writes into a
    // destroyed test object.
    MessageBox::setRecorder([this](const QString &title, const QString &text) {
        m_titles << title;
        m_messages << text;
    });
    // The remembered dialog folder is dropped, so the first dialog of each test starts in the home
    // folder, as dialogsStartAtHomeThenInTheLastFolder requires.
    FileDialog::forgetFolderForTesting();
    // The clipboard belongs to the whole process. Emptying it keeps one test's copy out of the
    // next test's paste and auto paste.
    QGuiApplication::clipboard()->clear();
}

void TestMainWindow::cleanup()
{
    // The window goes first, while the recorder is still set. Anything it reports while being
    // destroyed lands in m_messages and is caught by the final check.
    m_window.reset();
    // The recorder and the print interceptor hold lambdas that capture locals or this. They are
    // cleared before those go out of scope.
    MessageBox::setRecorder(nullptr);
    PrintPreview::setInterceptor(nullptr);
    // Taken before the watchdog is destroyed. A non-empty list names each dialog that stayed up
    // and fails the test.
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
    // Drops the URL opener that visitHomeAndContactUs installs.
    DesktopServices::setOpenerForTesting(nullptr);
    // A handler that failed where no test expected it shows here.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

// The Open dialog's filters: text files and pictures, text files, pictures.
QStringList TestMainWindow::openFilters()
{
    // The picture patterns are joined by spaces, as patterns stand inside one filter's
    // parentheses. The first filter puts *.txt in front of them, and the last holds them alone.
    const QString pictures = PictureFiles::patterns().join(u' ');
    return {QStringLiteral("Text documents and pictures (*.txt %1)").arg(pictures),
            QStringLiteral("Text Documents (*.txt)"),
            QStringLiteral("Pictures (%1)").arg(pictures)};
}

bool TestMainWindow::openWindow()
{
    // The new window is built before the assignment destroys the old one, if there is one.
    m_window = std::make_unique<TfrmMain>();
    m_window->show();
    // The first activation must be over before a test arms the automatic paste.
    return QTest::qWaitForWindowActive(m_window.get());
}

bool TestMainWindow::openWindowIn(const QString &language)
{
    // A folder built with the listed entries, so the window finds the shipped language files. This
    // must come before the write below, which goes into the new folder.
    m_dir = std::make_unique<ProgramFolder>(
        QStringList{QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages")});
    // DisplayLanguage in [General] picks the language file. For example, "Vietnamese" leads to
    // ./Languages/Vietnamese.lng, which startUpReadsEachFileOnce checks through LanguageFile.
    WriteIniString(settingsPath(), QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                   language);
    return openWindow();
}

QString TestMainWindow::languageText(const QString &language, const char *key) const
{
    // The same file the window reads, so a check compares the window with what the language file
    // says for that key.
    return ReadIniString(
        m_dir->filePath(QStringLiteral("Languages/") + language + QStringLiteral(".lng")),
        QStringLiteral("TfrmMain"), QString::fromLatin1(key));
}

template <typename T> void TestMainWindow::whenModal(QTimer &poll, std::function<void(T *)> body)
{
    // Polls every 10 ms. A modal dialog runs its own event loop, and the timer still fires inside
    // it, so the body runs while the dialog is up.
    poll.setInterval(10);
    // The timer is the context object, so the connection ends with the timer. The body is moved
    // into the lambda because the parameter dies when whenModal returns.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, body = std::move(body)] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // Until a visible modal widget of type T is active, each tick returns; another dialog type
        // is skipped.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the body runs. The body may start a nested loop, for example accepting a
        // dialog that then shows a warning, in which this timer would otherwise fire again on the
        // same dialog.
        poll.stop();
        body(dialog);
    });
    poll.start();
}

QString TestMainWindow::blockedPath(const QString &name) const
{
    // A plain file named blocker stands where a folder would be, so no path below it can be
    // created, even by a user with every right.
    QFile blocker(path(QStringLiteral("blocker")));
    // A blocker that cannot be made would leave the later failure unexplained, so the run stops.
    if (!blocker.open(QIODevice::WriteOnly))
        qFatal("cannot create the blocker file");
    // For example, "saved.html" gives <folder>/blocker/saved.html, whose parent is the file just
    // made.
    return path(QStringLiteral("blocker/") + name);
}

void TestMainWindow::click(const char *name) const
{
    child<QAbstractButton>(name)->click();
}

// ---- Start-up and window ------------------------------------------------------------------

void TestMainWindow::startUp()
{
    // Built without showing, so the title is checked before the first show.
    m_window = std::make_unique<TfrmMain>();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("FREE Tranzora Translator"));

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The notice is a QLabel inside the status bar named Bar.
    const auto *bar = child<QStatusBar>("Bar");
    const auto *notice = bar->findChild<QLabel *>();
    QVERIFY(notice);
    QCOMPARE(notice->text(), QString::fromUtf8(Maker::CopyrightNotice));
    QVERIFY(notice->isVisible());
    // The designed size, or larger where the captions need more room. The user may enlarge
    // and maximize the window, and the panes take the room.
    QCOMPARE(m_window->size(), QSize(528, 545).expandedTo(m_window->minimumSize()));
    // No upper bound: QWIDGETSIZE_MAX in both directions, so the user can maximize the window.
    QCOMPARE(m_window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(m_window->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize source = E1()->size();
    const QSize result = e2()->size();
    // Growing by 100 x 80: each pane expects the full 100 in width and half of the 80, that is 40,
    // in height. The panes share the extra height equally.
    m_window->resize(m_window->size() + QSize(100, 80));
    // QTRY because the layout applies the resize through events. Once E1 has its new size, the
    // layout has run and e2 is compared at once.
    QTRY_COMPARE(E1()->size(), source + QSize(100, 40));
    QCOMPARE(e2()->size(), result + QSize(100, 40));
}

// Each key is read from the file as it is now, but a file that has not changed is not read
// again: a settings file of junk would otherwise be read once for every key.
void TestMainWindow::startUpReadsEachFileOnce()
{
    // Both files must be real files in the folder, since the count of opens covers the settings
    // and the language file.
    m_dir = std::make_unique<ProgramFolder>(
        QStringList{QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages")});
    // Several keys in two sections: a reader that reopened the file for each key would count more
    // than one open.
    QVERIFY(writeBytes(settingsPath(), "[General]\r\nDirection=0\r\nDisplayLanguage=Vietnamese\r\n"
                                       "[Connection]\r\nNoProxy=1\r\n"));
    const QString language = path(QStringLiteral("Languages/Vietnamese.lng"));
    // A copy is trusted only once the file's last change lies a moment back.
    QVERIFY(waitUntilOlderThan(settingsPath(), 2 * IniFile::SettleTime));
    QVERIFY(waitUntilOlderThan(language, 2 * IniFile::SettleTime));

    bool opened = false;
    // One count per path, in the order given: the settings first, then the language file.
    const QList<int> opens =
        opensDuring({settingsPath(), language}, [&] { opened = openWindow(); });
    // An empty list means this system cannot count opens, so the row is skipped, not failed.
    if (opens.isEmpty())
        QSKIP("this system cannot count the opens of a file");
    QVERIFY(opened);
    // The display language named in the settings was applied, so the language file was read.
    QCOMPARE(LanguageFile, QStringLiteral("./Languages/Vietnamese.lng"));
    // Exactly one open of each file for the whole start-up.
    QCOMPARE(opens, (QList<int>{1, 1}));
}

void TestMainWindow::unreadableSettings_data()
{
    // The row decides how the settings file is made unreadable: as a folder, or as a file without
    // permissions.
    QTest::addColumn<bool>("folder"); // a folder in the file's place; else a file of mode 000

    // Root reads a file of any mode; a folder cannot be read as a file by anyone.
    QTest::newRow("folder in its place") << true;
    QTest::newRow("no read permission") << false;
}

// The start says once that the settings cannot be read, and where they are, instead of
// running on the defaults in silence until a write fails.
void TestMainWindow::unreadableSettings()
{
    QFETCH(bool, folder);

    // A folder named like the settings file. Opening it as a file fails for every user.
    if (folder) {
        QVERIFY(QDir(m_dir->path()).mkdir(QLatin1String(SettingsFileName)));
    } else {
        QVERIFY(writeBytes(settingsPath(), "[General]\nDirection=1\n"));
        // Empty permissions give mode 000.
        QVERIFY(QFile::setPermissions(settingsPath(), {}));
        // A user that can still open the file, such as root, would never see the failure, so the
        // row is skipped.
        if (QFile file(settingsPath()); file.open(QIODevice::ReadOnly))
            QSKIP("this user reads files of mode 000");
    }

    QVERIFY(openWindow());
    // Waits for the message, which may arrive after openWindow returns.
    QTRY_VERIFY(!m_messages.isEmpty());
    QCOMPARE(takeMessages(),
             QStringList{QStringLiteral("The settings cannot be read from %1. The program runs "
                                        "with the default settings, and changes cannot be saved "
                                        "until the file can be read.")
                             .arg(settingsPath())});
    // The defaults are in force: English as the display language and direction 0. This holds even
    // though the second row's file holds Direction=1.
    QCOMPARE(LanguageFile, QStringLiteral("./Languages/English.lng"));
    QCOMPARE(Params.Direction, 0);

    // Reloading the settings, as after the Options dialog, says nothing more.
    m_window->LoadSettings();
    // qWait(0) lets any queued message arrive before the list is checked.
    QTest::qWait(0);
    QVERIFY(takeMessages().isEmpty());
}

void TestMainWindow::directionAtFirstShowing_data()
{
    // The raw file contents for each row; rows with bytes write them as the settings file before
    // the window opens.
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file
    QTest::addColumn<bool>("englishFirst");
    QTest::addColumn<QString>("stored"); // "Direction" after the showing; null: no file

    const QString one = QStringLiteral("1");
    QTest::newRow("no settings file") << QByteArray() << true << QString();
    QTest::newRow("0") << QByteArray("[General]\r\nDirection=0\r\n") << true << QStringLiteral("0");
    QTest::newRow("1") << QByteArray("[General]\r\nDirection=1\r\n") << false << one;
    // Spelled so that the write-back shows in the file.
    QTest::newRow("$1 written back as 1")
        << QByteArray("[General]\r\nDirection=$1\r\n") << false << one;
    // Values other than 0 all put English second. Both 2 and -1 check rbChnToEng and are stored
    // back as 1.
    QTest::newRow("2 written back as 1")
        << QByteArray("[General]\r\nDirection=2\r\n") << false << one;
    QTest::newRow("-1 written back as 1")
        << QByteArray("[General]\r\nDirection=-1\r\n") << false << one;
}

void TestMainWindow::directionAtFirstShowing()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, englishFirst);
    QFETCH(QString, stored);

    // An empty row writes no file, so the window starts with none.
    if (!settings.isEmpty()) {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    QVERIFY(openWindow());

    // The window works with the settings file in the test folder.
    QCOMPARE(SettingsFile, settingsPath());
    QCOMPARE(child<QRadioButton>("rbEngToChn")->isChecked(), englishFirst);
    QCOMPARE(child<QRadioButton>("rbChnToEng")->isChecked(), !englishFirst);
    const QString english = QStringLiteral("English");
    const QString vietnamese = QStringLiteral("Vietnamese");
    QCOMPARE(label("labFromLang")->text(), englishFirst ? english : vietnamese);
    QCOMPARE(label("labToLang")->text(), englishFirst ? vietnamese : english);
    QCOMPARE(Params.Direction, englishFirst ? 0 : 1);
    // Nothing writes the direction unless showing it changed the radio buttons.
    QCOMPARE(ReadIniString(settingsPath(), QStringLiteral("General"), QStringLiteral("Direction")),
             stored.isNull() ? QString() : stored);
}

void TestMainWindow::clickingTheOtherDirection_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("fromLang");
    QTest::addColumn<QString>("toLang");

    QTest::newRow("to Vietnamese-English")
        << 0 << QStringLiteral("rbChnToEng") << QByteArray("Direction=1")
        << QStringLiteral("Vietnamese") << QStringLiteral("English");
    QTest::newRow("to English-Vietnamese")
        << 1 << QStringLiteral("rbEngToChn") << QByteArray("Direction=0")
        << QStringLiteral("English") << QStringLiteral("Vietnamese");
}

void TestMainWindow::clickingTheOtherDirection()
{
    QFETCH(int, before);
    QFETCH(QString, button);
    QFETCH(QByteArray, line);
    QFETCH(QString, fromLang);
    QFETCH(QString, toLang);

    // The direction is in the file before the window opens, so the click starts from the opposite
    // state.
    WriteIniInteger(settingsPath(), QStringLiteral("General"), QStringLiteral("Direction"), before);
    QVERIFY(openWindow());
    // A real mouse click, so the radio button's toggle reaches the window's handler.
    QTest::mouseClick(m_window->findChild<QRadioButton *>(button), Qt::LeftButton);

    // Before 0 gives 1, and before 1 gives 0.
    QCOMPARE(Params.Direction, 1 - before);
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The raw bytes are searched, so the exact line Direction=0 or Direction=1 must be in the
    // file, along with [General].
    QVERIFY2(content.contains("[General]") && content.contains(line), content.constData());
    QCOMPARE(label("labFromLang")->text(), fromLang);
    QCOMPARE(label("labToLang")->text(), toLang);
    // The labels were placed again for their new texts.
    for (const char *name : {"labFromLang", "labToLang"})
        QVERIFY2(LayoutChecks::textProblem(label(name)).isEmpty(),
                 qPrintable(LayoutChecks::textProblem(label(name))));
    // ImgLoad sits 20 pixels right of labToLang's right edge, the same rule arrangeLanguageLabels
    // checks.
    QCOMPARE(label("ImgLoad")->x(), label("labToLang")->x() + label("labToLang")->width() + 20);
}

void TestMainWindow::clickingTheCheckedDirectionWritesNothing()
{
    QVERIFY(openWindow());
    auto *checked = child<QRadioButton>("rbEngToChn");
    // English first is the default with no settings file, so rbEngToChn starts checked.
    QVERIFY(checked->isChecked());
    QTest::mouseClick(checked, Qt::LeftButton);
    // Clicking the checked button of the pair leaves it checked.
    QVERIFY(checked->isChecked());
    // No Direction key appears, so no write took place.
    QCOMPARE(ReadIniString(settingsPath(), QStringLiteral("General"), QStringLiteral("Direction")),
             QString());
}

void TestMainWindow::failedDirectionWrite()
{
    QVERIFY(openWindow());
    // SettingsFile is redirected after start-up to a path that cannot be created, so the next
    // settings write fails.
    SettingsFile = blockedPath(QStringLiteral("Tranzora.ini"));
    QTest::mouseClick(child<QRadioButton>("rbChnToEng"), Qt::LeftButton);

    // One message box, naming the path, for the failed write.
    QCOMPARE(takeMessages(), QStringList{QStringLiteral("Unable to write to ") + SettingsFile});
    // The direction and the checked radio button changed in memory even though the write failed.
    QCOMPARE(Params.Direction, 1);
    QVERIFY(child<QRadioButton>("rbChnToEng")->isChecked());
    // The handler ended at the write, before the labels were shown again.
    QCOMPARE(label("labFromLang")->text(), QStringLiteral("English"));
    QCOMPARE(label("labToLang")->text(), QStringLiteral("Vietnamese"));
    QVERIFY(m_window->isVisible());
}

void TestMainWindow::arrangeLanguageLabels_data()
{
    // A null value leaves that label's text as loaded; the Vietnamese rows make it longer or
    // shorter than that.
    QTest::addColumn<QString>("fromText"); // null: as stored
    QTest::addColumn<QString>("toText");

    QTest::newRow("stored texts") << QString() << QString();
    QTest::newRow("longer from") << QStringLiteral("Dịch từ ngôn ngữ nguồn sau đây :") << QString();
    QTest::newRow("longer into") << QString()
                                 << QStringLiteral("Dịch sang ngôn ngữ đích sau đây :");
    QTest::newRow("both shorter") << QStringLiteral("Từ:") << QStringLiteral("Sang:");
}

void TestMainWindow::arrangeLanguageLabels()
{
    QFETCH(QString, fromText);
    QFETCH(QString, toText);

    QVERIFY(openWindow());
    QLabel *labFrom = label("labFrom");
    QLabel *labTo = label("labTo");
    QLabel *labFromLang = label("labFromLang");
    QLabel *labToLang = label("labToLang");
    QLabel *imgLoad = label("ImgLoad");
    const int fromLangTop = labFromLang->y();
    const int toLangTop = labToLang->y();
    const int imgTop = imgLoad->y();

    // Only non-null columns replace a text, so the "stored texts" row arranges the labels exactly
    // as loaded.
    if (!fromText.isNull())
        labFrom->setText(fromText);
    if (!toText.isNull())
        labTo->setText(toText);
    // Called directly, after the new texts, so the check covers the arranging alone.
    m_window->ArrangeLanguageLabels();

    // Each label stays 4 pixels behind the text that precedes it, however long that is, and
    // shows all of its own.
    for (const QLabel *text : {labFrom, labTo, labFromLang, labToLang})
        QVERIFY2(LayoutChecks::textProblem(text).isEmpty(),
                 qPrintable(LayoutChecks::textProblem(text)));
    // For example, labFrom at x 10 and 80 wide puts labFromLang at x 94.
    QCOMPARE(labFromLang->x(), labFrom->x() + labFrom->width() + 4);
    QCOMPARE(labToLang->x(), labTo->x() + labTo->width() + 4);
    QCOMPARE(imgLoad->x(), labToLang->x() + labToLang->width() + 20);
    // Only x moves: the tops recorded before the change stay the same.
    QCOMPARE(labFromLang->y(), fromLangTop);
    QCOMPARE(labToLang->y(), toLangTop);
    QCOMPARE(imgLoad->y(), imgTop);
}

void TestMainWindow::helpMenu()
{
    QVERIFY(openWindow());
    // The offscreen screen is 800 x 600: with the window centred there is no room for the
    // menu under the button, and Qt would lift it to fit. Place the button high enough.
    m_window->move(0, -300);
    // QTRY, since the move reaches the window through the window system.
    QTRY_COMPARE(m_window->pos(), QPoint(0, -300));
    auto *button = child<QPushButton>("btnHelp");
    // The button's lower-left corner in screen coordinates, taken after the move.
    const QPoint corner =
        m_window->mapToGlobal(QPoint(button->x(), button->y() + button->height()));

    button->click();
    QMenu *menu = m_window->pmHelp;
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("pmHelp"));
    QTRY_VERIFY(menu->isVisible());
    // The menu opens 2 pixels below that corner, at the button's left edge.
    QCOMPARE(menu->pos(), corner + QPoint(0, 2));
    menu->close();
    QTRY_VERIFY(!menu->isVisible());

    QStringList names;
    QStringList captions;
    // Separators contribute their names, N2 and N1, but no caption or icon. Every other item must
    // have an icon that renders at 16 x 16.
    for (const QAction *action : menu->actions()) {
        names << action->objectName();
        if (action->isSeparator())
            continue;
        captions << action->text();
        QVERIFY2(!action->icon().pixmap(16, 16).isNull(), qPrintable(action->objectName()));
    }
    // Nine names against seven captions: the two separators appear only among the names.
    QCOMPARE(names, (QStringList{QStringLiteral("miOptions"), QStringLiteral("miHistory"),
                                 QStringLiteral("miScreenArea"), QStringLiteral("N2"),
                                 QStringLiteral("miWebSite"), QStringLiteral("miContactUs"),
                                 QStringLiteral("miShortcuts"), QStringLiteral("N1"),
                                 QStringLiteral("miAbout")}));
    // Each caption carries an & for its access letter; the ellipsis marks the items that open
    // another window.
    QCOMPARE(captions, (QStringList{QStringLiteral("&Options"), QStringLiteral("H&istory…"),
                                    QStringLiteral("&Translate a screen area…"),
                                    QStringLiteral("Visit &Home"), QStringLiteral("&Contact Us"),
                                    QStringLiteral("&Keyboard shortcuts"),
                                    QStringLiteral("&About")}));
}

void TestMainWindow::escapeKeepsTheWindowOpen_data()
{
    QTest::addColumn<QString>("target"); // empty: the window itself

    QTest::newRow("window") << QString();
    QTest::newRow("source pane") << QStringLiteral("E1");
    QTest::newRow("translate button") << QStringLiteral("btnTranslate");
}

void TestMainWindow::escapeKeepsTheWindowOpen()
{
    QFETCH(QString, target);

    QVERIFY(openWindow());
    // An empty target focuses the window itself.
    QWidget *widget = target.isEmpty() ? m_window.get() : m_window->findChild<QWidget *>(target);
    QVERIFY(widget);
    widget->setFocus();
    // The spy on QDialog::rejected must stay at zero: Escape neither closes nor rejects the
    // window, wherever the focus is.
    QSignalSpy rejected(m_window.get(), &QDialog::rejected);
    QTest::keyClick(widget, Qt::Key_Escape);
    QVERIFY(m_window->isVisible());
    QCOMPARE(rejected.size(), 0);
}

// With an empty source pane the Translate command only moves the focus to the result pane,
// which tells from outside that it ran.
void TestMainWindow::keyboardReachesTheCommands_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Enter on a radio button presses Translate")
        << QStringLiteral("rbChnToEng") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter on the other radio button")
        << QStringLiteral("rbEngToChn") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Alt+T from the source pane")
        << QStringLiteral("E1") << int(Qt::Key_T) << int(Qt::AltModifier);
}

void TestMainWindow::keyboardReachesTheCommands()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    QVERIFY(openWindow());
    auto *widget = m_window->findChild<QWidget *>(focus);
    // Focus is set and awaited before the key, because the key goes to the focused widget.
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Success is the focus landing on e2, the only visible effect of Translate with an empty
    // source.
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("e2"));
}

void TestMainWindow::tabOrder()
{
    QVERIFY(openWindow());
    QStringList order;
    QWidget *widget = m_window->findChild<QWidget *>(QStringLiteral("E1"));
    // Six stops starting at E1. nextInFocusChain walks the whole chain, which also holds widgets
    // that take no focus or are hidden.
    for (int i = 0; i < 6; ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        // Those widgets are skipped, as Tab skips them.
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(m_window.get()))
            widget = widget->nextInFocusChain();
    }
    QCOMPARE(order, (QStringList{QStringLiteral("E1"), QStringLiteral("e2"),
                                 QStringLiteral("rbEngToChn"), QStringLiteral("rbChnToEng"),
                                 QStringLiteral("btnHelp"), QStringLiteral("btnTranslate")}));
}

// With an empty source pane the Translate command only moves the focus to the result pane.
void TestMainWindow::shortcuts_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");

    // Rows combine a focused widget, a key with its modifiers, and the effect name that shortcuts
    // checks afterwards.
    const int ctrl = int(Qt::ControlModifier);
    const QString translate = QStringLiteral("translate");
    QTest::newRow("Ctrl+Enter in the source pane")
        << QStringLiteral("E1") << int(Qt::Key_Return) << ctrl << translate;
    QTest::newRow("Ctrl+keypad Enter in the source pane")
        << QStringLiteral("E1") << int(Qt::Key_Enter) << (ctrl | int(Qt::KeypadModifier))
        << translate;
    QTest::newRow("Ctrl+Enter on the Help button")
        << QStringLiteral("btnHelp") << int(Qt::Key_Return) << ctrl << translate;
    // Ctrl+O with the focus in e2 still loads into E1, as the open branch below checks.
    QTest::newRow("Ctrl+O") << QStringLiteral("e2") << int(Qt::Key_O) << ctrl
                            << QStringLiteral("open");
    QTest::newRow("Ctrl+S saves the source, wherever the focus")
        << QStringLiteral("e2") << int(Qt::Key_S) << ctrl << QStringLiteral("save source");
    QTest::newRow("Ctrl+Shift+S saves the result")
        << QStringLiteral("E1") << int(Qt::Key_S) << (ctrl | int(Qt::ShiftModifier))
        << QStringLiteral("save result");
    QTest::newRow("Ctrl+P") << QStringLiteral("E1") << int(Qt::Key_P) << ctrl
                            << QStringLiteral("print");
    QTest::newRow("Ctrl+Q") << QStringLiteral("E1") << int(Qt::Key_Q) << ctrl
                            << QStringLiteral("quit");
    QTest::newRow("F1") << QStringLiteral("E1") << int(Qt::Key_F1) << int(Qt::NoModifier)
                        << QStringLiteral("help");
}

void TestMainWindow::shortcuts()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);

    bool printed = false;
    // The interceptor only records that the print command reached it, and answers true.
    PrintPreview::setInterceptor([&printed](const std::function<void(QPrinter *)> &) {
        printed = true;
        return true;
    });
    QVERIFY(openWindow());
    // Translate rows leave both panes empty, since only then does Translate do nothing but move
    // the focus.
    if (effect != QLatin1String("translate")) {
        E1()->SetText(QStringLiteral("Source words"));
        e2()->SetText(QStringLiteral("Result words"));
    }
    const QString file = path(QStringLiteral("file.html"));
    // The open row writes a text file and answers the next file dialog with its name.
    if (effect == QLatin1String("open")) {
        QFile text(path(QStringLiteral("in.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Opened words");
        text.close();
        FileDialog::setNextFileName(text.fileName());
    } else if (effect.startsWith(QLatin1String("save"))) {
        // Save rows answer the next save dialog with file.html in the folder.
        FileDialog::setNextFileName(file);
    }
    auto *widget = m_window->findChild<QWidget *>(focus);
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());

    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    if (effect == QLatin1String("translate")) {
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("e2"));
    } else if (effect == QLatin1String("open")) {
        QCOMPARE(E1()->GetText(), QStringLiteral("Opened words"));
    } else if (effect.startsWith(QLatin1String("save"))) {
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // A save must hold its own pane's words and not the other pane's.
        const bool source = effect == QLatin1String("save source");
        QVERIFY2(bytes.contains(source ? "Source words" : "Result words"), bytes.constData());
        QVERIFY(!bytes.contains(source ? "Result words" : "Source words"));
    } else if (effect == QLatin1String("print")) {
        QVERIFY(printed);
    } else if (effect == QLatin1String("quit")) {
        // Ctrl+Q hides the window; QTRY allows for a queued close.
        QTRY_VERIFY(!m_window->isVisible());
    } else if (effect == QLatin1String("help")) {
        QTRY_VERIFY(m_window->pmHelp->isVisible());
        const auto *help = child<QPushButton>("btnHelp");
        // F1 opens the Help menu at the left edge of the Help button, in screen coordinates.
        QCOMPARE(m_window->pmHelp->x(), help->mapToGlobal(QPoint(0, 0)).x());
        m_window->pmHelp->close();
    }
}

void TestMainWindow::keyboardShortcutsListed_data()
{
    QTest::addColumn<QString>("language");
    // The three display languages this list is checked in; each row becomes one run of
    // keyboardShortcutsListed.
    for (const char *language : {"English", "Vietnamese", "Chinese-Trad"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

// "Keyboard shortcuts" in the Help menu lists every key of both windows, each with what it does,
// in the display language.
void TestMainWindow::keyboardShortcutsListed()
{
    QFETCH(QString, language);
    QVERIFY(openWindowIn(language));
    // The action is triggered directly, without showing the menu. The list arrives as one recorded
    // message box.
    m_window->pmHelp->findChild<QAction *>(QStringLiteral("miShortcuts"))->trigger();
    QCOMPARE(m_messages.size(), 1);
    const QString list = m_messages.takeFirst();
    // The box's title comes from strKeysTitle in the same language file.
    QCOMPARE(m_titles.value(0), languageText(language, "strKeysTitle"));
    // NativeText writes a key as the platform does, for example Ctrl+O. The list must contain that
    // spelling.
    const auto native = [](const QKeySequence &key) {
        return key.toString(QKeySequence::NativeText);
    };
    // Escape appears twice with different texts, one for each window. Ctrl+Return and Ctrl+Enter
    // share one text.
    const std::pair<QKeySequence, const char *> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Return), "strKeyTranslate"},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), "strKeyTranslate"},
        {QKeySequence(Qt::CTRL | Qt::Key_O), "strKeyOpen"},
        {QKeySequence(Qt::CTRL | Qt::Key_S), "strSaveSource"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "strSaveTranslation"},
        {QKeySequence(Qt::CTRL | Qt::Key_P), "strKeyPrint"},
        {QKeySequence(Qt::Key_F1), "strKeyHelp"},
        {QKeySequence(Qt::CTRL | Qt::Key_H), "strKeyHistory"},
        {QKeySequence(Qt::Key_Escape), "strKeyCancel"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), "strKeyQuit"},
        {QKeySequence(Qt::Key_Return), "strKeyRestore"},
        {QKeySequence(QKeySequence::Delete), "strKeyDelete"},
        {QKeySequence(QKeySequence::Undo), "strKeyUndo"},
        {QKeySequence(QKeySequence::Find), "strKeyFind"},
        {QKeySequence(Qt::Key_Escape), "strKeyClose"},
    };
    for (const auto &[key, message] : keys) {
        const QString description = languageText(language, message);
        // An empty text in the language file fails here, before contains would match anything.
        QVERIFY2(!description.isEmpty(), message);
        QVERIFY2(list.contains(native(key)) && list.contains(description),
                 qPrintable(native(key) + u' ' + description + u'\n' + list));
    }
    // The main window's section comes before the History window's.
    QVERIFY(list.indexOf(languageText(language, "strKeysMainWindow")) <
            list.indexOf(languageText(language, "strKeysHistoryWindow")));
}

void TestMainWindow::buttonTipsNameTheirKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");

    QTest::newRow("a hint") << QStringLiteral("btnOpen") << QStringLiteral("Open (Ctrl+O)");
    QTest::newRow("the other pane's")
        << QStringLiteral("btnSave2") << QStringLiteral("Save (Ctrl+Shift+S)");
    QTest::newRow("no hint: the caption")
        << QStringLiteral("btnTranslate") << QStringLiteral("Translate (Ctrl+Return, Ctrl+Enter)");
    QTest::newRow("a key without Ctrl") << QStringLiteral("btnHelp") << QStringLiteral("Help (F1)");
    QTest::newRow("no key: the hint alone")
        << QStringLiteral("btnCopy") << QStringLiteral("Copy To Clipboard");
}

// As the tip shows; the hint itself, which screen readers read as the name, stays.
void TestMainWindow::buttonTipsNameTheirKeys()
{
    QFETCH(QString, button);
    QFETCH(QString, tip);
    QVERIFY(openWindowIn(QStringLiteral("English")));
    auto *target = m_window->findChild<QAbstractButton *>(button);
    QVERIFY(target);
    // ShortcutTips::tipOf gives the text the tip shows, for example "Open (Ctrl+O)" for btnOpen.
    QCOMPARE(ShortcutTips::tipOf(target), tip);
    // The widget's own toolTip has no parenthesis: the keys are added only when the tip appears.
    QVERIFY(!target->toolTip().contains(u'('));
    // A tool tip event at the button's centre, as the mouse resting there would send.
    QHelpEvent help(QEvent::ToolTip, target->rect().center(),
                    target->mapToGlobal(target->rect().center()));
    QApplication::sendEvent(target, &help);
    // QTRY, since the tip appears through events.
    QTRY_COMPARE(QToolTip::text(), tip);
    // Hidden again, so no tip carries over into the next row.
    QToolTip::hideText();
}

void TestMainWindow::menuItemsHaveAccessLetters_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"English", "Vietnamese", "Chinese-Simp", "Chinese-Trad"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

// Each item of the Help menu has one access letter, none used twice, in every language.
void TestMainWindow::menuItemsHaveAccessLetters()
{
    QFETCH(QString, language);

    QVERIFY(openWindowIn(language));
    QStringList letters;
    for (const QAction *action : m_window->pmHelp->actions()) {
        if (action->isSeparator())
            continue;
        // QKeySequence::mnemonic gives Alt plus the letter after &, or an empty sequence when
        // there is none.
        const QKeySequence letter = QKeySequence::mnemonic(action->text());
        QVERIFY2(!letter.isEmpty(), qPrintable(action->text()));
        // The letter as text is kept, so a second item with the same letter fails, naming its
        // caption.
        QVERIFY2(!letters.contains(letter.toString()), qPrintable(action->text()));
        letters << letter.toString();
    }
    // Seven letters, one for each item of the Help menu that is not a separator.
    QCOMPARE(letters.size(), 7);
}

void TestMainWindow::mainWindowIsAnnouncedAsAWindow()
{
    // The interface is queried without showing the window.
    m_window = std::make_unique<TfrmMain>();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window.get());
    QVERIFY(window);
    // Role Window for the main window; its name is the window title.
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), m_window->windowTitle());
    QVERIFY(window->childCount() > 0);
    // The dialogs stay dialogs.
    TfrmAbout about;
    // TfrmAbout keeps the Dialog role.
    QCOMPARE(QAccessible::queryAccessibleInterface(&about)->role(), QAccessible::Dialog);
}

void TestMainWindow::buttonsNamedByTheirPane_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"English", "Vietnamese", "Chinese-Simp", "Chinese-Trad"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestMainWindow::buttonsNamedByTheirPane()
{
    QFETCH(QString, language);

    QVERIFY(openWindowIn(language));
    // Each button paired with its language file key for the accessible name.
    const std::pair<const char *, const char *> buttons[] = {
        {"btnClear", "strClearSource"}, {"btnClear2", "strClearTranslation"},
        {"btnSave", "strSaveSource"},   {"btnSave2", "strSaveTranslation"},
        {"btnCopy", "strCopySource"},   {"btnCopy2", "strCopyTranslation"},
        {"btnPaste", "strPasteSource"}, {"btnPaste2", "strPasteTranslation"},
    };
    QStringList names;
    for (const auto &[button, message] : buttons) {
        const QString name = child<QToolButton>(button)->accessibleName();
        QCOMPARE(name, languageText(language, message));
        // The names differ pairwise, so a screen reader tells apart the same command on the two
        // panes.
        QVERIFY2(!names.contains(name), button);
        names << name;
        // The hint stays the shared one.
        QCOMPARE(child<QToolButton>(button)->toolTip(),
                 languageText(language, (QByteArray(button) + "_Hint").constData()));
    }
    // English spot check: names.first() belongs to btnClear, and index 5 belongs to btnCopy2.
    if (language == QLatin1String("English")) {
        QCOMPARE(names.first(), QStringLiteral("Clear source text"));
        QCOMPARE(names.at(5), QStringLiteral("Copy translation"));
    }
    // The others are named by their hint; the resting animation has no name.
    QCOMPARE(child<QToolButton>("btnSwap")->accessibleName(),
             child<QToolButton>("btnSwap")->toolTip());
    QCOMPARE(label("ImgLoad")->accessibleName(), QString());
}

void TestMainWindow::titleInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");

    for (const char *language : {"English", "Vietnamese", "Chinese-Simp", "Chinese-Trad"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

// The caption is the product's label whatever the display language; an error's message box
// carries it too.
void TestMainWindow::titleInEveryLanguage()
{
    QFETCH(QString, language);

    QVERIFY(openWindowIn(language));
    // One label, independent of the display language.
    const QString title = QString::fromLatin1(Maker::ProductLabel);
    QCOMPARE(m_window->windowTitle(), title);
    // A failing write brings up an error message box, whose title is recorded.
    SettingsFile = blockedPath(QStringLiteral("Tranzora.ini"));
    QTest::mouseClick(child<QRadioButton>("rbChnToEng"), Qt::LeftButton);
    // Exactly one title, the product label, in every language.
    QCOMPARE(m_titles, QStringList{title});
    // The error's text is taken, so cleanup finds no leftover message.
    QCOMPARE(takeMessages().size(), 1);
}

void TestMainWindow::visitHomeAndContactUs_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("starts"); // whether a browser or mail program starts
    QTest::addColumn<QString>("url");

    const QString home = QString::fromLatin1(Maker::HomePage);
    // The mail item's address has the mailto scheme in front of the support address.
    const QString mail = QStringLiteral("mailto:") + QString::fromLatin1(Maker::SupportMail);
    QTest::newRow("home page opens") << QStringLiteral("miWebSite") << true << home;
    QTest::newRow("no browser") << QStringLiteral("miWebSite") << false << home;
    QTest::newRow("mail program opens") << QStringLiteral("miContactUs") << true << mail;
    QTest::newRow("no mail program") << QStringLiteral("miContactUs") << false << mail;
}

// The desktop is asked once; whether anything started is not reported.
void TestMainWindow::visitHomeAndContactUs()
{
    QFETCH(QString, item);
    QFETCH(bool, starts);
    QFETCH(QString, url);

    QList<QUrl> asked;
    // The opener records each address and answers with the row's starts value. A false answer must
    // still produce no message box.
    DesktopServices::setOpenerForTesting([&](const QUrl &address) {
        asked << address;
        return starts;
    });
    QVERIFY(openWindow());
    m_window->findChild<QAction *>(item)->trigger();

    // One request for one trigger.
    QCOMPARE(asked.size(), 1);
    // Only the start is compared, so anything after the expected address is accepted.
    QVERIFY2(asked.first().toString().startsWith(url), qPrintable(asked.first().toString()));
    QCOMPARE(takeMessages(), QStringList());
}

// ---- Pane commands ------------------------------------------------------------------------

void TestMainWindow::clearAndCopyByTag_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("clipboard"); // what the clipboard and FCopyBuffer hold after

    // The source has a CR LF line break, the form the panes hold.
    const QString s = QStringLiteral("source\r\ntext");
    const QString r = QStringLiteral("result text");
    const QString b = QStringLiteral("on the clipboard");
    // Clear rows empty one pane and leave the clipboard and FCopyBuffer as they were.
    QTest::newRow("btnClear") << QStringLiteral("btnClear") << QString() << r << b;
    QTest::newRow("btnClear2") << QStringLiteral("btnClear2") << s << QString() << b;
    // The clipboard separates lines by LF, as every program there expects.
    QTest::newRow("btnCopy") << QStringLiteral("btnCopy") << s << r
                             << QStringLiteral("source\ntext");
    // btnCopy2's single line is copied as it stands.
    QTest::newRow("btnCopy2") << QStringLiteral("btnCopy2") << s << r << r;
}

void TestMainWindow::clearAndCopyByTag()
{
    QFETCH(QString, button);

    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("source\r\ntext"));
    e2()->SetText(QStringLiteral("result text"));
    // Clipboard and buffer start equal, so each row shows whether the click changed both.
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    m_window->FCopyBuffer = QStringLiteral("on the clipboard");
    m_window->findChild<QToolButton *>(button)->click();

    // QTEST compares with the row's column of that name.
    QTEST(E1()->GetText(), "source");
    QTEST(e2()->GetText(), "result");
    QTEST(QGuiApplication::clipboard()->text(), "clipboard");
    QTEST(m_window->FCopyBuffer, "clipboard");
}

void TestMainWindow::otherTagDoesNothing()
{
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("source text"));
    e2()->SetText(QStringLiteral("result text"));
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard"));
    m_window->FCopyBuffer = QStringLiteral("buffer");
    const QString unusedName = path(QStringLiteral("unused.html"));
    FileDialog::setNextFileName(unusedName);

    // A bare sender whose Tag is 2. The handlers are expected to read Tag and act on none of the
    // panes for this value.
    QObject sender;
    sender.setProperty("Tag", 2);
    // Each handler is called directly with that sender, not through a button.
    m_window->btnClearClick(&sender);
    m_window->btnCopyClick(&sender);
    m_window->btnPasteClick(&sender);
    m_window->btnSaveClick(&sender);

    QCOMPARE(E1()->GetText(), QStringLiteral("source text"));
    QCOMPARE(e2()->GetText(), QStringLiteral("result text"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard"));
    QCOMPARE(m_window->FCopyBuffer, QStringLiteral("buffer"));
    // FResultText stays empty.
    QCOMPARE(m_window->FResultText, QString());
    // No save dialog took the prepared answer.
    QCOMPARE(FileDialog::getSaveFileName(nullptr, {}, {}, {}, {}), unusedName);
}

void TestMainWindow::copyAndPaste_data()
{
    // A null clipboard value leaves the clipboard empty at the start; the rows below also use null
    // for empty panes and texts.
    QTest::addColumn<QString>("clipboard"); // copied by another program before the steps
    QTest::addColumn<QString>("buffer");    // FCopyBuffer before the steps
    QTest::addColumn<QString>("resultText");
    QTest::addColumn<bool>("autoPaste");
    // button names; "activate" runs FormActivate, "away" makes another window active
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("source"); // expected afterwards, likewise the rest
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("clipboardAfter");
    QTest::addColumn<QString>("bufferAfter");
    QTest::addColumn<QString>("resultTextAfter");

    const QString s = QStringLiteral("source");
    const QString r = QStringLiteral("result");
    const QString old = QStringLiteral("old");
    const QString fresh = QStringLiteral("fresh");
    const QString had = QStringLiteral("had");
    const QStringList activate{QStringLiteral("activate")};
    // Turns a list of names into a QStringList for the steps column.
    const auto steps = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *name : names)
            list << QString::fromLatin1(name);
        return list;
    };

    // Copying the emptied source clears the clipboard and the buffer. Pasting that into the result
    // then leaves the result pane as it was.
    QTest::newRow("copy empty pane, paste into result: nothing changes")
        << fresh << had << old << false << steps({"btnClear", "btnCopy", "btnPaste2"}) << QString()
        << r << QString() << QString() << old;
    // The mirror case: copying the emptied result and pasting it into the source empties the
    // source.
    QTest::newRow("copy empty pane, paste into source: source emptied")
        << fresh << had << old << false << steps({"btnClear2", "btnCopy2", "btnPaste"}) << QString()
        << QString() << QString() << QString() << old;
    // Pasting into the source also sets FCopyBuffer to the clipboard text.
    QTest::newRow("paste button takes the clipboard")
        << fresh << had << old << false << steps({"btnPaste"}) << fresh << r << fresh << fresh
        << old;
    // In the pane, LF and a lone CR both become CR LF. The buffer holds a\nb\nc with LF only, and
    // the clipboard keeps a\nb\rc.
    QTest::newRow("paste button keeps the lines")
        << QStringLiteral("a\nb\rc") << had << old << false << steps({"btnPaste"})
        << QStringLiteral("a\r\nb\r\nc") << r << QStringLiteral("a\nb\rc")
        << QStringLiteral("a\nb\nc") << old;
    // A clipboard equal to FResultText is still pasted by the button; only the automatic paste
    // skips it.
    QTest::newRow("paste button pastes the last result too")
        << old << had << old << false << steps({"btnPaste"}) << old << r << old << old << old;
    // An empty clipboard empties the source and the buffer when the window is active.
    QTest::newRow("paste button with nothing on the clipboard empties the source")
        << QString() << had << old << false << steps({"btnPaste"}) << QString() << r << QString()
        << QString() << old;
    // A window without the keyboard reads an empty clipboard on Wayland, whatever it holds.
    QTest::newRow("paste button in an inactive window, nothing on the clipboard: kept")
        << QString() << had << old << false << steps({"away", "btnPaste"}) << s << r << QString()
        << had << old;
    QTest::newRow("paste button in an inactive window takes the clipboard")
        << fresh << had << old << false << steps({"away", "btnPaste"}) << fresh << r << fresh
        << fresh << old;
    // Pasting into the result sets FCopyBuffer and FResultText to the clipboard text, and the
    // source stays.
    QTest::newRow("paste into result sets FResultText")
        << fresh << had << old << false << steps({"btnPaste2"}) << s << fresh << fresh << fresh
        << fresh;
    // An empty clipboard leaves the result pane and both fields unchanged.
    QTest::newRow("paste into result with nothing on the clipboard")
        << QString() << had << old << false << steps({"btnPaste2"}) << s << r << QString() << had
        << old;

    // FormActivate with AutoPaste on: a clipboard text unlike both FCopyBuffer and FResultText
    // goes into the source and into the buffer.
    QTest::newRow("auto paste of a text copied elsewhere")
        << fresh << had << old << true << activate << fresh << r << fresh << fresh << old;
    // A clipboard equal to FCopyBuffer or to FResultText is not pasted.
    QTest::newRow("auto paste skips what the window last had")
        << had << had << old << true << activate << s << r << had << had << old;
    QTest::newRow("auto paste skips the last result")
        << old << had << old << true << activate << s << r << old << had << old;
    // btnPaste2 first set FResultText to fresh, so the activation finds it equal and skips it.
    QTest::newRow("auto paste skips the text last pasted into the result")
        << fresh << had << old << true << steps({"btnPaste2", "activate"}) << s << fresh << fresh
        << fresh << fresh;
    // btnCopy2 put r on the clipboard and in the buffer, so the activation skips it.
    QTest::newRow("auto paste skips a text copied in the window")
        << fresh << had << old << true << steps({"btnCopy2", "activate"}) << s << r << r << r
        << old;
    QTest::newRow("auto paste with nothing on the clipboard")
        << QString() << had << old << true << activate << s << r << QString() << had << old;
    // "Old" differs from "old" only in case, and that counts as a different text, so it is pasted.
    QTest::newRow("auto paste compares letter case")
        << QStringLiteral("Old") << had << old << true << activate << QStringLiteral("Old") << r
        << QStringLiteral("Old") << QStringLiteral("Old") << old;
    // A clipboard of a\r\nb is not pasted while the buffer holds a\nb; the two count as the same
    // text.
    QTest::newRow("auto paste compares lines as the clipboard holds them")
        << QStringLiteral("a\r\nb") << QStringLiteral("a\nb") << old << true << activate << s << r
        << QStringLiteral("a\r\nb") << QStringLiteral("a\nb") << old;
    // With AutoPaste off, activation changes nothing.
    QTest::newRow("auto paste off")
        << fresh << had << old << false << activate << s << r << fresh << had << old;
}

void TestMainWindow::copyAndPaste()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, buffer);
    QFETCH(QString, resultText);
    QFETCH(bool, autoPaste);
    QFETCH(QStringList, steps);

    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("source"));
    e2()->SetText(QStringLiteral("result"));
    QGuiApplication::clipboard()->setText(clipboard);
    m_window->FCopyBuffer = buffer;
    m_window->FResultText = resultText;
    // Params is global state, so each row sets AutoPaste itself and no earlier test decides it.
    Params.AutoPaste = autoPaste;
    // A second top-level window that takes the activation for the away step; it is destroyed at
    // the end of the row.
    QWidget other;
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("activate")) {
            // FormActivate is called directly, with the window as sender.
            m_window->FormActivate(m_window.get());
        } else if (step == QLatin1String("away")) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            m_window->findChild<QToolButton *>(step)->click();
        }
    }

    QTEST(E1()->GetText(), "source");
    QTEST(e2()->GetText(), "result");
    QTEST(QGuiApplication::clipboard()->text(), "clipboardAfter");
    QTEST(m_window->FCopyBuffer, "bufferAfter");
    QTEST(m_window->FResultText, "resultTextAfter");
}

// Another window of the test stands for another program. (Copy in a pane with the keyboard
// is told apart from a copy elsewhere by the clipboard's owner, which only a real window
// system knows: the whole-program test checks it.)
void TestMainWindow::activationPastesOnlyWhatWasCopiedElsewhere()
{
    QVERIFY(openWindow());
    QWidget other;
    other.show();
    // Each lambda returns whether the activation arrived, so a window system that never activates
    // fails at that step.
    const auto switchAway = [&other] {
        other.activateWindow();
        return QTest::qWaitForWindowActive(&other);
    };
    const auto comeBack = [this] {
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    };
    Params.AutoPaste = true;
    QClipboard *clipboard = QGuiApplication::clipboard();

    QVERIFY(switchAway());
    // Set while the other window is active, so the copy happens elsewhere.
    clipboard->setText(QStringLiteral("from elsewhere"));
    QVERIFY(comeBack());
    // QTRY, since the paste follows the activation.
    QTRY_COMPARE(E1()->GetText(), QStringLiteral("from elsewhere"));

    // The user types, goes away and comes back without copying anything.
    E1()->SetText(QStringLiteral("typed"));
    // No new copy: the clipboard still holds the text pasted before, which must not replace what
    // was typed.
    QVERIFY(switchAway());
    QVERIFY(comeBack());
    QCOMPARE(E1()->GetText(), QStringLiteral("typed"));

    // Copied with a button, then typed on.
    click("btnCopy");
    E1()->SetText(QStringLiteral("typed on"));
    QVERIFY(switchAway());
    QVERIFY(comeBack());
    QCOMPARE(E1()->GetText(), QStringLiteral("typed on"));

    QVERIFY(switchAway());
    clipboard->setText(QStringLiteral("copied again\nin two lines"));
    QVERIFY(comeBack());
    // A copy made elsewhere with a LF arrives in the pane with CR LF.
    QTRY_COMPARE(E1()->GetText(), QStringLiteral("copied again\r\nin two lines"));
}

void TestMainWindow::saveWithoutTextOpensNoDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("html"); // the addressed pane's document

    QTest::newRow("empty source") << QStringLiteral("btnSave") << QString();
    QTest::newRow("empty result") << QStringLiteral("btnSave2") << QString();
    // A div with no text, or an image alone, counts as nothing to save.
    QTest::newRow("empty div") << QStringLiteral("btnSave") << QStringLiteral("<div></div>");
    QTest::newRow("image only") << QStringLiteral("btnSave2")
                                << QStringLiteral("<div><img src=\"x.png\" /></div>");
}

void TestMainWindow::saveWithoutTextOpensNoDialog()
{
    QFETCH(QString, button);
    QFETCH(QString, html);

    QVERIFY(openWindow());
    HtmlPane *pane = button == QLatin1String("btnSave") ? E1() : e2();
    HtmlPane *other = pane == E1() ? e2() : E1();
    // SetSource sets the HTML document itself, whereas SetText sets plain text.
    pane->SetSource(html);
    // The other pane has text, so the outcome depends on the addressed pane alone.
    other->SetText(QStringLiteral("the other pane has text"));
    const QString target = path(QStringLiteral("saved.html"));
    FileDialog::setNextFileName(target);

    m_window->findChild<QToolButton *>(button)->click();

    // Nothing was written to the prepared name.
    QVERIFY(!QFile::exists(target));
    // The prepared answer is still waiting: no dialog asked for it.
    QCOMPARE(FileDialog::getSaveFileName(nullptr, {}, {}, {}, {}), target);
}

void TestMainWindow::saveWritesTheAddressedPane_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("notSaved");

    QTest::newRow("btnSave") << QStringLiteral("btnSave") << QStringLiteral("Source words")
                             << QStringLiteral("Result words");
    QTest::newRow("btnSave2") << QStringLiteral("btnSave2") << QStringLiteral("Result words")
                              << QStringLiteral("Source words");
}

void TestMainWindow::saveWritesTheAddressedPane()
{
    QFETCH(QString, button);
    QFETCH(QString, saved);
    QFETCH(QString, notSaved);

    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("Source words"));
    e2()->SetText(QStringLiteral("Result words"));
    const QString target = path(QStringLiteral("saved.html"));
    // The file dialog's next answer, so the click saves without a dialog showing.
    FileDialog::setNextFileName(target);

    m_window->findChild<QToolButton *>(button)->click();

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The saved bytes hold the addressed pane's words and not the other pane's.
    QVERIFY2(bytes.contains(saved.toUtf8()), bytes.constData());
    QVERIFY(!bytes.contains(notSaved.toUtf8()));
    // Saving changes neither pane.
    QCOMPARE(E1()->GetText(), QStringLiteral("Source words"));
    QCOMPARE(e2()->GetText(), QStringLiteral("Result words"));
}

void TestMainWindow::saveIntoAnUnwritablePlace()
{
    QVERIFY(openWindow());
    e2()->SetText(QStringLiteral("Result words"));
    // The document before the failed save, compared afterwards to show the save left it untouched.
    const QString html = e2()->GetSourceHTML();
    const QString target = blockedPath(QStringLiteral("saved.html"));
    FileDialog::setNextFileName(target);

    click("btnSave2");

    const QStringList messages = takeMessages();
    // One message box for the failed save, with a non-empty text.
    QCOMPARE(messages.size(), 1);
    QVERIFY(!messages.first().isEmpty());
    QVERIFY(!QFile::exists(target));
    QCOMPARE(e2()->GetText(), QStringLiteral("Result words"));
    QCOMPARE(e2()->GetSourceHTML(), html);
    // The window stays open after the failure.
    QVERIFY(m_window->isVisible());
}

void TestMainWindow::openTextFile()
{
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("before"));
    e2()->SetText(QStringLiteral("result stays"));
    const QString name = path(QStringLiteral("input.txt"));
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Markup and a LF, expected as plain text with the LF shown as CR LF.
        file.write("<b>x</b>\nline two");
    }
    FileDialog::setNextFileName(name);

    click("btnOpen");

    // A text file shows as text: its tags are not read as markup, and the header appended
    // to the loaded document adds no line of its own.
    QCOMPARE(E1()->GetText(), QStringLiteral("<b>x</b>\r\nline two"));
    QVERIFY(E1()->GetSourceHTML().contains(QLatin1String("charset"), Qt::CaseInsensitive));
    QCOMPARE(e2()->GetText(), QStringLiteral("result stays"));
}

void TestMainWindow::openWithoutLoading_data()
{
    QTest::addColumn<QString>("fileName"); // empty: the user cancels
    QTest::addColumn<bool>("documentSetAgain");

    // A missing file makes the pane set its document again, so textChanged fires, but the text is
    // unchanged. A cancel leaves the pane untouched.
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << true;
    QTest::newRow("cancelled") << QString() << false;
}

void TestMainWindow::openWithoutLoading()
{
    QFETCH(QString, fileName);
    QFETCH(bool, documentSetAgain);

    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("kept\r\ntext"));
    QSignalSpy changes(E1(), &QTextEdit::textChanged);
    // A null name answers the dialog as a cancel.
    FileDialog::setNextFileName(fileName.isEmpty() ? QString() : path(fileName));

    click("btnOpen");

    QCOMPARE(E1()->GetText(), QStringLiteral("kept\r\ntext"));
    // A signal was emitted exactly in the rows that expect the document to be set again.
    QCOMPARE(!changes.isEmpty(), documentSetAgain);
    // The attempt did not create the missing file.
    if (!fileName.isEmpty())
        QVERIFY(!QFile::exists(path(fileName)));
}

void TestMainWindow::openTellsWhatChanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("notes"); // the messages' names, in one message

    QTest::newRow("clean UTF-8") << QByteArray("Xin ch\xc3\xa0o") << QStringLiteral("Xin chào")
                                 << QStringList();
    // The explicit length 25 keeps the NUL inside the array, where the char* constructor would
    // stop: 12 bytes, the NUL, then 12 more. The NUL is removed with nothing put in its place.
    QTest::newRow("a NUL between sentences") << QByteArray("Hello world.\0 A sentence.", 25)
                                             << QStringLiteral("Hello world. A sentence.")
                                             << QStringList{QStringLiteral("strNulsRemoved")};
    // The byte 0xFF is not valid UTF-8 and shows as U+FFFD, while the valid sequences around it
    // decode normally.
    QTest::newRow("UTF-8 but for one byte") << QByteArray("Xin ch\xc3\xa0o \xff Vi\xe1\xbb\x87t")
                                            << QStringLiteral("Xin chào \uFFFD Việt")
                                            << QStringList{QStringLiteral("strBytesReplaced")};
    // Seven bytes including the closing NUL. The two notes follow this order in one message.
    QTest::newRow("both") << QByteArray("ch\xc3\xa0o\xff\0", 7) << QStringLiteral("chào\uFFFD")
                          << QStringList{QStringLiteral("strBytesReplaced"),
                                         QStringLiteral("strNulsRemoved")};
}

// Whatever the open command changes of a file's text, it says.
void TestMainWindow::openTellsWhatChanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QStringList, notes);

    QVERIFY(openWindow());
    const QString name = path(QStringLiteral("input.txt"));
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Every byte is written, including the NULs.
        QCOMPARE(file.write(bytes), bytes.size());
    }
    FileDialog::setNextFileName(name);

    click("btnOpen");

    QCOMPARE(E1()->GetText(), text);
    QStringList expected;
    // Each named note must exist in the language resources. The notes go into one message joined
    // by line breaks, in the order listed.
    for (const QString &note : std::as_const(notes)) {
        QVERIFY(!msg(qPrintable(note)).isEmpty());
        expected << msg(qPrintable(note));
    }
    // No notes means no message box at all.
    QCOMPARE(takeMessages(),
             expected.isEmpty() ? QStringList() : QStringList{expected.join(u'\n')});
}

void TestMainWindow::openLargeFile_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("yes"); // the answer to a question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("loaded");

    // Exactly LargeFileSize bytes loads without a question; one byte more asks first.
    QTest::newRow("at the size that asks") << HtmlPane::LargeFileSize << false << false << true;
    QTest::newRow("beyond it, declined") << HtmlPane::LargeFileSize + 1 << false << true << false;
    QTest::newRow("beyond it, accepted") << HtmlPane::LargeFileSize + 1 << true << true << true;
    // Beyond MaxFileSize the file is refused without a question, even though the row's answer is
    // yes.
    QTest::newRow("beyond the size that is refused")
        << HtmlPane::MaxFileSize + 1 << true << false << false;
}

// A large file is opened only when the user says so; a far larger one not at all.
void TestMainWindow::openLargeFile()
{
    QFETCH(qint64, size);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, loaded);

    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("kept"));
    const QString name = path(QStringLiteral("large.txt"));
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Lines of 64 bytes: 63 letters a and a LF.
        const QByteArray line = QByteArray(63, 'a') + '\n';
        QByteArray bytes;
        if (size <= HtmlPane::LargeFileSize + 1) {
            // For example, a size of 130 gives two lines (128 bytes) and two b bytes.
            bytes = line.repeated(size / line.size()) + QByteArray(size % line.size(), 'b');
            QCOMPARE(file.write(bytes), size);
        } else {
            QVERIFY(file.resize(size)); // refused on its size: what it holds is never read
        }
    }
    FileDialog::setNextFileName(name);
    // The answer to the next question box; it stays unused when no question is asked.
    MessageBox::setQuestionAnswer(yes);

    click("btnOpen");

    const QStringList messages = takeMessages();
    // Formatted with the current locale, as the message is expected to show the size.
    const QString fileSize = QLocale().formattedDataSize(size);
    if (asked)
        QCOMPARE(messages,
                 QStringList{msg("strLargeFile").arg(QStringLiteral("large.txt"), fileSize)});
    else if (!loaded)
        QCOMPARE(messages,
                 QStringList{msg("strFileTooLarge")
                                 .arg(QStringLiteral("large.txt"), fileSize,
                                      QLocale().formattedDataSize(HtmlPane::MaxFileSize))});
    else
        QCOMPARE(messages, QStringList());
    // The pane keeps "kept" exactly when nothing was loaded.
    QCOMPARE(E1()->GetText() == QStringLiteral("kept"), !loaded);
    if (loaded)
        QCOMPARE(E1()->GetText().size(), size + size / 64); // LF shows as CR LF
}

void TestMainWindow::swap_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("sourceAfter");
    QTest::addColumn<QString>("resultAfter");

    QTest::newRow("texts change places") << QStringLiteral("Hello") << QStringLiteral("Xin chào")
                                         << QStringLiteral("Xin chào") << QStringLiteral("Hello");
    QTest::newRow("lines are kept")
        << QStringLiteral("one\r\ntwo\r\n\r\nthree") << QStringLiteral("bốn\r\nnăm")
        << QStringLiteral("bốn\r\nnăm") << QStringLiteral("one\r\ntwo\r\n\r\nthree");
    // Tags and entities stay literal text after the swap, and so do repeated blanks.
    QTest::newRow("tags are text")
        << QStringLiteral("<b>x</b>") << QStringLiteral("<img src=\"x.png\">")
        << QStringLiteral("<img src=\"x.png\">") << QStringLiteral("<b>x</b>");
    QTest::newRow("entities are text")
        << QStringLiteral("a &amp; b") << QString() << QString() << QStringLiteral("a &amp; b");
    QTest::newRow("blanks are kept") << QStringLiteral("  indented   text") << QString()
                                     << QString() << QStringLiteral("  indented   text");
    QTest::newRow("both empty") << QString() << QString() << QString() << QString();
}

void TestMainWindow::swap()
{
    QFETCH(QString, source);
    QFETCH(QString, result);

    QVERIFY(openWindow());
    E1()->SetText(source);
    e2()->SetText(result);
    // FCopyBuffer and FResultText are set so the check can show that Swap leaves them alone.
    m_window->FCopyBuffer = QStringLiteral("buffer");
    m_window->FResultText = QStringLiteral("last result");

    click("btnSwap");

    QTEST(E1()->GetText(), "sourceAfter");
    QTEST(e2()->GetText(), "resultAfter");
    QCOMPARE(m_window->FCopyBuffer, QStringLiteral("buffer"));
    QCOMPARE(m_window->FResultText, QStringLiteral("last result"));
    // Each pane holds a document of the charset header and the text.
    QVERIFY(E1()->GetSourceHTML().contains(QLatin1String("charset"), Qt::CaseInsensitive));
    QVERIFY(e2()->GetSourceHTML().contains(QLatin1String("charset"), Qt::CaseInsensitive));
}

void TestMainWindow::swapShowsTypedMarkupAsText()
{
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("<b>x</b>"));

    click("btnSwap");

    QCOMPARE(e2()->GetText(), QStringLiteral("<b>x</b>"));
    // Finds x in e2's document. A normal weight shows that the typed <b> was not applied as
    // markup.
    const QTextCursor x = e2()->document()->find(QStringLiteral("x"));
    QVERIFY(!x.isNull());
    QCOMPARE(x.charFormat().fontWeight(), int(QFont::Normal));
}

void TestMainWindow::swapExchangesTheDirection_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("fromLang");

    QTest::newRow("English-Vietnamese becomes Vietnamese-English")
        << 0 << QStringLiteral("rbChnToEng") << QStringLiteral("Vietnamese");
    QTest::newRow("Vietnamese-English becomes English-Vietnamese")
        << 1 << QStringLiteral("rbEngToChn") << QStringLiteral("English");
}

// The swapped source is in the other language: the direction follows, written at once as a
// click on its radio button writes it.
void TestMainWindow::swapExchangesTheDirection()
{
    QFETCH(int, before);
    QFETCH(QString, checked);
    QFETCH(QString, fromLang);

    // The direction is written before the window opens, so the swap starts from the row's
    // direction.
    WriteIniInteger(settingsPath(), QStringLiteral("General"), QStringLiteral("Direction"), before);
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("Hello"));

    click("btnSwap");

    QCOMPARE(Params.Direction, 1 - before);
    // The opposite radio button is now checked.
    QVERIFY(m_window->findChild<QRadioButton *>(checked)->isChecked());
    // The new direction is in the file at once, read back as an integer.
    QCOMPARE(ReadIniInteger(settingsPath(), QStringLiteral("General"), QStringLiteral("Direction")),
             1 - before);
    QCOMPARE(label("labFromLang")->text(), fromLang);
    // The labels were arranged again for the new texts, as after a click on a direction button.
    QCOMPARE(label("ImgLoad")->x(), label("labToLang")->x() + label("labToLang")->width() + 20);
    // The source text moved to the result pane.
    QCOMPARE(e2()->GetText(), QStringLiteral("Hello"));
}

void TestMainWindow::dialogsStartAtHomeThenInTheLastFolder()
{
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("words"));
    // Cancels the next dialog and returns the folder that dialog was asked to start in, from
    // FileDialog::lastRequest.
    const auto startOfNext = [this](const char *button) {
        FileDialog::setNextFileName(QString()); // the user cancels
        click(button);
        return FileDialog::lastRequest().dir;
    };
    QCOMPARE(startOfNext("btnOpen"), QDir::homePath());
    QCOMPARE(FileDialog::lastRequest().filter, openFilters().join(QStringLiteral(";;")));
    // Save also starts at home while nothing has been opened. The source holds words, so the save
    // dialog does open.
    QCOMPARE(startOfNext("btnSave"), QDir::homePath());

    const QString folder = path(QStringLiteral("texts"));
    QVERIFY(QDir().mkpath(folder));
    QFile text(folder + QStringLiteral("/in.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("opened"); // a pane with text, which the save command saves
    text.close();
    // The real file's name answers the open dialog, so the open ends in that folder.
    FileDialog::setNextFileName(text.fileName());
    click("btnOpen");
    // The save dialog starts where the open dialog ended, and so does the next run.
    QCOMPARE(startOfNext("btnSave"), folder);
    // The folder is kept in [General] LastFolder in the settings file.
    QCOMPARE(ReadIniString(settingsPath(), QStringLiteral("General"), QStringLiteral("LastFolder")),
             folder);
    // With the folder forgotten in memory, the next dialog starts from the setting, as a new run
    // would.
    FileDialog::forgetFolderForTesting();
    QCOMPARE(startOfNext("btnOpen"), folder);
    // A folder that has gone since: the home folder again.
    QVERIFY(QDir(folder).removeRecursively());
    FileDialog::forgetFolderForTesting();
    QCOMPARE(startOfNext("btnOpen"), QDir::homePath());
}

// Qt's own dialog, as the user meets it: a typed name of a missing file gets the dialog's
// message, the dialog stays open, and the pane keeps its text.
void TestMainWindow::openDialogRefusesAMissingFile()
{
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("kept"));
    const QString missing = path(QStringLiteral("missing.txt"));
    QStringList filters;
    QString start;
    QString warning;
    bool stillOpen = false;
    QTimer dialogPoll;
    QTimer warningPoll;
    // The outer poll catches the open dialog. Inside it, a second poll is armed for the warning
    // before accept is called.
    whenModal<QFileDialog>(dialogPoll, [&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        start = dialog->directory().absolutePath();
        whenModal<QMessageBox>(warningPoll, [&](QMessageBox *box) {
            warning = box->text();
            box->accept();
        });
        // The missing file's full path is typed into the dialog's name field.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(missing);
        static_cast<QDialog *>(dialog)->accept(); // the warning runs its own loop in here
        // Read after the warning was answered: the dialog did not close.
        stillOpen = dialog->isVisible();
        // reject closes the dialog, so the click returns as a cancel.
        dialog->reject();
    });

    click("btnOpen");

    QCOMPARE(filters, openFilters());
    QCOMPARE(start, QDir::homePath());
    QVERIFY2(warning.contains(QLatin1String("missing.txt")) &&
                 warning.contains(QLatin1String("File not found")),
             qPrintable(warning));
    QVERIFY(stillOpen);
    QCOMPARE(E1()->GetText(), QStringLiteral("kept"));
}

// Picking the text filter in Qt's own dialog saves the pane's plain text.
void TestMainWindow::saveDialogOffersPlainText()
{
    QVERIFY(openWindow());
    E1()->SetSource(QStringLiteral("<div><b>Xin</b> chào</div><div>thế giới</div>"));
    QStringList filters;
    QString suffix;
    QTimer dialogPoll;
    whenModal<QFileDialog>(dialogPoll, [&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        // The dialog's directory is the test folder, so notes.txt lands there.
        dialog->setDirectory(m_dir->path());
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        types->setFocus();
        // Down in the type combo picks the second filter, Text files, which must switch the
        // default suffix to txt.
        QTest::keyClick(types, Qt::Key_Down);
        suffix = dialog->defaultSuffix();
        // A name with no suffix, so the dialog adds txt.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("notes"));
        static_cast<QDialog *>(dialog)->accept();
    });

    click("btnSave");

    QCOMPARE(filters, (QStringList{QStringLiteral("HTML files (*.html *.htm)"),
                                   QStringLiteral("Text files (*.txt)")}));
    QCOMPARE(suffix, QStringLiteral("txt"));
    QFile saved(path(QStringLiteral("notes.txt")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The bold is dropped and the two blocks become two lines joined by LF.
    QCOMPARE(QString::fromUtf8(saved.readAll()), QStringLiteral("Xin chào\nthế giới"));
}

void TestMainWindow::saveDialogStartsWithTheFilterUsedLast_data()
{
    QTest::addColumn<QString>("name");   // saved as, the time before
    QTest::addColumn<QString>("filter"); // the next save dialog starts with
    QTest::addColumn<QString>("suffix"); // it adds to a name without one

    QTest::newRow("text") << QStringLiteral("notes.txt") << QStringLiteral("Text files (*.txt)")
                          << QStringLiteral("txt");
    QTest::newRow("HTML by its second pattern")
        << QStringLiteral("page.htm") << QStringLiteral("HTML files (*.html *.htm)")
        << QStringLiteral("html");
}

// The filter used last comes first in the next save dialog, also in the next run; one that the
// dialog does not offer leaves it at its first.
void TestMainWindow::saveDialogStartsWithTheFilterUsedLast()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QVERIFY(openWindow());
    // No filter has been used yet at the window's first save.
    QVERIFY(FileDialog::lastRequest().selectedFilter.isEmpty());
    E1()->SetText(QStringLiteral("Source words"));
    FileDialog::setNextFileName(path(name));
    click("btnSave");
    // The first save wrote a file under the row's name, which decides the filter kept for next
    // time.
    QVERIFY(QFile::exists(path(name)));

    // Destroying the window and forgetting the folder act as the next run, which must read the
    // filter from the settings.
    m_window.reset();
    FileDialog::forgetFolderForTesting();
    QVERIFY(openWindow());
    e2()->SetText(QStringLiteral("Result words"));
    QString started;
    QString startedSuffix;
    QTimer dialogPoll;
    whenModal<QFileDialog>(dialogPoll, [&](QFileDialog *dialog) {
        started = dialog->selectedNameFilter();
        startedSuffix = dialog->defaultSuffix();
        dialog->reject();
    });
    click("btnSave2");
    QCOMPARE(started, filter);
    QCOMPARE(startedSuffix, suffix);
    // The request passed the filter to the dialog as the selected one.
    QCOMPARE(FileDialog::lastRequest().selectedFilter, filter);
    // The History window's export offers one filter: it neither starts with nor changes it.
    FileDialog::setNextFileName(path(QStringLiteral("all.csv")));
    QCOMPARE(FileDialog::getSaveFileName(m_window.get(), QString(), QString(),
                                         QStringLiteral("CSV files (*.csv)"),
                                         QStringLiteral("csv")),
             path(QStringLiteral("all.csv")));
    QVERIFY(FileDialog::lastRequest().selectedFilter.isEmpty());
    // The setting holds the suffix, not the whole filter. For example, saving page.htm stores
    // html.
    QCOMPARE(ReadIniString(settingsPath(), QStringLiteral("General"), QStringLiteral("SaveFilter")),
             suffix);
}

void TestMainWindow::printPrintsTheResultPane_data()
{
    QTest::addColumn<int>("sourceLines");
    QTest::addColumn<int>("resultLines");
    QTest::addColumn<bool>("severalPages");

    QTest::newRow("long result") << 1 << 300 << true;
    QTest::newRow("long source") << 300 << 1 << false;
}

void TestMainWindow::printPrintsTheResultPane()
{
    QFETCH(int, sourceLines);
    QFETCH(int, resultLines);
    QFETCH(bool, severalPages);

    const auto lines = [](int count) {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list << QStringLiteral("line %1").arg(i);
        return list.join(QStringLiteral("\r\n"));
    };
    std::function<void(QPrinter *)> paint;
    // The interceptor keeps the painter function, so the test can print into a PDF itself.
    PrintPreview::setInterceptor([&paint](const std::function<void(QPrinter *)> &painter) {
        paint = painter;
        return true;
    });

    QVERIFY(openWindow());
    E1()->SetText(lines(sourceLines));
    e2()->SetText(lines(resultLines));
    // The focus is in the source pane, so the check shows that printing takes the result pane
    // wherever the focus is.
    E1()->setFocus();
    QTRY_VERIFY(E1()->hasFocus());

    click("btnPrint");
    // The print command handed over a painter.
    QVERIFY(paint);

    // The page count tells the documents apart: only the long one fills several pages.
    const QString pdf = path(QStringLiteral("printed.pdf"));
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The window's painter draws onto the PDF printer; the file is complete once the printer
        // goes out of scope.
        paint(&printer);
    }
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // Matches /Type /Page not followed by s, counting page objects and skipping the /Pages tree
    // node.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 keeps each byte as one character, so the pattern runs over the raw PDF bytes.
    const qsizetype pages = QString::fromLatin1(bytes).count(page);
    QVERIFY2(pages >= 1, qPrintable(QString::number(pages)));
    // The 300 lines of a long result fill several pages; the one-line result fits on one, even
    // when the source is long.
    QCOMPARE(pages > 1, severalPages);
}

namespace {

// One key press with its modifiers, chosen from a code in zoomKeys.
struct KeyPress
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

} // namespace

// The keys zoom both panes at once, wherever the focus is, and the settings keep the zoom.
void TestMainWindow::zoomKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QList<int>>("keys"); // +1 Ctrl++, 2 Ctrl+=, -1 Ctrl+-, 0 Ctrl+0
    QTest::addColumn<int>("zoom");

    // One Ctrl++ from 100 gives 110, and two Ctrl+- give 80. Twenty presses stop at 300 and at 50.
    QTest::newRow("Ctrl++") << u"E1"_s << QList<int>{1} << 110;
    QTest::newRow("Ctrl+=, in the result pane") << u"e2"_s << QList<int>{2} << 110;
    QTest::newRow("Ctrl+- twice, on a button") << u"btnTranslate"_s << QList<int>{-1, -1} << 80;
    QTest::newRow("Ctrl+0 goes back") << u"E1"_s << QList<int>{1, 1, 1, 0} << 100;
    QTest::newRow("no further than the largest") << u"E1"_s << QList<int>(20, 1) << 300;
    QTest::newRow("no further than the smallest") << u"e2"_s << QList<int>(20, -1) << 50;
}

void TestMainWindow::zoomKeys()
{
    QFETCH(QString, focus);
    QFETCH(QList<int>, keys);
    QFETCH(int, zoom);

    QVERIFY(openWindow());
    auto *widget = m_window->findChild<QWidget *>(focus);
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());
    for (int key : keys) {
        // Codes 1, 2 and -1 map to Ctrl with +, = and -; any other code means Ctrl+0.
        const KeyPress press = key == 1    ? KeyPress{Qt::Key_Plus, Qt::ControlModifier}
                               : key == 2  ? KeyPress{Qt::Key_Equal, Qt::ControlModifier}
                               : key == -1 ? KeyPress{Qt::Key_Minus, Qt::ControlModifier}
                                           : KeyPress{Qt::Key_0, Qt::ControlModifier};
        QTest::keyClick(widget, press.key, press.modifiers);
    }
    // Both panes show the same zoom whichever widget had the focus.
    QCOMPARE(E1()->zoom(), zoom);
    QCOMPARE(e2()->zoom(), zoom);
    // The zoom is written to [Window] Zoom at once.
    QCOMPARE(ReadIniInteger(settingsPath(), u"Window"_s, u"Zoom"_s), zoom);

    // The next start shows them so.
    m_window.reset();
    QVERIFY(openWindow());
    QCOMPARE(E1()->zoom(), zoom);
    QCOMPARE(e2()->zoom(), zoom);

    // Ctrl with the wheel in one pane zooms both.
    const QPointF at(10, 10);
    // Ctrl with a wheel turn of -120, one notch, sent to e2's viewport at 10, 10.
    QWheelEvent wheel(at, e2()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(e2()->viewport(), &wheel);
    // HtmlPane::zoomedOut gives the expected zoom one step below the row's value.
    const int smaller = HtmlPane::zoomedOut(zoom);
    QCOMPARE(E1()->zoom(), smaller);
    QCOMPARE(e2()->zoom(), smaller);
    QCOMPARE(ReadIniInteger(settingsPath(), u"Window"_s, u"Zoom"_s), smaller);
}

void TestMainWindow::zoomFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("zoom");

    // A value between steps is kept, and values outside are clamped to 50 and 300. A value that is
    // no number, or empty, gives 100.
    QTest::newRow("a step") << QByteArray("150") << 150;
    QTest::newRow("between steps") << QByteArray("133") << 133;
    QTest::newRow("too large") << QByteArray("1000") << 300;
    QTest::newRow("too small") << QByteArray("-5") << 50;
    QTest::newRow("no number") << QByteArray("large") << 100;
    QTest::newRow("empty") << QByteArray() << 100;
}

void TestMainWindow::zoomFromTheSettings()
{
    QFETCH(QByteArray, value);
    QFETCH(int, zoom);

    // Only the [Window] section with the row's Zoom line.
    QVERIFY(writeBytes(settingsPath(), "[Window]\r\nZoom=" + value + "\r\n"));
    QVERIFY(openWindow());
    QCOMPARE(E1()->zoom(), zoom);
    QCOMPARE(e2()->zoom(), zoom);
    // Read, not written back.
    QCOMPARE(ReadIniString(settingsPath(), u"Window"_s, u"Zoom"_s), QString::fromLatin1(value));
}

// The zoom changes how the panes show their text, not the documents: their source and what
// Save writes still carry the language file's font, as without the zoom.
void TestMainWindow::zoomKeepsTheDocumentsFont()
{
    QVERIFY(openWindowIn(u"Vietnamese"_s));
    E1()->SetText(u"Tiếng Việt: ế ở ờ"_s);
    // The result pane gets a whole document through SetSource, the source pane plain text.
    e2()->SetSource(resultDocument(u"Bản dịch"_s));
    const QString source = E1()->GetSourceHTML();
    const QString result = e2()->GetSourceHTML();
    // The language file's 9 pt face.
    QVERIFY2(source.contains(u"font-size:9pt"_s), qPrintable(source));
    // Answers the next save dialog with name, presses Ctrl+S (source) or Ctrl+Shift+S (result) in
    // E1, and returns the bytes written.
    const auto saved = [this](const char *key, const QString &name) {
        FileDialog::setNextFileName(path(name));
        QTest::keyClick(E1(), Qt::Key_S,
                        QByteArray(key) == "source" ? Qt::ControlModifier
                                                    : Qt::ControlModifier | Qt::ShiftModifier);
        return fileBytes(path(name));
    };
    E1()->setFocus();
    QTRY_VERIFY(E1()->hasFocus());
    const QByteArray sourceBytes = saved("source", u"source.html"_s);
    const QByteArray resultBytes = saved("result", u"result.html"_s);
    QVERIFY(!sourceBytes.isEmpty() && !resultBytes.isEmpty());

    // Three Ctrl++ from 100 reach 150.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(E1(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(E1()->zoom(), 150);
    // The documents' HTML, and then the bytes saved from them, equal those taken before the zoom.
    QCOMPARE(E1()->GetSourceHTML(), source);
    QCOMPARE(e2()->GetSourceHTML(), result);
    QCOMPARE(saved("source", u"source zoomed.html"_s), sourceBytes);
    QCOMPARE(saved("result", u"result zoomed.html"_s), resultBytes);
    // The pane's own font keeps its 9 pt; the zoom is not written into it.
    QCOMPARE(E1()->font().pointSize(), 9);
}

// Creates the application object and runs the private slots as test functions, each between init
// and cleanup.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
