// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/core/Maker.h"
#include "app/frm_Main.h"
#include "app/settings/Settings.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_Options.h"
#include "LayoutChecks.h"
#include "localization/DisplayLanguage.h"
#include "localization/LangFile.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"
#include "translation/Engines.h"

#include <functional>
#include <memory>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <utility>

using ModalDialogs::whenModal;

// The Options and About dialogs driven by their controls, directly and through the main
// window's Help menu. The tests run without a session bus, so the proxy password stays in
// its key, where the tests read it.
class TestOptions final : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row: a new program folder, the global
    // SettingsFile pointed into it, a fixed locale answer, a message recorder and a modal
    // watchdog, so no row sees what an earlier one left behind.
    void init();
    // Runs after every row; the windows go first, then the watchdog's and the recorder's findings
    // fail the row if anything went unanswered or unexpected.
    void cleanup();

    void opensOnTheGeneralPage();
    void showsTheSettings_data();
    void showsTheSettings();
    void radioButtonsSetTheEditState();
    void closingSavesEveryKey_data();
    void closingSavesEveryKey();
    void closeCheck_data();
    void closeCheck();
    void keys_data();
    void keys();
    void storedLanguageName_data();
    void storedLanguageName();
    void defaultWithoutEnglishSelectsNothing();
    void pickingALanguage();
    void failedSave_data();
    void failedSave();
    void captionsFollowTheLanguage_data();
    void captionsFollowTheLanguage();
    void portField_data();
    void portField();
    void languagePickNeverSavesABadPort();
    void textsKeptAsTyped_data();
    void textsKeptAsTyped();
    void textsThatCannotBeKept_data();
    void textsThatCannotBeKept();
    void settingsInWindows1252KeptBySave();
    void enginePageShowsTheSettings_data();
    void enginePageShowsTheSettings();
    void enginePageSaves_data();
    void enginePageSaves();
    void speechPage_data();
    void speechPage();

    void defaultThenOkThroughTheMainWindow();
    void mainWindowFollowsWhenTheDialogCloses();
    void aboutLeavesTheSettingsAlone();

private:
    using Keys = QMap<QString, QString>; // "Section/Key" -> value

    // The settings file inside this row's folder; init copies the path into the global
    // SettingsFile, which failedSave later moves elsewhere.
    QString settingsPath() const { return m_dir->filePath(QLatin1String(SettingsFileName)); }
    // Replaces the file's bytes exactly as given, CR LF line ends included; a short write aborts
    // the whole run rather than leaving a test on a half-written file.
    void writeSettings(const QByteArray &text) const;
    // The raw bytes, or an empty array when the file cannot be opened; tests compare a before and
    // an after copy to prove that a refused save wrote nothing.
    QByteArray settingsBytes() const;
    // The file parsed into "Section/Key" -> value, decoding each line as UTF-8.
    Keys settingsKeys() const;
    // Parses expectation lines such as "Connection/Password=pa ss=word" into the same map shape as
    // settingsKeys, splitting at the first '=' so a value may itself hold '='.
    static Keys keys(const QStringList &lines);
    // A caption as the named language file holds it, decoded by LangFile; an empty result aborts
    // the run, so a missing key can never make a comparison pass against an empty caption.
    QString languageText(const QString &language, const char *section, const char *key) const;
    // Hands over the recorded messages and empties the list, so cleanup's check that none remain
    // passes once a test has taken the ones it expected.
    QStringList takeMessages() { return std::exchange(m_messages, {}); }
    // Each way the dialog saves: "ok" presses OK, "close" the close box, "pick" picks another
    // language in the list.
    void saveBy(const QString &how);

    // The settings file, Params as the main window loaded it, the main window and the dialog,
    // shown and active.
    bool openOptions(const QByteArray &settings);
    // The main window shown, as at start-up.
    bool openMain(const QByteArray &settings);

    // Looks up a named descendant of the Options dialog and aborts the run if there is none, so
    // callers dereference the result without checking; it needs m_options to exist.
    template <typename T> T *child(const char *name) const
    {
        T *found = m_options->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // Shorthand for the line edits; ProxyEdits and the engine page's edits are looked up through
    // it.
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    // The dialog's pages: index 0 General, 1 Connection, 2 Engine, 3 Speech, as
    // opensOnTheGeneralPage checks.
    QTabWidget *pages() const { return child<QTabWidget>("PageControl1"); }

    // Replaced by the next init rather than reset in cleanup, so the folder of one row lasts until
    // the next row starts.
    std::unique_ptr<ProgramFolder> m_dir;
    // Owns the main window for the row; openOptions and openMain both create it.
    std::unique_ptr<TfrmMain> m_main;
    // Built with the main window as its argument; cleanup resets it before m_main so the dialog
    // goes before the window it was built over.
    std::unique_ptr<TfrmOptions> m_options;
    // Records modal dialogs that were shown but never answered; cleanup reads the list before
    // destroying it.
    std::unique_ptr<ModalWatchdog> m_watchdog;
    // The text of each message box the recorder saw since init or the last takeMessages.
    QStringList m_messages;
};

namespace {

// A complete stored proxy with no NoProxy key, so withNoProxy decides the mode; the password holds
// a blank and an '=' to prove values are split at the first '=' and kept whole.
const QByteArray StoredProxy = "[General]\r\nDisplayLanguage=English\r\nAutoPaste=1\r\n"
                               "AutoCopy=1\r\nTranslator=7\r\n"
                               "[Connection]\r\nAddress=proxy.example\r\nPort=3128\r\n"
                               "UserName=ann\r\nPassword=pa ss=word\r\n";

// The stored proxy plus NoProxy set to the given value: "1" opens in no-proxy mode, "0" in manual
// mode.
QByteArray withNoProxy(const char *value)
{
    return StoredProxy + "NoProxy=" + value + "\r\n";
}

// Kept in the same order as the texts columns of showsTheSettings, so index i pairs edit and
// expected text.
const char *const ProxyEdits[] = {"edtAddress", "edtPort", "edtUserName", "edtPassword"};

// Walks the focus chain once round, from the window back to itself, and keeps each listed name the
// first time it appears; a listed widget missing from the chain is missing from the result, so
// comparing with the full list checks both presence and order.
QStringList tabOrderOf(QWidget *window, const QStringList &names)
{
    QStringList order;
    QWidget *widget = window;
    do {
        widget = widget->nextInFocusChain();
        if (names.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
    } while (widget != window);
    return order;
}

// The first top-level widget whose class inherits the given name, or null; tests use it to prove a
// dialog opened from the Help menu did not stay alive after closing.
QWidget *findTopLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits(className))
            return widget;
    return nullptr;
}

} // namespace

