// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/CommandLine.h"
#include "app/launch/CommandLineTranslation.h"
#include "app/launch/SingleInstance.h"
#include "app/launch/WindowProgram.h"
#include "app/launch/WaylandSelection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iterator>
#include <memory>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using Launch::Mode;
using Launch::WindowRequest;
using namespace Qt::StringLiterals;

namespace {

// What a folder the socket might live in is, in the table of socketLivesInAPrivateFolder.
enum class Folder
{
    // makeFolder makes nothing for Unset, Missing and SharedTemp. The test either leaves the
    // variable out, points it at a path with nothing there, or points it at the shared temporary
    // folder it has already made.
    Unset,      // its variable is not set
    Missing,    // named, but not there
    Private,    // the user's alone (mode 0700)
    Open,       // the user's, but others may look in (mode 0755)
    Foreign,    // another user's (mode 0700)
    // The link stands at the folder's own path. makeFolder makes the private folder it leads to at
    // a separate path, so the target would pass an owner and mode check and only the link itself
    // sets this case apart.
    Link,       // a link to a private folder
    SharedTemp, // the shared temporary folder itself
};

// Where the socket is to be.
enum class Where
{
    Runtime,   // in the runtime folder
    OwnFolder, // in a folder of the program's own in the temporary folder
    // Rows with Nowhere expect serverPath to give an empty path, and a reason that names the own
    // folder it turned down.
    Nowhere,   // no socket: the program runs without one
};

} // namespace

// These let the data-driven tests carry the enums, requests and optional texts in QTest columns,
// and let a QSignalSpy argument be read back with value<WindowRequest>().
Q_DECLARE_METATYPE(Launch::Mode)
Q_DECLARE_METATYPE(Launch::WindowRequest)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Folder)
Q_DECLARE_METATYPE(Where)

class TestLaunch final : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every test, so each socket test below finds XDG_RUNTIME_DIR already
    // pointing at m_runtime.
    void initTestCase();

    // Each row gives the arguments after the program name and what the parse must yield. Invalid
    // rows are checked only for their mode and for an error text.
    void parseCommandLine_data();
    void parseCommandLine();
    void parsesPictureOptions_data();
    void parsesPictureOptions();
    void mentionsQtOption_data();
    void mentionsQtOption();
    // A request travels as one JSON object on one line. These tests fix its exact bytes, then
    // decode them back.
    void requestsRoundTrip_data();
    void requestsRoundTrip();
    void foreignLinesAreNoRequests_data();
    void foreignLinesAreNoRequests();
    void textOnlyWithASelection_data();
    void textOnlyWithASelection();
    void readsTheWaylandSelection_data();
    void readsTheWaylandSelection();
    void handOverCarriesTheSelection_data();
    void handOverCarriesTheSelection();

    // The single-instance tests run a server on this thread and hand requests over from a second
    // thread, each on a socket of its own in m_runtime.
    void oneServerPerSettingsFile();
    void requestReachesTheRunningProgram();
    void secondServerOnTheSameFileStandsBack();
    void socketOfACrashedProgramIsTakenOver();
    void nobodyListening();
    void garbageIsDropped();

    // Tests on who may reach the socket. Rows that need another user or a folder owned by one are
    // skipped unless the tests run as root.
    void socketLivesInAPrivateFolder_data();
    void socketLivesInAPrivateFolder();
    void serverHearsOnlyThisUser_data();
    void serverHearsOnlyThisUser();
    void handOverTalksOnlyToThisUser_data();
    void handOverTalksOnlyToThisUser();
    void keepsListeningWhenDescriptorsRunOut_data();
    void keepsListeningWhenDescriptorsRunOut();

    // What the command-line front leaves to the window program.
    void asksKeyring_data();
    void asksKeyring();
    void windowProgramBesideThisOne();

private:
    // A temporary folder that serves as the runtime folder for the whole run. Each test's socket
    // lives there and is removed with it.
    QTemporaryDir m_runtime;
};

namespace {

QStringList argumentsOf(const QStringList &args)
{
    // Puts a program name first, as argv has it, so the parsers see the test's own arguments from
    // the second place on.
    return QStringList{QStringLiteral("tranzora")} + args;
}

// Runs the blocking hand-over on a thread of its own, while this thread's event loop serves
// the server.
bool handOverInThread(const QString &path, const WindowRequest &request)
{
    // Atomic because the worker thread writes it and this thread reads it after the thread ends.
    std::atomic<bool> result = false;
    // The lambda captures path, request and result by reference. They stay alive because this
    // function does not return before the thread has ended.
    std::unique_ptr<QThread> thread(
        QThread::create([&] { result = Launch::handOver(path, request, 10000); }));
    thread->start();
    // qWaitFor keeps this thread's event loop running, so a server made on this thread can accept
    // and read the hand-over. A blocking wait here would leave the hand-over unanswered. qFatal
    // ends the run rather than leave a thread that still refers to this frame's locals.
    if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 20000))
        qFatal("the hand-over did not end");
    // Joins the thread fully before its QThread is destroyed on return.
    thread->wait();
    // Read only after the join, so the value is the one the hand-over returned.
    return result;
}

// A socket file as a program leaves it when it is killed: bound, then closed without being
// removed, so that connecting is refused.
bool leaveDeadSocket(const QString &path)
{
    // A plain POSIX socket, with no Qt object that would remove its file on close.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Zero-initialized, so the copied name needs no terminator of its own.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Copies the name without its terminating zero; the zeroed address already ends it.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind creates the socket file. After close the file stays on disk, but nothing listens any
    // more, so a later connect is refused.
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(fd, 1) == 0;
    ::close(fd);
    // Succeeds only if the file was left behind, which is the state the takeover test needs.
    return bound && QFile::exists(path);
}

// The second user of the tests that need one: "nobody", whose group is "nogroup".
constexpr uid_t OtherUid = 65534;
// Used by setgid in forkChild and by chown in makeFolder. Both need root, which is why the rows
// that use them are skipped otherwise.
constexpr gid_t OtherGid = 65534;

// The effective uid decides whether setuid and chown may be used, so the skips test that rather
// than the real uid.
bool isRoot()
{
    // Compared with 0, the uid of root.
    return ::geteuid() == 0;
}

// The rows of a test whose other end runs as this user, and as another.
void addUserRows()
{
    // With otherUser false the child keeps this user's ids; with true, forkChild switches it to
    // OtherUid and OtherGid before running its body.
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("this user") << false;
    // The row names become the test output's labels.
    QTest::newRow("another user") << true;
}

// A folder anyone may enter and write to, as a shared one is.
bool openToAll(const QTemporaryDir &dir)
{
    // Mode 0777 lets a child running as the other user enter the folder and reach the socket.
    // Without it the other user would be stopped by the folder's permissions before the server's
    // own check is reached.
    return dir.isValid() && ::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0;
}

// Unlike leaveDeadSocket, this clamps the copy. It writes at most sun_path's size less one byte,
// so the last byte stays zero; on Linux, where sun_path holds 108 bytes, a longer name is cut to
// 107.
sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(),
                std::min(size_t(name.size()), sizeof address.sun_path - 1));
    // Returned by value, so it can be built before a fork and read in the child without any
    // allocation.
    return address;
}

// What the child process of a test met at the other end of its connection, as its exit
// status.
enum ChildSaw : int
{
    // Exit statuses of the forked child. Its parent compares them with exitStatusOf's result,
    // which gives -1 for a timeout or a signal, so -1 never matches any of them.
    PeerSilent = 0, // the peer closed the connection and said nothing
    PeerSpoke = 1,  // the peer sent something
    // Also the status when the switch to the other user fails, when connect or bind fails, or when
    // awaitPeer sees nothing within its wait.
    ChildFailed = 2,
};

