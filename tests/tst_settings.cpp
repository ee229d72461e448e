// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/Error.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "TestFiles.h"

#include <climits>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Qt Test cases for the INI reading and writing functions and the Settings layer built on them:
// integer parsing, the rules for reading a value, the 2047-byte cut, files in Windows code pages,
// loading all parameters, byte-exact writes, refused values, write failures, detection of
// unreadable paths, and seeing outside changes despite the kept parsed copy. Each test function,
// and each row of a data-driven one, starts in a fresh temporary folder made by init, with m_file
// as the default settings path inside it. Files are set up and inspected through writeBytes,
// fileBytes and entriesOf, so results are checked as raw bytes and folder listings. compareParams
// checks ten TParams members one at a time, so a failure names the member that differs.
void compareParams(const TParams &actual, const TParams &expected)
{
    QCOMPARE(actual.Direction, expected.Direction);
    QCOMPARE(actual.AutoPaste, expected.AutoPaste);
    QCOMPARE(actual.AutoCopy, expected.AutoCopy);
    QCOMPARE(actual.DisplayLanguage, expected.DisplayLanguage);
    QCOMPARE(actual.NoProxy, expected.NoProxy);
    QCOMPARE(actual.Address, expected.Address);
    QCOMPARE(actual.Port, expected.Port);
    QCOMPARE(actual.UserName, expected.UserName);
    QCOMPARE(actual.Password, expected.Password);
    QCOMPARE(actual.ServiceURL, expected.ServiceURL);
}

// Names what blocks the write in writeFailure; the value travels through the data table as an int
// and is compared back against these names.
enum Obstacle
{
    FolderIsFile,
    PathIsFolder
};

// Ways the file changes between the two reads that fill the kept copy and the last read in
// changesAreSeen; stored as an int in the data table and cast back for the switch.
enum Change
{
    RewrittenInPlaceTimeKept, // same size, modification time put back to the nanosecond
    RewrittenTwiceAtOnce,     // the same, while the first read's copy is still fresh
    ReplacedBySave,           // another program's atomic save: a new file renamed over it
    Grown,
    Removed,
    FolderInItsPlace,
    // A change made through WriteIniString itself rather than from outside.
    WrittenHere,
};

// Rewrites the file in place, keeping its size, and puts its modification time back: only
// the status change time and the content tell the change.
bool rewriteKeepingTime(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // Kept so the access and modification times can be put back after the write.
    struct stat before;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &before) != 0)
        return false;
    QFile file(path);
    // ReadWrite opens without truncating, so the new bytes overwrite the old ones in place; the
    // one caller passes text of the same length as the old, so the size stays the same.
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
        return false;
    // Closed before the times are reset, so no later flush of this write can move the modification
    // time again.
    file.close();
    // utimensat takes the access time first and the modification time second; with flags 0 a
    // symbolic link is followed.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
#else
    // The times cannot be put back this way here, so false makes the caller skip the row.
    Q_UNUSED(path);
    Q_UNUSED(bytes);
    return false;
#endif
}

} // namespace

// QtTest runs each private slot as a test in declaration order; a slot named X_data fills the
// table that X then runs against, once per row.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void integers_data();
    void integers();
    void readString_data();
    void readString();
    void longValueCut_data();
    void longValueCut();
    void filesInOtherCodePages_data();
    void filesInOtherCodePages();

    void loadParamsWithoutFile();
    void loadParamsFromFile();
    void noProxy_data();
    void noProxy();
    void typedReads_data();
    void typedReads();

    void writes_data();
    void writes();
    void valuesReadBack_data();
    void valuesReadBack();
    void valuesRefused_data();
    void valuesRefused();
    void helpersRoundTrip();
    void writeFailure_data();
    void writeFailure();
    void failedWriteKeepsOldFile();
    void permissionsKept();

    void unreadable_data();
    void unreadable();
    void changesAreSeen_data();
    void changesAreSeen();

    void settingsFileBeside_data();
    void settingsFileBeside();

private:
    // Replaced in init, which destroys the previous QTemporaryDir and, with its default
    // auto-removal, everything the last test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Default settings path inside m_dir; code-page tests build their own file names in the same
    // folder instead.
    QString m_file;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(u"Tranzora.ini"_s);
}

// One table for the integer rule and both readers built on it: a value that is no number
// must give the reader's default, not a partial parse.
void TestSettings::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("leading blanks") << " \t12" << true << 12;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-5" << true << -5;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("one") << "1" << true << 1;
    QTest::newRow("minus one") << "-1" << true << -1;
    // Both "$" and "0x"/"0X" start a hex number, here 0x1F = 31; hex digits without a prefix fail,
    // as the "1F" row below shows.
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("0x hex") << "0x1f" << true << 31;
    QTest::newRow("0X hex") << "0X10" << true << 16;
    QTest::newRow("0x one") << "0x1" << true << 1;
    // The sign comes before the prefix: -$10 gives -16.
    QTest::newRow("sign before prefix") << "-$10" << true << -16;
    QTest::newRow("trailing junk") << "12a" << false << 0;
    QTest::newRow("blank inside") << "1 2" << false << 0;
    QTest::newRow("word") << "true" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("0x alone") << "0x" << false << 0;
    QTest::newRow("hex digit without prefix") << "1F" << false << 0;
    // Decimal text is range-checked against int32: 2147483648 is INT_MAX + 1 and fails rather than
    // wrapping.
    QTest::newRow("largest") << "2147483647" << true << INT_MAX;
    QTest::newRow("largest plus one") << "2147483648" << false << 0;
    QTest::newRow("smallest") << "-2147483648" << true << INT_MIN;
    QTest::newRow("smallest minus one") << "-2147483649" << false << 0;
    QTest::newRow("far too long") << "99999999999999999999999" << false << 0;
    // Hex text takes any 32-bit pattern as two's complement, so 0xFFFFFFFF is -1 and $80000000 is
    // INT_MIN, while 0x100000000 needs 33 bits and fails.
    QTest::newRow("hex all bits") << "0xFFFFFFFF" << true << -1;
    QTest::newRow("hex sign bit") << "$80000000" << true << INT_MIN;
    QTest::newRow("hex past 32 bits") << "0x100000000" << false << 0;
}

