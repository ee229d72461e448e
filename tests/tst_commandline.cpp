// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The built program's command line, run as a process from a portable folder of its own
// against the fake service, with no display at all.
#include "app/history/HistoryStore.h"
#include "FakeService.h"
#include "TestFiles.h"
#include "translation/ServiceClients.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using Response = FakeService::Response;
using namespace Qt::StringLiterals;

namespace {

// How the fake service answers in a case.
enum class Service
{
    Prefixed,  // "Bản dịch: " and the text it was sent
    Identity,  // the text it was sent
    Untidy,    // a zero-width space, a decomposed letter and markup characters
    Status503, // the service limits requests
    Garbage,   // 200 with a page that is no translation
    HangUp,    // closes the connection without an answer
    Refused,   // nothing listens on the port
};

} // namespace

// Registering the enum lets QTest::addColumn<Service> and QFETCH carry it through the data table;
// without it those templates do not compile for this type.
Q_DECLARE_METATYPE(Service)

class TestCommandLine final : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once, then init before every row of every function below; each
    // name_data function fills the rows that its namesake reads with QFETCH.
    void initTestCase();
    void init();
    void translates_data();
    void translates();
    void todaysService();
    void translatesPictures_data();
    void translatesPictures();
    void unreadableSettingsSendNothing();
    void engines_data();
    void engines();
    void checkServiceWithAnEngine();
    void hostileServiceCostsLittle_data();
    void hostileServiceCostsLittle();
    void checkService_data();
    void checkService();
    void keptInHistory_data();
    void keptInHistory();

private:
    // Outcome of one run of the program. status stays -1 when the process did not start, outlived
    // the time limit or did not exit normally, so any QCOMPARE against an exit code fails in those
    // cases.
    struct Run
    {
        int status = -1;
        QByteArray out;
        QByteArray err;
        qint64 peakKiB = 0; // the most memory the process held, as last seen in /proc
        // Counted from just after the start until the process is seen stopped; it stays 0 when the
        // run timed out.
        qint64 milliseconds = 0;
    };
    Run run(const QStringList &args, const QByteArray &input);
    void writeSettings(const QByteArray &general, const QByteArray &connection);

    QString m_tessdata;     // TESSDATA_PREFIX for the program, when set
    QTemporaryDir m_folder; // the portable copy: the program and its settings file
    // HOME, the XDG folders and the working directory of every run, so the program reads and
    // writes nothing in the home of whoever runs these checks.
    QTemporaryDir m_home;
    // Replaced in init() before every row, so one row's handler, responses and recorded requests
    // never reach the next. The test object is its parent.
    FakeService *m_service = nullptr;
};

void TestCommandLine::initTestCase()
{
    // Every later step writes into these two folders; a failure here stops the whole run before
    // anything is copied.
    QVERIFY(m_folder.isValid() && m_home.isValid());
    // The front, and the window program it becomes when the keyring is to be asked.
    QVERIFY(QDir(m_folder.path()).mkdir(u"modules"_s));
    // The program's folder comes from TRANZORA_BIN_DIR. When it is unset the path starts with '/',
    // the copy fails and the message names that path.
    for (const QString &name :
         {u"tranzora"_s, u"tranzora-window"_s, u"modules/tranzora-recognition.so"_s}) {
        const QString program = qEnvironmentVariable("TRANZORA_BIN_DIR") + u'/' + name;
        QVERIFY2(QFile::copy(program, m_folder.filePath(name)), qPrintable(program));
    }
    // The failures are explained from the language files, as in the window.
    const QDir languages(qEnvironmentVariable("TRANZORA_BIN_DIR") + QStringLiteral("/Languages"));
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("Languages")));
    // Only *.lng files are copied. An empty or missing folder gives an empty list and no failure
    // here.
    for (const QString &name : languages.entryList({QStringLiteral("*.lng")}, QDir::Files))
        QVERIFY(QFile::copy(languages.filePath(name),
                            m_folder.filePath(QStringLiteral("Languages/") + name)));
}

void TestCommandLine::init()
{
    // On the first row m_service is null and delete does nothing; on later rows it drops the
    // previous fake along with its recorded requests.
    delete m_service;
    m_service = new FakeService(this);
    QVERIFY(m_service->listen());
    // The remembered client choice is removed, so every row starts from the same first client;
    // todaysService expects gtx to be asked first.
    QFile::remove(m_folder.filePath(QLatin1String(Translation::ClientChoice::FileName)));
    // The history database and its companions, the inbox included, are removed. translates()
    // compares the files beside the program before and after a run, and keptInHistory expects
    // exactly one entry.
    for (const QString &kept : QDir(m_folder.path()).entryList({u"History.sqlite*"_s}))
        QVERIFY(QFile::remove(m_folder.filePath(kept)));
}

void TestCommandLine::writeSettings(const QByteArray &general, const QByteArray &connection)
{
    // The whole file is rewritten with CRLF line ends. Both parts are pasted raw, so a row can
    // close [General] and open sections of its own. The proxy rows, for example, put a
    // [Connection] block and then a fresh [General] into `general`. A failed QVERIFY here returns
    // only from this helper.
    QVERIFY(writeBytes(m_folder.filePath(QStringLiteral("Tranzora.ini")),
                       "[General]\r\n" + general + "[Connection]\r\n" + connection));
}

