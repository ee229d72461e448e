// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/CommandLine.h"
#include "app/launch/SingleInstance.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using Launch::Mode;
using Launch::WindowRequest;

Q_DECLARE_METATYPE(Launch::Mode)
Q_DECLARE_METATYPE(Launch::WindowRequest)

class TestLaunch final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void parseCommandLine_data();
    void parseCommandLine();
    void mentionsQtOption_data();
    void mentionsQtOption();
    void requestsRoundTrip_data();
    void requestsRoundTrip();
    void foreignLinesAreNoRequests_data();
    void foreignLinesAreNoRequests();

    void oneServerPerSettingsFile();
    void requestReachesTheRunningProgram();
    void secondServerOnTheSameFileStandsBack();
    void socketOfACrashedProgramIsTakenOver();
    void nobodyListening();
    void garbageIsDropped();

private:
    QTemporaryDir m_runtime;
};

namespace {

QStringList argumentsOf(const QStringList &args)
{
    return QStringList{QStringLiteral("tranzora")} + args;
}

// Runs the blocking hand-over on a thread of its own, while this thread's event loop serves
// the server.
bool handOverInThread(const QString &path, const WindowRequest &request)
{
    std::atomic<bool> result = false;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { result = Launch::handOver(path, request, 10000); }));
    thread->start();
    if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 20000))
        qFatal("the hand-over did not end");
    thread->wait();
    return result;
}

// A socket file as a program leaves it when it is killed: bound, then closed without being
// removed, so that connecting is refused.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace

void TestLaunch::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qRegisterMetaType<Launch::WindowRequest>();
}

void TestLaunch::parseCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QStringList>("texts");

    const QStringList none;
    const QString en = QStringLiteral("en");
    const QString vi = QStringLiteral("vi");
    QTest::newRow("nothing") << none << Mode::Window << QString() << false << none;
    QTest::newRow("selection") << QStringList{"--selection"} << Mode::Selection << QString()
                               << false << none;
    QTest::newRow("selection to en")
        << QStringList{"--selection", "--to", "en"} << Mode::Selection << en << false << none;
    QTest::newRow("selection --to=vi")
        << QStringList{"--selection", "--to=vi"} << Mode::Selection << vi << false << none;
    QTest::newRow("history") << QStringList{"--history"} << Mode::History << QString() << false
                             << none;
    QTest::newRow("translate stdin")
        << QStringList{"--translate"} << Mode::Translate << QString() << false << none;
    QTest::newRow("translate words")
        << QStringList{"--translate", "Hello", "world"} << Mode::Translate << QString() << false
        << QStringList{"Hello", "world"};
    QTest::newRow("translate json dash") << QStringList{"--json", "--to", "en", "--translate", "-"}
                                         << Mode::Translate << en << true << QStringList{"-"};
    QTest::newRow("text after --")
        << QStringList{"--translate", "--", "--json", "-x"} << Mode::Translate << QString() << false
        << QStringList{"--json", "-x"};
    QTest::newRow("help") << QStringList{"--help"} << Mode::Help << QString() << false << none;
    QTest::newRow("-h wins over a mode")
        << QStringList{"--translate", "-h"} << Mode::Help << QString() << false << none;
    QTest::newRow("version") << QStringList{"--version"} << Mode::Version << QString() << false
                             << none;

    const auto invalid = [&](const char *name, const QStringList &args) {
        QTest::newRow(name) << args << Mode::Invalid << QString() << false << none;
    };
    invalid("unknown option", {"--bogus"});
    invalid("unknown short option", {"--translate", "-x", "hi"});
    invalid("another language", {"--translate", "--to", "fr"});
    invalid("language in capitals", {"--translate", "--to", "EN"});
    invalid("--to without a value", {"--translate", "--to"});
    invalid("--to twice", {"--translate", "--to", "en", "--to", "vi"});
    invalid("--to alone", {"--to", "vi"});
    invalid("--json alone", {"--json"});
    invalid("--json with --selection", {"--selection", "--json"});
    invalid("both modes", {"--selection", "--translate"});
    invalid("--history with --translate", {"--history", "--translate", "Hello"});
    invalid("--history with --selection", {"--selection", "--history"});
    invalid("--to with --history", {"--history", "--to", "vi"});
    invalid("a text with --history", {"--history", "Hello"});
    invalid("a text without --translate", {"Hello"});
    invalid("a text with --selection", {"--selection", "Hello"});
}