void TestSettings::integers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // Seeded with a sentinel so the next check can tell that a failed parse leaves the output
    // untouched.
    int32_t parsed = 12345;
    QCOMPARE(Settings::parseInteger(text, &parsed), valid);
    QCOMPARE(parsed, valid ? value : 12345);

    QVERIFY(writeBytes(m_file, "[General]\nKey=" + text.toUtf8() + '\n'));
    // The file readers follow the same rule: an invalid value reads as 0, and a bool is true only
    // for a valid non-zero number, so "true" reads as false.
    QCOMPARE(ReadIniInteger(m_file, u"General"_s, u"Key"_s), valid ? value : 0);
    QCOMPARE(ReadIniBool(m_file, u"General"_s, u"Key"_s), valid && value != 0);
}

void TestSettings::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    // Section and key names match whatever their letter case.
    QTest::newRow("letter case") << "[gEnErAl]\nKEY=v\n"_ba
                                 << "v";
    QTest::newRow("blanks around name and value") << "[General]\n  Key \t=  \tsome value \t\n"_ba
                                                  << "some value";
    QTest::newRow("header with blanks") << " [ General ] \nKey=v\n"_ba
                                        << "v";
    // Blanks outside the quotes go first, then one pair of matching quotes comes off, keeping the
    // blanks inside.
    QTest::newRow("double quotes keep inner blanks") << "[General]\nKey= \"  a b  \" \n"_ba
                                                     << "  a b  ";
    QTest::newRow("single quotes") << "[General]\nKey='x'\n"_ba
                                   << "x";
    // Only the outer pair is taken off, so doubled quotes read as the value with one pair left.
    QTest::newRow("one pair of quotes only") << "[General]\nKey=\"\"x\"\"\n"_ba
                                             << "\"x\"";
    // Quotes of two kinds form no pair and stay part of the value.
    QTest::newRow("unmatched quotes kept") << "[General]\nKey=\"x'\n"_ba
                                           << "\"x'";
    QTest::newRow("equals sign inside") << "[General]\nKey=a=b c\n"_ba
                                        << "a=b c";
    QTest::newRow("empty value") << "[General]\nKey=\n"_ba
                                 << "";
    QTest::newRow("CR LF") << "[General]\r\nKey=v\r\n"_ba
                           << "v";
    QTest::newRow("last line without ending") << "[General]\nKey=v"_ba
                                              << "v";
    // A CR with no LF after it ends a line by itself, so Other and Key are separate lines.
    QTest::newRow("lone CR ends lines") << "[General]\rOther=1\rKey=v\r"_ba
                                        << "v";
    QTest::newRow("lone CR after the last value") << "[General]\nKey=1\r"_ba
                                                  << "1";
    QTest::newRow("endings mixed") << "[Connection]\r\nKey=c\n[General]\rKey=v\r\n"_ba
                                   << "v";
    QTest::newRow("UTF-8") << "[General]\nKey=Tiếng Việt\n"_ba
                           << "Tiếng Việt";
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF[General]\nKey=v\n"_ba
                                     << "v";
    // A key before the first header belongs to no section, and a key of another section does not
    // count for General; both read as empty.
    QTest::newRow("key before any section") << "Key=top\n[General]\nOther=1\n"_ba
                                            << "";
    QTest::newRow("key of another section") << "[Connection]\nKey=c\n[General]\nOther=1\n"_ba
                                            << "";
    QTest::newRow("comments are no keys") << "[General]\n;Key=1\n  #Key=2\n"_ba
                                          << "";
    // With duplicate keys the first one wins, the same line that writes() expects to be replaced.
    QTest::newRow("first of duplicate keys") << "[General]\nKey=1\nKey=2\n"_ba
                                             << "1";
}

void TestSettings::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);

    QVERIFY(writeBytes(m_file, file));
    // A missing key reads as an empty string, as the last rows expect.
    QCOMPARE(ReadIniString(m_file, u"General"_s, u"Key"_s), expected);
}

void TestSettings::longValueCut_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected"); // UTF-8

    const QString settings = u"Tranzora.ini"_s;
    // 2045 filler bytes put the character under test right at the 2047-byte limit, either
    // straddling it or ending on it.
    const QByteArray a2045(2045, 'a');
    // On reading, a value longer than 2047 bytes is cut to 2047 rather than refused.
    QTest::newRow("ASCII") << settings << QByteArray(3000, 'a') << QByteArray(2047, 'a');
    QTest::newRow("exactly the limit")
        << settings << QByteArray(2047, 'a') << QByteArray(2047, 'a');
    // Of the 2049 stored bytes two are quotes; once they are stripped 2047 remain, so nothing is
    // cut.
    QTest::newRow("quotes do not count")
        << settings << '"' + QByteArray(2047, 'a') + '"' << QByteArray(2047, 'a');
    // The cut never splits a character: 2045 + 1 + 3 bytes for ệ is 2049, so ệ is dropped and 2046
    // bytes remain.
    QTest::newRow("3-byte character across the limit") << settings << a2045 + "aệz" << a2045 + 'a';
    // 2045 + 4 = 2049 bytes, so the four-byte character goes whole, leaving 2045.
    QTest::newRow("4-byte character across the limit") << settings << a2045 + "😀z" << a2045;
    // 2045 + 2 = 2047 fits exactly, so é is kept and only z is cut.
    QTest::newRow("2-byte character ending at the limit")
        << settings << a2045 + "éz" << a2045 + "é";
    // In a code page the limit counts the code page's bytes.
    QTest::newRow("Windows-1252 letter at the limit")
        << settings << a2045 + "a\xE9z" << a2045 + "aé";
    // Under this file name the bytes are read as GBK; 2045 + 1 + 2 = 2048 bytes, so the two-byte
    // character is dropped.
    QTest::newRow("GBK character across the limit")
        << u"Chinese-Simp.lng"_s << a2045 + "a\xC4\xE3z" << a2045 + 'a';
    // Two GBK bytes after 2045 reach exactly 2047, so the character stays, even though it takes
    // three bytes in the UTF-8 compared below.
    QTest::newRow("GBK character ending at the limit")
        << u"Chinese-Simp.lng"_s << a2045 + "\xC4\xE3z" << a2045 + "你";
}