TestCommandLine::Run TestCommandLine::run(const QStringList &args, const QByteArray &input)
{
    // Starts from the tester's environment and strips it down below, so PATH and the like still
    // reach the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: a graphical application object would end the program here.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QString::fromLatin1(name));
    // HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR all point into m_home, so settings, sockets or
    // keyrings of the real account are never found.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    // A fixed locale keeps the program's view of the terminal the same on every machine; messages
    // still follow DisplayLanguage, as the Vietnamese and Chinese rows show.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // An empty m_tessdata leaves TESSDATA_PREFIX as the tester's environment has it;
    // translatesPictures sets it to an empty folder to take the language data away.
    if (!m_tessdata.isEmpty())
        env.insert(QStringLiteral("TESSDATA_PREFIX"), m_tessdata);

    QProcess process;
    process.setProcessEnvironment(env);
    // m_home holds none of the files the checks name, so no file can be found by a relative name
    // from the current folder.
    process.setWorkingDirectory(m_home.path());
    process.start(m_folder.filePath(QStringLiteral("tranzora")), args);
    Run result;
    // When the program cannot start within 30 s, the run returns with status -1 and empty output.
    if (!process.waitForStarted(30000))
        return result;
    // The clock starts after the process exists, so only the program's own work is timed.
    QElapsedTimer clock;
    clock.start();
    // The input is written and the channel closed before the wait. A program that reads standard
    // input to its end sees end-of-file; without the close it would wait until the 120 s limit.
    // The write itself goes out while qWaitFor runs the event loop.
    process.write(input);
    process.closeWriteChannel();
    // The fake service answers from this thread's event loop.
    const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
    // qWaitFor calls this between rounds of event processing, and the fake service answers on this
    // thread. Each call samples the process's memory and keeps the highest value, so peakKiB is
    // the largest figure seen while the process lived. A blocking waitForFinished would starve the
    // fake.
    const auto finished = [&] {
        result.peakKiB = std::max(result.peakKiB, peakMemoryKiB(status));
        return process.state() == QProcess::NotRunning;
    };
    // After 120 s the process is killed and the run returns with status -1, so a hung program
    // fails its row instead of stalling the suite.
    if (!QTest::qWaitFor(finished, 120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.milliseconds = clock.elapsed();
    // A crash leaves status at -1, even though QProcess still reports an exit code.
    if (process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    // Both channels stay buffered in QProcess until now, so reading them after the exit gets
    // everything.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void TestCommandLine::translatesPictures_data()
{
    QTest::addColumn<QStringList>("args"); // "@" before a name: the picture in tests/pictures
    // false points TESSDATA_PREFIX at an empty folder, so recognition finds no language data.
    QTest::addColumn<bool>("languageData");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("sent"); // the text the service got; none for no request
    QTest::addColumn<QString>("langs");
    // A substring that standard error must contain; an empty one is contained in any output and so
    // checks nothing.
    QTest::addColumn<QString>("errHas");
    // The exact text each picture must be recognized as; it is compared byte for byte in the
    // output and in the request.
    const QString english = QStringLiteral("Good morning, how are you today?");
    const QString vietnamese = QStringLiteral("Chúc bạn một ngày tốt lành.");
    // All rows run with Direction=0, so English read from a picture goes as sl=en&tl=vi.
    QTest::newRow("the text of a picture translated")
        << QStringList{"--translate", "--image", "@english.png"} << true << 0
        << (QStringLiteral("Bản dịch: ") + english + u'\n').toUtf8() << english
        << QStringLiteral("sl=en&tl=vi") << QString();
    // "--image=@..." is also rewritten, because the '@' is replaced wherever it stands in an
    // argument. Here --to en makes the request sl=vi&tl=en.
    QTest::newRow("Vietnamese, light on dark, --to en, as JSON")
        << QStringList{"--translate", "--to", "en", "--json", "--image=@vietnamese.png"} << true
        << 0
        << (u"{\"source\":\""_s + vietnamese + u"\",\"translation\":\"Bản dịch: "_s + vietnamese +
            u"\",\"sl\":\"vi\",\"tl\":\"en\"}\n"_s)
               .toUtf8()
        << vietnamese << QStringLiteral("sl=vi&tl=en") << QString();
    // --recognize-only prints the text and sends nothing, so sent and langs stay empty.
    QTest::newRow("--recognize-only: the text, nothing sent")
        << QStringList{"--image", "@english.png", "--recognize-only"} << true << 0
        << (english + u'\n').toUtf8() << QString() << QString() << QString();
    // A picture with no text exits 0 with no output and only a message on standard error.
    QTest::newRow("a picture without text: nothing sent")
        << QStringList{"--translate", "--image", "@blank.png"} << true << 0 << QByteArray()
        << QString() << QString() << QStringLiteral("No text was found in the picture");
    // The row names the settings file; translatesPictures turns the bare name into its full path
    // in the portable folder. Anything that is not a picture is a bad argument, exit 2.
    QTest::newRow("a file that is no picture: a bad argument")
        << QStringList{"--translate", "--image", "Tranzora.ini"} << true << 2 << QByteArray()
        << QString() << QString() << QStringLiteral("Tranzora.ini cannot be read as a picture");
    QTest::newRow("no such file: a bad argument")
        << QStringList{"--translate", "--image", "missing.png"} << true << 2 << QByteArray()
        << QString() << QString() << QStringLiteral("(no such file)");
    // With no language data the program exits 2 and names the package that supplies English.
    QTest::newRow("no language data: the package named")
        << QStringList{"--translate", "--image", "@english.png"} << false << 2 << QByteArray()
        << QString() << QString() << QStringLiteral("sudo apt install tesseract-ocr-eng");
}

// --image: the text read in the picture goes where a text from standard input goes.
void TestCommandLine::translatesPictures()
{
    QFETCH(QStringList, args);
    QFETCH(bool, languageData);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, sent);
    QFETCH(QString, langs);
    QFETCH(QString, errHas);
    // The empty folder lives until the function returns, which covers the run that uses it.
    QTemporaryDir noData;
    m_tessdata = languageData ? QString() : noData.path();
    // m_tessdata is a member read by run(). The guard clears it on every way out, failed checks
    // included, so later functions never inherit the empty folder.
    const auto restore = qScopeGuard([this] { m_tessdata.clear(); });
    const QString pictures = qEnvironmentVariable("TRANZORA_SOURCE_DIR") + u"/tests/pictures/"_s;
    // No argument uses '@' for anything else, so each one marks a picture in the source tree.
    for (QString &arg : args)
        arg.replace(u'@', pictures);
    m_service->setHandler([](const FakeService::Request &request) {
        return Response::translation({QStringLiteral("Bản dịch: ") + request.sentText()});
    });
    // Direction=0 sends English to Vietnamese unless --to or the text decides otherwise.
    writeSettings("Direction=0\r\n", "ServiceURL=" + m_service->baseUrl().toUtf8() + "\r\n");
    // Relative names are the settings folder's (the portable copy's).
    const Run result =
        run(QStringList{args}.replaceInStrings(
                QRegularExpression(u"^(Tranzora.ini|missing.png)$"_s), m_folder.filePath(u"\\1"_s)),
            {});
    // Standard error is checked first, so a wrong status or output still reports what the program
    // said.
    QVERIFY2(result.err.contains(errHas.toUtf8()), result.err.constData());
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    const QList<FakeService::Request> requests = m_service->requests();
    // Rows that send nothing require the fake to have seen no request at all.
    if (sent.isEmpty()) {
        QVERIFY(requests.isEmpty());
        return;
    }
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.constFirst().sentText(), sent);
    // target is the request's path and query; langs is matched as a substring of it.
    QVERIFY(requests.constFirst().target.contains(langs.toUtf8()));
}

void TestCommandLine::translates_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("settings"); // lines of [General]
    QTest::addColumn<Service>("service");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("sent");   // the text the service got; none for no request
    QTest::addColumn<QString>("langs");  // "sl=..&tl=.." of the request
    QTest::addColumn<QString>("errHas"); // what standard error holds

    // An empty array means no standard input, or no [General] lines, for that row.
    const QByteArray none;
    const QString enVi = QStringLiteral("sl=en&tl=vi");
    const QString viEn = QStringLiteral("sl=vi&tl=en");
    // Direction values go into the file raw. The rows expect 0 to give sl=en&tl=vi and 1 to give
    // sl=vi&tl=en when the text does not decide.
    const QByteArray toVietnamese = "Direction=0\r\n";
    const QByteArray toEnglish = "Direction=1\r\n";

    // Separate arguments are joined with one blank: "Hello" and "world" are sent as "Hello world".
    // Empty settings give en to vi.
    QTest::newRow("TEXT joined with blanks")
        << QStringList{"--translate", "Hello", "world"} << none << none << Service::Prefixed << 0
        << QByteArray("Bản dịch: Hello world\n") << QStringLiteral("Hello world") << enVi
        << QString();
    // Leading blanks and trailing line ends are dropped before sending; the printed result ends in
    // exactly one '\n'.
    QTest::newRow("standard input, trimmed")
        << QStringList{"--translate"} << QByteArray("  Good morning\r\n\r\n") << toVietnamese
        << Service::Prefixed << 0 << QByteArray("Bản dịch: Good morning\n")
        << QStringLiteral("Good morning") << enVi << QString();
    QTest::newRow("- is standard input")
        << QStringList{"--translate", "-"} << QByteArray("Xin chào\n") << toEnglish
        << Service::Prefixed << 0 << QByteArray("Bản dịch: Xin chào\n")
        << QStringLiteral("Xin chào") << viEn << QString();
    // The row expects Direction=2 with this text to send sl=vi&tl=en.
    QTest::newRow("direction of the settings")
        << QStringList{"--translate", "Cảm ơn"} << none << QByteArray("Direction=2\r\n")
        << Service::Prefixed << 0 << QByteArray("Bản dịch: Cảm ơn\n") << QStringLiteral("Cảm ơn")
        << viEn << QString();
    QTest::newRow("--to en over the settings")
        << QStringList{"--translate", "--to", "en", "Tạm biệt"} << none << toVietnamese
        << Service::Prefixed << 0 << QByteArray("Bản dịch: Tạm biệt\n")
        << QStringLiteral("Tạm biệt") << viEn << QString();
    QTest::newRow("--to vi over the settings")
        << QStringList{"--translate", "--to=vi", "Goodbye"} << none << toEnglish
        << Service::Prefixed << 0 << QByteArray("Bản dịch: Goodbye\n") << QStringLiteral("Goodbye")
        << enVi << QString();
    // Without --to, a text plainly in one language goes from it; else the settings decide.
    QTest::newRow("Vietnamese text over the settings")
        << QStringList{"--translate", "Tôi đang học tiếng Anh mỗi ngày"} << none << toVietnamese
        << Service::Prefixed << 0 << QByteArray("Bản dịch: Tôi đang học tiếng Anh mỗi ngày\n")
        << QStringLiteral("Tôi đang học tiếng Anh mỗi ngày") << viEn << QString();
    // The Identity service echoes what it got, so output equals input. Vietnamese without
    // diacritics is still taken as Vietnamese and overrides Direction=0.
    QTest::newRow("Vietnamese without marks over the settings")
        << QStringList{"--translate"} << QByteArray("Toi dang hoc tieng Anh moi ngay\n")
        << toVietnamese << Service::Identity << 0 << QByteArray("Toi dang hoc tieng Anh moi ngay\n")
        << QStringLiteral("Toi dang hoc tieng Anh moi ngay") << viEn << QString();
    QTest::newRow("English text over the settings")
        << QStringList{"--translate", "I", "am", "learning", "English", "every", "day"} << none
        << toEnglish << Service::Identity << 0 << QByteArray("I am learning English every day\n")
        << QStringLiteral("I am learning English every day") << enVi << QString();
    // Digits, code and mixed text decide nothing, so Direction=1 applies and each of these rows
    // goes vi to en.
    QTest::newRow("numbers: the settings")
        << QStringList{"--translate", "12 345"} << none << toEnglish << Service::Identity << 0
        << QByteArray("12 345\n") << QStringLiteral("12 345") << viEn << QString();
    QTest::newRow("code: the settings")
        << QStringList{"--translate", "int main() { return 0; }"} << none << toEnglish
        << Service::Identity << 0 << QByteArray("int main() { return 0; }\n")
        << QStringLiteral("int main() { return 0; }") << viEn << QString();
    QTest::newRow("mixed: the settings")
        << QStringList{"--translate", "Hello bạn, how are you hôm nay?"} << none << toEnglish
        << Service::Identity << 0 << QByteArray("Hello bạn, how are you hôm nay?\n")
        << QStringLiteral("Hello bạn, how are you hôm nay?") << viEn << QString();
    // --to overrides even a text that is plainly Vietnamese: the request goes en to vi.
    QTest::newRow("--to over the text")
        << QStringList{"--translate", "--to", "vi", "Tôi đang học"} << none << toVietnamese
        << Service::Identity << 0 << QByteArray("Tôi đang học\n") << QStringLiteral("Tôi đang học")
        << enVi << QString();
    QTest::newRow("--json")
        << QStringList{"--translate", "--json", "Say \"hi\"\\"} << none << none << Service::Prefixed
        << 0
        << QByteArray("{\"source\":\"Say \\\"hi\\\"\\\\\",\"translation\":\"Bản dịch: Say "
                      "\\\"hi\\\"\\\\\",\"sl\":\"en\",\"tl\":\"vi\"}\n")
        << QStringLiteral("Say \"hi\"\\") << enVi << QString();
    // The Untidy service sends two pieces. The expected output joins them, composes the decomposed
    // letter, drops the zero-width space, and keeps the tag, the entity and the CRLF as literal
    // characters.
    QTest::newRow("the result exactly, NFC, no U+200B, no markup")
        << QStringList{"--translate", "x"} << none << none << Service::Untidy << 0
        << QByteArray("Vi\xe1\xbb\x87t <b>&amp;</b>\r\nline\n") << QStringLiteral("x") << enVi
        << QString();
    // Input that is only blanks and line ends exits 0 with no output and no request.
    QTest::newRow("a blank text is not sent")
        << QStringList{"--translate"} << QByteArray(" \r\n\t\n") << none << Service::Prefixed << 0
        << QByteArray() << QString() << QString() << QString();
    // An empty argument still prints JSON: empty source and translation, with the languages that
    // --to en gives, and no request.
    QTest::newRow("a blank text in JSON")
        << QStringList{"--translate", "--json", "--to", "en", ""} << none << none
        << Service::Prefixed << 0
        << QByteArray("{\"source\":\"\",\"translation\":\"\",\"sl\":\"vi\",\"tl\":\"en\"}\n")
        << QString() << QString() << QString();
    // Identity echoes every piece, so output equals input. translates() checks texts over 5000
    // characters by joining the pieces, and expects at least four requests.
    QTest::newRow("20,000 characters in pieces")
        << QStringList{"--translate"} << longText(20000).trimmed().toUtf8() << none
        << Service::Identity << 0 << longText(20000).trimmed().toUtf8() + '\n'
        << longText(20000).trimmed() << enVi << QString();

    // The failure rows exit 3 when the service answered badly, 4 when the network or proxy failed,
    // and 2 when the arguments or input are refused before anything is sent.
    QTest::newRow("503: the service")
        << QStringList{"--translate", "Hello"} << none << none << Service::Status503 << 3
        << QByteArray() << QStringLiteral("Hello") << enVi
        << QStringLiteral(
               "The service is limiting requests from this computer; try again in a few minutes.");
    QTest::newRow("garbage: the service")
        << QStringList{"--translate", "Hello"} << none << none << Service::Garbage << 3
        << QByteArray() << QStringLiteral("Hello") << enVi
        << QStringLiteral("The service's answer was not a translation.");
    // The hang-up reaches the fake, so a request with "Hello" is recorded; for Refused nothing
    // listens, so nothing is recorded.
    QTest::newRow("hang-up: the network")
        << QStringList{"--translate", "Hello"} << none << none << Service::HangUp << 4
        << QByteArray() << QStringLiteral("Hello") << enVi
        << QStringLiteral(
               "The translation service closed the connection without answering. Try again.");
    QTest::newRow("refused: the network")
        << QStringList{"--translate", "Hello"} << none << none << Service::Refused << 4
        << QByteArray() << QString() << QString()
        << QStringLiteral("The translation service could not be reached. Check the connection to "
                          "the Internet.");
    // The same network failure, explained in the language DisplayLanguage names.
    QTest::newRow("explained in the display language")
        << QStringList{"--translate", "Hello"} << none
        << QByteArray("DisplayLanguage=Vietnamese\r\n") << Service::Refused << 4 << QByteArray()
        << QString() << QString()
        << QStringLiteral("Không kết nối được tới dịch vụ dịch. Hãy kiểm tra kết nối Internet.");
    // The row's own [Connection] block sets a proxy, then reopens [General] so writeSettings'
    // [Connection] line lands after it. The port that is no number is reported as exit 4, with
    // nothing sent.
    QTest::newRow("a proxy port that is no number")
        << QStringList{"--translate", "Hello"} << none
        << QByteArray("[Connection]\r\nNoProxy=0\r\n"
                      "Address=127.0.0.1\r\n"
                      "Port=eighty\r\n[General]\r\n")
        << Service::Prefixed << 4 << QByteArray() << QString() << QString()
        << QStringLiteral("'eighty' is not a valid integer value");

    // Port 1 on the loopback address normally has no listener; the message names the proxy as
    // address:port.
    QTest::newRow("a proxy where nothing listens: named")
        << QStringList{"--translate", "Hello"} << none
        << QByteArray("[Connection]\r\nNoProxy=0\r\nAddress=127.0.0.1\r\nPort=1\r\n[General]\r\n")
        << Service::Prefixed << 4 << QByteArray() << QString() << QString()
        << QStringLiteral("The proxy server 127.0.0.1:1 could not be reached. Check its address "
                          "and port in Options");

    // Standard input that is not UTF-8 is read as Open reads a file, and standard error says so.
    QTest::newRow("UTF-16LE with its mark")
        << QStringList{"--translate"} << QByteArray("\xFF\xFEV\0i\0\xC7\x1Et\0", 10) << toEnglish
        << Service::Identity << 0 << QByteArray("Vi\xe1\xbb\x87t\n") << QStringLiteral("Việt")
        << viEn << QStringLiteral("Standard input is not UTF-8; it was read as UTF-16LE.");
    // The lengths are given explicitly because the data starts with a NUL byte, which would
    // otherwise end the literal at once. The same holds for the UTF-16LE row above.
    QTest::newRow("UTF-16BE without a mark")
        << QStringList{"--translate"} << QByteArray("\0G\0o\0o\0d", 8) << toVietnamese
        << Service::Identity << 0 << QByteArray("Good\n") << QStringLiteral("Good") << enVi
        << QStringLiteral("read as UTF-16BE.");
    // The lone high bytes are not valid UTF-8, so the input is read as Windows-1252 and printed
    // back as UTF-8.
    QTest::newRow("Windows-1252")
        << QStringList{"--translate"} << QByteArray("caf\xe9 \x93ok\x94") << toVietnamese
        << Service::Identity << 0 << QByteArray("caf\xc3\xa9 \xe2\x80\x9cok\xe2\x80\x9d\n")
        << QStringLiteral("café “ok”") << enVi
        << QStringLiteral("Standard input is not UTF-8; it was read as Windows-1252.");
    QTest::newRow("said in the display language")
        << QStringList{"--translate"} << QByteArray("caf\xe9")
        << QByteArray("DisplayLanguage=Vietnamese\r\n") << Service::Identity << 0
        << QByteArray("caf\xc3\xa9\n") << QStringLiteral("café") << enVi
        << QStringLiteral("Đầu vào chuẩn không phải UTF-8; đã được đọc theo Windows-1252.");

    // 100,001 characters is one more than the default limit of 100,000; the program exits 2 before
    // sending, and the message groups digits with commas.
    QTest::newRow("longer than the window takes: nothing sent")
        << QStringList{"--translate"} << QByteArray(100'001, 'a') << none << Service::Identity << 2
        << QByteArray() << QString() << QString()
        << QStringLiteral("The source text has 100,001 characters; at most 100,000 can be "
                          "translated at once.");
    // A limit of 200,000 admits 100,500 characters, which are then sent in pieces and echoed
    // whole.
    QTest::newRow("--max-length raises the limit")
        << QStringList{"--translate", "--max-length", "200000"}
        << longText(100'500).trimmed().toUtf8() << none << Service::Identity << 0
        << longText(100'500).trimmed().toUtf8() + '\n'
        << longText(100'500).trimmed() << enVi << QString();
    // A limit of 3 refuses the 5 characters of "Hello", exit 2.
    QTest::newRow("--max-length lowers it")
        << QStringList{"--translate", "--max-length=3", "Hello"} << none << none
        << Service::Identity << 2 << QByteArray() << QString() << QString()
        << QStringLiteral("at most 3 can be translated");
    QTest::newRow("--max-length that is no number: usage")
        << QStringList{"--translate", "--max-length", "lots", "Hello"} << none << none
        << Service::Identity << 2 << QByteArray() << QString() << QString()
        << QStringLiteral("--max-length takes a number of characters above 0, not 'lots'.");
    // Only en and vi are accepted for --to; another language prints the usage and exits 2.
    QTest::newRow("another language: usage")
        << QStringList{"--translate", "--to", "fr", "Bonjour"} << none << none << Service::Prefixed
        << 2 << QByteArray() << QString() << QString() << QStringLiteral("Usage: tranzora");
    QTest::newRow("an unknown option: usage")
        << QStringList{"--frobnicate"} << none << none << Service::Prefixed << 2 << QByteArray()
        << QString() << QString() << QStringLiteral("Unknown option 'frobnicate'");
    // Modes cannot be combined: naming two of them is a usage error, exit 2.
    QTest::newRow("--history with --translate: usage")
        << QStringList{"--history", "--translate", "Hello"} << none << none << Service::Prefixed
        << 2 << QByteArray() << QString() << QString()
        << QStringLiteral(
               "--selection, --history, --translate and --check-service exclude each other.");
    // --help: the usage line, and each option among the lines after it.
    QTest::newRow("--help") << QStringList{"--help"} << none << none << Service::Prefixed << 0
                            << QByteArray("Usage: tranzora [options] [text...]\n") << QString()
                            << QString() << QString();
    // translates() only requires this fragment somewhere in the help, since with empty settings it
    // already checks the usage line at the start.
    QTest::newRow("--help names --history")
        << QStringList{"--help"} << none << none << Service::Prefixed << 0
        << QByteArray("\n  --history ") << QString() << QString() << QString();
    // With settings present, translates() requires the output to begin with this translated usage
    // line.
    QTest::newRow("--help in the display language")
        << QStringList{"--help"} << none << QByteArray("DisplayLanguage=Vietnamese\r\n")
        << Service::Prefixed << 0
        << QByteArray("C\xc3\xa1"
                      "ch d\xc3\xb9ng: tranzora [options] [text...]\n")
        << QString() << QString() << QString();
    // The usage goes to standard error after the error line and a blank line; status 2 exempts it
    // from the one-line rule.
    QTest::newRow("the usage in the display language")
        << QStringList{"--frobnicate"} << none << QByteArray("DisplayLanguage=Chinese-Simp\r\n")
        << Service::Prefixed << 2 << QByteArray() << QString() << QString()
        << QStringLiteral("\n\n用法： tranzora [options] [text...]\n");
    QTest::newRow("--version") << QStringList{"--version"} << none << none << Service::Prefixed << 0
                               << QByteArray("tranzora 2.0.0\n") << QString() << QString()
                               << QString();
}

void TestCommandLine::translates()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, settings);
    QFETCH(Service, service);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, sent);
    QFETCH(QString, langs);
    QFETCH(QString, errHas);

    // Every case except Refused points the program at the fake.
    QString url = m_service->baseUrl();
    switch (service) {
    case Service::Prefixed:
        m_service->setHandler([](const FakeService::Request &request) {
            return Response::translation({QStringLiteral("Bản dịch: ") + request.sentText()});
        });
        break;
    case Service::Identity:
        m_service->setHandler([](const FakeService::Request &request) {
            return Response::translation({request.sentText()});
        });
        break;
    case Service::Untidy:
        // Fixed reply in two pieces, whatever text is sent.
        m_service->setResponse(Response::translation(
            {QStringLiteral("Vie\u0323\u0302t \u200B<b>&amp;</b>\r\n"), QStringLiteral("line")}));
        break;
    case Service::Status503:
        m_service->setResponse(Response::text(503, "Service Unavailable", "<html>busy</html>"));
        break;
    case Service::Garbage:
        m_service->setResponse(Response::text(200, "OK", "<html>a captive portal</html>"));
        break;
    case Service::HangUp:
        m_service->setResponse(Response::closeWithoutAnswer());
        break;
    // The braces scope the server to this case. It takes a free port and closes when the block
    // ends, so the program later finds nothing listening there.
    case Service::Refused: {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        break;
    }
    }
    const QByteArray connection = "ServiceURL=" + url.toUtf8() + "\r\n";
    writeSettings(settings, connection);
    const QString settingsFile = m_folder.filePath(QStringLiteral("Tranzora.ini"));
    // Bytes and folder listing are taken after writing, so they describe exactly what the program
    // starts from.
    const QByteArray before = fileBytes(settingsFile);
    const QStringList entries = entriesOf(m_folder.path());

    const Run result = run(args, input);
    QCOMPARE(result.status, status);
    // For --help an empty settings row needs the plain usage line first and its own fragment
    // anywhere; a row with settings needs its translated line first. For example, "--help names
    // --history" must start with the English usage and contain "\n  --history ".
    if (args.contains(QStringLiteral("--help")))
        QVERIFY2(result.out.startsWith(settings.isEmpty()
                                           ? QByteArray("Usage: tranzora [options] [text...]\n")
                                           : out) &&
                     result.out.contains(out),
                 result.out.constData());
    else
        QCOMPARE(result.out, out);
    // A clean success must leave standard error empty; anything else must begin with the program's
    // name prefix.
    if (status == 0 && errHas.isEmpty()) {
        QCOMPARE(result.err, QByteArray());
    } else {
        QVERIFY2(result.err.startsWith("tranzora: "), result.err.constData());
        // A failure of the translation is one line; bad arguments add the usage after it.
        if (status != 2)
            QCOMPARE(result.err.count('\n'), 1);
    }
    // Rows with exit 3 or 4 must name their explanation, so a row missing one fails instead of
    // passing vacuously.
    if (!errHas.isEmpty())
        QVERIFY2(QString::fromUtf8(result.err).contains(errHas), result.err.constData());
    else if (status == 3 || status == 4)
        QFAIL("a failure row says what its explanation is");

    const QList<FakeService::Request> &requests = m_service->requests();
    if (sent.isEmpty()) {
        QCOMPARE(requests.size(), 0);
    } else {
        // Each request must carry the row's language pair. Short texts must match exactly in every
        // request, the repeat after a hang-up included.
        QVERIFY(!requests.isEmpty());
        QString joined;
        for (const FakeService::Request &request : requests) {
            QVERIFY2(QString::fromLatin1(request.target).contains(langs),
                     request.target.constData());
            // Qt sends a request again once when the service hangs up without an answer.
            if (sent.size() <= 5000)
                QCOMPARE(request.sentText(), sent);
            joined += request.sentText();
        }
        // Long texts go in pieces, so only the concatenation of every request's text is compared
        // with the source.
        if (sent.size() > 5000) {
            QCOMPARE(joined, sent);
            QVERIFY2(requests.size() >= 4, "a long text goes in pieces");
        }
    }

    // Read, never written: the same bytes, and nothing new beside the program but the
    // history's inbox, which holds a translation that was made.
    QCOMPARE(fileBytes(settingsFile), before);
    // removeAll returns how many entries it removed: 1 only when a translation succeeded and was
    // sent, 0 for failures, blank texts and help. What remains must equal the earlier listing, so
    // no other file appeared.
    const QString inbox = u"History.sqlite.inbox"_s;
    QStringList after = entriesOf(m_folder.path());
    QCOMPARE(after.removeAll(inbox), status == 0 && !sent.isEmpty() ? 1 : 0);
    QCOMPARE(after, entries);
}

// A service that refuses the first name the program gives as its client, and at times all.
void TestCommandLine::todaysService()
{
    // No [General] lines, so the default direction applies.
    writeSettings({}, "ServiceURL=" + m_service->baseUrl().toUtf8() + "\r\n");
    // takeClients returns the client names asked since the last call, so each run is counted on
    // its own.
    const auto clients = [this] { return m_service->takeClients(); };
    m_service->setToday({}, [](const FakeService::Request &request) {
        return Response::translation({QStringLiteral("Bản dịch: ") + request.sentText()});
    });

    Run result = run({QStringLiteral("--translate"), QStringLiteral("Hello")}, {});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, QByteArray("Bản dịch: Hello\n"));
    // The first client is refused and the second answers.
    QCOMPARE(clients(), (QByteArrayList{"gtx", "dict-chrome-ex"}));

    // The next start asks the client that answered first.
    result = run({QStringLiteral("--translate"), QStringLiteral("Again")}, {});
    QCOMPARE(result.status, 0);
    QCOMPARE(clients(), QByteArrayList{"dict-chrome-ex"});

    // Every client refused: once each, then the explanation; a long text stops at its first
    // piece. (gtx, refused a moment ago, is passed over until the rest are refused as well.)
    m_service->setToday({FakeService::Refusal::SorryRedirect, true});
    // The choice file must exist after a successful run; removing it makes the third run start
    // over with the first client.
    QVERIFY(QFile::remove(m_folder.filePath(QLatin1String(Translation::ClientChoice::FileName))));
    // 12,000 characters would need several pieces, but the expected three requests, one per
    // client, show that the run stops at the first piece.
    result = run({QStringLiteral("--translate")}, longText(12000).trimmed().toUtf8());
    QCOMPARE(result.status, 3);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.contains("refusing requests from this computer"), result.err.constData());
    QCOMPARE(clients(), (QByteArrayList{"gtx", "dict-chrome-ex", "at"}));
}

