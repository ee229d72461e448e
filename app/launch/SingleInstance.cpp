// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/SingleInstance.h"

#include <nlohmann/json.hpp>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <unistd.h>

namespace Launch {

namespace {

// How long a connected start may take to send its request before the running program
// drops it: a request is one short line, written at once.
constexpr int RequestWaitMs = 5000;
// A socket file whose program is gone refuses at once; one that is alive answers at once.
constexpr int ProbeWaitMs = 1000;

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
    if (!request.selection && !request.history)
        object["show"] = true;
    if (!request.to.isEmpty())
        object["to"] = request.to.toStdString();
    if (!request.activationToken.isEmpty())
        object["token"] = request.activationToken.toStdString();
    if (!request.startupId.isEmpty())
        object["startup"] = request.startupId.toStdString();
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
    if (!request.selection && !request.history && !flag("show"))
        return std::nullopt;
    request.to = text("to");
    if (!request.to.isEmpty() && request.to != QLatin1String("en") &&
        request.to != QLatin1String("vi"))
        return std::nullopt;
    request.activationToken = text("token");
    request.startupId = text("startup");
    return request;
}

QString serverPath(const QString &settingsFile)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray hash =
        QCryptographicHash::hash(canonicalPath(settingsFile).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return folder + QStringLiteral("/tranzora-%1-%2")
                        .arg(static_cast<qulonglong>(::getuid()))
                        .arg(QString::fromLatin1(hash));
}

bool handOver(const QString &path, const WindowRequest &request, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(ProbeWaitMs))
        return false;
    socket.write(encodeRequest(request));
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

InstanceServer::InstanceServer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // No socket options: with them Qt makes the socket elsewhere and renames it into place,
    // silently over a live one. A plain bind fails on an existing socket, and the runtime
    // folder is the user's alone.
    m_server->setSocketOptions(QLocalServer::NoOptions);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

InstanceServer::~InstanceServer() = default;

InstanceServer::Listen InstanceServer::listen(const QString &path)
{
    if (m_server->listen(path))
        return Listen::Listening;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return Listen::Failed;
    if (somebodyListens(path))
        return Listen::TakenByOther;
    // Left behind by a program that ended without removing it.
    QLocalServer::removeServer(path);
    if (m_server->listen(path))
        return Listen::Listening;
    // Another start took it over first.
    return m_server->serverError() == QAbstractSocket::AddressInUseError && somebodyListens(path)
               ? Listen::TakenByOther
               : Listen::Failed;
}

QString InstanceServer::errorString() const
{
    return m_server->errorString();
}

void InstanceServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A start that connects and never writes is dropped.
        QTimer::singleShot(RequestWaitMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void InstanceServer::onReadyRead(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestSize)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(MaxRequestSize);
    const std::optional<WindowRequest> request = decodeRequest(line);
    if (!request) {
        socket->abort();
        return;
    }
    // Answered before the request is carried out: a translation may take a while, and the
    // start that sent it has nothing more to wait for.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    emit requestReceived(*request);
}

} // namespace Launch
