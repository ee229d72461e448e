// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// tranzora --speak, run as a user runs it without a display: the WAV file of --output as sox
// reads it, and each way it cannot speak.
class TestSpeakCommand final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writesAWavFile_data();
    void writesAWavFile();
    void cannotSpeak_data();
    void cannotSpeak();

private:
    // Run holds the result of one program run. Status stays -1 if the program did not start, timed
    // out or crashed, so none of these can pass for a real exit code.
    struct Run
    {
        int status = -1;
        QByteArray err;
    };
    // Environment entries take the form NAME=value and are added after the fixed variables, so
    // they can override them.
    Run run(const QStringList &args, const QByteArray &input, const QStringList &environment = {});
    // What soxi says of the file with this option ("-D" the duration, "-r" the rate...).
    QString soxi(const QString &option, const QString &file);

    QTemporaryDir m_folder; // the portable copy: the program and its settings file
    // Serves as HOME, the XDG config and runtime folder, and the working directory of each run.
    // This keeps the runs off the real user's settings, and relative --output names such as x.wav
    // land there.
    QTemporaryDir m_home;
};

void TestSpeakCommand::initTestCase()
{
    // Either folder can fail to be created; every later file copy depends on both.
    QVERIFY(m_folder.isValid() && m_home.isValid());
    // TRANZORA_BIN_DIR must name the built programs' folder; if it is unset or wrong, the copies
    // below fail.
    const QString bin = qEnvironmentVariable("TRANZORA_BIN_DIR");
    // The front, and the window program it becomes to speak.
    for (const QString &name : {u"tranzora"_s, u"tranzora-window"_s})
        QVERIFY(QFile::copy(bin + u'/' + name, m_folder.filePath(name)));
    // The .lng files are copied beside the program so that messages in another display language,
    // such as the Vietnamese row of cannotSpeak, can be found.
    QVERIFY(QDir(m_folder.path()).mkdir(u"Languages"_s));
    const QDir languages(bin + QStringLiteral("/Languages"));
    for (const QString &name : languages.entryList({u"*.lng"_s}, QDir::Files))
        QVERIFY(QFile::copy(languages.filePath(name),
                            m_folder.filePath(QStringLiteral("Languages/") + name)));
    // Checked once here, so a missing tool fails the whole case up front rather than failing every
    // row with empty output.
    if (QStandardPaths::findExecutable(u"soxi"_s).isEmpty())
        QFAIL("soxi is missing: install sox (scripts/install-deps.sh)");
}

TestSpeakCommand::Run TestSpeakCommand::run(const QStringList &args, const QByteArray &input,
                                            const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the program runs as it would on a machine with no display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"HOME"_s, m_home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, m_home.path());
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    // Never the sound service of the machine the tests run on.
    env.insert(u"PULSE_SERVER"_s, u"unix:/nonexistent/tranzora-test-sound"_s);
    // The name is taken up to the first '=' and the value is everything after it. For example,
    // ESPEAK_DATA_PATH=/a/b splits into ESPEAK_DATA_PATH and /a/b.
    for (const QString &setting : environment)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_home.path());
    process.start(m_folder.filePath(u"tranzora"_s), args);
    Run result;
    // If the program never starts, the result keeps status -1 and empty stderr.
    if (!process.waitForStarted(30000))
        return result;
    process.write(input);
    // Closing the write channel gives a program that reads standard input an end of file, so it
    // does not wait for more.
    process.closeWriteChannel();
    // A run that hangs is killed after two minutes and reported with status -1. The test then
    // fails on the status instead of hanging itself.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash is not a normal exit, so it leaves status at -1.
    if (process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    result.err = process.readAllStandardError();
    return result;
}

QString TestSpeakCommand::soxi(const QString &option, const QString &file)
{
    QProcess process;
    process.start(u"soxi"_s, {option, file});
    // The wait's result is not checked. A failed or slow soxi yields an empty string, which fails
    // the comparisons that follow.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void TestSpeakCommand::writesAWavFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("settings");
    // These columns bound the output's duration as soxi reports it.
    QTest::addColumn<double>("atLeast"); // seconds
    QTest::addColumn<double>("atMost");

    const QString sentence = u"The weather is lovely today, so we are going to the beach."_s;
    QTest::newRow("English words") << QStringList{u"--to"_s, u"en"_s, u"Good"_s, u"morning"_s}
                                   << QByteArray() << QByteArray() << 0.5 << 3.0;
    QTest::newRow("an English sentence")
        << QStringList{u"--to"_s, u"en"_s, sentence} << QByteArray() << QByteArray() << 3.0 << 8.0;
    QTest::newRow("Vietnamese from standard input")
        << QStringList{u"--to"_s, u"vi"_s} << "Xin chào các bạn. Hôm nay trời đẹp."_ba
        << QByteArray() << 1.5 << 6.0;
    // Without --to, the source language of the window's direction.
    QTest::newRow("the direction of the settings")
        << QStringList{u"-"_s} << "Cảm ơn bạn rất nhiều."_ba
        << "Direction=1\r\n"_ba << 1.0 << 5.0;
    // Starts with '[', so it is written as given into its own section. At Rate=350 the same
    // sentence must last 1–3 s instead of 3–8 s.
    QTest::newRow("twice the rate, half the length")
        << QStringList{u"--to"_s, u"en"_s, sentence} << QByteArray()
        << "[Speech]\r\nRate=350\r\n"_ba << 1.0 << 3.0;
    QTest::newRow("a blank text") << QStringList{u"--to"_s, u"en"_s, u" "_s} << QByteArray()
                                  << QByteArray() << 0.0 << 0.0;
}

