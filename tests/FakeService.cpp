// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <memory>

QByteArray FakeService::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

FakeService::Response FakeService::Response::json(const QByteArray &body)
{
    Response r;
    r.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
    r.body = body;
    return r;
}

FakeService::Response FakeService::Response::text(int status, const QByteArray &reason,
                                                  const QByteArray &body)
{
    Response r;
    r.status = status;
    r.reason = reason;
    r.headers = {{"Content-Type", "text/html; charset=UTF-8"}};
    r.body = body;
    return r;
}

FakeService::Response FakeService::Response::redirect(const QByteArray &location)
{
    Response r = text(301, "Moved Permanently", "<html>moved</html>");
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

FakeService::Response FakeService::Response::closeWithoutAnswer()
{
    Response r;
    r.hangUp = true;
    return r;
}

FakeService::Response FakeService::Response::never()
{
    Response r;
    r.silent = true;
    return r;
}

FakeService::Response FakeService::Response::translation(const QStringList &trans)
{
    QJsonArray sentences;
    for (const QString &t : trans)
        sentences.append(QJsonObject{{QStringLiteral("trans"), t}, {QStringLiteral("orig"), t}});
    // Today's answers end with an element that carries only a transliteration.
    sentences.append(QJsonObject{{QStringLiteral("translit"), QStringLiteral("x")}});
    const QJsonObject root{{QStringLiteral("sentences"), sentences},
                           {QStringLiteral("src"), QStringLiteral("en")}};
    return json(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

FakeService::FakeService(QObject *parent) : QObject(parent)
{
    setResponse(Response::translation({QStringLiteral("ok")}));
    connect(&m_server, &QTcpServer::newConnection, this, &FakeService::onConnection);
}

bool FakeService::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeService::setResponse(const Response &response)
{
    m_handler = [response](const Request &) { return response; };
}

void FakeService::setHandler(std::function<Response(const Request &)> handler)
{
    m_handler = std::move(handler);
}

void FakeService::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Without it a client that waits for the whole answer stalls on Nagle's delay.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            request.head = buffer->left(headEnd + 4);
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            qsizetype contentLength = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            contentLength = request.header("Content-Length").toLongLong();
            if (buffer->size() < headEnd + 4 + contentLength)
                return; // the body is still coming
            request.body = buffer->mid(headEnd + 4, contentLength);
            buffer->clear();

            m_requests.append(request);
            const Response response = m_handler(request);
            emit requestReceived();
            if (response.silent)
                return;
            if (response.hangUp) {
                socket->abort();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                             response.reason + "\r\n";
            for (const auto &[name, value] : response.headers)
                out += name + ": " + value + "\r\n";
            if (response.declaredLength >= 0)
                out += "Content-Length: " + QByteArray::number(response.declaredLength) + "\r\n";
            else if (!response.keepOpen)
                out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n";
            out += response.body;
            socket->write(out);
            if (!response.keepOpen)
                socket->disconnectFromHost();
        });
    }
}