void TestOptions::init()
{
    // The folder is made with these two entries; languageText and the language list read their
    // files from its Languages entry.
    m_dir = std::make_unique<ProgramFolder>(
        QStringList{QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages")});
    QVERIFY(m_dir->isValid());
    // Every save and every Settings::loadParams call in the code under test goes through this
    // global, so it must point into the row's folder before any window exists.
    SettingsFile = settingsPath();
    // Every locale item gets the same fixed answer, so language resolution does not depend on the
    // machine running the tests.
    setSystemLocaleInfoForTesting([](LocaleItem) { return QStringLiteral("ENU"); });
    m_messages.clear();
    // Each message box text is appended to m_messages; tests that expect one take it with
    // takeMessages.
    MessageBox::setRecorder([this](const QString &, const QString &text) { m_messages << text; });
    m_watchdog = std::make_unique<ModalWatchdog>();
}

void TestOptions::cleanup()
{
    // The dialog is destroyed before the main window it was built over.
    m_options.reset();
    m_main.reset();
    MessageBox::setRecorder(nullptr);
    setSystemLocaleInfoForTesting(nullptr);
    // Read before the reset below destroys the watchdog and its list.
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    // A failed QVERIFY in cleanup marks the row that just ran as failed.
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
    // A handler that failed where no test expected it shows here.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void TestOptions::writeSettings(const QByteArray &text) const
{
    QFile file(settingsPath());
    // A short write counts as a failure too, since a partly written file would change what the
    // dialog loads.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the settings file");
}

QByteArray TestOptions::settingsBytes() const
{
    QFile file(settingsPath());
    // A missing or unreadable file gives an empty array, which differs from any written file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestOptions::Keys TestOptions::settingsKeys() const
{
    Keys found;
    QString section;
    // Splitting on '\n' leaves the '\r' of each CR LF, which trimmed removes; "[Connection]"
    // becomes the section "Connection", and "Port=3128" under it becomes "Connection/Port" ->
    // "3128". Lines with no '=' or a leading '=' are skipped, and keys before any header get a
    // bare "/" prefix.
    for (const QByteArray &raw : settingsBytes().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'['))
            section = line.mid(1, line.size() - 2);
        else if (const qsizetype eq = line.indexOf(u'='); eq > 0)
            found.insert(section + u'/' + line.left(eq), line.mid(eq + 1));
    }
    return found;
}

TestOptions::Keys TestOptions::keys(const QStringList &lines)
{
    Keys result;
    // Same split as settingsKeys but the section is already part of the line; the input is always
    // written by the tests themselves.
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        result.insert(line.left(eq), line.mid(eq + 1));
    }
    return result;
}

QString TestOptions::languageText(const QString &language, const char *section,
                                  const char *key) const
{
    // Relative to the row's folder, e.g. "Languages/Vietnamese.lng".
    const QString file = m_dir->filePath(QStringLiteral("Languages/") + language + ".lng");
    const QString text = LangFile::decodeValue(
        ReadIniString(file, QString::fromLatin1(section), QString::fromLatin1(key)));
    if (text.isEmpty())
        qFatal("%s has no %s/%s", qPrintable(language), section, key);
    return text;
}

// Params is loaded here, before the main window and dialog are built, so both see the file just
// written.
bool TestOptions::openOptions(const QByteArray &settings)
{
    writeSettings(settings);
    // Loaded before the main window exists: a language resolution that corrects the file
    // later does not reach Params until the next load.
    Params = Settings::loadParams(SettingsFile);
    m_main = std::make_unique<TfrmMain>();
    m_options = std::make_unique<TfrmOptions>(m_main.get());
    // Shown non-modally, so the test keeps control and drives the controls directly instead of
    // through whenModal.
    m_options->show();
    // False when the dialog does not become active within QtTest's wait; every caller wraps this
    // in QVERIFY.
    return QTest::qWaitForWindowActive(m_options.get());
}

// Unlike openOptions it does not call Settings::loadParams, so Params is whatever the main
// window's construction leaves; the Help-menu tests then open the dialogs modally through
// whenModal.
bool TestOptions::openMain(const QByteArray &settings)
{
    writeSettings(settings);
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
    return QTest::qWaitForWindowActive(m_main.get());
}

// ---- The dialog on its own ----------------------------------------------------------------

void TestOptions::opensOnTheGeneralPage()
{
    QVERIFY(openOptions(withNoProxy("1")));
    QCOMPARE(m_options->windowTitle(), QStringLiteral("Options"));
    // The designed size, or larger where the captions need more room; the user may enlarge it.
    QCOMPARE(m_options->size(), QSize(457, 283).expandedTo(m_options->minimumSize()));
    QCOMPARE(m_options->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Over the main window, wherever that is, not at the centre of the screen.
    const QPoint offset = m_options->frameGeometry().center() - m_main->frameGeometry().center();
    // Allows one pixel of rounding between the two centres in total over both axes.
    QVERIFY2(offset.manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QCOMPARE(pages()->currentWidget()->objectName(), QStringLiteral("tsGeneral"));
    QCOMPARE(pages()->count(), 4);
    QCOMPARE(pages()->widget(1)->objectName(), QStringLiteral("tsConnection"));
    QCOMPARE(pages()->widget(2)->objectName(), QStringLiteral("tsEngine"));
    QCOMPARE(pages()->widget(3)->objectName(), QStringLiteral("tsSpeech"));

    // The base names of the language files, as the folder lists them, unsorted.
    QStringList listed;
    auto *languages = child<QComboBox>("cmbLang");
    for (int i = 0; i < languages->count(); ++i)
        listed << languages->itemText(i);
    // Compared before sorting so the combo keeps DisplayLanguage::list's own order; the sorted
    // copy then pins the set to exactly the four language files in the folder.
    QCOMPARE(listed, DisplayLanguage::list());
    listed.sort();
    QCOMPARE(listed, (QStringList{QStringLiteral("Chinese-Simp"), QStringLiteral("Chinese-Trad"),
                                  QStringLiteral("English"), QStringLiteral("Vietnamese")}));

    const QStringList tabOrder{
        QStringLiteral("chkAutoPaste"),     QStringLiteral("chkAutoCopy"),
        QStringLiteral("cmbLang"),          QStringLiteral("rbNoProxy"),
        QStringLiteral("rbManuallyProxy"),  QStringLiteral("edtAddress"),
        QStringLiteral("edtPort"),          QStringLiteral("edtUserName"),
        QStringLiteral("edtPassword"),      QStringLiteral("cmbEngine"),
        QStringLiteral("edtEngineAddress"), QStringLiteral("edtModel"),
        QStringLiteral("edtApiKey"),        QStringLiteral("chkUseWhenBlocked"),
        QStringLiteral("btnDefault"),       QStringLiteral("btnOk")};
    // Starting from the tab widget still walks the whole window's chain, which also reaches
    // btnDefault and btnOk outside the pages.
    QCOMPARE(tabOrderOf(pages(), tabOrder), tabOrder);
}

void TestOptions::showsTheSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("texts"); // of the four proxy edits

    // The file stores a full proxy, yet in no-proxy mode the edits open empty rather than showing
    // it.
    QTest::newRow("no proxy, with a stored one: empty greyed edits")
        << withNoProxy("1") << false << QStringList{{}, {}, {}, {}};
    QTest::newRow("manual: the stored values, editable")
        << withNoProxy("0") << true
        << QStringList{QStringLiteral("proxy.example"), QStringLiteral("3128"),
                       QStringLiteral("ann"), QStringLiteral("pa ss=word")};
}

void TestOptions::showsTheSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, manual);
    QFETCH(QStringList, texts);

    QVERIFY(openOptions(settings));
    QVERIFY(child<QCheckBox>("chkAutoPaste")->isChecked());
    QVERIFY(child<QCheckBox>("chkAutoCopy")->isChecked());
    QCOMPARE(child<QComboBox>("cmbLang")->currentText(), QStringLiteral("English"));
    QCOMPARE(child<QRadioButton>("rbNoProxy")->isChecked(), !manual);
    QCOMPARE(child<QRadioButton>("rbManuallyProxy")->isChecked(), manual);
    // Editable edits use the Base colour and read-only ones the Window colour, so the expected
    // colour follows the mode.
    const QColor background =
        QGuiApplication::palette().color(manual ? QPalette::Base : QPalette::Window);
    for (int i = 0; i < 4; ++i) {
        QLineEdit *proxyEdit = edit(ProxyEdits[i]);
        QCOMPARE(proxyEdit->text(), texts.at(i));
        QCOMPARE(proxyEdit->isReadOnly(), !manual);
        QCOMPARE(proxyEdit->palette().color(QPalette::Base), background);
    }
    // One '*' per character of the password: ten for "pa ss=word", none for the empty edit.
    QCOMPARE(edit("edtPassword")->displayText(), QString(texts.at(3).size(), u'*'));
}