// Runs body in a child process, as the other user when asOther is set, and gives its pid.
// The body makes system calls only: the child of a process with threads must not take the
// locks of Qt or of the allocator.
template <typename Body> pid_t forkChild(bool asOther, Body body)
{
    // fork returns 0 in the child and the pid, or -1 on failure, in the parent. The parent gets
    // that value as it is, so callers check that it is above 0.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // setgroups comes first, while the process is still root, to drop the supplementary groups.
    // setgid must come before setuid, because once the uid is no longer root the group can no
    // longer be changed.
    if (asOther &&
        (::setgroups(0, nullptr) != 0 || ::setgid(OtherGid) != 0 || ::setuid(OtherUid) != 0))
        ::_exit(ChildFailed);
    ::_exit(body());
}

// The child's exit status, while this thread's event loop runs on.
int exitStatusOf(pid_t pid)
{
    // Filled in by waitpid once the child has been reaped.
    int status = 0;
    // WNOHANG makes each check return at once, so qWaitFor can keep serving events, such as the
    // server on this thread accepting the child's connection, while it waits up to 60 s.
    if (!QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // The child is killed and reaped so that no zombie is left behind. The -1 then fails every
        // comparison with a ChildSaw value.
        return -1;
    }
    // A child ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the peer's first word or its end of the connection.
ChildSaw awaitPeer(int fd)
{
    // Waits for data to read. A closed connection also makes poll report the descriptor.
    pollfd wait{fd, POLLIN, 0};
    // 0 is a timeout of 30 s and -1 is a poll error; both are treated as a failed child.
    if (::poll(&wait, 1, 30000) != 1)
        return ChildFailed;
    // Only whether bytes came matters, so a small buffer and one read are enough.
    char bytes[64];
    // More than 0 bytes means the peer spoke. Both 0 (an orderly close) and -1 (for example a
    // reset) count as silence.
    return ::read(fd, bytes, sizeof bytes) > 0 ? PeerSpoke : PeerSilent;
}

// Descriptors that are closed with it.
struct Descriptors
{
    // Owned: every descriptor pushed here is closed when the object goes away, whether or not its
    // connect succeeded.
    std::vector<int> fds;
    // The descriptors are closed at the end of each test, including one that fails early through
    // QVERIFY's return.
    ~Descriptors()
    {
        for (const int fd : fds)
            ::close(fd);
    }
    // How many the other end has not closed yet.
    int stillOpen() const
    {
        // One pollfd per descriptor, in the same order as fds.
        std::vector<pollfd> waits;
        for (const int fd : fds)
            waits.push_back(pollfd{fd, POLLIN, 0});
        ::poll(waits.data(), waits.size(), 0);
        // A socket the server has closed reports POLLIN or POLLHUP, so only the sockets that
        // report nothing are counted as still open.
        return int(std::count_if(waits.begin(), waits.end(),
                                 [](const pollfd &wait) { return wait.revents == 0; }));
    }
};

// The variables that a test sets, as they were: by default those of
// socketLivesInAPrivateFolder.
class EnvironmentKept
{
public:
    // Notes each variable's value, or that it was unset, when the object is made.
    explicit EnvironmentKept(std::vector<const char *> names = {"XDG_RUNTIME_DIR", "TMPDIR"})
        : m_names(std::move(names))
    {
        // An unset variable is stored as nullopt, so it can be told apart from one set to an empty
        // value.
        for (const char *name : m_names)
            m_values.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                               : std::nullopt);
    }
    // Puts every variable back as it was, whatever the test changed in between.
    ~EnvironmentKept()
    {
        // A variable that was unset before is unset again, rather than left set to an empty value.
        for (size_t i = 0; i < m_names.size(); ++i)
            m_values[i] ? qputenv(m_names[i], *m_values[i]) : qunsetenv(m_names[i]);
    }

private:
    // m_names and m_values are parallel: the value at each index belongs to the name at that
    // index.
    std::vector<const char *> m_names;
    // nullopt marks a variable that was not set when the object was made.
    std::vector<std::optional<QByteArray>> m_values;
};

// A wl-paste of the test's own, first in PATH, that answers for the primary selection and
// for the clipboard as told: "print:TEXT" writes TEXT and succeeds, "fail:MESSAGE" says
// MESSAGE and fails as wl-paste does, "hang" never answers, "none" leaves wl-paste out.
class FakePaste
{
public:
    // The environment is kept, through m_kept, before the constructor's body changes PATH and
    // WAYLAND_DISPLAY.
    FakePaste(const QString &primary, const QString &clipboard)
        : m_kept({"PATH", "WAYLAND_DISPLAY"})
    {
        // With "none" no script is written, so PATH leads only to the system folders.
        if (primary != QLatin1String("none")) {
            QFile script(m_dir.filePath(QStringLiteral("wl-paste")));
            // Padding "$*" with spaces makes --primary match only as a whole argument anywhere in
            // the list. For the arguments "--primary --no-newline" the case word is " --primary
            // --no-newline ", which takes the first branch; any call without --primary takes the
            // clipboard branch.
            const QByteArray text = "#!/bin/sh\ncase \" $* \" in\n*\" --primary \"*) " +
                                    action(primary) + ";;\n*) " + action(clipboard) + ";;\nesac\n";
            // Valid only if the whole script was written and made executable for its owner.
            m_valid = script.open(QIODevice::WriteOnly) && script.write(text) == text.size() &&
                      script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        // The fake comes first in PATH. The system folders follow so that the shell and the sleep
        // of a "hang" script are still found.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":/usr/bin:/bin");
        // Any value makes Launch::onWayland hold for the test. No compositor is needed because the
        // fake answers every call.
        qputenv("WAYLAND_DISPLAY", "wayland-test");
    }
    // Also requires that the temporary folder was made.
    bool isValid() const { return m_valid && m_dir.isValid(); }

private:
    // Turns one "print:", "fail:" or other spec into the shell commands of one case branch.
    static QByteArray action(const QString &what)
    {
        // Everything after the first colon, so "print:a:b" gives "a:b". The text is placed inside
        // single quotes, so it must hold no single quote of its own.
        const QByteArray argument = what.section(u':', 1).toUtf8();
        if (what.startsWith(QLatin1String("print:")))
            return "printf '%s' '" + argument + "'";
        if (what.startsWith(QLatin1String("fail:")))
            return "echo '" + argument + "' >&2; exit 1";
        // "hang", and any spec not matched above, ends here. exec makes sleep take the shell's
        // place, so the process a reader waits on, and might kill, is sleep itself.
        return "exec sleep 60";
    }

    // Declared before m_dir, so the environment is put back only after the script's folder is
    // gone.
    EnvironmentKept m_kept;
    QTemporaryDir m_dir;
    // Starts true, so the "none" case, which writes no script, still counts as valid.
    bool m_valid = true;
};

// Makes a folder of the given kind at path; a link's private folder is made at elsewhere.
bool makeFolder(const QString &path, Folder kind, const QString &elsewhere)
{
    // The path in the byte encoding the system calls take.
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Folder::Unset:
    case Folder::Missing:
    case Folder::SharedTemp:
        // Nothing to make for these. SharedTemp's folder is the temporary folder the test has
        // already made.
        return true;
    case Folder::Private:
        // chmod follows mkdir because mkdir's mode is reduced by the umask. Under a umask of 077,
        // mkdir with 0755 would give 0700 and turn an Open case into a private one.
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0700) == 0;
    case Folder::Open:
        return ::mkdir(name.constData(), 0755) == 0 && ::chmod(name.constData(), 0755) == 0;
    case Folder::Foreign:
        // chown to OtherUid needs root, so the rows with Foreign are skipped without it.
        return ::mkdir(name.constData(), 0700) == 0 &&
               ::chown(name.constData(), OtherUid, OtherGid) == 0;
    case Folder::Link:
        // The target is made private first; then the link is made at path. An empty elsewhere is
        // fine here, because the Private case never reads it.
        return makeFolder(elsewhere, Folder::Private, QString()) &&
               ::symlink(QFile::encodeName(elsewhere).constData(), name.constData()) == 0;
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace

void TestLaunch::initTestCase()
{
    // Every socket test puts its socket in this folder.
    QVERIFY(m_runtime.isValid());
    // Owner-only permissions, so that m_runtime has the private mode the folder tests require of a
    // runtime folder.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Points serverPath at m_runtime, as oneServerPerSettingsFile checks.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // Not a Wayland desktop, unless a test makes one: a start there would read the selection.
    qunsetenv("WAYLAND_DISPLAY");
    // QSignalSpy needs the argument type registered to keep requestReceived's WindowRequest in its
    // recorded arguments.
    qRegisterMetaType<Launch::WindowRequest>();
}

// Rows give the arguments after the program name and the mode, target language, JSON switch and
// texts the parse must yield.
void TestLaunch::parseCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QStringList>("texts");

