// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeService.h"

#include <memory>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

// Header names are compared without case, and the first match is returned; with no match the
// result is empty.
QByteArray FakeService::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString FakeService::Request::sentText() const
{
    // With no '?' in the target, indexOf gives -1 and mid(0) keeps the whole target, so the path
    // itself is searched.
    QByteArray query = target.mid(target.indexOf('?') + 1);
    // A POST carries its parameters in the body; joining them to the query lets one loop find "q"
    // in either place, the query first.
    if (!body.isEmpty())
        query += '&' + body;
    for (const QByteArray &pair : query.split('&'))
        if (pair.startsWith("q=")) {
            // Form encoding writes spaces as '+', which percent-decoding leaves alone, so they are
            // turned back first; "a+b%21" becomes "a b!".
            QByteArray value = pair.mid(2);
            value.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    return {};
}

QByteArray FakeService::Request::client() const
{
    // Only the query is searched, never the body; a request without "client=" gives an empty name.
    for (const QByteArray &pair : target.mid(target.indexOf('?') + 1).split('&'))
        if (pair.startsWith("client="))
            return pair.mid(7);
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
    // Starts from a 301 HTML page and only adds Location, so callers may still change the status,
    // as refusal() does.
    Response r = text(301, "Moved Permanently", "<html>moved</html>");
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

FakeService::Response FakeService::Response::closeWithoutAnswer()
{
    Response r;
    // answer() aborts the socket for this, so the client sees a reset with no status line.
    r.hangUp = true;
    return r;
}

FakeService::Response FakeService::Response::never()
{
    Response r;
    // onConnection() holds the socket for this, and answer() is never called.
    r.silent = true;
    return r;
}

FakeService::Response FakeService::Response::late(int delayMs, const Response &response)
{
    // Every other field of the given response is kept; only the wait changes.
    Response r = response;
    r.delayMs = delayMs;
    return r;
}

FakeService::Response FakeService::Response::translation(const QStringList &trans)
{
    QJsonArray sentences;
    // Each value serves as both translation and original text.
    for (const QString &t : trans)
        sentences.append(QJsonObject{{QStringLiteral("trans"), t}, {QStringLiteral("orig"), t}});
    // Today's answers end with an element that carries only a transliteration.
    sentences.append(QJsonObject{{QStringLiteral("translit"), QStringLiteral("x")}});
    // Compact JSON keeps the body on one line, as the service sends it.
    const QJsonObject root{{QStringLiteral("sentences"), sentences},
                           {QStringLiteral("src"), QStringLiteral("en")}};
    return json(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

FakeService::Response FakeService::refusal(Refusal how)
{
    static const QByteArray page =
        "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
        "charset=utf-8\"><title>Sorry...</title></head><body><h1>Sorry...</h1><p>Your computer "
        "or network may be sending automated queries. To protect our users, we can't process "
        "your request right now.</p></body></html>\n";
    // The three refusals share one page; only status, reason and, for the redirect, Location
    // differ.
    switch (how) {
    case Refusal::Sorry429:
        return Response::text(429, "Too Many Requests", page);
    case Refusal::Html403:
        return Response::text(403, "Forbidden", page);
    case Refusal::SorryRedirect: {
        // The redirect's 301 is replaced by 302 "Found", keeping its Location header.
        Response r = Response::redirect("https://www.example.invalid/sorry/index?continue=x");
        r.status = 302;
        r.reason = "Found";
        return r;
    }
    }
    // Reached only for a value outside the enum, giving a plain 200 with an empty body.
    return {};
}

void FakeService::setToday(const Today &today, std::function<Response(const Request &)> answer)
{
    // Without an answer function every request that is not refused gets a translation "ok".
    if (!answer)
        answer = [](const Request &) { return Response::translation({QStringLiteral("ok")}); };
    setHandler([this, today, answer](const Request &request) {
        const QByteArray client = request.client();
        // The request has already been appended when the handler runs, so its count includes it.
        // With refuseFirst 2, the first and second requests (counts 1 and 2) are refused and the
        // third is answered; clearRequests() or takeClients() restart the count.
        if (today.refuseFirst >= 0)
            return m_requests.size() <= today.refuseFirst ? refusal(today.how) : answer(request);
        // These two are refused with a 403 whatever today.how is, but only when refuseFirst is not
        // in use.
        if (client == "webapp" || client == "t")
            return refusal(Refusal::Html403);
        // A missing client counts as gtx; every other name is answered unless refuseAll.
        if (today.refuseAll || client == "gtx" || client.isEmpty())
            return refusal(today.how);
        return answer(request);
    });
}

FakeService::Response FakeService::Response::hugeTranslation(qint64 bytes)
{
    // The JSON wrapper adds a fixed number of bytes, so the answer's size is bytes plus that
    // constant.
    return json(R"({"sentences":[{"trans":")" + QByteArray(qsizetype(bytes), 'x') + R"("}]})");
}

FakeService::FakeService(QObject *parent) : QObject(parent)
{
    // A fresh service answers every request with a translation "ok" until told otherwise.
    setResponse(Response::translation({QStringLiteral("ok")}));
    connect(&m_server, &QTcpServer::newConnection, this, &FakeService::onConnection);
}

bool FakeService::listen()
{
    // Port 0 lets the system pick a free port; port() and baseUrl() only mean something after this
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QByteArrayList FakeService::clients() const
{
    QByteArrayList names;
    for (const Request &request : m_requests)
        names << request.client();
    return names;
}

QByteArrayList FakeService::takeClients()
{
    // Read before clearing, so the names returned are those of the requests just forgotten.
    const QByteArrayList names = clients();
    m_requests.clear();
    return names;
}

void FakeService::setResponse(const Response &response)
{
    // The response is copied into the handler, so later changes to the caller's value do not reach
    // it.
    m_handler = [response](const Request &) { return response; };
}

void FakeService::setHandler(std::function<Response(const Request &)> handler)
{
    m_handler = std::move(handler);
}

void FakeService::onConnection()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parented to the service so that sockets still open are destroyed with it.
        socket->setParent(this);
        // Without it a client that waits for the whole answer stalls on Nagle's delay.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Each connection gets its own buffer, kept alive by the lambda, because a request may
        // arrive over several reads.
        auto buffer = std::make_shared<QByteArray>();
        // A closed socket is deleted later; timers and connections that use it as context go with
        // it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Until the blank line that ends the head has arrived nothing is parsed; the next
            // readyRead appends and tries again.
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            request.head = buffer->left(headEnd + 4);
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            // Trimming drops the '\r' left by splitting on '\n'; a malformed request line gives
            // empty method and target.
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            qsizetype contentLength = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                // Lines without a colon, or starting with one, are not headers and are skipped.
                if (colon <= 0)
                    continue;
                request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            // A missing or unreadable Content-Length gives 0, so the request is taken to have no
            // body.
            contentLength = request.header("Content-Length").toLongLong();
            if (buffer->size() < headEnd + 4 + contentLength)
                return; // the body is still coming
            request.body = buffer->mid(headEnd + 4, contentLength);
            // Cleared once a request is taken, so the next request on the same connection starts
            // from empty.
            buffer->clear();

            m_requests.append(request);
            // Requests are recorded before the handler runs, so setToday's count sees the current
            // one.
            const Response response = m_handler(request);
            emit requestReceived();
            // The 504 timer uses the socket as context: if the client disconnects first the timer
            // goes with the socket, nothing is written and heldTooLong() stays false.
            if (response.silent) {
                // An answer, not a hang-up, which a client would take as a cue to send again.
                QTimer::singleShot(SilentLimitMs, socket, [this, socket] {
                    m_heldTooLong = true;
                    socket->write("HTTP/1.1 504 Held Too Long\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                return;
            }
            // The delayed answer is also tied to the socket, so a client that leaves during the
            // wait gets nothing.
            if (response.delayMs > 0)
                QTimer::singleShot(response.delayMs, socket,
                                   [this, socket, response] { answer(socket, response); });
            else
                answer(socket, response);
        });
    }
}

// Counted through the shared pointer, so timers that outlive this call add to the same total.
void FakeService::write(QTcpSocket *socket, const QByteArray &bytes)
{
    *m_bytesSent += socket->write(bytes);
}

void FakeService::answer(QTcpSocket *socket, const Response &response)
{
    if (response.hangUp) {
        socket->abort();
        return;
    }
    // Every answer announces "Connection: close", so each request needs a connection of its own.
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Exactly one framing header is chosen: chunked first, then a declared length, then the real
    // body size; with keepOpen and no declared length there is none, so only closing could end the
    // body.
    if (response.endlessChunks)
        head += "Transfer-Encoding: chunked\r\n";
    else if (response.declaredLength >= 0)
        head += "Content-Length: " + QByteArray::number(response.declaredLength) + "\r\n";
    else if (!response.keepOpen)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // Integer halving: a 5-byte body sends 2 bytes before the connection closes, short of any
    // declared length.
    if (response.cutShort) {
        write(socket, head + response.body.left(response.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    // The hex chunk size 10000 equals the 0x10000 spaces that follow, so each chunk is well formed
    // and the answer never ends.
    if (response.endlessChunks) {
        write(socket, head);
        // Kept a little ahead of the client, so that the answer comes as fast as it reads.
        static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
        // Tops the send queue up to four chunks; each bytesWritten calls it again, and it stops
        // once the socket is no longer connected.
        const auto more = [this, socket] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * chunk.size())
                write(socket, chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    if (response.dripMs > 0) {
        write(socket, head);
        auto *drip = new QTimer(socket);
        // The position lives in a shared counter because each timer tick is a fresh call of the
        // same lambda.
        auto next = std::make_shared<qsizetype>(0);
        connect(drip, &QTimer::timeout, socket, [this, socket, drip, next, response] {
            if (*next < response.body.size()) {
                write(socket, response.body.mid((*next)++, 1));
            } else if (response.keepOpen) {
                write(socket, " ");
            } else {
                drip->stop();
                socket->disconnectFromHost();
            }
        });
        // The timer is a child of the socket, so it dies with the connection.
        drip->start(response.dripMs);
        return;
    }
    // Without pauses the head and body go out in one write.
    if (response.bodyPauseMs <= 0) {
        write(socket, head + response.body);
        if (!response.keepOpen)
            socket->disconnectFromHost();
        return;
    }
    write(socket, head);
    // Pieces are rounded up: a 10-byte body gives pieces of 2 bytes, so the first five carry it
    // all and the sixth sends nothing before the close.
    const qsizetype piece =
        (response.body.size() + Response::BodyPieces - 1) / Response::BodyPieces;
    // All pieces are scheduled now, each i pauses from this moment, rather than one after another
    // finishes.
    for (int i = 1; i <= Response::BodyPieces; ++i)
        QTimer::singleShot(i * response.bodyPauseMs, socket, [this, socket, response, piece, i] {
            write(socket, response.body.mid((i - 1) * piece, piece));
            if (i == Response::BodyPieces && !response.keepOpen)
                socket->disconnectFromHost();
        });
}

StalledPort::StalledPort(QObject *parent) : QObject(parent)
{
    // A backlog of 0 keeps the kernel's queue of waiting connections as short as the system
    // allows.
    m_server.setListenBacklogSize(0);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return;
    // Not accepting leaves queued connections where they are, so the queue fills and stays full.
    m_server.pauseAccepting();
    // The queue takes a connection or two; the first attempt that is not answered shows
    // that it is full.
    for (int i = 0; i < 8 && !m_full; ++i) {
        // Fillers are parented to this object so their connections stay in the queue as long as it
        // lives.
        auto *filler = new QTcpSocket(this);
        filler->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        // The first filler not connected within 300 ms marks the queue as full. If listen()
        // failed, or 8 fillers all connected, m_full stays false and isValid() reports it.
        if (!filler->waitForConnected(300)) {
            filler->abort();
            m_full = true;
        }
    }
}

QString StalledPort::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString unknownHost()
{
    const QString label(60, u'x');
    // Five labels of 60 characters each stay within the 63 a label may have, but with the dots and
    // ".invalid" they make 312 characters, over the 255 a name may be.
    return QStringLiteral("http://") + QStringList(5, label).join(u'.') +
           QStringLiteral(".invalid");
}