void TestOptions::radioButtonsSetTheEditState()
{
    QVERIFY(openOptions(withNoProxy("1")));
    pages()->setCurrentIndex(1);
    const QColor face = QGuiApplication::palette().color(QPalette::Window);
    const QColor window = QGuiApplication::palette().color(QPalette::Base);
    // If the style gave both roles one colour the checks below could not tell the two states
    // apart.
    QVERIFY(face != window);

    // The Connection page was made current first so the radio button is visible and takes the
    // click.
    QTest::mouseClick(child<QRadioButton>("rbManuallyProxy"), Qt::LeftButton);
    for (const char *name : ProxyEdits) {
        QVERIFY(!edit(name)->isReadOnly());
        QCOMPARE(edit(name)->palette().color(QPalette::Base), window);
    }
    QTest::keyClicks(edit("edtAddress"), QStringLiteral("proxy.example"));
    QTest::keyClicks(edit("edtPassword"), QStringLiteral("abc"));
    QCOMPARE(edit("edtPassword")->displayText(), QStringLiteral("***"));

    QTest::mouseClick(child<QRadioButton>("rbNoProxy"), Qt::LeftButton);
    for (const char *name : ProxyEdits) {
        QVERIFY(edit(name)->isReadOnly());
        QCOMPARE(edit(name)->palette().color(QPalette::Base), face);
    }
    // Going back to no proxy changes only the edits' state; the typed texts stay, which
    // closingSavesEveryKey relies on.
    QCOMPARE(edit("edtAddress")->text(), QStringLiteral("proxy.example"));
    QCOMPARE(edit("edtPassword")->text(), QStringLiteral("abc"));
}

void TestOptions::closingSavesEveryKey_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("closeBox"); // else "&OK"
    QTest::addColumn<bool>("chooseNoProxy");
    // The whole file is compared, so every section the dialog writes must be listed, even those
    // absent before.
    QTest::addColumn<QStringList>("expected"); // the whole file afterwards

    // Written by every save; Translator reads back as 0 although StoredProxy holds 7.
    const QStringList general{QStringLiteral("General/DisplayLanguage=English"),
                              QStringLiteral("General/AutoPaste=1"),
                              QStringLiteral("General/AutoCopy=1"),
                              QStringLiteral("General/Translator=0"),
                              QStringLiteral("History/Keep=1"),
                              QStringLiteral("History/AnswerFromHistory=1"),
                              QStringLiteral("Engine/Kind=web"),
                              QStringLiteral("Engine/Address="),
                              QStringLiteral("Engine/Model="),
                              QStringLiteral("Engine/UseWhenBlocked=0"),
                              QStringLiteral("Speech/Rate=175"),
                              QStringLiteral("Speech/EnglishVoice="),
                              QStringLiteral("Speech/VietnameseVoice=")};
    const QStringList stored{QStringLiteral("Connection/Address=proxy.example"),
                             QStringLiteral("Connection/Port=3128"),
                             QStringLiteral("Connection/UserName=ann"),
                             QStringLiteral("Connection/Password=pa ss=word")};
    // Opening in no-proxy mode left the edits empty, so the save empties the stored proxy too.
    const QStringList emptied{
        QStringLiteral("Connection/NoProxy=1"), QStringLiteral("Connection/Address="),
        QStringLiteral("Connection/Port="), QStringLiteral("Connection/UserName="),
        QStringLiteral("Connection/Password=")};

    QTest::newRow("no proxy: the stored proxy is gone")
        << withNoProxy("1") << false << false << general + emptied;
    QTest::newRow("no proxy, close box") << withNoProxy("1") << true << false << general + emptied;
    QTest::newRow("manual") << withNoProxy("0") << false << false
                            << general + stored +
                                   QStringList{QStringLiteral("Connection/NoProxy=0")};
    QTest::newRow("manual, close box")
        << withNoProxy("0") << true << false
        << general + stored + QStringList{QStringLiteral("Connection/NoProxy=0")};
    // Unlike the first row, the edits were filled from the stored manual proxy before No Proxy was
    // chosen, so their texts are what gets saved.
    QTest::newRow("no proxy chosen: the edits' texts saved as they stand")
        << withNoProxy("0") << false << true
        << general + stored + QStringList{QStringLiteral("Connection/NoProxy=1")};
}

void TestOptions::closingSavesEveryKey()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, closeBox);
    QFETCH(bool, chooseNoProxy);
    QFETCH(QStringList, expected);

    QVERIFY(openOptions(settings));
    if (chooseNoProxy) {
        pages()->setCurrentIndex(1);
        QTest::mouseClick(child<QRadioButton>("rbNoProxy"), Qt::LeftButton);
    }
    if (closeBox)
        m_options->close();
    else
        QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);

    // Both OK and the close box save and hide the dialog when the close check passes.
    QVERIFY(!m_options->isVisible());
    // Whole maps are compared, so an extra key written by the dialog fails the row too.
    QCOMPARE(settingsKeys(), keys(expected));
}

void TestOptions::closeCheck_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("closeBox");
    // The edit that holds focus after the close check refuses; the dialog then stays open.
    QTest::addColumn<QString>("focus"); // empty: the dialog closes

    const QString address = QStringLiteral("edtAddress");
    const QString port = QStringLiteral("edtPort");
    QTest::newRow("no address") << QString() << QStringLiteral("3128") << false << address;
    QTest::newRow("no port") << QStringLiteral("proxy.example") << QString() << false << port;
    QTest::newRow("neither: the address first") << QString() << QString() << false << address;
    QTest::newRow("no address, close box")
        << QString() << QStringLiteral("3128") << true << address;
    QTest::newRow("no port, close box")
        << QStringLiteral("proxy.example") << QString() << true << port;
    // The address is checked only for being empty, so a blank passes, while the port must be a
    // number from 1 to 65535: "  ", "0" and "65536" are refused and "65535" accepted.
    QTest::newRow("a blank address counts as filled")
        << QStringLiteral(" ") << QStringLiteral("3128") << false << QString();
    QTest::newRow("blanks are no port")
        << QStringLiteral("proxy.example") << QStringLiteral("  ") << false << port;
    QTest::newRow("0 is no port") << QStringLiteral("proxy.example") << QStringLiteral("0") << false
                                  << port;
    QTest::newRow("65536 is no port")
        << QStringLiteral("proxy.example") << QStringLiteral("65536") << true << port;
    QTest::newRow("65535 is the last port")
        << QStringLiteral("proxy.example") << QStringLiteral("65535") << false << QString();
}

void TestOptions::closeCheck()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, closeBox);
    QFETCH(QString, focus);

    QVERIFY(openOptions(withNoProxy("0")));
    edit("edtAddress")->setText(address);
    edit("edtPort")->setText(port);
    // Focus is moved off both edits first, so the later focus check proves the refusal put focus
    // there.
    child<QCheckBox>("chkAutoPaste")->setFocus();
    // Taken after opening, so any write by a refused close would show as a difference.
    const QByteArray before = settingsBytes();

    if (closeBox)
        m_options->close();
    else
        QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);

    if (focus.isEmpty()) {
        QVERIFY(!m_options->isVisible());
        // A passed check saves the manual mode the dialog opened in.
        QCOMPARE(settingsKeys().value(QStringLiteral("Connection/NoProxy")), QStringLiteral("0"));
        return;
    }
    QVERIFY(m_options->isVisible());
    // The refusal switches to the Connection page, index 1, where the offending edit is.
    QCOMPARE(pages()->currentIndex(), 1);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(settingsBytes(), before);
}

void TestOptions::keys_data()
{
    QTest::addColumn<bool>("about"); // else Options
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    // Escape leaves Options open, Enter closes it only when OK has focus, while Escape closes
    // About.
    QTest::newRow("Options: Escape") << false << QString() << int(Qt::Key_Escape) << false;
    QTest::newRow("Options: Enter in an edit")
        << false << QStringLiteral("edtAddress") << int(Qt::Key_Return) << false;
    QTest::newRow("Options: Enter on a check box")
        << false << QStringLiteral("chkAutoPaste") << int(Qt::Key_Enter) << false;
    QTest::newRow("Options: Enter on OK")
        << false << QStringLiteral("btnOk") << int(Qt::Key_Return) << true;
    QTest::newRow("About: Escape") << true << QString() << int(Qt::Key_Escape) << true;
}