    // An empty list, used for both no arguments and no texts.
    const QStringList none;
    const QString en = QStringLiteral("en");
    const QString vi = QStringLiteral("vi");
    // With no arguments at all the program opens its window.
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
    // A lone "-" stays as a text of its own, and the options may come in any order before
    // --translate.
    QTest::newRow("translate json dash") << QStringList{"--json", "--to", "en", "--translate", "-"}
                                         << Mode::Translate << en << true << QStringList{"-"};
    // Everything after "--" is a text, even when it looks like an option.
    QTest::newRow("text after --")
        << QStringList{"--translate", "--", "--json", "-x"} << Mode::Translate << QString() << false
        << QStringList{"--json", "-x"};
    QTest::newRow("speak words to vi") << QStringList{"--speak", "--to", "vi", "Xin", "chào"}
                                       << Mode::Speak << vi << false << QStringList{"Xin", "chào"};
    QTest::newRow("speak stdin into a file") << QStringList{"--speak", "--output", "out.wav"}
                                             << Mode::Speak << QString() << false << none;
    QTest::newRow("help") << QStringList{"--help"} << Mode::Help << QString() << false << none;
    // A help switch wins over a mode given before it.
    QTest::newRow("-h wins over a mode")
        << QStringList{"--translate", "-h"} << Mode::Help << QString() << false << none;
    QTest::newRow("version") << QStringList{"--version"} << Mode::Version << QString() << false
                             << none;

    // For Invalid rows the last three columns are placeholders; parseCommandLine checks only the
    // mode and that an error is given.
    const auto invalid = [&](const char *name, const QStringList &args) {
        QTest::newRow(name) << args << Mode::Invalid << QString() << false << none;
    };
    invalid("unknown option", {"--bogus"});
    invalid("unknown short option", {"--translate", "-x", "hi"});
    // Going by these rows, only "en" and "vi" are accepted as targets.
    invalid("another language", {"--translate", "--to", "fr"});
    // The language is matched as written: "EN" is refused.
    invalid("language in capitals", {"--translate", "--to", "EN"});
    invalid("--to without a value", {"--translate", "--to"});
    invalid("--to twice", {"--translate", "--to", "en", "--to", "vi"});
    // --to needs a mode that takes a target, and --json needs --translate.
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
    // --output goes only with --speak.
    invalid("--output alone", {"--output", "out.wav", "Hello"});
    invalid("--output with --translate", {"--translate", "--output", "out.wav", "Hello"});
    // An empty value after "=" counts as no file.
    invalid("--output without a file", {"--speak", "--output="});
    invalid("--speak with --selection", {"--speak", "--selection"});
    invalid("--speak with --engine", {"--speak", "--engine", "web", "Hello"});
    invalid("--speak in French", {"--speak", "--to", "fr", "Bonjour"});
    // Screen-area rows take a target like --selection but no text.
    QTest::newRow("screen area") << QStringList{"--screen-area"} << Mode::ScreenArea << QString()
                                 << false << none;
    QTest::newRow("screen area to en")
        << QStringList{"--screen-area", "--to", "en"} << Mode::ScreenArea << en << false << none;
    invalid("--screen-area with --selection", {"--screen-area", "--selection"});
    invalid("--screen-area with --translate", {"--screen-area", "--translate"});
    invalid("--screen-area with --history", {"--history", "--screen-area"});
    invalid("a text with --screen-area", {"--screen-area", "Hello"});
}

// Rows for the picture options; the image and recognize-only columns are checked only on valid
// rows.
void TestLaunch::parsesPictureOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("recognizeOnly");
    const QString file = QStringLiteral("pic.png");
    QTest::newRow("translate a picture")
        << QStringList{"--translate", "--image", "pic.png"} << Mode::Translate << file << false;
    QTest::newRow("into English, as JSON")
        << QStringList{"--translate", "--to", "en", "--json", "--image=pic.png"} << Mode::Translate
        << file << false;
    // --image with --recognize-only is a Translate run even without --translate.
    QTest::newRow("recognize only")
        << QStringList{"--image", "pic.png", "--recognize-only"} << Mode::Translate << file << true;
    QTest::newRow("recognize only, with --translate and --to")
        << QStringList{"--translate", "--recognize-only", "--to", "vi", "--image", "pic.png"}
        << Mode::Translate << file << true;
    // After --image, "-" is a file name, not the standard-input text it means elsewhere.
    QTest::newRow("a picture named like a text") << QStringList{"--translate", "--image", "-"}
                                                 << Mode::Translate << QStringLiteral("-") << false;
    const auto invalid = [](const char *name, const QStringList &args) {
        QTest::newRow(name) << args << Mode::Invalid << QString() << false;
    };
    // --image alone, without --translate or --recognize-only, is refused.
    invalid("--image alone", {"--image", "pic.png"});
    invalid("--image without its file", {"--translate", "--image"});
    invalid("--image twice", {"--translate", "--image", "a.png", "--image", "b.png"});
    invalid("--image and a text", {"--translate", "--image", "pic.png", "Hello"});
    invalid("--image with --selection", {"--selection", "--image", "pic.png"});
    // --recognize-only needs a picture, and takes neither --json nor --engine.
    invalid("--recognize-only without a picture", {"--translate", "--recognize-only"});
    invalid("--recognize-only with --json", {"--image", "pic.png", "--recognize-only", "--json"});
    invalid("--recognize-only with --engine",
            {"--image", "pic.png", "--recognize-only", "--engine", "web"});
}

// Picture options are checked apart from parseCommandLine, whose rows have no image column.
void TestLaunch::parsesPictureOptions()
{
    QFETCH(QStringList, args);
    QFETCH(Mode, mode);
    // Parsed from a full argv, with a program name first.
    const Launch::Options options = Launch::parseCommandLine(argumentsOf(args));
    QCOMPARE(options.mode, mode);
    // For a refused command line only the message is required; the other fields are not compared.
    if (mode == Mode::Invalid) {
        QVERIFY2(!options.error.isEmpty(), "an invalid command line says why");
        return;
    }
    // QTEST compares with the row's column of that name.
    QTEST(options.image, "image");
    QTEST(options.recognizeOnly, "recognizeOnly");
}

// The command line's modes and texts.
void TestLaunch::parseCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(Mode, mode);

    const Launch::Options options = Launch::parseCommandLine(argumentsOf(args));
    QCOMPARE(options.mode, mode);
    // An invalid parse must say why.
    if (mode == Mode::Invalid) {
        QVERIFY2(!options.error.isEmpty(), "an invalid command line says why");
        return;
    }
    // Valid rows compare every parsed field the row gives.
    QTEST(options.to, "to");
    QTEST(options.json, "json");
    QTEST(options.texts, "texts");
}

// Rows where an option of Qt's own, such as -platform, -style= or --reverse, is or is not among
// the arguments.
void TestLaunch::mentionsQtOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("mentions");
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen", "--selection"} << true;
    QTest::newRow("-style=") << QStringList{"-style=fusion"} << true;
    QTest::newRow("--reverse") << QStringList{"--reverse"} << true;
    QTest::newRow("ours") << QStringList{"--selection", "--to", "vi"} << false;
    // A bare word is a text, not an option, even when it spells one.
    QTest::newRow("a text") << QStringList{"--translate", "platform"} << false;
    // Nothing after "--" counts as an option.
    QTest::newRow("after --") << QStringList{"--translate", "--", "-style"} << false;
}