void TestSettings::longValueCut()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);

    const QString file = m_dir->filePath(fileName);
    QVERIFY(writeBytes(file, "[General]\nKey=" + stored + '\n'));
    // The value read is compared as UTF-8, whatever the file's code page.
    QCOMPARE(ReadIniString(file, u"General"_s, u"Key"_s).toUtf8(), expected);
}

// Files written on other systems in a Windows code page: each value reads as the characters
// it holds, none turns into U+FFFD, and a write changes the written value alone. The file
// stays in its code page where the new value is a text of it, byte for byte but the one line;
// otherwise it becomes UTF-8, each value keeping its characters.
void TestSettings::filesInOtherCodePages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("values"); // "Section/Key=value" of every key, as read
    QTest::addColumn<QString>("written");    // "Section/Key=value"
    QTest::addColumn<QByteArray>("after");

    // CRLF endings and bytes that are not valid UTF-8, so the file has to be read in its code
    // page.
    const QByteArray latin = "[General]\r\nDisplayLanguage=English\r\n[Connection]\r\n"
                             "Address=caf\xE9.local\r\nUserName=Jos\xE9 \x93Pep\x94\r\n";
    const QStringList latinValues{u"General/DisplayLanguage=English"_s,
                                  u"Connection/Address=café.local"_s,
                                  u"Connection/UserName=José “Pep”"_s};
    // An ASCII value is text of the code page, so the file keeps its bytes and the new key is
    // appended to Connection.
    QTest::newRow("Windows-1252 settings, the address kept")
        << u"Tranzora.ini"_s << latin << latinValues << u"Connection/Port=3128"_s
        << latin + "Port=3128\r\n";
    // A value the code page can hold replaces only its own line, written in the code page's bytes.
    QTest::newRow("Windows-1252 settings, a value of the code page")
        << u"Tranzora.ini"_s << latin << latinValues << u"Connection/UserName=Zoë"_s
        << QByteArray(latin).replace("Jos\xE9 \x93Pep\x94", "Zo\xEB");
    // A value outside the code page turns the whole file into UTF-8, while the line endings and
    // the other values stay.
    QTest::newRow("Windows-1252 settings, a value the code page lacks")
        << u"Tranzora.ini"_s << latin << latinValues << u"Connection/UserName=Việt"_s
        << "[General]\r\nDisplayLanguage=English\r\n[Connection]\r\n"
           "Address=café.local\r\nUserName=Việt\r\n"_ba;
    // Undefined in Windows-1252, yet Qt reads them as the C1 controls and writes them back.
    const QByteArray undefined = "[Connection]\nAddress=\x81\x8D\x8F\x90\x9D\n";
    // Writing đ turns the file into UTF-8, and the five control characters come out as their UTF-8
    // encodings.
    QTest::newRow("Windows-1252 bytes it leaves undefined")
        << u"Tranzora.ini"_s << undefined
        << QStringList{u"Connection/Address=\u0081\u008D\u008F\u0090\u009D"_s}
        << u"Connection/Port=đ"_s
        << "[Connection]\nAddress=\u0081\u008D\u008F\u0090\u009D\nPort=đ\n"_ba;

    const QByteArray simplified = "[TfrmMain]\nbtnHelp_Caption=&\xB0\xEF\xD6\xFA\n"
                                  "labFrom_Caption=\xB7\xAD\xD2\xEB\xD7\xD4 :\n";
    const QStringList simplifiedValues{u"TfrmMain/btnHelp_Caption=&帮助"_s,
                                       u"TfrmMain/labFrom_Caption=翻译自 :"_s};
    // The Simplified Chinese language file is read as GBK, and a value GBK can hold is appended in
    // GBK bytes.
    QTest::newRow("GBK language file") << u"Chinese-Simp.lng"_s << simplified << simplifiedValues
                                       << u"TfrmMain/btnTranslate_Caption=翻译"_s
                                       << simplified + "btnTranslate_Caption=\xB7\xAD\xD2\xEB\n";
    // The Vietnamese value turns every line of the file into UTF-8.
    QTest::newRow("GBK language file, a value it lacks")
        << u"Chinese-Simp.lng"_s << simplified << simplifiedValues
        << u"TfrmMain/btnTranslate_Caption=Dịch"_s
        << "[TfrmMain]\nbtnHelp_Caption=&帮助\nlabFrom_Caption=翻译自 :\n"
           "btnTranslate_Caption=Dịch\n"_ba;

    const QByteArray traditional = "[TfrmMain]\nbtnHelp_Caption=&\xBB\xA1\xA9\xFA\n";
    // The Traditional Chinese language file is read as Big5, and the new value is appended in Big5
    // bytes.
    QTest::newRow("Big5 language file")
        << u"Chinese-Trad.lng"_s << traditional << QStringList{u"TfrmMain/btnHelp_Caption=&說明"_s}
        << u"TfrmMain/btnOk_Caption=確定"_s << traditional + "btnOk_Caption=\xBD\x54\xA9\x77\n";

    // Windows-1258 writes most Vietnamese letters as a base letter and a combining mark.
    const QByteArray vietnamese = "[TfrmMain]\nlabToLang_Caption=Ti\xEA\xECng Vi\xEA\xF2t\n";
    // The value is written in the decomposed form with a combining mark, which Windows-1258 holds,
    // so the file keeps its code page.
    QTest::newRow("Windows-1258 language file")
        << u"Vietnamese.lng"_s << vietnamese
        << QStringList{u"TfrmMain/labToLang_Caption=Tiê\u0301ng Viê\u0323t"_s}
        << u"TfrmMain/labFrom_Caption=Di\u0323ch"_s
        << vietnamese + "labFrom_Caption=Di\xF2"
                        "ch\n";
    // The precomposed letter has no form in Windows-1258, so the file becomes UTF-8, while the
    // values already there stay decomposed.
    QTest::newRow("Windows-1258 language file, a letter it lacks")
        << u"Vietnamese.lng"_s << vietnamese
        << QStringList{u"TfrmMain/labToLang_Caption=Tiê\u0301ng Viê\u0323t"_s}
        << u"TfrmMain/labFrom_Caption=Dịch"_s
        << "[TfrmMain]\nlabToLang_Caption=Tiê\u0301ng Viê\u0323t\nlabFrom_Caption=Dịch\n"_ba;

    // Another language's file is in Windows-1252, as the settings are.
    const QByteArray english = "[TfrmMain]\nbtnHelp_Caption=\x93Help\x94\n";
    QTest::newRow("other language file in Windows-1252")
        << u"English.lng"_s << english << QStringList{u"TfrmMain/btnHelp_Caption=“Help”"_s}
        << u"TfrmMain/btnOk_Caption=OK"_s << english + "btnOk_Caption=OK\n";

    // Written in Windows-1252, "Ã©" would be the two bytes of "é" in UTF-8, and the file,
    // whose one other byte went with the old value, would read as UTF-8.
    QTest::newRow("Windows-1252 text that a value would turn into UTF-8")
        << u"Tranzora.ini"_s << "[Connection]\nAddress=caf\xE9\n"_ba
        << QStringList{u"Connection/Address=café"_s} << u"Connection/Address=Ã©"_s
        << "[Connection]\nAddress=Ã©\n"_ba;

    const QByteArray utf8 = "[Connection]\nAddress=café.local\n";
    // A file already in UTF-8 stays UTF-8, with the new line appended.
    QTest::newRow("UTF-8 stays UTF-8")
        << u"Tranzora.ini"_s << utf8 << QStringList{u"Connection/Address=café.local"_s}
        << u"Connection/UserName=Zoë"_s << utf8 + "UserName=Zoë\n";
}

