// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/SingleInstance.h"

#include "app/launch/WaylandSelection.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Launch {

namespace {

// A socket file whose program is gone refuses at once; one that is alive answers at once.
constexpr int ProbeWaitMs = 1000;
// Starts that arrive at once wait in the kernel's queue until the program takes them.
constexpr int ListenBacklog = 64;
// How long the listener rests when a connection cannot be taken and no waiting one can
// make room for it (the descriptors are held elsewhere in the program): it tries again then,
// rather than spin on the pending connection.
constexpr int AcceptRetryMs = 200;
// The most connections taken at one turn of the event loop, so that a flood of them cannot
// keep the window from answering.
constexpr int AcceptsPerTurn = 2 * InstanceServer::MaxWaitingConnections;
// How long each run of wl-paste may take. Both runs (primary selection, then the clipboard)
// end well within the running program's wait for the request line.
constexpr std::chrono::milliseconds SelectionReadWait{1000};

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the folder is this user's alone: a folder itself rather than a link to one, owned
// by this user, with mode 0700. A link could be turned elsewhere by whoever owns the folder
// it lies in, and any other mode lets another user look in or put a socket there.
bool isPrivateFolder(const QString &folder, QString *why)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        *why = folder + QStringLiteral(": ") + errorText(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode))
        *why = folder + QStringLiteral(" is a link");
    else if (!S_ISDIR(info.st_mode))
        *why = folder + QStringLiteral(" is not a folder");
    else if (info.st_uid != ::geteuid())
        *why = folder + QStringLiteral(" belongs to user %1").arg(info.st_uid);
    else if ((info.st_mode & 07777) != 0700)
        *why = folder + QStringLiteral(" has mode %1, not 0700")
                            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    else
        return true;
    return false;
}

// The folder for the socket, or empty with the reasons in *why. The runtime folder is not
// taken from QStandardPaths: when it is unusable, that falls back to a folder in the shared
// temporary folder whose name another user can take first, and warns on every start. Here
// the fallback is a folder of our own, and it is checked as strictly.
QString socketFolder(QString *why)
{
    QStringList reasons;
    QString reason;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        reasons << QStringLiteral("XDG_RUNTIME_DIR is not set");
    else if (isPrivateFolder(runtime, &reason))
        return runtime;
    else
        reasons << reason;
    const QString own = QDir::tempPath() + QStringLiteral("/tranzora-%1").arg(::geteuid());
    // An existing one is left as it is, whoever made it, and used only when it passes.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own, &reason))
        return own;
    reasons << reason;
    *why = reasons.join(QStringLiteral("; "));
    return {};
}

// Whether the process at the other end of a connection runs as this user: the credentials
// it had when it connected, or when it began to listen.
bool peerIsThisUser(int descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}

// The settings file as one path however it was named: through links, "..", or a relative
// path. A file not made yet is named through its folder.
QString canonicalPath(const QString &file)
{
    const QFileInfo info(file);
    QString path = info.canonicalFilePath();
    if (!path.isEmpty())
        return path;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

// The request with the selection read by this start, where the window could not read it.
WindowRequest withSelectedText(WindowRequest request)
{
    if (request.selection && !request.selectedText && onWayland())
        request.selectedText = readWaylandSelection(SelectionReadWait);
    return request;
}

bool somebodyListens(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool connected = probe.waitForConnected(ProbeWaitMs);
    probe.abort();
    return connected;
}

} // namespace