// Checks whether the front sees an option meant for Qt itself.
void TestLaunch::mentionsQtOption()
{
    QFETCH(QStringList, args);
    // The same argv form as parseCommandLine takes.
    QTEST(Launch::mentionsQtOption(argumentsOf(args)), "mentions");
}

// Keys in the expected lines stand in alphabetical order (for example "selection", "startup",
// "to"), so the encoder's exact bytes can be compared.
void TestLaunch::requestsRoundTrip_data()
{
    QTest::addColumn<WindowRequest>("request");
    QTest::addColumn<QByteArray>("line");
    // A default request encodes as a plain show.
    QTest::newRow("show") << WindowRequest{} << QByteArray("{\"show\":true}\n");
    // The positional fields are, going by these rows: selection, target, token, startup id,
    // history, then the selected text.
    QTest::newRow("selection") << WindowRequest{true, QString(), QString(), QString()}
                               << QByteArray("{\"selection\":true}\n");
    QTest::newRow("selection to vi")
        << WindowRequest{true, QStringLiteral("vi"), QString(), QString()}
        << QByteArray("{\"selection\":true,\"to\":\"vi\"}\n");
    // A quote inside the token is escaped in the JSON.
    QTest::newRow("with a token") << WindowRequest{false, QString(), QStringLiteral("tok\"en"),
                                                   QString()}
                                  << QByteArray("{\"show\":true,\"token\":\"tok\\\"en\"}\n");
    QTest::newRow("history") << WindowRequest{false, QString(), QString(), QString(), true}
                             << QByteArray("{\"history\":true}\n");
    // The startup id is the fourth field; here it rides along with a history request.
    QTest::newRow("history with a token")
        << WindowRequest{false, QString(), QStringLiteral("t"), QStringLiteral("s_TIME7"), true}
        << QByteArray("{\"history\":true,\"startup\":\"s_TIME7\",\"token\":\"t\"}\n");
    QTest::newRow("with a startup id")
        << WindowRequest{true, QStringLiteral("en"), QString(), QStringLiteral("kwin-1-h_TIME42")}
        << QByteArray("{\"selection\":true,\"startup\":\"kwin-1-h_TIME42\",\"to\":\"en\"}\n");
    // The newline and the quotes inside the selected text are escaped in the JSON line.
    QTest::newRow("selection with its text")
        << WindowRequest{true,      QString(), QString(),
                         QString(), false,     QStringLiteral("Xin chào\n\"bạn\"")}
        << QByteArray("{\"selection\":true,\"text\":\"Xin chào\\n\\\"bạn\\\"\"}\n");
    // An empty but present text is encoded as "text":"", apart from a request that carries no text
    // at all.
    QTest::newRow("selection read, nothing selected")
        << WindowRequest{true, QString(), QString(), QString(), false, QString()}
        << QByteArray("{\"selection\":true,\"text\":\"\"}\n");
    // Built field by field, since screenArea has no place in the positional rows above.
    WindowRequest area;
    area.screenArea = true;
    area.to = QStringLiteral("en");
    // The screen area goes out under the key "area".
    QTest::newRow("screen area to en") << area << QByteArray("{\"area\":true,\"to\":\"en\"}\n");
}

// Encodes each request to the row's exact bytes, then decodes those bytes back to the same
// request.
void TestLaunch::requestsRoundTrip()
{
    QFETCH(WindowRequest, request);
    QFETCH(QByteArray, line);
    // Encoded to the row's exact line, newline included.
    QCOMPARE(Launch::encodeRequest(request), line);
    const std::optional<WindowRequest> decoded = Launch::decodeRequest(line);
    QVERIFY(decoded.has_value());
    // QVERIFY because only operator== is used for comparing whole requests.
    QVERIFY(*decoded == request);
}

// Lines the decoder must turn down as no request.
void TestLaunch::foreignLinesAreNoRequests_data()
{
    QTest::addColumn<QByteArray>("line");
    // A blank line is no request.
    QTest::newRow("empty") << QByteArray("\n");
    QTest::newRow("not JSON") << QByteArray("show\n");
    QTest::newRow("an array") << QByteArray("[true]\n");
    // An object with none of the mode keys is no request.
    QTest::newRow("neither show nor selection") << QByteArray("{\"to\":\"vi\"}\n");
    // A language outside the accepted ones spoils the whole request, as it does on the command
    // line.
    QTest::newRow("another language") << QByteArray("{\"selection\":true,\"to\":\"fr\"}\n");
}

// Each such line must give no request at all.
void TestLaunch::foreignLinesAreNoRequests()
{
    QFETCH(QByteArray, line);
    QVERIFY(!Launch::decodeRequest(line).has_value());
}

// A text goes only with a selection, and only as a string.
void TestLaunch::textOnlyWithASelection_data()
{
    // Lines whose request is kept but whose text is dropped.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("show") << QByteArray("{\"show\":true,\"text\":\"x\"}\n");
    QTest::newRow("history") << QByteArray("{\"history\":true,\"text\":\"x\"}\n");
    // The text must be a JSON string; a number or null is dropped like a text with the wrong mode.
    QTest::newRow("a number") << QByteArray("{\"selection\":true,\"text\":7}\n");
    QTest::newRow("null") << QByteArray("{\"selection\":true,\"text\":null}\n");
}

// The request still decodes; only its text is left out.
void TestLaunch::textOnlyWithASelection()
{
    QFETCH(QByteArray, line);
    const std::optional<WindowRequest> decoded = Launch::decodeRequest(line);
    QVERIFY(decoded.has_value());
    // has_value, not emptiness, is what tells a missing text from an empty one.
    QVERIFY(!decoded->selectedText.has_value());
}

// Rows saying what the fake wl-paste does for each selection, and what the start should learn.
void TestLaunch::readsTheWaylandSelection_data()
{
    QTest::addColumn<QString>("primary"); // what the fake wl-paste does for each
    QTest::addColumn<QString>("clipboard");
    // When this is false, readWaylandSelection gives no value at all.
    QTest::addColumn<bool>("known"); // whether the start can tell the selection
    QTest::addColumn<QString>("text");

    // What the clipboard gives in the rows where it is not the point.
    const QString elsewhere = QStringLiteral("print:from the clipboard");
    QTest::newRow("primary selection")
        << QStringLiteral("print:Xin chào") << elsewhere << true << QStringLiteral("Xin chào");
    QTest::newRow("lines kept as they are")
        << QStringLiteral("print:a\n b \r\n") << elsewhere << true << QStringLiteral("a\n b \r\n");
    QTest::newRow("no primary selection: the clipboard")
        << QStringLiteral("fail:The compositor does not seem to support primary selection")
        << elsewhere << true << QStringLiteral("from the clipboard");
    // No primary selection and an empty clipboard still give a known, empty text.
    QTest::newRow("no primary selection, empty clipboard")
        << QStringLiteral("fail:The compositor does not seem to support primary selection")
        << QStringLiteral("fail:No selection") << true << QStringLiteral("");
    // An empty primary selection is taken as it is; the clipboard is not tried.
    QTest::newRow("nothing selected")
        << QStringLiteral("fail:No selection") << elsewhere << true << QStringLiteral("");
    QTest::newRow("nothing textual selected")
        << QStringLiteral("fail:No suitable type of content copied") << elsewhere << true
        << QStringLiteral("");
    // Without a compositor nothing can be told, even though the clipboard would answer.
    QTest::newRow("no compositor") << QStringLiteral("fail:Failed to connect to a Wayland server")
                                   << elsewhere << false << QStringLiteral("");
    QTest::newRow("no wl-paste") << QStringLiteral("none") << QStringLiteral("none") << false
                                 << QStringLiteral("");
    // A reader that hangs gives no value within the wait.
    QTest::newRow("no answer") << QStringLiteral("hang") << elsewhere << false
                               << QStringLiteral("");
    // A hanging clipboard, reached after the primary selection failed, gives no value too.
    QTest::newRow("no answer from the clipboard")
        << QStringLiteral("fail:The compositor does not seem to support primary selection")
        << QStringLiteral("hang") << false << QStringLiteral("");
}