void TestLaunch::parseCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(Mode, mode);

    const Launch::Options options = Launch::parseCommandLine(argumentsOf(args));
    QCOMPARE(options.mode, mode);
    if (mode == Mode::Invalid) {
        QVERIFY2(!options.error.isEmpty(), "an invalid command line says why");
        return;
    }
    QTEST(options.to, "to");
    QTEST(options.json, "json");
    QTEST(options.texts, "texts");
}

void TestLaunch::mentionsQtOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("mentions");
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen", "--selection"} << true;
    QTest::newRow("-style=") << QStringList{"-style=fusion"} << true;
    QTest::newRow("--reverse") << QStringList{"--reverse"} << true;
    QTest::newRow("ours") << QStringList{"--selection", "--to", "vi"} << false;
    QTest::newRow("a text") << QStringList{"--translate", "platform"} << false;
    QTest::newRow("after --") << QStringList{"--translate", "--", "-style"} << false;
}

void TestLaunch::mentionsQtOption()
{
    QFETCH(QStringList, args);
    QTEST(Launch::mentionsQtOption(argumentsOf(args)), "mentions");
}

void TestLaunch::requestsRoundTrip_data()
{
    QTest::addColumn<WindowRequest>("request");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("show") << WindowRequest{} << QByteArray("{\"show\":true}\n");
    QTest::newRow("selection") << WindowRequest{true, QString(), QString(), QString()}
                               << QByteArray("{\"selection\":true}\n");
    QTest::newRow("selection to vi")
        << WindowRequest{true, QStringLiteral("vi"), QString(), QString()}
        << QByteArray("{\"selection\":true,\"to\":\"vi\"}\n");
    QTest::newRow("with a token") << WindowRequest{false, QString(), QStringLiteral("tok\"en"),
                                                   QString()}
                                  << QByteArray("{\"show\":true,\"token\":\"tok\\\"en\"}\n");
    QTest::newRow("history") << WindowRequest{false, QString(), QString(), QString(), true}
                             << QByteArray("{\"history\":true}\n");
    QTest::newRow("history with a token")
        << WindowRequest{false, QString(), QStringLiteral("t"), QStringLiteral("s_TIME7"), true}
        << QByteArray("{\"history\":true,\"startup\":\"s_TIME7\",\"token\":\"t\"}\n");
    QTest::newRow("with a startup id")
        << WindowRequest{true, QStringLiteral("en"), QString(), QStringLiteral("kwin-1-h_TIME42")}
        << QByteArray("{\"selection\":true,\"startup\":\"kwin-1-h_TIME42\",\"to\":\"en\"}\n");
}

void TestLaunch::requestsRoundTrip()
{
    QFETCH(WindowRequest, request);
    QFETCH(QByteArray, line);
    QCOMPARE(Launch::encodeRequest(request), line);
    const std::optional<WindowRequest> decoded = Launch::decodeRequest(line);
    QVERIFY(decoded.has_value());
    QVERIFY(*decoded == request);
}

void TestLaunch::foreignLinesAreNoRequests_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("empty") << QByteArray("\n");
    QTest::newRow("not JSON") << QByteArray("show\n");
    QTest::newRow("an array") << QByteArray("[true]\n");
    QTest::newRow("neither show nor selection") << QByteArray("{\"to\":\"vi\"}\n");
    QTest::newRow("another language") << QByteArray("{\"selection\":true,\"to\":\"fr\"}\n");
}

void TestLaunch::foreignLinesAreNoRequests()
{
    QFETCH(QByteArray, line);
    QVERIFY(!Launch::decodeRequest(line).has_value());
}

