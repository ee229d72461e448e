// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/Error.h"
#include "app/settings/Secrets.h"
#include "app/settings/Settings.h"
#include "KeyringTests.h"
#include "TestFiles.h"

#include <chrono>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Two runs of one program. Under CTest's tst_secrets no keyring answers (the session bus
// address leads nowhere), and the password must fall back to the settings file. Under
// tst_secrets_keyring, run_with_keyring.py starts a private bus and keyring first and sets
// TRANZORA_TEST_KEYRING; the session bus is fixed at the first D-Bus connection, so the two
// cannot share a process.

namespace {

constexpr int NoFile = -1;
const QString NothingStored = u"(nothing stored)"_s;

QString stored(const QString &settingsFile)
{
    return Secrets::readProxyPassword(settingsFile).value_or(NothingStored);
}

bool writeBytes(const QString &path, const QByteArray &bytes, int mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

int modeOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return NoFile;
    return int(info.st_mode & 07777);
}

// Regular files under the folder that hold the text as it is.
QStringList filesContaining(const QString &dir, const QByteArray &text)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (fileBytes(path).contains(text))
            found << path;
    }
    return found;
}

// A file as a user may have it: CR LF endings, a comment, keys on both sides of the
// password, and a password saved in the clear by an older version.
const QByteArray OldFile = "[General]\r\n"
                           "Direction=1\r\n"
                           "; proxy at work\r\n"
                           "[Connection]\r\n"
                           "NoProxy=0\r\n"
                           "Address=proxy.example\r\n"
                           "UserName=minh\r\n"
                           "Password=old secret\r\n"
                           "Port=3128\r\n";

QByteArray withPassword(QByteArray file, const QByteArray &value)
{
    return file.replace("Password=old secret", "Password=" + value);
}

constexpr auto AnswerWait = std::chrono::milliseconds(2 * Secrets::WriteWait);

// Hands the password to the keyring and waits for its answer: whether it stored it.
bool handToKeyring(const QString &settingsFile, const QString &password)
{
    std::optional<bool> answer;
    QObject context;
    Secrets::writeProxyPassword(settingsFile, password, &context,
                                [&answer](bool stored) { answer = stored; });
    return QTest::qWaitFor([&answer] { return answer.has_value(); }, int(AnswerWait.count())) &&
           *answer;
}

// Saves the password the way the Options dialog does, and waits until the keyring has taken
// it; false when it went into the settings file instead.
bool saveIntoKeyring(const QString &settingsFile, const QString &password)
{
    QSignalSpy inKeyring(&Settings::PasswordSaves::instance(),
                         &Settings::PasswordSaves::keptInKeyring);
    QSignalSpy inFile(&Settings::PasswordSaves::instance(), &Settings::PasswordSaves::keptInFile);
    Settings::writeProxyPassword(settingsFile, password);
    return QTest::qWaitFor([&] { return inKeyring.size() + inFile.size() > 0; },
                           int(AnswerWait.count())) &&
           inKeyring.size() == 1 && inFile.isEmpty();
}

} // namespace

class TestSecretsFallback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noKeyring_data();
    void noKeyring();
    void savedIntoKey_data();
    void savedIntoKey();
    void fileThatCannotBeMadeOwnerOnly();
    void keyRead_data();
    void keyRead();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    QByteArray m_busAddress;
    QByteArray m_runtimeDir;
};

void TestSecretsFallback::initTestCase()
{
    // The keyring library could keep secrets in a plain-text file under the home folder
    // when no keyring answers; a private home shows whether it did.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(u".config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(u".local/share"_s)));
    m_busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    m_runtimeDir = qgetenv("XDG_RUNTIME_DIR");
}

void TestSecretsFallback::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(u"Tranzora.ini"_s);
}

void TestSecretsFallback::cleanup()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    if (m_runtimeDir.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_runtimeDir);
}

// Every way of having no session bus must answer "no keyring" at once; without an address
// the D-Bus libraries would otherwise autolaunch a bus of their own.
void TestSecretsFallback::noKeyring_data()
{
    QTest::addColumn<QString>("address"); // null: unset
    QTest::addColumn<bool>("runtimeDir");

    QTest::newRow("address leads nowhere") << u"unix:path=/nonexistent/tranzora-bus"_s << true;
    QTest::newRow("no address, no per-user bus") << QString() << true;
    QTest::newRow("empty address, no runtime folder") << u""_s << false;
}