void TestOptions::keys()
{
    QFETCH(bool, about);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);

    QVERIFY(openOptions(withNoProxy("0")));
    std::unique_ptr<TfrmAbout> aboutBox;
    QDialog *dialog = m_options.get();
    // Options is hidden rather than destroyed, so pages() still works; the About box is built here
    // with no parent.
    if (about) {
        m_options->hide();
        aboutBox = std::make_unique<TfrmAbout>();
        aboutBox->show();
        QVERIFY(QTest::qWaitForWindowActive(aboutBox.get()));
        dialog = aboutBox.get();
    }
    if (!focus.isEmpty()) {
        QWidget *target = dialog->findChild<QWidget *>(focus);
        // Makes the page holding the target current first, since a widget on a hidden page cannot
        // take focus.
        for (int i = 0; i < pages()->count(); ++i)
            if (pages()->widget(i)->isAncestorOf(target))
                pages()->setCurrentIndex(i);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
    }
    const QByteArray before = settingsBytes();

    // Sent to whatever has focus; with no focus column that is the dialog's own first focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(dialog->isVisible(), !closes);
    // A key that did not close the dialog did not save either.
    if (!closes)
        QCOMPARE(settingsBytes(), before);
}

void TestOptions::storedLanguageName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");

    // An unknown stored name selects nothing, and OK then saves an empty language.
    QTest::newRow("no such language: no entry, saved empty")
        << QStringLiteral("Klingon") << QString() << QString();
    // The match ignores letter case, and the save writes the list's spelling, not the stored one.
    QTest::newRow("other letter case: selected")
        << QStringLiteral("vIETNAMESE") << QStringLiteral("Vietnamese")
        << QStringLiteral("Vietnamese");
}

void TestOptions::storedLanguageName()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, saved);

    QVERIFY(openOptions("[General]\r\nDisplayLanguage=" + stored.toUtf8() + "\r\n"));
    auto *languages = child<QComboBox>("cmbLang");
    QCOMPARE(languages->currentText(), shown);
    // currentIndex is -1 exactly when no entry is shown.
    QCOMPARE(languages->currentIndex() < 0, shown.isEmpty());

    QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(
        ReadIniString(settingsPath(), QStringLiteral("General"), QStringLiteral("DisplayLanguage")),
        saved);
}

void TestOptions::defaultWithoutEnglishSelectsNothing()
{
    // With English gone, Default has no entry to select and leaves the list with none rather than
    // falling back to another.
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("Languages/English.lng"))));
    QVERIFY(openOptions("[General]\r\nDisplayLanguage=Vietnamese\r\n"));
    QCOMPARE(child<QComboBox>("cmbLang")->currentText(), QStringLiteral("Vietnamese"));
    QTest::mouseClick(child<QPushButton>("btnDefault"), Qt::LeftButton);
    QCOMPARE(child<QComboBox>("cmbLang")->currentIndex(), -1);
}

void TestOptions::pickingALanguage()
{
    QVERIFY(openOptions(withNoProxy("0")));
    // A manual proxy without an address: the close check would refuse, the pick does not.
    pages()->setCurrentIndex(1);
    edit("edtAddress")->clear();
    pages()->setCurrentIndex(0);
    const QString mainCaption =
        m_main->findChild<QPushButton *>(QStringLiteral("btnTranslate"))->text();

    // Typing "V" selects the first entry starting with V, Vietnamese, the only such file among the
    // four; the change saves at once.
    QTest::keyClicks(child<QComboBox>("cmbLang"), QStringLiteral("V"));

    // The empty address is saved as it stands, since a pick skips the close check; the rest of the
    // proxy keeps its stored values.
    QCOMPARE(
        settingsKeys(),
        keys({QStringLiteral("General/DisplayLanguage=Vietnamese"),
              QStringLiteral("General/AutoPaste=1"), QStringLiteral("General/AutoCopy=1"),
              QStringLiteral("General/Translator=0"), QStringLiteral("Connection/NoProxy=0"),
              QStringLiteral("Connection/Address="), QStringLiteral("Connection/Port=3128"),
              QStringLiteral("Connection/UserName=ann"),
              QStringLiteral("Connection/Password=pa ss=word"), QStringLiteral("History/Keep=1"),
              QStringLiteral("History/AnswerFromHistory=1"), QStringLiteral("Engine/Kind=web"),
              QStringLiteral("Engine/Address="), QStringLiteral("Engine/Model="),
              QStringLiteral("Engine/UseWhenBlocked=0"), QStringLiteral("Speech/Rate=175"),
              QStringLiteral("Speech/EnglishVoice="), QStringLiteral("Speech/VietnameseVoice=")}));
    // The pick switches the global language file to the picked one, as a path relative to the
    // program folder.
    QCOMPARE(LanguageFile, QStringLiteral("./Languages/Vietnamese.lng"));
    // The dialog stays open and recaptions its controls, though its title stays as designed.
    QVERIFY(m_options->isVisible());
    const QString vietnamese = QStringLiteral("Vietnamese");
    QCOMPARE(m_options->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(child<QPushButton>("btnOk")->text(),
             languageText(vietnamese, "TfrmOptions", "btnOk_Caption"));
    QCOMPARE(pages()->tabText(0), languageText(vietnamese, "TfrmOptions", "tsGeneral_Caption"));
    QCOMPARE(child<QLabel>("labAddress")->text(),
             languageText(vietnamese, "TfrmOptions", "labAddress_Caption"));
    // The main window follows only when the dialog has closed.
    QCOMPARE(m_main->findChild<QPushButton *>(QStringLiteral("btnTranslate"))->text(), mainCaption);
}

void TestOptions::saveBy(const QString &how)
{
    // Any text other than "ok" and "close" picks Vietnamese, as failedSave_data's "pick" row does.
    if (how == QLatin1String("ok"))
        QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);
    else if (how == QLatin1String("close"))
        m_options->close();
    else
        QTest::keyClicks(child<QComboBox>("cmbLang"), QStringLiteral("V"));
}

void TestOptions::failedSave_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("OK") << QStringLiteral("ok");
    QTest::newRow("close box") << QStringLiteral("close");
    QTest::newRow("language pick") << QStringLiteral("pick");
}

void TestOptions::failedSave()
{
    QFETCH(QString, how);

    QVERIFY(openOptions(withNoProxy("1")));
    // A plain file named "blocker": a settings path that treats it as a folder cannot be written.
    QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Moved after openOptions, so loading succeeded and only the save fails.
    SettingsFile = m_dir->filePath(QStringLiteral("blocker/Tranzora.ini"));

    saveBy(how);

    // Exactly one message, naming the path that could not be written.
    QCOMPARE(takeMessages(), QStringList{QStringLiteral("Unable to write to ") + SettingsFile});
    QVERIFY(m_options->isVisible());
    // A failed pick neither resolves nor applies the language.
    QCOMPARE(LanguageFile, QStringLiteral("./Languages/English.lng"));
    // The dialog keeps its English captions.
    QCOMPARE(child<QPushButton>("btnOk")->text(), QStringLiteral("&OK"));
}

// Without a keyring, what the next load gives back is what was typed, quotes and blanks
// included.
void TestOptions::textsKeptAsTyped_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("double quotes") << QStringLiteral("\"secret\"");
    QTest::newRow("single quotes") << QStringLiteral("'pa55'");
    QTest::newRow("blanks around") << QStringLiteral("  padded  ");
    // 2047 characters of one byte each, the longest entry the next test's message allows.
    QTest::newRow("longest") << QString(2047, u'x');
}

void TestOptions::textsKeptAsTyped()
{
    QFETCH(QString, text);

    QVERIFY(openOptions(withNoProxy("0")));
    // The port takes digits alone; the other three keep any text.
    for (const char *name : ProxyEdits)
        edit(name)->setText(qstrcmp(name, "edtPort") == 0 ? QStringLiteral("3128") : text);
    QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);
    QVERIFY(!m_options->isVisible());

    // Reloaded from the file, so the check covers the whole round trip through save and load.
    const TParams loaded = Settings::loadParams(SettingsFile);
    QCOMPARE(loaded.Address, text);
    QCOMPARE(loaded.UserName, text);
    QCOMPARE(loaded.Password, text);
}

