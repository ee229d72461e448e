// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/AppPaths.h"
#include "app/settings/Settings.h"
#include "localization/DisplayLanguage.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Choosing the display language: from the settings, else from the system locale, with the
// fall-back to English, and the list of languages beside the program.
class TestDisplayLanguage final : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function. It clears the locale hook installed by resolve, so that a
    // row's fake locale cannot leak into later tests.
    void cleanup();

    void resolve_data();
    void resolve();
    void existenceIsTestedBesideTheExecutable();
    void nameThatIsNoFileName_data();
    void nameThatIsNoFileName();
    void list();
};

namespace {

// Creates an empty file, making its parent folders first. A QVERIFY failure here returns only from
// this helper, not from the calling test.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening for writing creates the file empty. QFile closes it when it goes out of scope.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

void TestDisplayLanguage::cleanup()
{
    setSystemLocaleInfoForTesting(nullptr);
}

void TestDisplayLanguage::resolve_data()
{
    QTest::addColumn<QString>("stored"); // "DisplayLanguage" in the settings; null: no key
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("files"); // language files beside the program
    QTest::addColumn<QString>("languageFile");
    QTest::addColumn<QString>("written"); // the key afterwards

    // All four language files exist, so only the stored name and the locale decide the outcome in
    // the rows that use this list.
    const QStringList all{QStringLiteral("English"), QStringLiteral("Vietnamese"),
                          QStringLiteral("Chinese-Simp"), QStringLiteral("Chinese-Trad")};
    // A stored name wins over the locale, even though the CHS locale has its own file.
    QTest::newRow("stored language")
        << QStringLiteral("Vietnamese") << QStringLiteral("CHS") << all
        << QStringLiteral("./Languages/Vietnamese.lng") << QStringLiteral("Vietnamese");
    // With no stored name, the locale code CHS selects Chinese-Simp because its file exists. The
    // chosen name is then written back into the settings.
    QTest::newRow("no setting, CHS with its file")
        << QString() << QStringLiteral("CHS") << all
        << QStringLiteral("./Languages/Chinese-Simp.lng") << QStringLiteral("Chinese-Simp");
    // An empty stored value is treated like a missing key.
    QTest::newRow("empty setting, CHT")
        << QStringLiteral("") << QStringLiteral("CHT") << all
        << QStringLiteral("./Languages/Chinese-Trad.lng") << QStringLiteral("Chinese-Trad");
    QTest::newRow("no setting, CHS without its file")
        << QString() << QStringLiteral("CHS") << QStringList{QStringLiteral("English")}
        << QStringLiteral("./Languages/English.lng") << QStringLiteral("English");
    // The locale code is matched in exact case, so "chs" is not recognised and English is chosen.
    QTest::newRow("no setting, chs in other case")
        << QString() << QStringLiteral("chs") << all << QStringLiteral("./Languages/English.lng")
        << QStringLiteral("English");
    // VIT is not a code that maps to a language, so English is chosen even though Vietnamese.lng
    // exists.
    QTest::newRow("no setting, another locale")
        << QString() << QStringLiteral("VIT") << all << QStringLiteral("./Languages/English.lng")
        << QStringLiteral("English");
    QTest::newRow("stored language without its file")
        << QStringLiteral("Klingon") << QStringLiteral("ENU") << all
        << QStringLiteral("./Languages/English.lng") << QStringLiteral("English");
    // The stored name must match the file name exactly. The English path is returned here although
    // English.lng itself does not exist.
    QTest::newRow("name is used verbatim, letter case included")
        << QStringLiteral("vietnamese") << QStringLiteral("ENU")
        << QStringList{QStringLiteral("Vietnamese")} << QStringLiteral("./Languages/English.lng")
        << QStringLiteral("English");
    // Even with no Languages folder at all, the English path is returned and written. English is
    // the final fall-back whether or not its file exists.
    QTest::newRow("no Languages folder")
        << QStringLiteral("Vietnamese") << QStringLiteral("ENU") << QStringList()
        << QStringLiteral("./Languages/English.lng") << QStringLiteral("English");
}

void TestDisplayLanguage::resolve()
{
    QFETCH(QString, stored);
    QFETCH(QString, locale);
    QFETCH(QStringList, files);
    QFETCH(QString, languageFile);
    QFETCH(QString, written);

    ProgramFolder folder{QStringList()};
    for (const QString &name : files)
        touch(folder.filePath(QStringLiteral("Languages/%1.lng").arg(name)));
    const QString settings = folder.filePath(QStringLiteral("Tranzora.ini"));
    // A null value leaves the key out of the settings entirely, while the empty string writes an
    // empty value. The "no setting" and "empty setting" rows rely on this difference.
    if (!stored.isNull())
        WriteIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                       stored);
    // The hook answers every locale query with the row's code.
    setSystemLocaleInfoForTesting([locale](LocaleItem) { return locale; });

    // The result is a relative path of the form "./Languages/<name>.lng", not an absolute one.
    QCOMPARE(DisplayLanguage::resolve(settings), languageFile);
    QCOMPARE(ReadIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage")),
             written);
}