void TestSecretsFallback::noKeyring()
{
    QFETCH(QString, address);
    QFETCH(bool, runtimeDir);

    if (address.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    if (runtimeDir)
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    else
        qunsetenv("XDG_RUNTIME_DIR");

    QCOMPARE(stored(m_file), NothingStored);
    QVERIFY(!handToKeyring(m_file, u"s3cret"_s));
    QVERIFY(!handToKeyring(m_file, QString()));
    QVERIFY(!QFile::exists(m_file));
}

void TestSecretsFallback::savedIntoKey_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("modeAfter");

    QTest::newRow("new file") << QByteArray() << NoFile << u"s3cret"_s
                              << QByteArray("[Connection]\nPassword=s3cret\n") << 0600;
    QTest::newRow("file open to others")
        << OldFile << 0644 << u"mật khẩu=1 2"_s << withPassword(OldFile, "mật khẩu=1 2") << 0600;
    QTest::newRow("file open to group")
        << OldFile << 0660 << u"x"_s << withPassword(OldFile, "x") << 0600;
    // Nothing secret is left in the file, so it stays as open as the user made it.
    QTest::newRow("empty password")
        << OldFile << 0644 << QString() << withPassword(OldFile, "") << 0644;
}

void TestSecretsFallback::savedIntoKey()
{
    QFETCH(QByteArray, before);
    QFETCH(int, modeBefore);
    QFETCH(QString, password);
    QFETCH(QByteArray, after);
    QFETCH(int, modeAfter);

    if (modeBefore != NoFile)
        QVERIFY(writeBytes(m_file, before, modeBefore));

    Settings::writeProxyPassword(m_file, password);
    QCOMPARE(fileBytes(m_file), after);
    QCOMPARE(modeOf(m_file), modeAfter);
    QCOMPARE(Settings::loadParams(m_file).Password, password);

    // Every later save replaces the file: the replacement must stay as closed.
    WriteIniInteger(m_file, u"General"_s, u"Direction"_s, 0);
    QCOMPARE(modeOf(m_file), modeAfter);
    QCOMPARE(Settings::loadParams(m_file).Password, password);

    if (!password.isEmpty())
        QCOMPARE(filesContaining(m_home->path(), password.toUtf8()), QStringList());
}

// A file of another user in a folder open to all: the owner-only step fails, and the password
// must stay out of the file rather than go into a copy that others may read.
void TestSecretsFallback::fileThatCannotBeMadeOwnerOnly()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to act as another user on a file of its own");
    constexpr uid_t Nobody = 65534;
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
    QVERIFY(writeBytes(m_file, OldFile, 0644));

    QString message;
    {
        QVERIFY(::seteuid(Nobody) == 0);
        const auto back = qScopeGuard([] { QVERIFY(::seteuid(0) == 0); });
        try {
            Settings::writeProxyPassword(m_file, u"s3cret"_s);
        } catch (const TzError &error) {
            message = error.message();
        }
    }

    QCOMPARE(message, u"Unable to keep the password in "_s + m_file +
                          u": the file cannot be made readable by its owner only"_s);
    QCOMPARE(fileBytes(m_file), OldFile);
    QCOMPARE(modeOf(m_file), 0644);
    QCOMPARE(filesContaining(m_dir->path(), "s3cret"), QStringList());
}

// Without a keyring the key is all there is, whatever the connection.
void TestSecretsFallback::keyRead_data()
{
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<QString>("password");

    QTest::newRow("manual proxy") << QByteArray("NoProxy=0\nPassword=old secret\n")
                                  << u"old secret"_s;
    QTest::newRow("direct connection")
        << QByteArray("NoProxy=1\nPassword=old secret\n") << u"old secret"_s;
    QTest::newRow("manual proxy, empty key") << QByteArray("NoProxy=0\nPassword=\n") << QString();
}

void TestSecretsFallback::keyRead()
{
    QFETCH(QByteArray, connection);
    QFETCH(QString, password);

    QVERIFY(writeBytes(m_file, "[Connection]\n" + connection, 0644));
    QCOMPARE(Settings::loadParams(m_file).Password, password);
}

class TestSecretsKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void savedIntoKeyring_data();
    void savedIntoKeyring();
    void loadAsksKeyringForManualProxyOnly_data();
    void loadAsksKeyringForManualProxyOnly();
    void emptyPasswordRemovesEntry();
    void entryPerSettingsFile();
    void engineKeyHasAnEntryOfItsOwn_data();
    void engineKeyHasAnEntryOfItsOwn();
    void engineKeyAskedOncePerRun();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestSecretsKeyring::initTestCase()
{
    REQUIRE_TEST_KEYRING("private");
}

