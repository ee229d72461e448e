// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/frm_Main.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Secrets.h"
#include "app/settings/Settings.h"
#include "KeyringTests.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <chrono>
#include <memory>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using ModalDialogs::whenModal;

// The Options dialog on a desktop whose keyring takes the proxy password and never answers
// (run_with_keyring.py --silent starts one on a private session bus). Saving must not wait for
// it: the dialog goes at once, and after the keyring's deadline the password is in the
// settings file, readable by its owner alone, and the status bar says so.
class TestSilentKeyring final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passwordGoesToTheFile_data();
    void passwordGoesToTheFile();
    void apiKeyGoesToTheFile();
    void silentKeyringLeavesTheTranslationGoing();

private:
    std::unique_ptr<ProgramFolder> m_dir;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<ModalWatchdog> m_watchdog;
    QStringList m_messages;
};

namespace {

// Far below the keyring's deadline, and far above what closing a dialog takes.
constexpr auto AtOnce = std::chrono::milliseconds(Secrets::WriteWait) / 2;
constexpr auto AfterTheDeadline = std::chrono::milliseconds(3 * Secrets::WriteWait);

int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

void TestSilentKeyring::initTestCase()
{
    if (qEnvironmentVariable("TRANZORA_TEST_KEYRING") != u"silent"_s)
        QSKIP("Runs under run_with_keyring.py --silent");
    REQUIRE_TEST_KEYRING("silent");
}

void TestSilentKeyring::init()
{
    m_dir = std::make_unique<ProgramFolder>(QStringList{u"QuillorySys.DLL"_s, u"Languages"_s});
    QVERIFY(m_dir->isValid());
    SettingsFile = m_dir->filePath(QLatin1String(SettingsFileName));
    QVERIFY(writeBytes(SettingsFile, "[General]\nDisplayLanguage=English\n[Connection]\n"
                                     "NoProxy=0\nAddress=proxy.example\nPort=3128\n"));
    QVERIFY(QFile::setPermissions(SettingsFile, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
    m_messages.clear();
    MessageBox::setRecorder([this](const QString &, const QString &text) { m_messages << text; });
    m_watchdog = std::make_unique<ModalWatchdog>();
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestSilentKeyring::cleanup()
{
    m_main.reset();
    MessageBox::setRecorder(nullptr);
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void TestSilentKeyring::passwordGoesToTheFile_data()
{
    QTest::addColumn<bool>("pickLanguage"); // a save while the dialog stays open comes first

    QTest::newRow("OK") << false;
    QTest::newRow("language pick, then OK") << true;
}

void TestSilentKeyring::passwordGoesToTheFile()
{
    QFETCH(bool, pickLanguage);

    QElapsedTimer clock;
    qint64 pickTook = 0;
    bool openAfterPick = false;
    const QString failure =
        whenModal([this] { m_main->findChild<QAction *>(u"miOptions"_s)->trigger(); },
                  [&](QDialog *dialog) {
                      dialog->findChild<QLineEdit *>(u"edtPassword"_s)->setText(u"s3cret"_s);
                      if (pickLanguage) {
                          clock.start();
                          QTest::keyClicks(dialog->findChild<QComboBox *>(u"cmbLang"_s), u"V"_s);
                          pickTook = clock.elapsed();
                          openAfterPick = dialog->isVisible();
                      }
                      clock.start();
                      dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
                  });
    const qint64 closeTook = clock.elapsed();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QVERIFY2(closeTook < AtOnce.count(), qPrintable(u"closing took %1 ms"_s.arg(closeTook)));
    if (pickLanguage) {
        QVERIFY2(pickTook < AtOnce.count(), qPrintable(u"the pick took %1 ms"_s.arg(pickTook)));
        QVERIFY(openAfterPick);
    }
    // Reloaded as the dialog closed, the settings hold the password the keyring has yet to
    // answer for; the file does not.
    QCOMPARE(Params.Password, u"s3cret"_s);
    QCOMPARE(ReadIniString(SettingsFile, u"Connection"_s, u"Password"_s), QString());
    QCOMPARE(Settings::readPendingPassword(SettingsFile), u"s3cret"_s);

    QTRY_COMPARE_WITH_TIMEOUT(ReadIniString(SettingsFile, u"Connection"_s, u"Password"_s),
                              u"s3cret"_s, int(AfterTheDeadline.count()));
    QCOMPARE(modeOf(SettingsFile), 0600);
    // In the language the main window speaks by then.
    const QString language = pickLanguage ? u"Vietnamese"_s : u"English"_s;
    const QString expected = ReadIniString(m_dir->filePath(u"Languages/"_s + language + u".lng"_s),
                                           u"TfrmMain"_s, u"strPasswordInSettingsFile"_s)
                                 .arg(QDir::toNativeSeparators(SettingsFile));
    QVERIFY(expected.contains(SettingsFile));
    QCOMPARE(m_main->findChild<QStatusBar *>(u"Bar"_s)->currentMessage(), expected);
    // The next start reads it from the file, without asking the keyring.
    bool pending = true;
    const TParams next = Settings::loadParams(SettingsFile, Settings::Keyring::Later, &pending);
    QVERIFY(!pending);
    QCOMPARE(next.Password, u"s3cret"_s);
}

// The engine's API key, handed to a keyring that never answers, goes to the owner-only file
// after the deadline, and the status bar says so.
void TestSilentKeyring::apiKeyGoesToTheFile()
{
    QElapsedTimer clock;
    const QString failure =
        whenModal([this] { m_main->findChild<QAction *>(u"miOptions"_s)->trigger(); },
                  [&](QDialog *dialog) {
                      auto *engine = dialog->findChild<QComboBox *>(u"cmbEngine"_s);
                      engine->setCurrentIndex(engine->findData(u"libretranslate"_s));
                      dialog->findChild<QLineEdit *>(u"edtApiKey"_s)->setText(u"k-1"_s);
                      clock.start();
                      dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
                  });
    const qint64 closeTook = clock.elapsed();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(closeTook < AtOnce.count(), qPrintable(u"closing took %1 ms"_s.arg(closeTook)));
    QCOMPARE(ReadIniString(SettingsFile, u"Engine"_s, u"ApiKey"_s), QString());

    QTRY_COMPARE_WITH_TIMEOUT(ReadIniString(SettingsFile, u"Engine"_s, u"ApiKey"_s), u"k-1"_s,
                              int(AfterTheDeadline.count()));
    QCOMPARE(modeOf(SettingsFile), 0600);
    const QString expected = ReadIniString(m_dir->filePath(u"Languages/English.lng"_s),
                                           u"TfrmMain"_s, u"strApiKeyInSettingsFile"_s)
                                 .arg(QDir::toNativeSeparators(SettingsFile));
    QVERIFY(expected.contains(SettingsFile));
    QCOMPARE(m_main->findChild<QStatusBar *>(u"Bar"_s)->currentMessage(), expected);
}

// The proxy password waited for when Translate needs it: after Secrets::ReadWait the request goes
// on without it, the status bar says why, and the next Translate asks the keyring again.
void TestSilentKeyring::silentKeyringLeavesTheTranslationGoing()
{
    auto *source = m_main->findChild<HtmlPane *>(u"E1"_s);
    auto *result = m_main->findChild<HtmlPane *>(u"e2"_s);
    auto *translate = m_main->findChild<QPushButton *>(u"btnTranslate"_s);
    auto *bar = m_main->findChild<QStatusBar *>(u"Bar"_s);
    const QString silent = ReadIniString(m_dir->filePath(u"Languages/English.lng"_s), u"TfrmMain"_s,
                                         u"strKeyringSilent"_s)
                               .arg(std::chrono::seconds(Secrets::ReadWait).count());
    QVERIFY(silent.contains(u"5"_s));
    // A proxy that refuses at once; nothing listens on port 1.
    Params.Address = u"127.0.0.1"_s;
    Params.Port = u"1"_s;
    m_main->ApplyProxySettings();
    for (int time = 0; time < 2; ++time) {
        // The window paints meanwhile: a timer of the window's runs during the wait.
        bool ticked = false;
        QTimer::singleShot(100, m_main.get(), [&ticked] { ticked = true; });
        source->SetText(u"Hello"_s);
        translate->click();
        QVERIFY(ticked);
        QCOMPARE(bar->currentMessage(), silent);
        QVERIFY(Params.Password.isEmpty());
        QVERIFY2(result->GetText().contains(u"127.0.0.1:1"_s), qPrintable(result->GetText()));
        QVERIFY(translate->isEnabled());
        bar->clearMessage();
    }
}

QTEST_MAIN(TestSilentKeyring)
#include "tst_silentkeyring.moc"