void TestSettings::filesInOtherCodePages()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, values);
    QFETCH(QString, written);
    QFETCH(QByteArray, after);

    const QString file = m_dir->filePath(fileName);
    // Turns "Section/Key=value" into "Section/Key=" plus the value read, so it can be compared
    // with the whole entry; for "Connection/Port=3128" the slash is at 10 and '=' at 15, giving
    // section Connection and key mid(11, 4) = Port.
    const auto read = [&file](const QString &entry) {
        const qsizetype slash = entry.indexOf(u'/');
        const qsizetype equals = entry.indexOf(u'=');
        return entry.left(equals + 1) +
               ReadIniString(file, entry.left(slash), entry.mid(slash + 1, equals - slash - 1));
    };
    QVERIFY(writeBytes(file, before));
    for (const QString &entry : values)
        QCOMPARE(read(entry), entry);
    QCOMPARE(fileBytes(file), before); // reading changes nothing

    const qsizetype slash = written.indexOf(u'/');
    const qsizetype equals = written.indexOf(u'=');
    // The value is everything after the first '=', split as in read, so a value holding '=' would
    // still be passed whole.
    WriteIniString(file, written.left(slash), written.mid(slash + 1, equals - slash - 1),
                   written.mid(equals + 1));
    // Compared byte for byte, line endings and code page included.
    QCOMPARE(fileBytes(file), after);
    QCOMPARE(read(written), written);
    // Every other key must still read its old characters, even after a switch to UTF-8; the
    // written key is skipped, as its value changed.
    for (const QString &entry : values) {
        if (entry.left(entry.indexOf(u'=')) != written.left(equals))
            QCOMPARE(read(entry), entry);
    }
}

void TestSettings::loadParamsWithoutFile()
{
    // A default-built TParams with NoProxy turned on is what loadParams gives when there is no
    // file.
    TParams expected;
    expected.NoProxy = true;
    compareParams(Settings::loadParams(m_file), expected);
    // Loading never creates the file.
    QVERIFY(!QFile::exists(m_file));
}

void TestSettings::loadParamsFromFile()
{
    // A comment line, names in any case, blanks around '=' and quotes all pass through the same
    // rules as ReadIniString.
    QVERIFY(writeBytes(m_file, "; edited by hand\r\n"
                               "[general]\r\n"
                               "direction = 2\r\n"
                               "AUTOPASTE=1\r\n"
                               "AutoCopy=true\r\n"
                               "DisplayLanguage = \"Tiếng Việt\"\r\n"
                               "\r\n"
                               "[CONNECTION]\r\n"
                               "NoProxy=0\r\n"
                               "address=  proxy.example  \r\n"
                               "Port='3128'\r\n"
                               "UserName=me\r\n"
                               "Password=a=b c\r\n"
                               "ServiceURL=http://127.0.0.1:8080\r\n"_ba));
    // AutoCopy=true loads as false because true is no number; '3128' loses its quotes, the address
    // loses its blanks, and Password keeps everything after the first '='.
    compareParams(Settings::loadParams(m_file), {.Direction = 2,
                                                 .AutoPaste = true,
                                                 .AutoCopy = false,
                                                 .DisplayLanguage = u"Tiếng Việt"_s,
                                                 .NoProxy = false,
                                                 .Address = u"proxy.example"_s,
                                                 .Port = u"3128"_s,
                                                 .UserName = u"me"_s,
                                                 .Password = u"a=b c"_s,
                                                 .ServiceURL = u"http://127.0.0.1:8080"_s});
}

void TestSettings::noProxy_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("noProxy");

    // Missing, empty or blank values give the default true; any other text is taken as a number,
    // so "true" reads as 0 and gives false, while 0x1 gives true.
    QTest::newRow("missing") << ""_ba << true;
    QTest::newRow("empty") << "NoProxy=\n"_ba << true;
    QTest::newRow("blank") << "NoProxy=  \n"_ba << true;
    QTest::newRow("zero") << "NoProxy=0\n"_ba << false;
    QTest::newRow("not a number") << "NoProxy=true\n"_ba << false;
    QTest::newRow("one") << "NoProxy=1\n"_ba << true;
    QTest::newRow("hex one") << "NoProxy=0x1\n"_ba << true;
}