// Settings that cannot be read may name a proxy: nothing goes out, directly or otherwise.
void TestCommandLine::unreadableSettingsSendNothing()
{
    const QString settings = m_folder.filePath(QStringLiteral("Tranzora.ini"));
    // The result is ignored: init() writes no settings, so the file may not exist.
    QFile::remove(settings);
    // A folder in its place: unreadable even for root, whom a mode of 000 does not stop.
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("Tranzora.ini")));
    // The folder is removed on every way out, so later writeSettings calls can create the file
    // again.
    const auto restore = qScopeGuard([&] { QDir(settings).removeRecursively(); });
    for (const QStringList &args :
         {QStringList{"--translate", "Hello"}, QStringList{"--check-service"}}) {
        const Run result = run(args, {});
        // Both modes stop with exit 2 when the settings cannot be read.
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains("cannot read the settings file " + settings.toUtf8()),
                 result.err.constData());
        // The same fake serves both runs, so the count covers both and must stay 0.
        QCOMPARE(m_service->requests().size(), 0);
    }
}

void TestCommandLine::engines_data()
{
    QTest::addColumn<QByteArray>("engine"); // the [Engine] section's lines
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("path"); // of the request

    // The libretranslate kind is expected to post to /translate.
    const QByteArray libre = "Kind=libretranslate\r\n";
    QTest::newRow("LibreTranslate of the settings")
        << libre << QStringList{"--translate", "Hello"} << 0 << QByteArray("libre: Hello\n")
        << QByteArray("/translate");
    // --engine web overrides the file's kind and uses the web path.
    QTest::newRow("--engine web over the settings")
        << libre << QStringList{"--translate", "--engine", "web", "Hello"} << 0
        << QByteArray("web: Hello\n") << QByteArray("/translate_a/single");
    // No Kind line, so only --engine=openai selects the chat-completions path; the model comes
    // from the file.
    QTest::newRow("--engine openai")
        << QByteArray("Model=llama3.2\r\n")
        << QStringList{"--translate", "--engine=openai", "Hello"} << 0
        << QByteArray("chat: Hello\n") << QByteArray("/v1/chat/completions");
    // The fake answers 404 with a JSON error; the program exits 3 and its message must quote that
    // error's text.
    QTest::newRow("a server's error, in its own words")
        << QByteArray("Kind=openai\r\nModel=llama9\r\n") << QStringList{"--translate", "Fail"} << 3
        << QByteArray() << QByteArray("/v1/chat/completions");
    // An unknown engine name is a usage error, and nothing is sent.
    QTest::newRow("--engine of another name: usage")
        << QByteArray() << QStringList{"--translate", "--engine", "babel", "Hello"} << 2
        << QByteArray() << QByteArray();
}

