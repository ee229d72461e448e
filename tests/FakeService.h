// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A translation service on 127.0.0.1 for tests: it records every request byte for byte and
// answers as the test says (a JSON body, an error status, a redirect, raw bytes, a hang-up
// without an answer, or no answer at all), at once, late, or in slow pieces.
class FakeService final : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray head; // request line and headers, as received
        QByteArray method;
        QByteArray target; // path and query
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
        // The text the request asks to translate: its "q" value, from the query or the body.
        QString sentText() const;
        // The name the request gives as its client: its "client" value.
        QByteArray client() const;
    };

    struct Response
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool hangUp = false;   // close the connection without answering
        bool cutShort = false; // close it after the head and half the body
        bool silent = false;   // no answer: the connection stays open until the client gives up
        int delayMs = 0;       // wait this long before answering
        // When above 0: send the head at once, then the body in BodyPieces pieces, each
        // after a pause of this long.
        int bodyPauseMs = 0;
        static constexpr int BodyPieces = 6;
        // Content-Length when 0 or more; otherwise the body's size, or none with keepOpen.
        qint64 declaredLength = -1;
        bool keepOpen = false; // after the body the connection stays open: no end of answer
        // When above 0: send the head at once, then the body a byte at a time, each after a
        // pause of this long; with keepOpen, spaces after it, for ever.
        int dripMs = 0;
        // A chunked answer that never ends: chunks of spaces as fast as the client takes them.
        bool endlessChunks = false;

        static Response json(const QByteArray &body);
        static Response text(int status, const QByteArray &reason, const QByteArray &body = {});
        static Response redirect(const QByteArray &location);
        static Response closeWithoutAnswer();
        static Response never();
        static Response late(int delayMs, const Response &response);
        // A service answer whose "sentences" carry these "trans" values.
        static Response translation(const QStringList &trans);
        // A translation of this many letters, in an answer hardly longer.
        static Response hugeTranslation(qint64 bytes);
    };

    // The ways the service refuses a client it will not serve.
    enum class Refusal
    {
        Sorry429,      // 429 with its "Sorry" page
        Html403,       // 403 with the same page
        SorryRedirect, // 302 to its "/sorry/index" page
    };
    static Response refusal(Refusal how);

    // The service as it behaves today: it refuses gtx (in the given way) and every client
    // when refuseAll, answers dict-chrome-ex and at, and answers webapp and t 403 with its
    // page. With refuseFirst at 0 or more, it refuses the first refuseFirst requests only,
    // whatever their client, and answers every later one. An answer is answer(request), by
    // default a translation "ok".
    struct Today
    {
        Refusal how = Refusal::Sorry429;
        bool refuseAll = false;
        int refuseFirst = -1;
    };
    void setToday(const Today &today, std::function<Response(const Request &)> answer = nullptr);

    explicit FakeService(QObject *parent = nullptr);

    bool listen(); // on 127.0.0.1, any free port
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

    // Every later request gets this answer.
    void setResponse(const Response &response);
    // Full control: the answer computed from the request.
    void setHandler(std::function<Response(const Request &)> handler);

    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // The client name of each request, in order; take also forgets the requests.
    QByteArrayList clients() const;
    QByteArrayList takeClients();

    // A silent answer is held this long at most: then the service answers 504, so that a
    // client that was meant to give up but did not ends its wait instead of hanging the test.
    static constexpr int SilentLimitMs = 10000;
    // Whether the service had to end a silent answer: nothing gave up waiting for it.
    bool heldTooLong() const { return m_heldTooLong; }
    // How many bytes of answers were written to the clients, heads included.
    qint64 bytesSent() const { return *m_bytesSent; }

signals:
    void requestReceived();

private:
    void onConnection();
    void answer(QTcpSocket *socket, const Response &response);
    void write(QTcpSocket *socket, const QByteArray &bytes);

    QTcpServer m_server;
    std::function<Response(const Request &)> m_handler;
    QList<Request> m_requests;
    bool m_heldTooLong = false;
    // Shared with the timers that go on writing an answer.
    std::shared_ptr<qint64> m_bytesSent = std::make_shared<qint64>(0);
};

// A port on 127.0.0.1 where no connection is ever made: its listening socket's queue of
// connections is full and nothing takes them, so the system drops every new attempt and a
// client waits as for a host that does not answer.
class StalledPort final : public QObject
{
    Q_OBJECT
public:
    explicit StalledPort(QObject *parent = nullptr);
    bool isValid() const { return m_full; }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

private:
    QTcpServer m_server;
    bool m_full = false;
};

// An address whose host is never found, and without a question to any name server: the name
// is longer than a name may be (255 characters), so the resolver turns it down itself; and
// ".invalid" would never resolve anyway.
QString unknownHost();

Q_DECLARE_METATYPE(FakeService::Response)