void TestSettings::noProxy()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, noProxy);

    // The Address line comes first so the Connection section exists even when line is empty.
    QVERIFY(writeBytes(m_file, "[Connection]\nAddress=proxy\n" + line));
    QCOMPARE(Settings::loadParams(m_file).NoProxy, noProxy);
}

// The reads through the table of keys give a key's default where it is missing, empty or no
// number; readNumber gives nothing then.
void TestSettings::typedReads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("keep");       // readSwitch, KeepHistory
    QTest::addColumn<bool>("autoCopy");   // readSwitch, AutoCopy
    QTest::addColumn<int>("direction");   // readInteger, Direction
    QTest::addColumn<QVariant>("width");  // readNumber, WindowWidth: invalid for nothing
    QTest::addColumn<QString>("noProxy"); // readText, NoProxy

    // Only this row has a null array, which means no file is written at all.
    QTest::newRow("missing") << QByteArray() << true << false << 0 << QVariant() << "1";
    QTest::newRow("empty") << "[General]\nDirection=\nAutoCopy=\n[History]\nKeep=\n"
                              "[Window]\nWidth=\n[Connection]\nNoProxy=\n"_ba
                           << true << false << 0 << QVariant() << "1";
    // readText keeps text that is no number, while the numeric reads fall back to their defaults.
    QTest::newRow("no numbers") << "[General]\nDirection=x\nAutoCopy=true\n[History]\nKeep=true\n"
                                   "[Window]\nWidth=wide\n[Connection]\nNoProxy=true\n"_ba
                                << true << false << 0 << QVariant() << "true";
    // AutoCopy=0x1 reads as on, so readSwitch follows the hex rule of parseInteger.
    QTest::newRow("numbers") << "[General]\nDirection=-3\nAutoCopy=0x1\n[History]\nKeep=0\n"
                                "[Window]\nWidth=640\n[Connection]\nNoProxy=0\n"_ba
                             << false << true << -3 << QVariant(640) << "0";
}

void TestSettings::typedReads()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, keep);
    QFETCH(bool, autoCopy);
    QFETCH(int, direction);
    QFETCH(QVariant, width);
    QFETCH(QString, noProxy);

    if (!text.isNull())
        QVERIFY(writeBytes(m_file, text));
    using namespace Settings;
    QCOMPARE(readSwitch(m_file, Keys::KeepHistory), keep);
    QCOMPARE(readSwitch(m_file, Keys::AutoCopy), autoCopy);
    QCOMPARE(readInteger(m_file, Keys::Direction), direction);
    // An empty optional becomes an invalid QVariant, so it compares equal to the table's
    // QVariant().
    const std::optional<int32_t> number = readNumber(m_file, Keys::WindowWidth);
    QCOMPARE(number ? QVariant(*number) : QVariant(), width);
    QCOMPARE(readText(m_file, Keys::NoProxy), noProxy);
}

// Whole-file comparisons: every line the write does not own must come back byte for byte.
void TestSettings::writes_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Writing to a missing file creates it with LF endings.
    QTest::newRow("file created") << false << QByteArray() << "General"
                                  << "Direction"
                                  << "1"
                                  << "[General]\nDirection=1\n"_ba;
    // The section header keeps its old spelling, but the key line is rewritten in the caller's
    // spelling without the old blanks, keeping its CRLF; the other lines stay.
    QTest::newRow("replaced in place with the caller's spelling")
        << true << "[general]\r\n  direction = 0 \r\nAutoCopy=1\r\n"_ba
        << "General"
        << "Direction"
        << "2"
        << "[general]\r\nDirection=2\r\nAutoCopy=1\r\n"_ba;
    // The new key goes right after the section's last key line, so the blank line before the next
    // section and both comments stay where they were.
    QTest::newRow("new key after the section's last key")
        << true
        << "; Tranzora\r\n[General]\r\nDirection=0\r\n; a note\r\nUnknown = x \r\n\r\n"
           "[Connection]\r\nNoProxy=1\r\n"_ba
        << "General"
        << "AutoPaste"
        << "1"
        << "; Tranzora\r\n[General]\r\nDirection=0\r\n; a note\r\nUnknown = x \r\nAutoPaste=1\r\n"
           "\r\n[Connection]\r\nNoProxy=1\r\n"_ba;
    // In a section with no keys the new line goes right after the header.
    QTest::newRow("new key in a section without keys")
        << true << "[General]\n\n[Connection]\nPort=1\n"_ba
        << "General"
        << "Direction"
        << "1"
        << "[General]\nDirection=1\n\n[Connection]\nPort=1\n"_ba;
    // The unterminated last line gets an ending before the new section is appended.
    QTest::newRow("new section at the end, last line unterminated")
        << true << "[General]\nDirection=0"_ba
        << "Connection"
        << "Port"
        << "8080"
        << "[General]\nDirection=0\n[Connection]\nPort=8080\n"_ba;
    // Two lines end in CRLF and one in LF, so the new line takes CRLF.
    QTest::newRow("new line takes the dominant ending") << true << "[General]\r\nA=1\nB=2\r\n"_ba
                                                        << "General"
                                                        << "C"
                                                        << "3"
                                                        << "[General]\r\nA=1\nB=2\r\nC=3\r\n"_ba;
    // The byte order mark at the start survives the rewrite.
    QTest::newRow("byte order mark kept") << true << "\xEF\xBB\xBF[General]\nA=1\n"_ba
                                          << "General"
                                          << "A"
                                          << "2"
                                          << "\xEF\xBB\xBF[General]\nA=2\n"_ba;
    QTest::newRow("first of duplicate keys replaced") << true << "[General]\nKey=1\nKey=2\n"_ba
                                                      << "General"
                                                      << "Key"
                                                      << "3"
                                                      << "[General]\nKey=3\nKey=2\n"_ba;
    // The new key goes after A=1 and before the comment, and the unterminated last line stays
    // unterminated, since the write does not touch it.
    QTest::newRow("lone CR lines kept") << true << "[General]\rA=1\r; note\r[Connection]\rB=2"_ba
                                        << "General"
                                        << "C"
                                        << "3"
                                        << "[General]\rA=1\rC=3\r; note\r[Connection]\rB=2"_ba;
    // Lone CR endings are kept around the replaced line and after it.
    QTest::newRow("replaced in a lone CR file") << true << "[General]\rKey=1\rNext=2\r"_ba
                                                << "General"
                                                << "Key"
                                                << "0"
                                                << "[General]\rKey=0\rNext=2\r"_ba;
    // A new line ending in CR must not swallow the LF of the empty line after it.
    QTest::newRow("new CR line before an empty LF line")
        << true << "a\rb\rc\rd\re\r[General]\nA=1\n\n[Connection]\n"_ba
        << "General"
        << "B"
        << "2"
        << "a\rb\rc\rd\re\r[General]\nA=1\nB=2\r\n\n[Connection]\n"_ba;
}