// The engine of the settings, or of --engine, against the fake serving all three APIs.
void TestCommandLine::engines()
{
    QFETCH(QByteArray, engine);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, path);

    const QByteArray address = m_service->baseUrl().toUtf8();
    // Both the web service and the [Engine] address point at the fake, so the one handler below
    // tells the three interfaces apart by path.
    writeSettings({},
                  "ServiceURL=" + address + "\r\n[Engine]\r\nAddress=" + address + "\r\n" + engine);
    m_service->setHandler([](const FakeService::Request &request) {
        // Web requests are matched first, by path, so only the other two interfaces reach the
        // "Fail" check on the request body.
        if (request.target.startsWith("/translate_a/"))
            return Response::translation({QStringLiteral("web: ") + request.sentText()});
        if (request.body.contains("Fail")) {
            Response failed =
                Response::json(R"({"error": {"message": "model 'llama9' not found"}})");
            failed.status = 404;
            failed.reason = "Not Found";
            return failed;
        }
        // The libre reply is fixed text; it matches only because every row sends "Hello".
        if (request.target == "/translate")
            return Response::json(R"({"translatedText": "libre: Hello"})");
        return Response::json(
            R"({"choices": [{"message": {"role": "assistant", "content": "chat: Hello"}}]})");
    });
    const Run result = run(args, {});
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    if (status == 3)
        QVERIFY2(result.err.contains("model 'llama9' not found"), result.err.constData());
    if (path.isEmpty()) {
        QCOMPARE(m_service->requests().size(), 0);
    } else {
        QCOMPARE(m_service->requests().size(), 1);
        // Only the path is compared; any query after '?' is dropped.
        QCOMPARE(m_service->requests().constFirst().target.split('?').constFirst(), path);
    }
}