void TestLaunch::oneServerPerSettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("link"))));
    const QString file = dir.filePath(QStringLiteral("a/Tranzora.ini"));

    const QString path = Launch::serverPath(file);
    QVERIFY2(path.startsWith(m_runtime.path() + QLatin1Char('/')), qPrintable(path));
    QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("tranzora-%1-").arg(::getuid())),
             qPrintable(path));
    // The same file, named otherwise, before and after it exists.
    const QStringList sameFile{dir.filePath(QStringLiteral("a/b/../Tranzora.ini")),
                               dir.filePath(QStringLiteral("link/Tranzora.ini"))};
    for (const QString &other : sameFile)
        QCOMPARE(Launch::serverPath(other), path);
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    for (const QString &other : sameFile)
        QCOMPARE(Launch::serverPath(other), path);
    // Another copy's file.
    QVERIFY(Launch::serverPath(dir.filePath(QStringLiteral("a/b/Tranzora.ini"))) != path);
}

void TestLaunch::requestReachesTheRunningProgram()
{
    const QString path = m_runtime.filePath(QStringLiteral("reach"));
    Launch::InstanceServer server;
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    QSignalSpy received(&server, &Launch::InstanceServer::requestReceived);

    const WindowRequest selection{true, QStringLiteral("en"), QString(), QString()};
    QVERIFY(handOverInThread(path, selection));
    QTRY_COMPARE(received.size(), 1);
    QVERIFY(received.at(0).at(0).value<WindowRequest>() == selection);

    QVERIFY(handOverInThread(path, WindowRequest{}));
    QTRY_COMPARE(received.size(), 2);
    QVERIFY(received.at(1).at(0).value<WindowRequest>() == WindowRequest{});
}

void TestLaunch::secondServerOnTheSameFileStandsBack()
{
    const QString path = m_runtime.filePath(QStringLiteral("taken"));
    Launch::InstanceServer first;
    QCOMPARE(first.listen(path), Launch::InstanceServer::Listen::Listening);
    Launch::InstanceServer second;
    QCOMPARE(second.listen(path), Launch::InstanceServer::Listen::TakenByOther);
    // The first one still has its socket.
    QSignalSpy received(&first, &Launch::InstanceServer::requestReceived);
    QVERIFY(handOverInThread(path, WindowRequest{}));
    QTRY_COMPARE(received.size(), 1);
}

void TestLaunch::socketOfACrashedProgramIsTakenOver()
{
    const QString path = m_runtime.filePath(QStringLiteral("stale"));
    QVERIFY(leaveDeadSocket(path));
    QVERIFY(!handOverInThread(path, WindowRequest{}));

    Launch::InstanceServer server;
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    QSignalSpy received(&server, &Launch::InstanceServer::requestReceived);
    QVERIFY(handOverInThread(path, WindowRequest{}));
    QTRY_COMPARE(received.size(), 1);
}

void TestLaunch::nobodyListening()
{
    QVERIFY(!Launch::handOver(m_runtime.filePath(QStringLiteral("nobody")), WindowRequest{}));
}

void TestLaunch::garbageIsDropped()
{
    const QString path = m_runtime.filePath(QStringLiteral("garbage"));
    Launch::InstanceServer server;
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    QSignalSpy received(&server, &Launch::InstanceServer::requestReceived);

    QLocalSocket socket;
    QSignalSpy ended(&socket, &QLocalSocket::disconnected);
    socket.connectToServer(path);
    QTRY_COMPARE(socket.state(), QLocalSocket::ConnectedState);
    socket.write("{\"open\":\"/etc/passwd\"}\n");
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(socket.readAll(), QByteArray());
    QCOMPARE(received.size(), 0);

    // Endless bytes without a line end are cut off too.
    QLocalSocket flood;
    QSignalSpy floodEnded(&flood, &QLocalSocket::disconnected);
    flood.connectToServer(path);
    QTRY_COMPARE(flood.state(), QLocalSocket::ConnectedState);
    flood.write(QByteArray(Launch::InstanceServer::MaxRequestSize * 4, 'x'));
    QTRY_COMPARE(floodEnded.size(), 1);
    QCOMPARE(received.size(), 0);
}

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