// A text that no form of the settings file keeps whole is refused with a message, whichever
// way the dialog saves, and nothing is saved: never a value cut short.
void TestOptions::textsThatCannotBeKept_data()
{
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");

    const QString tooLong =
        QStringLiteral("This entry is too long to be saved: at most 2047 bytes.");
    const QString lineBreak =
        QStringLiteral("This entry holds a line break, which cannot be saved.");
    QTest::newRow("long password, OK")
        << QStringLiteral("edtPassword") << QString(3000, u'x') << QStringLiteral("ok") << tooLong;
    // 1024 characters, but each takes two bytes in UTF-8: 2048 bytes, one past the 2047 limit.
    QTest::newRow("two-byte letters past the limit, close box")
        << QStringLiteral("edtUserName") << QString(1024, u'\u00e9') << QStringLiteral("close")
        << tooLong;
    // 2048 one-byte letters, again one past the limit.
    QTest::newRow("long address, language pick")
        << QStringLiteral("edtAddress") << QString(2048, u'a') << QStringLiteral("pick") << tooLong;
    QTest::newRow("line break in the password")
        << QStringLiteral("edtPassword") << QStringLiteral("pass\nword") << QStringLiteral("ok")
        << lineBreak;
    QTest::newRow("CR in the user name")
        << QStringLiteral("edtUserName") << QStringLiteral("user\r") << QStringLiteral("close")
        << lineBreak;
}

void TestOptions::textsThatCannotBeKept()
{
    QFETCH(QString, editName);
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(QString, message);

    QVERIFY(openOptions(withNoProxy("0")));
    QLineEdit *target = edit(qPrintable(editName));
    target->setText(text);
    // Proves the edit kept the text unchanged, line breaks included, so the refusal comes from the
    // save.
    QCOMPARE(target->text(), text);
    // Focus is moved off the edit, so the final check proves the refusal moved it back.
    child<QCheckBox>("chkAutoPaste")->setFocus();
    const QByteArray before = settingsBytes();

    // Each row takes a different route, and every route must refuse.
    saveBy(how);

    QCOMPARE(takeMessages(), QStringList{message});
    QVERIFY(m_options->isVisible());
    QCOMPARE(settingsBytes(), before);
    // The refusal shows the Connection page and focuses the edit whose text cannot be kept.
    QCOMPARE(pages()->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), target);
    // A refused pick leaves the language file unchanged.
    QCOMPARE(LanguageFile, QStringLiteral("./Languages/English.lng"));
}

// A settings file from another system, in Windows-1252: the dialog shows its values as they
// are, and a save leaves them so, in the file's own code page.
void TestOptions::settingsInWindows1252KeptBySave()
{
    // The values hold single bytes that are not valid UTF-8; the dialog shows them as the letters
    // compared below.
    const QByteArray before = "[General]\r\nDisplayLanguage=English\r\n[Connection]\r\n"
                              "NoProxy=0\r\nAddress=caf\xE9.local\r\nPort=3128\r\n"
                              "UserName=Jos\xE9\r\n";
    QVERIFY(openOptions(before));
    QCOMPARE(edit("edtAddress")->text(), QStringLiteral("café.local"));
    QCOMPARE(edit("edtUserName")->text(), QStringLiteral("José"));

    QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    const QByteArray after = settingsBytes();
    // Checked on the raw bytes, since settingsKeys decodes lines as UTF-8 and would not show the
    // file's own code page.
    QVERIFY2(after.contains("\r\nAddress=caf\xE9.local\r\n"), after.constData());
    QVERIFY2(after.contains("\r\nUserName=Jos\xE9\r\n"), after.constData());
    // And a load reads them back as the same letters.
    const TParams loaded = Settings::loadParams(SettingsFile);
    QCOMPARE(loaded.Address, QStringLiteral("café.local"));
    QCOMPARE(loaded.UserName, QStringLiteral("José"));
}

// ---- The translation service ----------------------------------------------------------------

void TestOptions::enginePageShowsTheSettings_data()
{
    QTest::addColumn<QByteArray>("engine"); // the [Engine] section
    // 0 the web service, 1 LibreTranslate, 2 the chat server, the order of the kinds array below.
    QTest::addColumn<int>("index");         // in the list of engines
    QTest::addColumn<QStringList>("texts"); // address, model, API key
    QTest::addColumn<bool>("whenBlocked");

    QTest::newRow("no section: the web service")
        << QByteArray() << 0 << QStringList{{}, {}, {}} << false;
    // An unknown kind falls back to the web service, yet its address is still shown.
    QTest::newRow("unknown kind: the web service")
        << QByteArray("[Engine]\r\nKind=babel\r\nAddress=http://x\r\n") << 0
        << QStringList{QStringLiteral("http://x"), {}, {}} << false;
    QTest::newRow("LibreTranslate with a key in the file")
        << QByteArray("[Engine]\r\nKind=libretranslate\r\nAddress=http://lt.lan:5000\r\n"
                      "ApiKey=k3y\r\nUseWhenBlocked=1\r\n")
        << 1 << QStringList{QStringLiteral("http://lt.lan:5000"), {}, QStringLiteral("k3y")}
        << true;
    QTest::newRow("a chat server and its model")
        << QByteArray("[Engine]\r\nKind=openai\r\nModel=llama3.1:8b\r\n") << 2
        << QStringList{{}, QStringLiteral("llama3.1:8b"), {}} << false;
}

void TestOptions::enginePageShowsTheSettings()
{
    QFETCH(QByteArray, engine);
    QFETCH(int, index);
    QFETCH(QStringList, texts);
    QFETCH(bool, whenBlocked);

    QVERIFY(openOptions(withNoProxy("1") + engine));
    const auto *combo = child<QComboBox>("cmbEngine");
    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(combo->itemText(0), QStringLiteral("The web service"));
    QCOMPARE(edit("edtEngineAddress")->text(), texts.at(0));
    QCOMPARE(edit("edtModel")->text(), texts.at(1));
    QCOMPARE(edit("edtApiKey")->text(), texts.at(2));
    // The API key is masked like a password.
    QCOMPARE(edit("edtApiKey")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QCheckBox>("chkUseWhenBlocked")->isChecked(), whenBlocked);
    // A placeholder shows the chosen engine's default address only for engines other than the web
    // service.
    const bool own = index != 0;
    const Translation::EngineKind kinds[] = {Translation::EngineKind::Web,
                                             Translation::EngineKind::LibreTranslate,
                                             Translation::EngineKind::OpenAI};
    QCOMPARE(edit("edtEngineAddress")->placeholderText(),
             own ? Translation::defaultAddress(kinds[index]) : QString());
}