// Checks what the start reads from the fake wl-paste for each row.
void TestLaunch::readsTheWaylandSelection()
{
    QFETCH(QString, primary);
    QFETCH(QString, clipboard);
    QFETCH(bool, known);
    QFETCH(QString, text);
    // Made first, so the fake is what is found on PATH while the selection is read.
    const FakePaste paste(primary, clipboard);
    QVERIFY(paste.isValid());
    // Holds because FakePaste has set WAYLAND_DISPLAY.
    QVERIFY(Launch::onWayland());

    // The 300 ms cap makes the "hang" rows end quickly, while their fake sleeps for 60 s.
    const std::optional<QString> read =
        Launch::readWaylandSelection(std::chrono::milliseconds(300));
    // Checked first, so the text is read only when there is a value.
    QCOMPARE(read.has_value(), known);
    if (known)
        QCOMPARE(*read, text);
}

// The start reads the selection on a Wayland desktop only, and only for a selection; one too
// long for a request goes without its text, for the window to read.
void TestLaunch::handOverCarriesTheSelection_data()
{
    // Rows for whether the hand-over reads the selection and sends it along.
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<WindowRequest>("request");
    QTest::addColumn<std::optional<QString>>("received");

    // A selection request to "vi".
    const WindowRequest selection{true, QStringLiteral("vi"), QString(), QString()};
    QTest::newRow("on Wayland") << true << selection
                                << std::optional(QStringLiteral("Good evening"));
    // Off Wayland the request goes without its text, for the window to read.
    QTest::newRow("not on Wayland") << false << selection << std::optional<QString>();
    QTest::newRow("no selection asked") << true << WindowRequest{} << std::optional<QString>();
    // Starts from the selection request and sets its text beforehand.
    WindowRequest read = selection;
    read.selectedText = QStringLiteral("read before");
    // A text set beforehand is kept as it is, not read again: the fake would have given "Good
    // evening".
    QTest::newRow("read before") << true << read << read.selectedText;
    WindowRequest tooLong = selection;
    // A text of MaxRequestSize characters, with its JSON around it, makes a line longer than a
    // request may be, so it is sent without the text.
    tooLong.selectedText = QString(Launch::InstanceServer::MaxRequestSize, u'x');
    QTest::newRow("too long for a request") << true << tooLong << std::optional<QString>();
}

// Hands each row's request over and looks at the text the server receives.
void TestLaunch::handOverCarriesTheSelection()
{
    QFETCH(bool, wayland);
    QFETCH(WindowRequest, request);
    QFETCH(std::optional<QString>, received);
    // The fake's clipboard gives an empty text; only its primary selection has words.
    const FakePaste paste(QStringLiteral("print:Good evening"), QStringLiteral("print:"));
    QVERIFY(paste.isValid());
    // Unset after FakePaste was made, and put back by it when the test ends.
    if (!wayland)
        qunsetenv("WAYLAND_DISPLAY");

    // A socket name of the test's own in m_runtime.
    const QString path = m_runtime.filePath(QStringLiteral("carried"));
    Launch::InstanceServer server;
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    QSignalSpy requests(&server, &Launch::InstanceServer::requestReceived);
    // The hand-over returns true once it has delivered the request.
    QVERIFY(handOverInThread(path, request));
    // QTRY because the request reaches the signal through this thread's event loop.
    QTRY_COMPARE(requests.size(), 1);
    const auto taken = requests.at(0).at(0).value<WindowRequest>();
    // Compares the optional itself, so a missing text and an empty one count as different.
    QCOMPARE(taken.selectedText, received);
    // The target comes through whatever happens to the text.
    QCOMPARE(taken.to, request.to);
}

// Checks that one settings file gives one socket path, however that file is named.
void TestLaunch::oneServerPerSettingsFile()
{
    QTemporaryDir dir;
    // Makes "a/b", so that "a/b/.." names "a".
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    // A second name for "a" through a link.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("link"))));
    const QString file = dir.filePath(QStringLiteral("a/Tranzora.ini"));

    // The socket path for the settings file "a/Tranzora.ini".
    const QString path = Launch::serverPath(file);
    // The socket goes in the runtime folder that initTestCase set.
    QVERIFY2(path.startsWith(m_runtime.path() + QLatin1Char('/')), qPrintable(path));
    // The name begins with the uid: for uid 1000, "tranzora-1000-".
    QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("tranzora-%1-").arg(::getuid())),
             qPrintable(path));
    // The same file, named otherwise, before and after it exists.
    const QStringList sameFile{dir.filePath(QStringLiteral("a/b/../Tranzora.ini")),
                               dir.filePath(QStringLiteral("link/Tranzora.ini"))};
    // Each other name must give the same socket path.
    for (const QString &other : sameFile)
        QCOMPARE(Launch::serverPath(other), path);
    // The file is made now, and the names are checked again.
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    // Now that the file exists, the other names must still give the same path.
    for (const QString &other : sameFile)
        QCOMPARE(Launch::serverPath(other), path);
    // Another copy's file.
    QVERIFY(Launch::serverPath(dir.filePath(QStringLiteral("a/b/Tranzora.ini"))) != path);
}

// Two hand-overs, one after the other, to the same server.
void TestLaunch::requestReachesTheRunningProgram()
{
    const QString path = m_runtime.filePath(QStringLiteral("reach"));
    Launch::InstanceServer server;
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    QSignalSpy received(&server, &Launch::InstanceServer::requestReceived);

    // A selection request to "en".
    const WindowRequest selection{true, QStringLiteral("en"), QString(), QString()};
    QVERIFY(handOverInThread(path, selection));
    QTRY_COMPARE(received.size(), 1);
    // The request arrives equal to the one sent.
    QVERIFY(received.at(0).at(0).value<WindowRequest>() == selection);

    // A plain show request.
    QVERIFY(handOverInThread(path, WindowRequest{}));
    // Each request arrives as its own signal, in the order it was sent.
    QTRY_COMPARE(received.size(), 2);
    QVERIFY(received.at(1).at(0).value<WindowRequest>() == WindowRequest{});
}

// A second server on the same settings file.
void TestLaunch::secondServerOnTheSameFileStandsBack()
{
    const QString path = m_runtime.filePath(QStringLiteral("taken"));
    Launch::InstanceServer first;
    QCOMPARE(first.listen(path), Launch::InstanceServer::Listen::Listening);
    Launch::InstanceServer second;
    // The second server must give way without removing the first one's socket.
    QCOMPARE(second.listen(path), Launch::InstanceServer::Listen::TakenByOther);
    // The first one still has its socket.
    QSignalSpy received(&first, &Launch::InstanceServer::requestReceived);
    // The hand-over still reaches the first server.
    QVERIFY(handOverInThread(path, WindowRequest{}));
    QTRY_COMPARE(received.size(), 1);
}

// A socket file left by a killed program.
void TestLaunch::socketOfACrashedProgramIsTakenOver()
{
    const QString path = m_runtime.filePath(QStringLiteral("stale"));
    // A socket file that nobody listens on.
    QVERIFY(leaveDeadSocket(path));
    // A hand-over to that file must fail, not hang.
    QVERIFY(!handOverInThread(path, WindowRequest{}));

    Launch::InstanceServer server;
    // listen takes over the stale file and succeeds.
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    QSignalSpy received(&server, &Launch::InstanceServer::requestReceived);
    // The new server is reached through the same path.
    QVERIFY(handOverInThread(path, WindowRequest{}));
    QTRY_COMPARE(received.size(), 1);
}

// A socket path where nothing exists.
void TestLaunch::nobodyListening()
{
    // Called directly on this thread, since there is no server to serve; the hand-over must return
    // false.
    QVERIFY(!Launch::handOver(m_runtime.filePath(QStringLiteral("nobody")), WindowRequest{}));
}