void TestDisplayLanguage::existenceIsTestedBesideTheExecutable()
{
    // Started from a folder that has a Languages folder of its own, the program still goes by
    // the files beside it, and keeps the user's choice.
    ProgramFolder folder{QStringList()};
    // Vietnamese.lng exists only beside the program, and Klingon.lng exists only in the folder
    // made current below.
    touch(folder.filePath(QStringLiteral("Languages/Vietnamese.lng")));
    QTemporaryDir elsewhere;
    touch(elsewhere.filePath(QStringLiteral("Languages/Klingon.lng")));
    const QString settings = folder.filePath(QStringLiteral("Tranzora.ini"));

    const QString previous = QDir::currentPath();
    // The result "./Languages/..." is relative. Switching the current folder shows that existence
    // is not checked relative to the working directory.
    QDir::setCurrent(elsewhere.path());
    // The guard restores the working directory even when a QCOMPARE returns early.
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    WriteIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                   QStringLiteral("Vietnamese"));
    QCOMPARE(DisplayLanguage::resolve(settings), QStringLiteral("./Languages/Vietnamese.lng"));
    QCOMPARE(ReadIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage")),
             QStringLiteral("Vietnamese"));

    WriteIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                   QStringLiteral("Klingon"));
    // Klingon.lng exists in the current folder but not beside the program, so English is chosen.
    QCOMPARE(DisplayLanguage::resolve(settings), QStringLiteral("./Languages/English.lng"));
}

// A display language names a file in the Languages folder, never a path: a stored name that
// would reach another file falls back to English as a missing one does, even where the file
// it reaches exists.
void TestDisplayLanguage::nameThatIsNoFileName_data()
{
    QTest::addColumn<QByteArray>("stored"); // the value as the settings file holds it
    QTest::addColumn<QString>("reached");   // a file the name would reach, made beforehand

    // Each row pairs a stored value that is not a plain file name with the file it would reach.
    // That file is created, so the fall-back cannot be caused by a missing file.
    QTest::newRow("folder up") << QByteArray("../evil") << QStringLiteral("evil.lng");
    QTest::newRow("folder up and back")
        << QByteArray("../Languages/Vietnamese") << QStringLiteral("Languages/Vietnamese.lng");
    QTest::newRow("two folders up") << QByteArray("../../evil") << QStringLiteral("../evil.lng");
    QTest::newRow("subfolder") << QByteArray("more/Vietnamese")
                               << QStringLiteral("Languages/more/Vietnamese.lng");
    // No file is made for the absolute path, so nothing is written outside the test's folders.
    QTest::newRow("absolute path") << QByteArray("/tmp/evil") << QString();
    QTest::newRow("backslash") << QByteArray("more\\Vietnamese")
                               << QStringLiteral("Languages/more\\Vietnamese.lng");
    QTest::newRow("two dots") << QByteArray("..") << QStringLiteral("Languages/...lng");
    // The value is written in quotes. The row's file name shows it is read as three blanks.
    QTest::newRow("blanks only") << QByteArray("\"   \"") << QStringLiteral("Languages/   .lng");
    // The explicit length of 12 keeps the embedded NUL in the byte array instead of ending the
    // string there.
    QTest::newRow("NUL") << QByteArray("Viet\0namese", 12) << QString();
}

void TestDisplayLanguage::nameThatIsNoFileName()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, reached);

    // One folder deeper, so that a name two folders up stays inside the test's own folder.
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    const QString program = outer.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    // This points the resolver at the test's program folder. The guard resets it with an empty
    // string afterwards.
    AppPaths::setExecutableFolderForTesting(program);
    const auto restore = qScopeGuard([] { AppPaths::setExecutableFolderForTesting(QString()); });
    // Both English.lng and Vietnamese.lng exist, so the "folder up and back" row falls back only
    // because of its path, not because the file is missing.
    touch(program + QStringLiteral("/Languages/English.lng"));
    touch(program + QStringLiteral("/Languages/Vietnamese.lng"));
    if (!reached.isEmpty())
        touch(program + u'/' + reached);
    const QString settings = program + QStringLiteral("/Tranzora.ini");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Raw bytes are written instead of using WriteIniString, so backslashes, quotes and the NUL
    // reach the file exactly as the row gives them.
    file.write("[General]\nDisplayLanguage=" + stored + '\n');
    file.close();

    // Every row resolves to English and rewrites the stored key as English.
    QCOMPARE(DisplayLanguage::resolve(settings), QStringLiteral("./Languages/English.lng"));
    QCOMPARE(ReadIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage")),
             QStringLiteral("English"));
}

void TestDisplayLanguage::list()
{
    ProgramFolder folder{QStringList()};
    // Without a Languages folder the list is empty.
    QCOMPARE(DisplayLanguage::list(), QStringList());

    // Names that no display language may have are left out: "..", a backslash.
    for (const char *name :
         {"English.lng", "Tiếng Việt.lng", "notes.txt", "a.b.lng", "...lng", "x\\y.lng"})
        touch(folder.filePath(QStringLiteral("Languages/") + QString::fromUtf8(name)));
    // A folder named Folder.lng is listed too, because entries are chosen by name and not by
    // whether they are files.
    QDir().mkpath(folder.filePath(QStringLiteral("Languages/Folder.lng")));

    QStringList names = DisplayLanguage::list();
    // The list is sorted before comparison, so the test does not depend on the order the entries
    // are returned in.
    names.sort();
    // Only names ending in .lng appear, with one extension removed: a.b.lng becomes a.b.
    // notes.txt, "...lng" and the backslash name are left out, while non-ASCII names are kept.
    QCOMPARE(names, (QStringList{QStringLiteral("English"), QStringLiteral("Folder"),
                                 QStringLiteral("Tiếng Việt"), QStringLiteral("a.b")}));
}

QTEST_GUILESS_MAIN(TestDisplayLanguage)
#include "tst_displaylanguage.moc"