// The server the settings choose is checked after the web service's clients.
void TestCommandLine::checkServiceWithAnEngine()
{
    const QByteArray address = m_service->baseUrl().toUtf8();
    writeSettings({}, "ServiceURL=" + address + "\r\n[Engine]\r\nKind=libretranslate\r\n" +
                          "Address=" + address + "\r\n");
    // Only the engine's /translate answers; every web client gets a 429 refusal.
    m_service->setHandler([](const FakeService::Request &request) {
        if (request.target == "/translate")
            return Response::json(R"({"translatedText": "xin chào"})");
        return FakeService::refusal(FakeService::Refusal::Sorry429);
    });
    const Run result = run({QStringLiteral("--check-service")}, {});
    QCOMPARE(result.status, 0); // the server answers, though the web service refuses
    const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
    // Three lines for the web service's clients and a fourth for the engine; exit 0 shows that an
    // answering engine is enough.
    QCOMPARE(lines.size(), 4);
    const QStringList last = lines[3].split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(last.value(0), u"libretranslate"_s);
    QCOMPARE(last.value(1), u"200"_s);
    QCOMPARE(last.value(4), u"answers"_s);
    // One request per line checked.
    QCOMPARE(m_service->requests().size(), 4);
}

void TestCommandLine::hostileServiceCostsLittle_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("errHas");

    // An empty JSON body whose chunks never end: only a limit inside the program can end the read.
    Response endless = Response::json({});
    endless.endlessChunks = true;
    QTest::newRow("chunks without end")
        << endless << 5 << QStringLiteral("The service's answer was not a translation.");
    // 2 × 1024 × 1024 − 200 = 2,096,952 bytes answering a piece of 100,000 characters, which the
    // program must reject as far too long.
    QTest::newRow("2 MiB for each piece of 100,000 characters")
        << Response::hugeTranslation(2 * 1024 * 1024 - 200) << 100'000
        << QStringLiteral("far longer than the text");
}