// Without a keyring the key goes into the file, which is made readable by its owner alone
// first; the engine's keys are what the page shows.
void TestOptions::enginePageSaves_data()
{
    QTest::addColumn<QByteArray>("engine"); // the [Engine] section before
    QTest::addColumn<int>("index");         // chosen; -1 leaves the page alone
    QTest::addColumn<QStringList>("texts"); // typed into address, model, API key
    QTest::addColumn<bool>("whenBlocked");
    QTest::addColumn<QStringList>("expected"); // the [Engine] keys afterwards
    QTest::addColumn<bool>("ownerOnly");

    const QStringList web{QStringLiteral("Engine/Kind=web"), QStringLiteral("Engine/Address="),
                          QStringLiteral("Engine/Model="),
                          QStringLiteral("Engine/UseWhenBlocked=0")};
    // A save with the page untouched writes four keys and no ApiKey.
    QTest::newRow("untouched: the defaults")
        << QByteArray() << -1 << QStringList() << false << web << false;
    QTest::newRow("LibreTranslate with a key")
        << QByteArray() << 1
        << QStringList{QStringLiteral("http://lt.lan:5000"), {}, QStringLiteral("s3cret key")}
        << true
        << QStringList{QStringLiteral("Engine/Kind=libretranslate"),
                       QStringLiteral("Engine/Address=http://lt.lan:5000"),
                       QStringLiteral("Engine/Model="), QStringLiteral("Engine/UseWhenBlocked=1"),
                       QStringLiteral("Engine/ApiKey=s3cret key")}
        << true;
    QTest::newRow("a chat server without a key")
        << QByteArray() << 2 << QStringList{{}, QStringLiteral("qwen2.5:7b"), {}} << false
        << QStringList{QStringLiteral("Engine/Kind=openai"), QStringLiteral("Engine/Address="),
                       QStringLiteral("Engine/Model=qwen2.5:7b"),
                       QStringLiteral("Engine/UseWhenBlocked=0")}
        << false;
    // Switching back to the web service keeps the stored key in the file.
    QTest::newRow("back to the web service: the stored key stays")
        << QByteArray("[Engine]\r\nKind=libretranslate\r\nApiKey=k3y\r\n") << 0 << QStringList()
        << false << web + QStringList{QStringLiteral("Enrybr/CktCjt=d7z")} << false;
    // An emptied key is written as an empty ApiKey, not left at its stored value.
    QTest::newRow("the key taken away")
        << QByteArray("[Engine]\r\nKind=openai\r\nModel=m\r\nApiKey=k3y\r\n") << 2
        << QStringList{{}, QStringLiteral("m"), QStringLiteral("")} << false
        << QStringList{QStringLiteral("Engine/Kind=openai"), QStringLiteral("Engine/Address="),
                       QStringLiteral("Engine/Model=m"), QStringLiteral("Engine/UseWhenBlocked=0"),
                       QStringLiteral("Engine/ApiKey=")}
        << false;
}

void TestOptions::enginePageSaves()
{
    QFETCH(QByteArray, engine);
    QFETCH(int, index);
    QFETCH(QStringList, texts);
    QFETCH(bool, whenBlocked);
    QFETCH(QStringList, expected);
    QFETCH(bool, ownerOnly);

    QVERIFY(openOptions(withNoProxy("1") + engine));
    // Group and other read bits are set first, so the check below can see whether the save removed
    // them; only the row that typed a key expects them gone.
    QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther);
    if (index >= 0) {
        pages()->setCurrentIndex(2);
        child<QComboBox>("cmbEngine")->setCurrentIndex(index);
        const char *const edits[] = {"edtEngineAddress", "edtModel", "edtApiKey"};
        // Rows may give fewer than three texts, or none; only those given are typed.
        for (qsizetype i = 0; i < texts.size(); ++i)
            edit(edits[i])->setText(texts.at(i));
        child<QCheckBox>("chkUseWhenBlocked")->setChecked(whenBlocked);
    }
    QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);
    QVERIFY(!m_options->isVisible());

    Keys saved;
    const Keys all = settingsKeys();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key().startsWith(QLatin1String("Engine/")))
            saved.insert(it.key(), it.value());
    QCOMPARE(saved, keys(expected));
    // Only the group and other read bits are compared; the owner's bits are left out.
    QCOMPARE(QFile::permissions(settingsPath()) & (QFile::ReadGroup | QFile::ReadOther),
             ownerOnly ? QFile::Permissions() : QFile::ReadGroup | QFile::ReadOther);
    // Read back through the engine code's own readers, which must agree with the page and the
    // file.
    const Translation::EngineChoice choice = Translation::engineChoiceOf(SettingsFile);
    QCOMPARE(choice.onlyWhenBlocked, whenBlocked);
    // QMap::value gives an empty string when no ApiKey was written.
    QCOMPARE(Settings::readEngineApiKey(SettingsFile),
             saved.value(QStringLiteral("Engine/ApiKey")));
}

void TestOptions::speechPage_data()
{
    QTest::addColumn<QByteArray>("speech"); // the [Speech] section before
    QTest::addColumn<int>("rateShown");
    QTest::addColumn<QString>("vietnameseShown"); // the voice's name in the list
    QTest::addColumn<int>("rateSet");             // 0 leaves the page alone
    QTest::addColumn<int>("vietnameseIndex");
    QTest::addColumn<QStringList>("expected"); // the [Speech] keys afterwards

    // The default shows "Vietnamese (Northern)" but stores an empty voice, the usual voice being
    // no choice.
    QTest::newRow("untouched: the defaults")
        << QByteArray() << 175 << QStringLiteral("Vietnamese (Northern)") << 0 << 0
        << QStringList{QStringLiteral("Speech/Rate=175"), QStringLiteral("Speech/EnglishVoice="),
                       QStringLiteral("Speech/VietnameseVoice=")};
    // Index 2 is the southern voice, stored by its voice name.
    QTest::newRow("a slower rate and the southern voice")
        << QByteArray() << 175 << QStringLiteral("Vietnamese (Northern)") << 120 << 2
        << QStringList{QStringLiteral("Speech/Rate=120"), QStringLiteral("Speech/EnglishVoice="),
                       QStringLiteral("Speech/VietnameseVoice=aav/vi-VN-x-south")};
    QTest::newRow("stored: shown as stored, kept")
        << QByteArray("[Speech]\r\nRate=300\r\nVietnameseVoice=aav/vi-VN-x-central\r\n") << 300
        << QStringLiteral("Vietnamese (Central)") << 0 << 0
        << QStringList{QStringLiteral("Speech/Rate=300"), QStringLiteral("Speech/EnglishVoice="),
                       QStringLiteral("Speech/VietnameseVoice=aav/vi-VN-x-central")};
    // 9000 is shown and saved as 450; a stored voice not in the list shows the default and saves
    // empty.
    QTest::newRow("a rate beyond the synthesizer's, and a voice no longer installed")
        << QByteArray("[Speech]\r\nRate=9000\r\nVietnameseVoice=aav/gone\r\n") << 450
        << QStringLiteral("Vietnamese (Northern)") << 0 << 0
        << QStringList{QStringLiteral("Speech/Rate=450"), QStringLiteral("Speech/EnglishVoice="),
                       QStringLiteral("Speech/VietnameseVoice=")};
}

// The rate and each language's voice as stored; the usual voice is stored as no choice.
void TestOptions::speechPage()
{
    QFETCH(QByteArray, speech);
    QFETCH(int, rateShown);
    QFETCH(QString, vietnameseShown);
    QFETCH(int, rateSet);
    QFETCH(int, vietnameseIndex);
    QFETCH(QStringList, expected);

    QVERIFY(openOptions(withNoProxy("1") + speech));
    pages()->setCurrentIndex(3);
    auto *rate = child<QSpinBox>("spnSpeechRate");
    auto *vietnamese = child<QComboBox>("cmbVietnameseVoice");
    QCOMPARE(rate->value(), rateShown);
    QCOMPARE(vietnamese->currentText(), vietnameseShown);
    // More than one voice is installed for each language: both lists offer a choice.
    QVERIFY(vietnamese->isEnabled() && vietnamese->count() > 1);
    QVERIFY(child<QComboBox>("cmbEnglishVoice")->isEnabled());
    // The rate and the voice are set together; rows with rateSet 0 save the page as shown.
    if (rateSet > 0) {
        rate->setValue(rateSet);
        vietnamese->setCurrentIndex(vietnameseIndex);
    }
    QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    Keys saved;
    const Keys all = settingsKeys();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key().startsWith(QLatin1String("Speech/")))
            saved.insert(it.key(), it.value());
    // Only the Speech section is compared.
    QCOMPARE(saved, keys(expected));
}