// Input that is no request is dropped.
void TestLaunch::garbageIsDropped()
{
    // A server of the test's own for these two connections.
    const QString path = m_runtime.filePath(QStringLiteral("garbage"));
    Launch::InstanceServer server;
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    QSignalSpy received(&server, &Launch::InstanceServer::requestReceived);

    // A raw connection, so the test can send any bytes.
    QLocalSocket socket;
    QSignalSpy ended(&socket, &QLocalSocket::disconnected);
    socket.connectToServer(path);
    QTRY_COMPARE(socket.state(), QLocalSocket::ConnectedState);
    // A well-formed JSON line that decodes to no request.
    socket.write("{\"open\":\"/etc/passwd\"}\n");
    // The server closes the connection.
    QTRY_COMPARE(ended.size(), 1);
    // It answers nothing.
    QCOMPARE(socket.readAll(), QByteArray());
    // No signal is given.
    QCOMPARE(received.size(), 0);

    // Endless bytes without a line end are cut off too.
    QLocalSocket flood;
    // A second raw connection for the flood.
    QSignalSpy floodEnded(&flood, &QLocalSocket::disconnected);
    flood.connectToServer(path);
    QTRY_COMPARE(flood.state(), QLocalSocket::ConnectedState);
    // Four times the longest request, with no newline. The server must cut the connection once
    // past the limit, not keep buffering while it waits for a line end.
    flood.write(QByteArray(Launch::InstanceServer::MaxRequestSize * 4, 'x'));
    QTRY_COMPARE(floodEnded.size(), 1);
    // Still no signal.
    QCOMPARE(received.size(), 0);
}

// Rows giving the runtime folder, the program's own folder, whether Qt's fallback folder was taken
// first, and where the socket must end up.
void TestLaunch::socketLivesInAPrivateFolder_data()
{
    QTest::addColumn<Folder>("runtime");
    QTest::addColumn<Folder>("own");
    // Another user was first to make the folder in the temporary folder that Qt falls back to
    // when no runtime folder serves ("runtime-<user name>").
    QTest::addColumn<bool>("squatted");
    QTest::addColumn<Where>("where");

    // A private runtime folder takes the socket.
    QTest::newRow("runtime folder")
        << Folder::Private << Folder::Missing << false << Where::Runtime;
    // With no runtime folder set, the socket goes in "tranzora-<euid>" in the temporary folder.
    QTest::newRow("no runtime folder")
        << Folder::Unset << Folder::Missing << false << Where::OwnFolder;
    // A fallback folder taken by another user does not matter for the program's own folder.
    QTest::newRow("no runtime folder, another user was there first")
        << Folder::Unset << Folder::Missing << true << Where::OwnFolder;
    // An own folder that already exists and is private is used.
    QTest::newRow("own folder made before")
        << Folder::Unset << Folder::Private << false << Where::OwnFolder;
    // A runtime folder named but not there is not made; the end of the test checks this.
    QTest::newRow("runtime folder missing")
        << Folder::Missing << Folder::Missing << false << Where::OwnFolder;
    // A runtime folder with mode 0755 is refused, and the own folder is used instead.
    QTest::newRow("runtime folder open to others")
        << Folder::Open << Folder::Missing << false << Where::OwnFolder;
    // A runtime folder owned by another user is refused too.
    QTest::newRow("runtime folder of another user")
        << Folder::Foreign << Folder::Missing << true << Where::OwnFolder;
    // A link to a runtime folder is refused, even when the folder it leads to is private.
    QTest::newRow("runtime folder through a link")
        << Folder::Link << Folder::Missing << false << Where::OwnFolder;
    // The shared temporary folder, mode 01777, does not count as a runtime folder.
    QTest::newRow("the shared temporary folder as runtime folder")
        << Folder::SharedTemp << Folder::Missing << false << Where::OwnFolder;
    // An own folder open to others gives no socket at all.
    QTest::newRow("own folder open to others")
        << Folder::Unset << Folder::Open << false << Where::Nowhere;
    // An own folder owned by another user gives no socket.
    QTest::newRow("own folder of another user")
        << Folder::Unset << Folder::Foreign << false << Where::Nowhere;
    // An own folder reached through a link gives no socket.
    QTest::newRow("own folder through a link")
        << Folder::Unset << Folder::Link << false << Where::Nowhere;
    // Both folders refused: no socket.
    QTest::newRow("neither runtime nor own folder")
        << Folder::Open << Folder::Foreign << true << Where::Nowhere;
}

// Builds each row's folders and checks where serverPath puts the socket.
void TestLaunch::socketLivesInAPrivateFolder()
{
    QFETCH(Folder, runtime);
    QFETCH(Folder, own);
    QFETCH(bool, squatted);
    QFETCH(Where, where);
    // chown to another uid, in makeFolder, needs root.
    if ((runtime == Folder::Foreign || own == Folder::Foreign || squatted) && !isRoot())
        QSKIP("a folder of another user needs root to be made");

    // Puts XDG_RUNTIME_DIR back to m_runtime, and TMPDIR back, after the test, for the tests that
    // follow.
    const EnvironmentKept kept;
    // Every folder the test makes lives in here and goes with it.
    QTemporaryDir scratch;
    // Nothing can be made without it.
    QVERIFY(scratch.isValid());
    // The shared temporary folder as /tmp is: everyone's, sticky.
    const QString temp = scratch.filePath(QStringLiteral("tmp"));
    // The shared temporary folder for this test.
    QVERIFY(QDir().mkdir(temp));
    // Mode 01777: everyone may write, and the sticky bit keeps each user's entries their own.
    QVERIFY(::chmod(QFile::encodeName(temp).constData(), 01777) == 0);
    // TMPDIR makes the folder above the temporary folder for the own folder and for Qt's fallback.
    qputenv("TMPDIR", QFile::encodeName(temp));

    // For SharedTemp the runtime variable names the shared folder itself.
    const QString runtimeFolder =
        runtime == Folder::SharedTemp ? temp : scratch.filePath(QStringLiteral("runtime"));
    // Unset, rather than emptied, for the Unset rows.
    if (runtime == Folder::Unset)
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    // Makes the runtime folder as the row asks; a link's real folder is made at "real-runtime".
    QVERIFY(makeFolder(runtimeFolder, runtime, scratch.filePath(QStringLiteral("real-runtime"))));
    // The own folder's name carries the effective uid: for euid 1000, ".../tmp/tranzora-1000".
    const QString ownFolder = temp + QStringLiteral("/tranzora-%1").arg(::geteuid());
    // Makes the own folder as the row asks; a link's real folder is made at "real-own".
    QVERIFY(makeFolder(ownFolder, own, scratch.filePath(QStringLiteral("real-own"))));
    // Takes Qt's fallback name, "runtime-<user name>", for another user before the program looks.
    if (squatted) {
        // The user's name, for the fallback folder's name.
        const passwd *user = ::getpwuid(::geteuid());
        // No passwd entry, no name to build the path from.
        QVERIFY(user);
        // Made as another user's folder, as a squatter would leave it.
        QVERIFY(
            makeFolder(temp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name),
                       Folder::Foreign, QString()));
    }

    // Filled in only when no path is given.
    QString whyNone;
    // The path for a settings file in the scratch folder; the file need not exist.
    const QString path =
        Launch::serverPath(scratch.filePath(QStringLiteral("Tranzora.ini")), &whyNone);
    // Checks the row's place for the socket.
    switch (where) {
    // The socket sits directly in the runtime folder.
    case Where::Runtime:
        QCOMPARE(QFileInfo(path).path(), runtimeFolder);
        break;
    // The socket sits in the program's own folder.
    case Where::OwnFolder:
        QCOMPARE(QFileInfo(path).path(), ownFolder);
        break;
    // No socket at all, and a reason given.
    case Where::Nowhere:
        QVERIFY2(path.isEmpty(), qPrintable(path));
        // The warning names the folder that was refused.
        QVERIFY2(whyNone.contains(ownFolder), qPrintable(whyNone));
        break;
    }
    // Checked for every row that gives a path.
    if (!path.isEmpty()) {
        // Whatever the case, the folder is the user's alone, and not through a link.
        struct stat folder = {};
        // lstat, not stat, so a link is seen as a link rather than as the folder it leads to.
        QVERIFY(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) == 0);
        // Must be a folder itself, not a link to one.
        QVERIFY2(S_ISDIR(folder.st_mode), qPrintable(path));
        // Owned by this user.
        QCOMPARE(folder.st_uid, ::geteuid());
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, which must be
        // exactly 0700.
        QCOMPARE(folder.st_mode & 07777, mode_t(0700));
    }
    // Only for the row whose runtime folder is named but missing.
    if (runtime == Folder::Missing)
        QVERIFY2(!QFileInfo::exists(runtimeFolder), "a missing runtime folder is not made");
}