void TestSecretsKeyring::init()
{
    // Inside the private home, so that a look through it covers the settings files too.
    m_dir = std::make_unique<QTemporaryDir>(QDir::home().filePath(u"settings-XXXXXX"_s));
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(u"Tranzora.ini"_s);
}

void TestSecretsKeyring::savedIntoKeyring_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << NoFile << u"s3cret"_s
                              << QByteArray("[Connection]\nPassword=\n");
    // A password an older version left in the clear moves to the keyring at this save.
    QTest::newRow("old file open to others")
        << OldFile << 0644 << u"mật khẩu=1 2"_s << withPassword(OldFile, "");
    QTest::newRow("owner-only file of the fallback")
        << OldFile << 0600 << u"new secret"_s << withPassword(OldFile, "");
}

void TestSecretsKeyring::savedIntoKeyring()
{
    QFETCH(QByteArray, before);
    QFETCH(int, modeBefore);
    QFETCH(QString, password);
    QFETCH(QByteArray, after);

    if (modeBefore != NoFile)
        QVERIFY(writeBytes(m_file, before, modeBefore));

    QVERIFY(saveIntoKeyring(m_file, password));
    QCOMPARE(fileBytes(m_file), after);
    if (modeBefore != NoFile)
        QCOMPARE(modeOf(m_file), modeBefore);
    QCOMPARE(stored(m_file), password);
    QCOMPARE(filesContaining(QDir::homePath(), password.toUtf8()), QStringList());
}

void TestSecretsKeyring::loadAsksKeyringForManualProxyOnly_data()
{
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<QString>("password");

    QTest::newRow("manual proxy") << QByteArray("NoProxy=0\nPassword=\n") << u"in keyring"_s;
    QTest::newRow("manual proxy, no key") << QByteArray("NoProxy=0\n") << u"in keyring"_s;
    QTest::newRow("NoProxy no number") << QByteArray("NoProxy=no\n") << u"in keyring"_s;
    QTest::newRow("direct connection") << QByteArray("NoProxy=1\nPassword=\n") << QString();
    QTest::newRow("no NoProxy key") << QByteArray("Password=\n") << QString();
    // An older file, not saved since: its key is what the user last typed.
    QTest::newRow("key set") << QByteArray("NoProxy=0\nPassword=old secret\n") << u"old secret"_s;
}

void TestSecretsKeyring::loadAsksKeyringForManualProxyOnly()
{
    QFETCH(QByteArray, connection);
    QFETCH(QString, password);

    QVERIFY(handToKeyring(m_file, u"in keyring"_s));
    QVERIFY(writeBytes(m_file, "[Connection]\n" + connection, 0644));
    QCOMPARE(Settings::loadParams(m_file).Password, password);

    // Asked later: only what the keyring holds is left for then.
    const bool fromKeyring = password == u"in keyring"_s;
    bool pending = !fromKeyring;
    const TParams later = Settings::loadParams(m_file, Settings::Keyring::Later, &pending);
    QCOMPARE(pending, fromKeyring);
    QCOMPARE(later.Password, fromKeyring ? QString() : password);
    if (pending)
        QCOMPARE(Settings::readPendingPassword(m_file), password);
}

void TestSecretsKeyring::emptyPasswordRemovesEntry()
{
    QVERIFY(writeBytes(m_file, "[Connection]\nNoProxy=0\n", 0644));
    QVERIFY(saveIntoKeyring(m_file, u"s3cret"_s));
    QCOMPARE(Settings::loadParams(m_file).Password, u"s3cret"_s);

    QVERIFY(saveIntoKeyring(m_file, QString()));
    QCOMPARE(fileBytes(m_file), QByteArray("[Connection]\nNoProxy=0\nPassword=\n"));
    QCOMPARE(stored(m_file), NothingStored);
    QCOMPARE(Settings::loadParams(m_file).Password, QString());
    // Clearing what is not there is no failure, or the file would be changed for nothing.
    QVERIFY(handToKeyring(m_file, QString()));
}

// Portable copies of the program keep their passwords apart; one file named two ways is
// still one entry.
void TestSecretsKeyring::entryPerSettingsFile()
{
    QTemporaryDir other(QDir::home().filePath(u"settings-XXXXXX"_s));
    QVERIFY(other.isValid());
    const QString otherFile = other.filePath(u"Tranzora.ini"_s);

    QVERIFY(handToKeyring(m_file, u"first"_s));
    QVERIFY(handToKeyring(otherFile, u"second"_s));
    QCOMPARE(stored(m_file), u"first"_s);
    QCOMPARE(stored(otherFile), u"second"_s);

    const QString roundabout = m_dir->filePath(u"sub/../Tranzora.ini"_s);
    QCOMPARE(stored(roundabout), u"first"_s);
    const QString relative = QDir::current().relativeFilePath(m_file);
    QVERIFY(QDir::isRelativePath(relative));
    QCOMPARE(stored(relative), u"first"_s);
}