// What a hostile service sends ends in a failure at once, and the program holds little of it:
// no more than a plain translation does and some MiB (more under the sanitizers, which pad
// every allocation), where a fault held hundreds.
void TestCommandLine::hostileServiceCostsLittle()
{
    QFETCH(Response, response);
    QFETCH(int, length);
    QFETCH(QString, errHas);

    writeSettings({}, "ServiceURL=" + m_service->baseUrl().toUtf8() + "\r\n");
    // A plain translation first sets the baseline memory figure for the comparison below.
    const Run plain = run({QStringLiteral("--translate"), QStringLiteral("Hello")}, {});
    QCOMPARE(plain.status, 0);
    // The baseline's request is cleared, so the count below covers only the hostile run.
    m_service->clearRequests();

    m_service->setResponse(response);
    // The text is sent untrimmed at the row's length: 5 characters, or 100,000 in a single piece.
    const Run result = run({QStringLiteral("--translate")}, longText(length).toUtf8());
    qInfo("%lld ms, peak memory %lld KiB (a plain translation: %lld KiB), %lld bytes sent",
          result.milliseconds, result.peakKiB, plain.peakKiB, m_service->bytesSent());
    QCOMPARE(result.status, 3);
    QVERIFY2(QString::fromUtf8(result.err).contains(errHas), result.err.constData());
    QCOMPARE(m_service->requests().size(), 1);
    // The hostile run may hold at most 64 × 1024 KiB, that is 64 MiB, above the baseline.
    // plain.peakKiB > 0 shows that memory was actually read at least once.
    QVERIFY2(plain.peakKiB > 0 && result.peakKiB - plain.peakKiB < 64 * 1024,
             qPrintable(QStringLiteral("%1 KiB").arg(result.peakKiB)));
    // Failing at once means well under 30 s, not after the 120 s limit of run().
    QVERIFY2(result.milliseconds < 30'000, qPrintable(QString::number(result.milliseconds)));
}

void TestCommandLine::checkService_data()
{
    QTest::addColumn<bool>("refuseAll");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("verdicts");

    // The first client is refused with 429 and the other two answer with 200, so the check exits
    // 0.
    QTest::newRow("today") << false << 0 << QStringList{"blocked", "answers", "answers"};
    // With every client refused the check exits 3.
    QTest::newRow("every client refused")
        << true << 3 << QStringList{"blocked", "blocked", "blocked"};
}

void TestCommandLine::checkService()
{
    QFETCH(bool, refuseAll);
    QFETCH(int, status);
    QFETCH(QStringList, verdicts);

    writeSettings({}, "ServiceURL=" + m_service->baseUrl().toUtf8() + "\r\n");
    // The refusal is a 429; refuseAll decides whether it reaches every client or only the first.
    m_service->setToday({FakeService::Refusal::Sorry429, refuseAll});
    const Run result = run({QStringLiteral("--check-service")}, {});
    QCOMPARE(result.status, status);
    const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QStringList names{"gtx", "dict-chrome-ex", "at"};
    for (int i = 0; i < 3; ++i) {
        // Each line is read as name, status code, a time, "ms" and the verdict, separated by
        // blanks.
        const QStringList fields = lines[i].split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(fields.value(0), names[i]);
        QCOMPARE(fields.value(1), verdicts[i] == QLatin1String("answers") ? u"200"_s : u"429"_s);
        QCOMPARE(fields.value(3), u"ms"_s);
        QCOMPARE(fields.value(4), verdicts[i]);
    }
    // Each client is asked exactly once.
    QCOMPARE(m_service->requests().size(), 3);
    // A check changes nothing the next translation goes by.
    QVERIFY(!QFile::exists(m_folder.filePath(QLatin1String(Translation::ClientChoice::FileName))));
}

void TestCommandLine::keptInHistory_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("more"); // lines after [Connection]'s
    QTest::addColumn<int>("direction");   // of the entry kept; -1: nothing is kept
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("engine");

    // The web engine's reply to "Good morning", as the handler below builds it.
    const QString translated = u"Bản dịch: Good morning"_s;
    QTest::newRow("history on") << QStringList{u"--translate"_s, u"Good morning"_s} << QByteArray()
                                << 0 << translated << u"web"_s;
    // --to en stores the entry with direction 1.
    QTest::newRow("into English") << QStringList{u"--translate"_s, u"--to"_s, u"en"_s,
                                                 u"Good morning"_s}
                                  << QByteArray() << 1 << translated << u"web"_s;
    QTest::newRow("as JSON") << QStringList{u"--translate"_s, u"--json"_s, u"Good morning"_s}
                             << QByteArray() << 0 << translated << u"web"_s;
    // "@" is replaced by the fake's address before writing, so the engine's requests reach the
    // same handler; the API key k stays in the file.
    QTest::newRow("by LibreTranslate, its key in the file")
        << QStringList{u"--translate"_s, u"Good morning"_s}
        << QByteArray("[Engine]\r\nKind=libretranslate\r\nApiKey=k\r\nAddress=@\r\n") << 0
        << u"libre: Good morning"_s << u"libretranslate"_s;
    // Keep=0 turns the history off: the run succeeds but leaves no inbox.
    QTest::newRow("history off") << QStringList{u"--translate"_s, u"Good morning"_s}
                                 << QByteArray("[History]\r\nKeep=0\r\n") << -1 << QString()
                                 << QString();
    // "Fail" makes the web handler answer 503, so nothing is kept.
    QTest::newRow("failed") << QStringList{u"--translate"_s, u"Fail"_s} << QByteArray() << -1
                            << QString() << QString();
}

