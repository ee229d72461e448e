// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/AppPaths.h"
#include "app/settings/Settings.h"

#include <grp.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/prctl.h>
#include <unistd.h>

// Where the settings file lives: beside a portable program when it can be, else (and always
// for an installed program) in the user's configuration folder.
class TestPaths final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void settingsFile_data();
    void settingsFile();

private:
    // Made after the rights are dropped, so that it belongs to the user the test runs as.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_configHome;
};

namespace {

// Permission bits do not stop root, so as root the test takes an ordinary user's rights:
// the case of a user running a program installed by root.
bool dropRootRights()
{
    if (::geteuid() != 0)
        return true;
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)
        return false;
    // A changed user makes the process undumpable, which keeps LeakSanitizer from
    // inspecting its threads at exit.
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    return true;
}

} // namespace

void TestPaths::initTestCase()
{
    QVERIFY2(dropRootRights(), "cannot leave root's rights");
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QCoreApplication::setApplicationName(QStringLiteral("Tranzora"));
    // Not made beforehand: the program makes the whole path on a first start.
    m_configHome = m_root->filePath(QStringLiteral("home/.config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
}

void TestPaths::cleanup()
{
    AppPaths::setExecutableFolderForTesting(QString());
    QDir(m_configHome).removeRecursively();
}

void TestPaths::settingsFile_data()
{
    QTest::addColumn<bool>("installed"); // the install rules' marker beside the program
    QTest::addColumn<bool>("iniBeside");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("besideChosen");

    QTest::newRow("portable, writable folder") << false << false << true << true;
    QTest::newRow("portable, writable folder with settings") << false << true << true << true;
    QTest::newRow("portable, read-only folder with settings") << false << true << false << true;
    QTest::newRow("portable, read-only folder") << false << false << false << false;
    // An installed copy is shared: even a folder its user may write to is not the user's.
    QTest::newRow("installed, writable folder") << true << false << true << false;
    QTest::newRow("installed, writable folder with settings") << true << true << true << false;
    QTest::newRow("installed, read-only folder") << true << false << false << false;
}

void TestPaths::settingsFile()
{
    QFETCH(bool, installed);
    QFETCH(bool, iniBeside);
    QFETCH(bool, writable);
    QFETCH(bool, besideChosen);

    const QString folder = m_root->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(folder));
    const QString beside = folder + QStringLiteral("/Tranzora.ini");
    const QByteArray besideText = "[General]\nDirection=1\n";
    if (iniBeside) {
        QFile ini(beside);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(besideText);
    }
    if (installed) {
        QFile marker(folder + QLatin1Char('/') + QLatin1String(AppPaths::InstalledMarker));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    const auto removeFolder = qScopeGuard([folder] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder).removeRecursively();
    });
    if (!writable) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
        QVERIFY2(!QFileInfo(folder).isWritable(), "the folder stays writable for this user");
    }
    AppPaths::setExecutableFolderForTesting(folder);
    QCOMPARE(AppPaths::isInstalled(), installed);

    const QString chosen = AppPaths::settingsFile();

    const QString inConfig = m_configHome + QStringLiteral("/Tranzora/Tranzora.ini");
    QCOMPARE(chosen, besideChosen ? beside : inConfig);
    // A portable program leaves no trace in the user's configuration folder.
    QCOMPARE(QFileInfo::exists(m_configHome), !besideChosen);
    if (iniBeside && besideChosen)
        QCOMPARE(ReadIniInteger(chosen, QStringLiteral("General"), QStringLiteral("Direction")), 1);
    // A portable copy on a read-only medium keeps its settings as they are; everywhere else
    // the chosen file takes a first write, the configuration folder's included.
    if (writable || !besideChosen) {
        WriteIniString(chosen, QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                       QStringLiteral("English"));
        QCOMPARE(
            ReadIniString(chosen, QStringLiteral("General"), QStringLiteral("DisplayLanguage")),
            QStringLiteral("English"));
    }
    // Settings that an installed copy does not use stay as they were, and none appear.
    if (!besideChosen) {
        QFile ini(beside);
        QCOMPARE(ini.exists(), iniBeside);
        if (iniBeside) {
            QVERIFY(ini.open(QIODevice::ReadOnly));
            QCOMPARE(ini.readAll(), besideText);
        }
    }
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