// Rows for this user and for another.
void TestLaunch::serverHearsOnlyThisUser_data()
{
    addUserRows();
}

// A child process connects to the server, as this user or as another, and sends a request.
void TestLaunch::serverHearsOnlyThisUser()
{
    QFETCH(bool, otherUser);
    // Taking another uid needs root.
    if (otherUser && !isRoot())
        QSKIP("another user's connection needs root to take a second uid");

    // A socket anyone could reach, as one in a shared folder would be.
    QTemporaryDir shared;
    // The socket is made reachable by anyone, so that only the server's own check stands between
    // it and another user.
    QVERIFY(openToAll(shared));
    // A socket in that shared folder.
    const QString path = shared.filePath(QStringLiteral("open"));
    Launch::InstanceServer server;
    QCOMPARE(server.listen(path), Launch::InstanceServer::Listen::Listening);
    // The socket too is opened to all, so the server's own check of its peer is all that decides.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    // Counts the requests the server gives out.
    QSignalSpy received(&server, &Launch::InstanceServer::requestReceived);

    // Built before the fork, like the request line, because the child may make system calls only.
    const sockaddr_un address = addressOf(path);
    // A selection request with a token.
    const QByteArray line =
        Launch::encodeRequest(WindowRequest{true, {}, QStringLiteral("token"), {}});
    // The child's connect, send and wait, in system calls only.
    const pid_t child = forkChild(otherUser, [&] {
        // A plain POSIX socket in the child.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // connect fails for reasons other than the server's choice.
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return ChildFailed;
        // Dropped before this is written, the connection is silent all the same.
        if (::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) != line.size())
            return PeerSilent;
        // The child then waits for the server's answer or its close.
        return awaitPeer(fd);
    });
    // The fork worked.
    QVERIFY(child > 0);
    // exitStatusOf keeps this thread's event loop running, so the server can accept. This user
    // gets an answer; another user's connection is closed without a word.
    QCOMPARE(exitStatusOf(child), otherUser ? PeerSilent : PeerSpoke);
    // Another user's request never reaches the signal.
    QCOMPARE(received.size(), otherUser ? 0 : 1);
}

// Rows for this user and for another.
void TestLaunch::handOverTalksOnlyToThisUser_data()
{
    addUserRows();
}

// The roles are turned round: the child listens, and this process hands over to it.
void TestLaunch::handOverTalksOnlyToThisUser()
{
    QFETCH(bool, otherUser);
    // Taking another uid needs root.
    if (otherUser && !isRoot())
        QSKIP("another user's server needs root to take a second uid");

    // Open to all, so the child as another user may make its socket there.
    QTemporaryDir shared;
    QVERIFY(openToAll(shared));
    // The socket path in that folder.
    const sockaddr_un address = addressOf(shared.filePath(QStringLiteral("taken")));
    // A pipe by which the child says it is listening, so the hand-over does not race its bind.
    int ready[2];
    QVERIFY(::pipe2(ready, O_CLOEXEC) == 0);
    // A listener that answers "ok" to whatever it is sent.
    const pid_t child = forkChild(otherUser, [&] {
        ::close(ready[0]);
        // The child's listening socket.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // "L" is written only after listen succeeds, so its arrival means a connect can be
        // accepted.
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0 || ::write(ready[1], "L", 1) != 1)
            return ChildFailed;
        // Takes one connection.
        const int connection = ::accept(fd, nullptr, nullptr);
        // Waits for the hand-over's request or its close.
        const ChildSaw saw = awaitPeer(connection);
        // "ok" is sent only when a request came.
        if (saw == PeerSpoke)
            ::send(connection, "ok\n", 3, MSG_NOSIGNAL);
        // The exit status the parent checks.
        return saw;
    });
    // The fork worked.
    QVERIFY(child > 0);
    ::close(ready[1]);
    // The parent has already closed its write end, so a child that dies before writing makes read
    // return 0 and started false, instead of poll waiting out its full time.
    pollfd listening{ready[0], POLLIN, 0};
    // Buffer for the byte from the child.
    char byte = 0;
    // Waits up to 30 s for the child's "L".
    const bool started = ::poll(&listening, 1, 30000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // Without a listener the rest would mean nothing.
    QVERIFY2(started, "the child does not listen");

    // A selection request with a token, as serverHearsOnlyThisUser sends.
    const WindowRequest request{true, {}, QStringLiteral("token"), {}};
    // The hand-over must succeed only with a listener of this user. With another user's listener
    // it must fail without sending, so the child sees silence.
    QCOMPARE(Launch::handOver(QString::fromLocal8Bit(address.sun_path), request), !otherUser);
    // Matches what the child met.
    QCOMPARE(exitStatusOf(child), otherUser ? PeerSilent : PeerSpoke);
}

// Rows giving the descriptors the server is left once it listens.
void TestLaunch::keepsListeningWhenDescriptorsRunOut_data()
{
    // Descriptors the server has free once it listens; -1: as many as its limit leaves.
    QTest::addColumn<int>("spare");
    // No spare count is passed, so the server keeps only its limit.
    QTest::newRow("more connections than descriptors") << -1;
    // Four descriptors to spare.
    QTest::newRow("four descriptors to spare") << 4;
}