void TestSettings::writes()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    // In the file-created row nothing is written first, so the write starts from a missing file.
    if (exists)
        QVERIFY(writeBytes(m_file, before));
    WriteIniString(m_file, section, key, value);
    QCOMPARE(fileBytes(m_file), after);
}

// A value is written in the form the reading rules turn back into it, and only values that
// would change on reading take the extra quotes.
void TestSettings::valuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line"); // as stored

    QTest::newRow("plain") << "secret"
                           << "Key=secret"_ba;
    // A value that reading would strip of its quotes gets one more pair, so reading takes off only
    // the added pair.
    QTest::newRow("double quoted") << "\"secret\""
                                   << "Key=\"\"secret\"\""_ba;
    QTest::newRow("single quoted") << "'pa55'"
                                   << "Key=\"'pa55'\""_ba;
    // Leading or trailing blanks would be trimmed on reading, so such values are quoted.
    QTest::newRow("padded") << "  padded  "
                            << "Key=\"  padded  \""_ba;
    QTest::newRow("leading tab") << "\tx"
                                 << "Key=\"\tx\""_ba;
    QTest::newRow("trailing blank") << "x "
                                    << "Key=\"x \""_ba;
    QTest::newRow("blanks only") << "   "
                                 << "Key=\"   \""_ba;
    QTest::newRow("two double quotes") << "\"\""
                                       << "Key=\"\"\"\""_ba;
    // A lone quote, quotes that differ and a quote at one end form no pair on reading, so they are
    // written bare.
    QTest::newRow("one quote") << "\""
                               << "Key=\""_ba;
    QTest::newRow("quotes that differ") << "'x\""
                                        << "Key='x\""_ba;
    QTest::newRow("quote at one end") << "\"x"
                                      << "Key=\"x"_ba;
    // Blanks inside and '=' need no quotes, as reading splits at the first '=' only.
    QTest::newRow("blanks and equals inside") << "a = b"
                                              << "Key=a = b"_ba;
    QTest::newRow("brackets") << "<x>"
                              << "Key=<x>"_ba;
    // U+FEFF is written as its UTF-8 bytes and, coming after Key=, reads back as part of the value
    // instead of being taken as a byte order mark.
    QTest::newRow("starts with U+FEFF") << u"\uFEFFx"_s << "Key=\xEF\xBB\xBFx"_ba;
    QTest::newRow("empty") << ""
                           << "Key="_ba;
    // 2047 bytes is the longest value accepted.
    QTest::newRow("longest") << QString(2047, u'a') << "Key=" + QByteArray(2047, 'a');
    // 2045 letters inside quotes make a 2047-character value; the added pair brings the stored
    // text to 2049 bytes, so the limit counts the value, not the added quotes.
    QTest::newRow("longest, quoted")
        << u'"' + QString(2045, u'a') + u'"' << "Key=\"\"" + QByteArray(2045, 'a') + "\"\"";
    // 1023 two-byte letters and one ASCII byte make 1023 * 2 + 1 = 2047 bytes.
    QTest::newRow("longest in two-byte letters")
        << QString(1023, u'\u00e9') + u'a' << "Key=" + QString(1023, u'\u00e9').toUtf8() + 'a';
}

void TestSettings::valuesReadBack()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);

    // m_file starts missing, so the whole file is just the section header and this line.
    WriteIniString(m_file, u"General"_s, u"Key"_s, value);
    QCOMPARE(fileBytes(m_file), "[General]\n" + line + '\n');
    QCOMPARE(ReadIniString(m_file, u"General"_s, u"Key"_s), value);
}

// A value that no form can keep whole is refused, and the file stays as it was.
void TestSettings::valuesRefused_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");

    const QString settings = u"Tranzora.ini"_s;
    const QByteArray old = "[General]\nKey=old\n"_ba;
    const QString tooLong = u"the value of \"Key\" is longer than 2047 bytes"_s;
    const QString lineBreak = u"the value of \"Key\" holds a line break"_s;
    // 2048 bytes is one past the limit.
    QTest::newRow("one byte too long") << settings << old << QString(2048, u'a') << tooLong;
    QTest::newRow("3,000 characters") << settings << old << QString(3000, u'x') << tooLong;
    // 1024 two-byte letters make 2048 bytes, so the limit counts bytes, not characters.
    QTest::newRow("too long in two-byte letters")
        << settings << old << QString(1024, u'\u00e9') << tooLong;
    // Any CR or LF in the value would split its line, so the value is refused.
    QTest::newRow("LF") << settings << old << u"a\nb"_s << lineBreak;
    QTest::newRow("CR") << settings << old << u"a\rb"_s << lineBreak;
    QTest::newRow("CR LF") << settings << old << u"a\r\nb"_s << lineBreak;
    QTest::newRow("line break alone") << settings << old << u"\n"_s << lineBreak;
    // A first byte of a GBK character with no second one: converted to UTF-8, the file would
    // lose that byte, and the value is no GBK text to write as it is.
    QTest::newRow("GBK file with a byte of no character, a value it lacks")
        << u"Chinese-Simp.lng"_s << old + "Other=\xC4\n"
        << u"Việt"_s
        << u"the file is not GBK text throughout, and \"Key\" cannot be written in that code "
           "page"_s;
}