QByteArray encodeRequest(const WindowRequest &request)
{
    nlohmann::json object = nlohmann::json::object();
    if (request.selection)
        object["selection"] = true;
    if (request.history)
        object["history"] = true;
    if (request.screenArea)
        object["area"] = true;
    if (!request.selection && !request.history && !request.screenArea)
        object["show"] = true;
    if (!request.to.isEmpty())
        object["to"] = request.to.toStdString();
    if (!request.activationToken.isEmpty())
        object["token"] = request.activationToken.toStdString();
    if (!request.startupId.isEmpty())
        object["startup"] = request.startupId.toStdString();
    if (request.selection && request.selectedText)
        object["text"] = request.selectedText->toStdString();
    return QByteArray::fromStdString(
               object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
           '\n';
}

std::optional<WindowRequest> decodeRequest(const QByteArray &line)
{
    const nlohmann::json object =
        nlohmann::json::parse(line.trimmed().toStdString(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    // A member of another type counts as missing, as an absent one does.
    const auto flag = [&object](const char *name) {
        const auto it = object.find(name);
        return it != object.end() && it->is_boolean() && it->get<bool>();
    };
    const auto text = [&object](const char *name) {
        const auto it = object.find(name);
        return it != object.end() && it->is_string()
                   ? QString::fromStdString(it->get<std::string>())
                   : QString();
    };
    WindowRequest request;
    request.selection = flag("selection");
    request.history = flag("history");
    request.screenArea = flag("area");
    if (!request.selection && !request.history && !request.screenArea && !flag("show"))
        return std::nullopt;
    request.to = text("to");
    if (!request.to.isEmpty() && request.to != QLatin1String("en") &&
        request.to != QLatin1String("vi"))
        return std::nullopt;
    request.activationToken = text("token");
    request.startupId = text("startup");
    if (const auto it = object.find("text");
        request.selection && it != object.end() && it->is_string())
        request.selectedText = QString::fromStdString(it->get<std::string>());
    return request;
}

QString serverPath(const QString &settingsFile, QString *whyNone)
{
    QString why;
    const QString folder = socketFolder(&why);
    if (folder.isEmpty()) {
        if (whyNone)
            *whyNone = QStringLiteral("no folder of this user's alone for the socket: ") + why;
        return {};
    }
    const QByteArray hash =
        QCryptographicHash::hash(canonicalPath(settingsFile).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return folder + QStringLiteral("/tranzora-%1-%2")
                        .arg(static_cast<qulonglong>(::geteuid()))
                        .arg(QString::fromLatin1(hash));
}

bool handOver(const QString &path, const WindowRequest &request, int timeoutMs)
{
    if (path.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(ProbeWaitMs))
        return false;
    // Another user's listener hears nothing of this start, not its activation token above
    // all: the start shows a window of its own as when nobody listens.
    if (!peerIsThisUser(int(socket.socketDescriptor()))) {
        socket.abort();
        return false;
    }
    WindowRequest sent = withSelectedText(request);
    QByteArray line = encodeRequest(sent);
    if (line.size() > InstanceServer::MaxRequestSize) {
        sent.selectedText.reset();
        line = encodeRequest(sent);
    }
    socket.write(line);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    return answer.startsWith("ok\n");
}

// The listener is a socket of our own rather than a QLocalServer: when accept() fails, for
// want of file descriptors above all, QLocalServer closes itself and removes the socket file,
// and every later start would then open a window of its own. This one makes room or waits,
// and goes on listening.
InstanceServer::InstanceServer(QObject *parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    if (m_listener < 0)
        return;
    delete m_notifier;
    ::close(m_listener);
    ::unlink(m_name.constData());
}

InstanceServer::Listen InstanceServer::listen(const QString &path)
{
    if (path.isEmpty()) {
        m_error = QStringLiteral("no path for the socket");
        return Listen::Failed;
    }
    const QByteArray name = QFile::encodeName(path);
    int error = bindAndListen(name);
    if (error == 0)
        return Listen::Listening;
    if (error != EADDRINUSE)
        return Listen::Failed;
    if (somebodyListens(path))
        return Listen::TakenByOther;
    // Left behind by a program that ended without removing it.
    ::unlink(name.constData());
    error = bindAndListen(name);
    if (error == 0)
        return Listen::Listening;
    // Another start took it over first.
    return error == EADDRINUSE && somebodyListens(path) ? Listen::TakenByOther : Listen::Failed;
}

// A plain bind, which fails on an existing socket rather than replace it. Gives the error
// number, 0 once it listens.
int InstanceServer::bindAndListen(const QByteArray &name)
{
    const auto failed = [this](int error) {
        m_error = errorText(error);
        return error;
    };
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return failed(ENAMETOOLONG);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return failed(errno);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (::listen(fd, ListenBacklog) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.constData());
        return failed(error);
    }
    m_listener = fd;
    m_name = name;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceServer::acceptConnections);
    return 0;
}

QString InstanceServer::errorString() const
{
    return m_error;
}

void InstanceServer::setRequestWait(std::chrono::milliseconds wait)
{
    m_requestWait = wait;
}

void InstanceServer::acceptConnections()
{
    for (int taken = 0; taken < AcceptsPerTurn; ++taken) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        switch (errno) {
        case EAGAIN:
            return;
        case EINTR:
        case ECONNABORTED:
            continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // The connection that has waited longest for its request makes room.
            if (dropLongestWaiting())
                continue;
            break;
        default:
            break;
        }
        // Nothing of ours to give up: rest, and try again.
        m_notifier->setEnabled(false);
        QTimer::singleShot(AcceptRetryMs, m_notifier,
                           [notifier = m_notifier] { notifier->setEnabled(true); });
        return;
    }
}

void InstanceServer::take(int descriptor)
{
    // Only this user's starts may ask anything of the window: another user's connection is
    // closed unread.
    if (!peerIsThisUser(descriptor)) {
        ::close(descriptor);
        return;
    }
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    m_waiting.removeAll(nullptr);
    if (m_waiting.size() >= MaxWaitingConnections)
        dropLongestWaiting();
    m_waiting.append(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // A start that connects and never writes is dropped.
    QTimer::singleShot(m_requestWait, socket, [this, socket] { drop(socket); });
}

bool InstanceServer::dropLongestWaiting()
{
    m_waiting.removeAll(nullptr);
    if (m_waiting.isEmpty())
        return false;
    drop(m_waiting.first());
    return true;
}

void InstanceServer::drop(QLocalSocket *socket)
{
    m_waiting.removeOne(socket);
    socket->abort();
    socket->deleteLater();
}

void InstanceServer::onReadyRead(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestSize)
            drop(socket);
        return;
    }
    const QByteArray line = socket->readLine(MaxRequestSize);
    const std::optional<WindowRequest> request = decodeRequest(line);
    if (!request) {
        drop(socket);
        return;
    }
    m_waiting.removeOne(socket);
    // Answered before the request is carried out: a translation may take a while, and the
    // start that sent it has nothing more to wait for.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    emit requestReceived(*request);
}

} // namespace Launch