// Runs the server in a process of its own, with few descriptors, and floods it with idle
// connections.
void TestLaunch::keepsListeningWhenDescriptorsRunOut()
{
    // The descriptors the server is left, or -1.
    QFETCH(int, spare);
#if defined(__SANITIZE_ADDRESS__)
    // UBSan checks an object's type by probing its memory through a pipe, which a process
    // with no descriptor to spare cannot open: every such check then fails and ends it.
    if (spare >= 0)
        QSKIP("The sanitizers need descriptors of their own to check the server");
#endif
    // Passed to the helper server as its descriptor limit.
    constexpr int DescriptorLimit = 128;
    // More connections than the limit allows descriptors, so the server cannot keep them all.
    constexpr int HeldConnections = 200;

    // The socket's folder.
    QTemporaryDir dir;
    // The socket path passed to the helper.
    const QString path = dir.filePath(QStringLiteral("starved"));
    // The helper takes the socket path and the limit, then the spare count when there is one.
    QStringList arguments{path, QString::number(DescriptorLimit)};
    // Only rows with a spare count pass it.
    if (spare >= 0)
        arguments << QString::number(spare);
    // The helper server process.
    QProcess server;
    // The helper's error output shows in the test's own.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper program in TRANZORA_BIN_DIR.
    server.start(qEnvironmentVariable("TRANZORA_BIN_DIR") + QStringLiteral("/instanceserver"),
                 arguments);
    // The helper is killed and reaped however the test ends, including an early return from a
    // failed check.
    const auto stop = qScopeGuard([&server] {
        // Kills the helper.
        server.kill();
        // Reaps it.
        server.waitForFinished();
    });
    // "<word> <descriptors held>" from the server.
    const auto heldAt = [&server](const char *word) {
        // Waits up to 30 s for a line from the helper.
        if (!QTest::qWaitFor([&] { return server.canReadLine(); }, 30000))
            return -1;
        // Splits the line into its word and its count.
        const QList<QByteArray> line = server.readLine().trimmed().split(' ');
        // Any other line, or a wrong word, gives -1, which the callers' checks reject.
        return line.size() == 2 && line[0] == word ? line[1].toInt() : -1;
    };
    // The descriptors held once the server listens.
    const int atStart = heldAt("listening");
    // A count of 0 or less means no listening line came.
    QVERIFY2(atStart > 0, "the server does not listen");

    // Connections that never send a thing, all kept open at this end.
    Descriptors idle;
    // The helper's socket address.
    const sockaddr_un address = addressOf(path);
    // A send timeout of 10 s, so a connect waiting for room in the queue cannot hang the test.
    const timeval patience{10, 0};
    // Connections that got through.
    int connected = 0;
    // The errno of the first connect that failed.
    int refused = 0;
    // Opens all the connections.
    for (int i = 0; i < HeldConnections; ++i) {
        // SOCK_CLOEXEC, so the descriptors do not pass into a program started later.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A socket must be made.
        QVERIFY(fd >= 0);
        // Stored before connect, so even a failed socket is closed by Descriptors.
        idle.fds.push_back(fd);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        // A server that takes none leaves one start waiting for a place in its queue.
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            // errno is saved at once, before any other call can change it.
            refused = errno;
            // Stops at the first refusal.
            break;
        }
        // One more connection got through.
        ++connected;
    }
    // Every one of the connections must get through.
    QVERIFY2(connected == HeldConnections,
             qPrintable(QStringLiteral("%1 connections got through, then: %2")
                            .arg(connected)
                            .arg(QString::fromLocal8Bit(std::strerror(refused)))));
    // The server lets go of all but the few it waits on for a request.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return idle.stillOpen() <= Launch::InstanceServer::MaxWaitingConnections; },
                 60000),
             qPrintable(QStringLiteral("%1 idle connections held").arg(idle.stillOpen())));
    // The socket file must survive the flood.
    QVERIFY2(QFile::exists(path), "the socket is gone");

    // A real start is still heard after the flood.
    QVERIFY2(Launch::handOver(path, WindowRequest{}), "a later start is not heard");
    // The descriptors held when that request came.
    const int held = heldAt("request");
    // A request line must come.
    QVERIFY(held > 0);
    // The bound: the descriptors held at the start, plus the connections waiting for a request,
    // plus the request's own connection. With 5 at the start and room for 8 waiting, at most 14.
    if (spare < 0)
        QVERIFY2(
            held <= atStart + Launch::InstanceServer::MaxWaitingConnections + 1,
            qPrintable(
                QStringLiteral("%1 descriptors held, %2 at the start").arg(held).arg(atStart)));
    // The helper must still be running.
    QCOMPARE(server.state(), QProcess::Running);
}

// ---- What the front leaves to the window program -----------------------------------------

void TestLaunch::asksKeyring_data()
{
    // Rows for whether the front would ask the keyring.
    QTest::addColumn<QStringList>("args");
    // The settings file's text; an empty text means no file.
    QTest::addColumn<QByteArray>("settings"); // "-": a folder where the file should be
    // Whether the environment gives a session bus.
    QTest::addColumn<bool>("bus");            // a session bus is to be had
    // Whether asksKeyring must say yes.
    QTest::addColumn<bool>("asks");

    // A plain translation, used by most rows.
    const QStringList translate{u"--translate"_s, u"Hi"_s};
    // Settings that use no proxy.
    const QByteArray direct = "[Connection]\r\nNoProxy=1\r\n";
    // A proxy with no password in the file.
    const QByteArray proxy = "[Connection]\r\nNoProxy=0\r\nAddress=p\r\nPort=8080\r\n";
    // Without a settings file there is nothing to ask for.
    QTest::newRow("no settings file") << translate << QByteArray() << true << false;
    // A direct connection needs no password.
    QTest::newRow("direct") << translate << direct << true << false;
    // The proxy's password would come from the keyring.
    QTest::newRow("manual proxy, password in the keyring") << translate << proxy << true << true;
    // A password in the file needs no keyring.
    QTest::newRow("manual proxy, password in the file")
        << translate << proxy + "Password=s3cret\r\n"
        << true << false;
    // Without a session bus the keyring is not asked.
    QTest::newRow("no session bus") << translate << proxy << false << false;
    // --check-service with a proxy asks.
    QTest::newRow("--check-service, proxy")
        << QStringList{u"--check-service"_s} << proxy << true << true;
    // --selection does not ask, even with a proxy.
    QTest::newRow("--selection, proxy") << QStringList{u"--selection"_s} << proxy << true << false;
    // A folder where the file should be: the settings cannot be read, and nothing is asked.
    QTest::newRow("unreadable settings") << translate << QByteArray("-") << true << false;
    // An engine whose key is not in the file.
    const QByteArray libre = direct + "[Engine]\r\nKind=libretranslate\r\n";
    // The engine's key would come from the keyring.
    QTest::newRow("engine, key in the keyring") << translate << libre << true << true;
    // A key in the file needs no keyring.
    QTest::newRow("engine, key in the file") << translate << libre + "ApiKey=k\r\n"
                                             << true << false;
    // --engine web replaces the settings' engine, whose key is then not needed.
    QTest::newRow("--engine web over the settings' engine")
        << QStringList{u"--translate"_s, u"--engine"_s, u"web"_s, u"Hi"_s} << libre << true
        << false;
    // --engine openai asks even when the settings name no engine.
    QTest::newRow("--engine openai over the web service")
        << QStringList{u"--translate"_s, u"--engine"_s, u"openai"_s, u"Hi"_s} << direct << true
        << true;
    // --check-service asks for the engine's key.
    QTest::newRow("--check-service, engine")
        << QStringList{u"--check-service"_s} << libre << true << true;
}

// The front does everything that needs no keyring; what would ask it goes to the window
// program, which links the keyring's libraries.
void TestLaunch::asksKeyring()
{
    // The command line for the row.
    QFETCH(QStringList, args);
    // The settings file's text.
    QFETCH(QByteArray, settings);
    // Whether a session bus is given.
    QFETCH(bool, bus);
    // The expected answer.
    QFETCH(bool, asks);

    // The settings file's folder.
    QTemporaryDir folder;
    // Nothing can be made without it.
    QVERIFY(folder.isValid());
    // The settings file's path.
    const QString file = folder.filePath(u"Tranzora.ini"_s);
    // A folder at the file's path makes the settings unreadable.
    if (settings == "-") {
        QVERIFY(QDir().mkdir(file));
    } else if (!settings.isEmpty()) {
        // The row's settings, written as they stand.
        QFile out(file);
        // The file must open for writing.
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Written as the row gives it.
        out.write(settings);
    }
    // The bus address, saved before the row changes it.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The runtime folder, saved before the row changes it.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Puts both variables back after the row.
    const auto restore = qScopeGuard([&] {
        // Restores the bus address.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // Restores the runtime folder.
        qputenv("XDG_RUNTIME_DIR", runtime);
    });
    // Gives a bus, or takes it away, as the row asks.
    if (bus) {
        // An address that leads nowhere. The "bus" rows still expect the keyring to be asked, so
        // only the address's presence counts here.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tranzora-test-bus");
    } else {
        // No bus address given.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A runtime folder with no "bus" in it, so no bus is found there either.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path())); // holds no "bus"
    }
    // Parsed as the front would parse it.
    const Launch::Options options = Launch::parseCommandLine(argumentsOf(args));
    // Every row's command line must be valid.
    QVERIFY2(options.mode != Launch::Mode::Invalid, qPrintable(options.error));
    // The answer for these options and this settings file.
    QCOMPARE(Launch::asksKeyring(options, file), asks);
}

// The window program lies beside the running program.
void TestLaunch::windowProgramBesideThisOne()
{
    // "tranzora-window" in the running program's own folder.
    QCOMPARE(Launch::windowProgram(),
             QCoreApplication::applicationDirPath() + u"/tranzora-window"_s);
}

// A QCoreApplication without a GUI. The sockets, signal spies and helper processes need only its
// event loop.
QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