void TestSettings::valuesRefused()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QString, reason);

    const QString file = m_dir->filePath(fileName);
    QVERIFY(writeBytes(file, before));
    QString message;
    try {
        // Only TzError is caught; if nothing is thrown, message stays empty and the comparison
        // below fails.
        WriteIniString(file, u"General"_s, u"Key"_s, value);
    } catch (const TzError &error) {
        message = error.message();
    }
    // The message is the path, a colon and the reason.
    QCOMPARE(message, u"Unable to write to "_s + file + u": "_s + reason);
    QCOMPARE(fileBytes(file), before);
    // The folder holds only the original file, so nothing temporary is left behind.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{fileName});
}

void TestSettings::helpersRoundTrip()
{
    const QString general = u"General"_s;
    const QString connection = u"Connection"_s;
    // The file starts missing; sections are created in the order of their first write and each
    // later key is appended to its section.
    WriteIniInteger(m_file, general, u"Direction"_s, INT_MIN);
    WriteIniBool(m_file, general, u"AutoPaste"_s, true);
    WriteIniBool(m_file, general, u"AutoCopy"_s, false);
    WriteIniString(m_file, general, u"DisplayLanguage"_s, u"Tiếng Việt"_s);
    WriteIniBool(m_file, connection, u"NoProxy"_s, false);
    WriteIniString(m_file, connection, u"Address"_s, u"127.0.0.1"_s);
    WriteIniString(m_file, connection, u"Port"_s, u"3128"_s);
    WriteIniString(m_file, connection, u"UserName"_s, u"me"_s);
    WriteIniString(m_file, connection, u"Password"_s, u"a=b c"_s);
    WriteIniString(m_file, connection, u"ServiceURL"_s, u"http://127.0.0.1:1"_s);

    // Booleans are stored as 1 and 0 and INT_MIN in decimal; none of these values needs quotes.
    QCOMPARE(fileBytes(m_file), "[General]\n"
                                "Direction=-2147483648\n"
                                "AutoPaste=1\n"
                                "AutoCopy=0\n"
                                "DisplayLanguage=Tiếng Việt\n"
                                "[Connection]\n"
                                "NoProxy=0\n"
                                "Address=127.0.0.1\n"
                                "Port=3128\n"
                                "UserName=me\n"
                                "Password=a=b c\n"
                                "ServiceURL=http://127.0.0.1:1\n"_ba);

    // Members left out of the initialiser take the TParams defaults, which must equal the false
    // values written above.
    compareParams(Settings::loadParams(m_file), {.Direction = INT_MIN,
                                                 .AutoPaste = true,
                                                 .DisplayLanguage = u"Tiếng Việt"_s,
                                                 .Address = u"127.0.0.1"_s,
                                                 .Port = u"3128"_s,
                                                 .UserName = u"me"_s,
                                                 .Password = u"a=b c"_s,
                                                 .ServiceURL = u"http://127.0.0.1:1"_s});
}

// Failures that hold for root as well, who may write anywhere.
void TestSettings::writeFailure_data()
{
    QTest::addColumn<int>("obstacle");

    QTest::newRow("folder is a regular file") << int(FolderIsFile);
    QTest::newRow("path is a folder") << int(PathIsFolder);
}

void TestSettings::writeFailure()
{
    QFETCH(int, obstacle);

    QString path;
    // A regular file stands where the parent folder should be, so nothing can be created under it.
    if (obstacle == FolderIsFile) {
        const QString notAFolder = m_dir->filePath(u"notafolder"_s);
        QVERIFY(writeBytes(notAFolder, "x"_ba));
        path = notAFolder + u"/Tranzora.ini"_s;
    } else {
        // A folder carries the settings file's name, so the path cannot be written as a file.
        QVERIFY(QDir(m_dir->path()).mkdir(u"Tranzora.ini"_s));
        path = m_file;
    }
    // Taken before the write, to show afterwards that nothing was added or removed.
    const QStringList entries = entriesOf(m_dir->path());

    QString message;
    try {
        WriteIniBool(path, u"General"_s, u"AutoCopy"_s, true);
    } catch (const TzError &error) {
        message = error.message();
    }
    // For these failures the message carries no reason after the path.
    QCOMPARE(message, u"Unable to write to "_s + path);
    QCOMPARE(entriesOf(m_dir->path()), entries);
    // The obstacle itself is left as it was.
    if (obstacle == FolderIsFile)
        QCOMPARE(fileBytes(m_dir->filePath(u"notafolder"_s)), "x"_ba);
    else
        QVERIFY(QFileInfo(m_file).isDir());
}

// A full disk, as root can meet it: the file size limit makes the new text fail halfway.
void TestSettings::failedWriteKeepsOldFile()
{
#ifdef Q_OS_UNIX
    const QByteArray old = "[General]\nDirection=1\n"_ba;
    QVERIFY(writeBytes(m_file, old));

    QString message;
    // The lambda runs under a 1024-byte file size limit, and underFileSizeLimit must report
    // success; the new text carries a 2000-character password, past that limit.
    QVERIFY(underFileSizeLimit(1024, [&] {
        try {
            WriteIniString(m_file, u"Connection"_s, u"Password"_s, QString(2000, u'x'));
        } catch (const TzError &error) {
            message = error.message();
        }
    }));

    QCOMPARE(message, u"Unable to write to "_s + m_file);
    // The old file is untouched, and no partly written copy is left in the folder.
    QCOMPARE(fileBytes(m_file), old);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{u"Tranzora.ini"_s});
#else
    QSKIP("needs a POSIX file size limit");
#endif
}

void TestSettings::permissionsKept()
{
    QVERIFY(writeBytes(m_file, "[General]\nDirection=0\n"_ba));
    // Owner read and write only, so a write that gave the new file a default mode would show up.
    QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner));
    const QFile::Permissions before = QFile::permissions(m_file);
    // Confirms the mode really took, so the final comparison means something.
    QVERIFY(!(before & QFile::ReadOther));

    WriteIniInteger(m_file, u"General"_s, u"Direction"_s, 1);
    QCOMPARE(fileBytes(m_file), "[General]\nDirection=1\n"_ba);
    QCOMPARE(QFile::permissions(m_file).toInt(), before.toInt());
}