void TestOptions::captionsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"English", "Vietnamese", "Chinese-Simp", "Chinese-Trad"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestOptions::captionsFollowTheLanguage()
{
    QFETCH(QString, language);

    QVERIFY(openOptions("[General]\r\nDisplayLanguage=" + language.toUtf8() + "\r\n"));
    // The dialogs' own captions stay as designed in every language.
    QCOMPARE(m_options->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(pages()->tabText(1), languageText(language, "TfrmOptions", "tsConnection_Caption"));
    QCOMPARE(child<QGroupBox>("rgProxySettings")->title(),
             languageText(language, "TfrmOptions", "rgProxySettings_Caption"));
    QCOMPARE(child<QRadioButton>("rbNoProxy")->text(),
             languageText(language, "TfrmOptions", "rbNoProxy_Caption"));
    QCOMPARE(child<QPushButton>("btnDefault")->text(),
             languageText(language, "TfrmOptions", "btnDefault_Caption"));
    QCOMPARE(pages()->tabText(2), languageText(language, "TfrmOptions", "tsEngine_Caption"));
    QCOMPARE(child<QCheckBox>("chkUseWhenBlocked")->text(),
             languageText(language, "TfrmOptions", "chkUseWhenBlocked_Caption"));
    // Item 2 of the engine list is the chat server.
    QCOMPARE(child<QComboBox>("cmbEngine")->itemText(2),
             languageText(language, "TfrmOptions", "strEngineOpenAI"));
    // However long the wording, a label shows all of it and ends before the edit it names.
    for (const char *name : {"labAddress", "labPort", "labUserName", "labPassword"}) {
        const auto *label = child<QLabel>(name);
        // Each label ends left of the edit it is the buddy of, whatever the length of the
        // translated caption.
        QVERIFY2(label->geometry().right() < label->buddy()->x(), name);
        // textProblem is called again only to print the problem it found.
        QVERIFY2(LayoutChecks::textProblem(label).isEmpty(),
                 qPrintable(LayoutChecks::textProblem(label)));
    }

    // Built without a parent, in the language the dialog loaded; its labels come from Maker, only
    // the button is translated.
    TfrmAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    const auto labelText = [&about](const char *name) {
        return about.findChild<QLabel *>(QString::fromLatin1(name))->text();
    };
    QCOMPARE(labelText("labProduct"), QString::fromLatin1(Maker::ProductLabel));
    QCOMPARE(labelText("labVer"), QString::fromLatin1(Maker::VersionLabel));
    QCOMPARE(labelText("labCopy"), QString::fromUtf8(Maker::CopyrightLine));
    QCOMPARE(about.findChild<QPushButton *>(QStringLiteral("btnOk"))->text(),
             languageText(language, "TfrmAbout", "btnOk_Caption"));
}

void TestOptions::portField_data()
{
    QTest::addColumn<QString>("stored"); // the port in the settings file
    QTest::addColumn<QString>("typed");  // then typed at the end of the field
    QTest::addColumn<bool>("noProxy");   // then "No Proxy" chosen
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("rejected"); // a key was refused, and the reason shown
    QTest::addColumn<QString>("saved"); // null: the dialog stays open

    const QString none;
    QTest::newRow("digits") << none << QStringLiteral("8080") << false << QStringLiteral("8080")
                            << false << QStringLiteral("8080");
    QTest::newRow("letters refused") << none << QStringLiteral("80a8x0") << false
                                     << QStringLiteral("8080") << true << QStringLiteral("8080");
    // The sixth digit is refused, leaving 65535, which is still a port and saved.
    QTest::newRow("a sixth digit refused")
        << none << QStringLiteral("655350") << false << QStringLiteral("65535") << true
        << QStringLiteral("65535");
    // The final "6" would make 65536, past 65535, so it is refused and "6553" stays.
    QTest::newRow("past 65535 refused") << none << QStringLiteral("65536") << false
                                        << QStringLiteral("6553") << true << QStringLiteral("6553");
    // "0" is taken while typing but marked wrong, and OK refuses it.
    QTest::newRow("0 is shown as wrong")
        << none << QStringLiteral("0") << false << QStringLiteral("0") << false << QString();
    // A stored non-number is shown as it is, marked wrong, and keeps the dialog open.
    QTest::newRow("a stored port that is no port") << QStringLiteral("abc") << QString() << false
                                                   << QStringLiteral("abc") << false << QString();
    QTest::newRow("no proxy: a wrong port is saved empty")
        << QStringLiteral("abc") << QString() << true << QStringLiteral("abc") << false
        << QString(u""_qs);
}

// The field takes only port numbers, shows while typing what is wrong and why, and a port
// that is no port is never written.
void TestOptions::portField()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, noProxy);
    QFETCH(QString, shown);
    QFETCH(bool, rejected);
    QFETCH(QString, saved);

    QVERIFY(openOptions(
        "[Connection]\r\nNoProxy=0\r\nAddress=proxy.example\r\nPort=" + stored.toUtf8() + "\r\n"));
    pages()->setCurrentIndex(1);
    QLineEdit *port = edit("edtPort");
    const QString hint = languageText(QStringLiteral("English"), "TfrmOptions", "strPortHint");
    const QColor normal = QGuiApplication::palette().color(QPalette::Text);
    QVERIFY(!port->placeholderText().isEmpty());
    port->setFocus();
    // The cursor goes to the end, so typed characters are appended to the stored text.
    port->end(false);
    // Clears any earlier tooltip, so the QTRY below sees the one shown for a refused key.
    QToolTip::hideText();
    QTest::keyClicks(port, typed);

    QCOMPARE(port->text(), shown);
    QCOMPARE(port->toolTip(), hint);
    // The tooltip appears some time after the refused key, so it is polled.
    if (rejected)
        QTRY_COMPARE(QToolTip::text(), hint);
    // The port is marked wrong when OK is to be refused, or, in the no-proxy row, when it holds a
    // stored non-number.
    const bool wrong = saved.isNull() || noProxy;
    // A wrong port is drawn in a text colour other than the palette's.
    QCOMPARE(port->palette().color(QPalette::Text) != normal, wrong);
    QCOMPARE(port->accessibleDescription(), wrong ? hint : QString());

    if (noProxy)
        QTest::mouseClick(child<QRadioButton>("rbNoProxy"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("btnOk"), Qt::LeftButton);
    if (saved.isNull()) {
        QVERIFY(m_options->isVisible());
        QCOMPARE(QApplication::focusWidget(), port);
        // A refused OK leaves the stored port in the file.
        QCOMPARE(settingsKeys().value(QStringLiteral("Connection/Port")), stored);
        return;
    }
    QVERIFY(!m_options->isVisible());
    QCOMPARE(settingsKeys().value(QStringLiteral("Connection/Port")), saved);
}

// Picking a language saves every key without the close check; the port still has to be one.
void TestOptions::languagePickNeverSavesABadPort()
{
    QVERIFY(openOptions(withNoProxy("0")));
    pages()->setCurrentIndex(1);
    edit("edtPort")->clear();
    // "0" typed into an emptied edit: a value the port field takes but marks as wrong.
    QTest::keyClicks(edit("edtPort"), QStringLiteral("0"));
    pages()->setCurrentIndex(0);

    QTest::keyClicks(child<QComboBox>("cmbLang"), QStringLiteral("V"));

    // The pick saves the language as usual.
    QCOMPARE(settingsKeys().value(QStringLiteral("General/DisplayLanguage")),
             QStringLiteral("Vietnamese"));
    // The port is written empty rather than as "0", while the edit keeps showing what was typed.
    QCOMPARE(settingsKeys().value(QStringLiteral("Connection/Port")), QString(u""_qs));
    QCOMPARE(edit("edtPort")->text(), QStringLiteral("0"));
}

// ---- Through the main window's Help menu --------------------------------------------------