// A translation on the command line is kept in the history as the window's are: the store
// that opens the history next (the window's) finds it there.
void TestCommandLine::keptInHistory()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, more);
    QFETCH(int, direction);
    QFETCH(QString, result);
    QFETCH(QString, engine);

    const QByteArray address = m_service->baseUrl().toUtf8();
    // replace changes the fetched copy in place, turning "@" into the fake's address.
    writeSettings({}, "ServiceURL=" + address + "\r\n" + more.replace("@", address));
    m_service->setHandler([](const FakeService::Request &request) {
        if (request.target == "/translate")
            return Response::json(R"({"translatedText": "libre: Good morning"})");
        if (request.sentText() == u"Fail"_s)
            return Response::text(503, "Service Unavailable", "<html>busy</html>");
        return Response::translation({u"Bản dịch: "_s + request.sentText()});
    });
    // The local name hides the member function, hence this->run.
    const Run run = this->run(args, {});
    // Only the failed row exits 3; "history off" translates normally and exits 0.
    QCOMPARE(run.status, direction < 0 && args.contains(u"Fail"_s) ? 3 : 0);

    const QString historyFile = m_folder.filePath(QLatin1String(History::FileName));
    if (direction < 0) {
        // A run that keeps nothing must not even create the inbox file.
        QVERIFY(!QFileInfo::exists(History::inboxFile(historyFile)));
        return;
    }
    History::Store store;
    // Opening is expected to take in the inbox: afterwards the store holds the one entry and the
    // inbox is empty.
    QCOMPARE(store.open(historyFile).state, History::Store::State::Open);
    QCOMPARE(store.count(), 1);
    // The entry is found by its source text and direction: 0 into Vietnamese, 1 into English.
    const std::optional<History::Entry> entry = store.find(u"Good morning"_s, direction);
    QVERIFY(entry);
    QCOMPARE(entry->result, result);
    QCOMPARE(entry->engine, engine);
    // The entry's time must be within ten minutes either way of now.
    QVERIFY(qAbs(entry->usedAt.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    QCOMPARE(QFileInfo(History::inboxFile(historyFile)).size(), 0);
}

// The test runner builds no graphical application object, so it needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