void TestSecretsKeyring::engineKeyHasAnEntryOfItsOwn_data()
{
    QTest::addColumn<QString>("password"); // the proxy's, saved first; empty for none
    QTest::addColumn<QString>("apiKey");

    QTest::newRow("the key alone") << QString() << u"sk-local 1"_s;
    QTest::newRow("beside the proxy password") << u"proxy secret"_s << u"khóa=API"_s;
}

// The engine's API key goes to the keyring under an entry of its own, and the proxy password
// stays as it was.
void TestSecretsKeyring::engineKeyHasAnEntryOfItsOwn()
{
    QFETCH(QString, password);
    QFETCH(QString, apiKey);

    QVERIFY(writeBytes(m_file, "[Engine]\nKind=openai\n", 0644));
    if (!password.isEmpty())
        QVERIFY(saveIntoKeyring(m_file, password));
    QSignalSpy inKeyring(&Settings::PasswordSaves::instance(),
                         &Settings::PasswordSaves::apiKeyKeptInKeyring);
    QSignalSpy inFile(&Settings::PasswordSaves::instance(),
                      &Settings::PasswordSaves::apiKeyKeptInFile);
    Settings::writeEngineApiKey(m_file, apiKey);
    // Until the keyring has answered, the key comes from memory.
    QCOMPARE(Settings::readEngineApiKey(m_file), apiKey);
    QVERIFY(QTest::qWaitFor([&] { return inKeyring.size() + inFile.size() > 0; },
                            int(AnswerWait.count())));
    QCOMPARE(inKeyring.size(), 1);
    QVERIFY(inFile.isEmpty());

    QVERIFY(fileBytes(m_file).contains("\nApiKey=\n"));
    QCOMPARE(modeOf(m_file), 0644);
    QCOMPARE(Secrets::readSecret(QLatin1String(Secrets::EngineApiKey), m_file), apiKey);
    QCOMPARE(Settings::readEngineApiKey(m_file), apiKey);
    QCOMPARE(stored(m_file), password.isEmpty() ? NothingStored : password);
    QCOMPARE(filesContaining(QDir::homePath(), apiKey.toUtf8()), QStringList());
}

// A translation must not wait on the keyring each time: the engine's key is asked for once, and
// what Options saves then takes its place.
void TestSecretsKeyring::engineKeyAskedOncePerRun()
{
    QVERIFY(writeBytes(m_file, "[Engine]\nKind=openai\n", 0644));
    const QLatin1String entry(Secrets::EngineApiKey);
    const auto handOver = [&](const QString &key) {
        std::optional<bool> answer;
        QObject context;
        Secrets::writeSecret(entry, m_file, key, &context,
                             [&answer](bool stored) { answer = stored; });
        return QTest::qWaitFor([&answer] { return answer.has_value(); }, int(AnswerWait.count())) &&
               *answer;
    };
    QVERIFY(handOver(u"first"_s));
    QCOMPARE(Settings::readEngineApiKey(m_file), u"first"_s);
    // Changed behind the program's back: the key read before holds for the run.
    QVERIFY(handOver(u"second"_s));
    QCOMPARE(Settings::readEngineApiKey(m_file), u"first"_s);
    // Options saves another.
    QSignalSpy inKeyring(&Settings::PasswordSaves::instance(),
                         &Settings::PasswordSaves::apiKeyKeptInKeyring);
    Settings::writeEngineApiKey(m_file, u"third"_s);
    QVERIFY(QTest::qWaitFor([&] { return inKeyring.size() > 0; }, int(AnswerWait.count())));
    QCOMPARE(Settings::readEngineApiKey(m_file), u"third"_s);
    // A key in the settings file, put there by hand, is read as it stands.
    QVERIFY(writeBytes(m_file, "[Engine]\nKind=openai\nApiKey=by hand\n", 0600));
    QCOMPARE(Settings::readEngineApiKey(m_file), u"by hand"_s);
    // Another settings file asks the keyring for its own.
    const QString other = m_dir->filePath(u"Other.ini"_s);
    QCOMPARE(Settings::readEngineApiKey(other), QString());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TRANZORA_TEST_KEYRING")) {
        TestSecretsKeyring test;
        return QTest::qExec(&test, argc, argv);
    }
    TestSecretsFallback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secrets.moc"