void TestOptions::defaultThenOkThroughTheMainWindow()
{
    // The file starts in Vietnamese with a manual proxy, the opposite of what Default sets.
    QVERIFY(openMain("[General]\r\nDisplayLanguage=Vietnamese\r\nAutoPaste=1\r\nAutoCopy=1\r\n"
                     "[Connection]\r\nNoProxy=0\r\nAddress=proxy.example\r\nPort=3128\r\n"
                     "UserName=ann\r\nPassword=pa ss=word\r\n"));
    QAction *miOptions = m_main->findChild<QAction *>(QStringLiteral("miOptions"));
    auto *btnTranslate = m_main->findChild<QPushButton *>(QStringLiteral("btnTranslate"));
    const QString vietnamese = QStringLiteral("Vietnamese");
    const QString translateInVietnamese =
        languageText(vietnamese, "TfrmMain", "btnTranslate_Caption");
    QCOMPARE(btnTranslate->text(), translateInVietnamese);

    // Filled inside the modal handler and checked once whenModal returns; the initial values are
    // the opposite of those expected, so a handler that never ran fails the checks.
    struct Seen
    {
        bool autoPaste = true, autoCopy = true, noProxy = false, readOnly = false;
        QString language, address, caption;
        bool savedNothing = false;
    } seen;
    const QByteArray before = settingsBytes();
    QString failure = whenModal(
        [miOptions] { miOptions->trigger(); },
        [&](QDialog *dialog) {
            // Default clears both check boxes, selects English and chooses no proxy.
            dialog->findChild<QPushButton *>(QStringLiteral("btnDefault"))->click();
            seen.autoPaste =
                dialog->findChild<QCheckBox *>(QStringLiteral("chkAutoPaste"))->isChecked();
            seen.autoCopy =
                dialog->findChild<QCheckBox *>(QStringLiteral("chkAutoCopy"))->isChecked();
            seen.language =
                dialog->findChild<QComboBox *>(QStringLiteral("cmbLang"))->currentText();
            seen.noProxy =
                dialog->findChild<QRadioButton *>(QStringLiteral("rbNoProxy"))->isChecked();
            auto *address = dialog->findChild<QLineEdit *>(QStringLiteral("edtAddress"));
            // No proxy makes the address read-only, but its text stays.
            seen.readOnly = address->isReadOnly();
            seen.address = address->text();
            seen.caption = dialog->findChild<QPushButton *>(QStringLiteral("btnDefault"))->text();
            // Default itself writes nothing; only OK saves.
            seen.savedNothing = settingsBytes() == before;
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QVERIFY(!seen.autoPaste);
    QVERIFY(!seen.autoCopy);
    QCOMPARE(seen.language, QStringLiteral("English"));
    QVERIFY(seen.noProxy);
    QVERIFY(seen.readOnly);
    QCOMPARE(seen.address, QStringLiteral("proxy.example"));
    // Not switched: the dialog stayed in its language, and nothing was saved before "&OK".
    QCOMPARE(seen.caption, languageText(vietnamese, "TfrmOptions", "btnDefault_Caption"));
    QVERIFY(seen.savedNothing);
    // The proxy values are saved although no proxy was chosen, as the edits still held them.
    QCOMPARE(
        settingsKeys(),
        keys({QStringLiteral("General/DisplayLanguage=English"),
              QStringLiteral("General/AutoPaste=0"), QStringLiteral("General/AutoCopy=0"),
              QStringLiteral("General/Translator=0"), QStringLiteral("Connection/NoProxy=1"),
              QStringLiteral("Connection/Address=proxy.example"),
              QStringLiteral("Connection/Port=3128"), QStringLiteral("Connection/UserName=ann"),
              QStringLiteral("Connection/Password=pa ss=word"), QStringLiteral("History/Keep=1"),
              QStringLiteral("History/AnswerFromHistory=1"), QStringLiteral("Engine/Kind=web"),
              QStringLiteral("Engine/Address="), QStringLiteral("Engine/Model="),
              QStringLiteral("Engine/UseWhenBlocked=0"), QStringLiteral("Speech/Rate=175"),
              QStringLiteral("Speech/EnglishVoice="), QStringLiteral("Speech/VietnameseVoice=")}));
    // The saved English is not applied yet: the language file and the main window stay Vietnamese.
    QCOMPARE(LanguageFile, QStringLiteral("./Languages/Vietnamese.lng"));
    QCOMPARE(btnTranslate->text(), translateInVietnamese);
    QVERIFY(!Params.AutoPaste);
    QVERIFY(Params.NoProxy);
    // The dialog opened from the menu was destroyed after it closed.
    QVERIFY(!findTopLevel("TfrmOptions"));

    // The next opening resolves the saved language; the main window follows at its close.
    QString captionNextTime;
    failure =
        whenModal([miOptions] { miOptions->trigger(); },
                  [&](QDialog *dialog) {
                      captionNextTime =
                          dialog->findChild<QPushButton *>(QStringLiteral("btnDefault"))->text();
                      dialog->close();
                  });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The next opening applies English to the dialog's captions, and closing it brings the main
    // window along.
    QCOMPARE(captionNextTime, QStringLiteral("Default"));
    QCOMPARE(LanguageFile, QStringLiteral("./Languages/English.lng"));
    QCOMPARE(btnTranslate->text(), QStringLiteral("&Translate"));
}

void TestOptions::mainWindowFollowsWhenTheDialogCloses()
{
    QVERIFY(openMain("[General]\r\nDisplayLanguage=English\r\n"));
    auto *btnTranslate = m_main->findChild<QPushButton *>(QStringLiteral("btnTranslate"));
    QString mainWhileOpen;
    QString dialogCaption;
    QAction *miOptions = m_main->findChild<QAction *>(QStringLiteral("miOptions"));
    const QString failure =
        whenModal([miOptions] { miOptions->trigger(); },
                  [&](QDialog *dialog) {
                      // The pick switches the dialog to Vietnamese while it is open.
                      QTest::keyClicks(dialog->findChild<QComboBox *>(QStringLiteral("cmbLang")),
                                       QStringLiteral("V"));
                      // Read while the dialog is still open: the main window has not followed yet.
                      mainWhileOpen = btnTranslate->text();
                      dialogCaption =
                          dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->text();
                      dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
                  });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QString vietnamese = QStringLiteral("Vietnamese");
    QCOMPARE(mainWhileOpen, QStringLiteral("&Translate"));
    QCOMPARE(dialogCaption, languageText(vietnamese, "TfrmOptions", "btnOk_Caption"));
    // After OK closes the dialog, the main window shows the Vietnamese caption.
    QCOMPARE(btnTranslate->text(), languageText(vietnamese, "TfrmMain", "btnTranslate_Caption"));
    QCOMPARE(Params.DisplayLanguage, vietnamese);
    QVERIFY(!findTopLevel("TfrmOptions"));
}

void TestOptions::aboutLeavesTheSettingsAlone()
{
    QVERIFY(openMain(withNoProxy("0")));
    const QByteArray before = settingsBytes();
    // A copy of Params as the main window loaded it, compared after the About box closes.
    const TParams loaded = Params;
    QString title;
    QString product;
    QAction *miAbout = m_main->findChild<QAction *>(QStringLiteral("miAbout"));
    const QString failure =
        whenModal([miAbout] { miAbout->trigger(); },
                  [&](QDialog *dialog) {
                      title = dialog->windowTitle();
                      product = dialog->findChild<QLabel *>(QStringLiteral("labProduct"))->text();
                      // Escape closes the About box, as keys checks for the non-modal one.
                      QTest::keyClick(dialog, Qt::Key_Escape);
                  });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(title, QStringLiteral("About"));
    QCOMPARE(product, QString::fromLatin1(Maker::ProductLabel));
    QCOMPARE(settingsBytes(), before);
    // The fields are turned into strings so a failed QCOMPARE prints which one changed.
    const auto fields = [](const TParams &p) {
        return QStringList{QString::number(p.Direction),
                           QString::number(p.AutoPaste),
                           QString::number(p.AutoCopy),
                           p.DisplayLanguage,
                           QString::number(p.NoProxy),
                           p.Address,
                           p.Port,
                           p.UserName,
                           p.Password};
    };
    QCOMPARE(fields(Params), fields(loaded));
    QVERIFY(!findTopLevel("TfrmAbout"));
}

// QtTest creates the application and runs the private slots in declaration order, with init and
// cleanup around each row.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
