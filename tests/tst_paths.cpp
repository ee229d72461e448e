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

// Where the settings file lives: beside the program for portable use, else in the user's
// configuration folder.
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
    QTest::addColumn<bool>("iniBeside");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("besideChosen");

    QTest::newRow("writable folder") << false << true << true;
    QTest::newRow("writable folder with settings") << true << true << true;
    QTest::newRow("read-only folder with settings") << true << false << true;
    QTest::newRow("read-only folder") << false << false << false;
}

void TestPaths::settingsFile()
{
    QFETCH(bool, iniBeside);
    QFETCH(bool, writable);
    QFETCH(bool, besideChosen);

    const QString folder = m_root->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(folder));
    const QString beside = folder + QStringLiteral("/Tranzora.ini");
    if (iniBeside) {
        QFile ini(beside);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nDirection=1\n");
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

    const QString chosen = AppPaths::settingsFile();

    const QString inConfig = m_configHome + QStringLiteral("/Tranzora/Tranzora.ini");
    QCOMPARE(chosen, besideChosen ? beside : inConfig);
    // A portable program leaves no trace in the user's configuration folder.
    QCOMPARE(QFileInfo::exists(m_configHome), !besideChosen);
    if (iniBeside)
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
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