// A WAV file of 16-bit signed samples, one channel, at the synthesizer's rate; as long as its
// words take to say, and not silent.
void TestSpeakCommand::writesAWavFile()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, settings);
    QFETCH(double, atLeast);
    QFETCH(double, atMost);
    QVERIFY(writeBytes(m_folder.filePath(u"Tranzora.ini"_s),
                       settings.startsWith('[') ? settings : "[General]\r\n" + settings));
    const QString file = m_home.filePath(u"out.wav"_s);
    // Removing the file first means a file left by an earlier row cannot satisfy this row's
    // checks.
    QFile::remove(file);
    const Run result = run(QStringList{u"--speak"_s, u"--output"_s, file} + args, input);
    QVERIFY2(result.status == 0, result.err.constData());
    QCOMPARE(soxi(u"-t"_s, file), u"wav"_s);
    QCOMPARE(soxi(u"-r"_s, file), u"22050"_s);
    QCOMPARE(soxi(u"-c"_s, file), u"1"_s);
    QCOMPARE(soxi(u"-b"_s, file), u"16"_s);
    QCOMPARE(soxi(u"-e"_s, file), u"Signed Integer PCM"_s);
    const double seconds = soxi(u"-D"_s, file).toDouble();
    QVERIFY2(seconds >= atLeast && seconds <= atMost, qPrintable(QString::number(seconds)));
    if (atMost > 0) {
        QProcess sox;
        sox.start(u"sox"_s, {file, u"-n"_s, u"stat"_s});
        QVERIFY(sox.waitForFinished(30000));
        const QString stat = QString::fromUtf8(sox.readAllStandardError());
        // sox writes its statistics to stderr. The text after the RMS label, up to the end of the
        // line, is the value on sox's normalized scale, where 1 is full scale.
        const QString rms = stat.section(u"RMS     amplitude:"_s, 1).section(u'\n', 0, 0);
        QVERIFY2(rms.trimmed().toDouble() > 0.02, qPrintable(stat));
    }
}

void TestSpeakCommand::cannotSpeak_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");

    // A folder without the synthesizer's data, as when espeak-ng-data is not installed.
    const QString noData = u"ESPEAK_DATA_PATH="_s + m_home.filePath(u"no-voices"_s);
    // The folder exists but is empty, so the data path is valid yet holds no voices.
    QVERIFY(QDir(m_home.path()).mkpath(u"no-voices"_s));
    // The rows expect status 5 when speech cannot be produced and status 2 when the arguments
    // don't fit together.
    QTest::newRow("no voices")
        << QStringList{u"--speak"_s, u"--output"_s, u"x.wav"_s, u"hello"_s} << QStringList{noData}
        << QByteArray() << 5
        << u"The voices for speech are not installed. Install the package espeak-ng-data"_s;
    // Without --output the program would play the sound. The voices are missing, so it fails
    // first, with the message in the display language from the copied .lng file.
    QTest::newRow("no voices, in Vietnamese")
        << QStringList{u"--speak"_s, u"hello"_s} << QStringList{noData}
        << "DisplayLanguage=Vietnamese\r\n"_ba << 5
        << u"Chưa cài đặt giọng đọc. Hãy cài gói espeak-ng-data"_s;
    // The voices exist here, but PULSE_SERVER from run points at no server, so playing must fail.
    QTest::newRow("no sound device")
        << QStringList{u"--speak"_s, u"--to"_s, u"vi"_s, u"xin chào"_s} << QStringList()
        << QByteArray() << 5 << u"No sound device was found"_s;
    // The message only has to name the path that could not be written.
    QTest::newRow("a file that cannot be written")
        << QStringList{u"--speak"_s, u"--output"_s, u"/nonexistent/x.wav"_s, u"hello"_s}
        << QStringList() << QByteArray() << 5 << u"/nonexistent/x.wav"_s;
    QTest::newRow("--output without --speak")
        << QStringList{u"--output"_s, u"x.wav"_s} << QStringList() << QByteArray() << 2
        << u"--output goes with --speak."_s;
    QTest::newRow("--speak with --translate")
        << QStringList{u"--speak"_s, u"--translate"_s, u"hello"_s} << QStringList() << QByteArray()
        << 2 << u"--speak excludes"_s;
    QTest::newRow("--speak with --json")
        << QStringList{u"--speak"_s, u"--json"_s, u"hello"_s} << QStringList() << QByteArray() << 2
        << u"go with --translate"_s;
    QTest::newRow("--speak in Klingon")
        << QStringList{u"--speak"_s, u"--to"_s, u"tlh"_s, u"Qapla'"_s} << QStringList()
        << QByteArray() << 2 << u"--to takes en or vi"_s;
}

// One line that says why, and the status; never a wait.
void TestSpeakCommand::cannotSpeak()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, settings);
    QFETCH(int, status);
    QFETCH(QString, says);
    // Unlike writesAWavFile, every row's settings go under [General].
    QVERIFY(writeBytes(m_folder.filePath(u"Tranzora.ini"_s), "[General]\r\n" + settings));
    // Nothing is written to standard input, so a program that reads it sees end of file at once.
    const Run result = run(args, QByteArray(), environment);
    QCOMPARE(result.status, status);
    // contains() checks only the part of the line that matters, not its exact wording.
    QVERIFY2(QString::fromUtf8(result.err).contains(says), result.err.constData());
}

QTEST_GUILESS_MAIN(TestSpeakCommand)
#include "tst_speakcommand.moc"