void TestSettings::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("unreadable");

    // Missing files, including those behind a missing parent, a parent that is a file, or a
    // dangling link, read as empty and do not count as unreadable.
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("folder on the way missing") << "no folder" << false;
    QTest::newRow("folder on the way is a file") << "file folder" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("readable") << "file" << false;
    // Something is there but cannot be read as a file.
    QTest::newRow("folder in its place") << "folder" << true;
    QTest::newRow("FIFO in its place") << "fifo" << true;
    QTest::newRow("no read permission") << "mode 000" << true;
}

// An unreadable file is told from a missing one, which simply reads as empty.
void TestSettings::unreadable()
{
    QFETCH(QString, kind);
    QFETCH(bool, unreadable);

    QString path = m_file;
    if (kind == u"no folder"_s) {
        path = m_dir->filePath(u"none/Tranzora.ini"_s);
    } else if (kind == u"file folder"_s) {
        QVERIFY(writeBytes(m_dir->filePath(u"file"_s), "x"_ba));
        path = m_dir->filePath(u"file/Tranzora.ini"_s);
    } else if (kind == u"dangling"_s) {
        // m_file becomes a link to a name that does not exist.
        QVERIFY(QFile::link(m_dir->filePath(u"gone"_s), m_file));
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir(m_dir->path()).mkdir(u"Tranzora.ini"_s));
    } else if (kind == u"fifo"_s) {
#ifdef Q_OS_UNIX
        // Opened for reading, a FIFO would wait for a writer that never comes.
        QVERIFY(::mkfifo(QFile::encodeName(m_file).constData(), 0600) == 0);
#else
        QSKIP("no FIFOs here");
#endif
    } else if (kind != u"missing"_s) {
        // The readable and mode 000 kinds both start from this readable file.
        QVERIFY(writeBytes(m_file, "[General]\nKey=v\n"_ba));
    }
    if (kind == u"mode 000"_s) {
        QVERIFY(QFile::setPermissions(m_file, {}));
        // Skipped where this user can still open the file, as root can, since the row would then
        // test nothing.
        if (QFile file(m_file); file.open(QIODevice::ReadOnly))
            QSKIP("this user reads files of mode 000");
    }

    QCOMPARE(IniFile::isUnreadable(path), unreadable);
    // Every kind but the readable file reads as empty.
    QCOMPARE(ReadIniString(path, u"General"_s, u"Key"_s), kind == u"file"_s ? u"v"_s : QString());
    // Only unreadable paths go on to the write check.
    if (!unreadable)
        return;
    // Nothing is put in the place of what could not be read.
    const QStringList entries = entriesOf(m_dir->path());
    QString message;
    try {
        WriteIniString(path, u"General"_s, u"Key"_s, u"w"_s);
    } catch (const TzError &error) {
        message = error.message();
    }
    QCOMPARE(message, u"Unable to write to "_s + path);
    QCOMPARE(entriesOf(m_dir->path()), entries);
}

// A parsed copy of the file is kept between reads, but every read sees the file as it is now,
// however it was changed.
void TestSettings::changesAreSeen_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("after");

    QTest::newRow("rewritten in place, time kept") << int(RewrittenInPlaceTimeKept) << "2";
    QTest::newRow("rewritten twice at once") << int(RewrittenTwiceAtOnce) << "2";
    QTest::newRow("replaced by another save") << int(ReplacedBySave) << "2";
    QTest::newRow("grown") << int(Grown) << "22";
    QTest::newRow("removed") << int(Removed) << "";
    QTest::newRow("folder in its place") << int(FolderInItsPlace) << "";
    QTest::newRow("written here") << int(WrittenHere) << "2";
}

void TestSettings::changesAreSeen()
{
    QFETCH(int, change);
    QFETCH(QString, after);

    const QString general = u"General"_s;
    const QString key = u"Key"_s;
    QVERIFY(writeBytes(m_file, "[General]\nKey=1\n"_ba));
    // Settled: the copy read next is trusted as long as the file's stamp stays the same.
    if (change != RewrittenTwiceAtOnce)
        QVERIFY(waitUntilOlderThan(m_file, 2 * IniFile::SettleTime));
    // The first read parses the file and the second can come from the kept copy; both must give 1
    // before the change.
    QCOMPARE(ReadIniString(m_file, general, key), u"1"_s);
    QCOMPARE(ReadIniString(m_file, general, key), u"1"_s);

    switch (Change(change)) {
    case RewrittenInPlaceTimeKept:
    case RewrittenTwiceAtOnce:
        // An in-place rewrite keeps the size and modification time, so only other signs can reveal
        // it; the row is skipped where the time cannot be put back.
        if (!rewriteKeepingTime(m_file, "[General]\nKey=2\n"_ba))
            QSKIP("cannot put a file's time back here");
        break;
    case ReplacedBySave: {
        // QSaveFile writes a new file and renames it over the old one on commit.
        QSaveFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nKey=2\n");
        QVERIFY(file.commit());
        break;
    }
    case Grown:
        // Changes the size as well as the content.
        QVERIFY(writeBytes(m_file, "[General]\nKey=22\n"_ba));
        break;
    case Removed:
        QVERIFY(QFile::remove(m_file));
        break;
    case FolderInItsPlace:
        QVERIFY(QFile::remove(m_file));
        // After removal a folder of the same name takes its place, which must read as empty.
        QVERIFY(QDir(m_dir->path()).mkdir(u"Tranzora.ini"_s));
        break;
    case WrittenHere:
        WriteIniString(m_file, general, key, u"2"_s);
        break;
    }
    QCOMPARE(ReadIniString(m_file, general, key), after);
}

void TestSettings::settingsFileBeside_data()
{
    QTest::addColumn<QString>("exeDir");

    // Both forms must give a single slash before the file name.
    QTest::newRow("without trailing slash") << "/opt/tranzora";
    QTest::newRow("with trailing slash") << "/opt/tranzora/";
}

void TestSettings::settingsFileBeside()
{
    QFETCH(QString, exeDir);
    QCOMPARE(Settings::settingsFileBeside(exeDir), u"/opt/tranzora/Tranzora.ini"_s);
}

// Builds main with a QCoreApplication, so no display is needed; the moc include after it is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
