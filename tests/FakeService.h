// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

// A translation service on 127.0.0.1 for tests: it records every request byte for byte and
// answers as the test says (a JSON body, an error status, a redirect, raw bytes, a hang-up
// without an answer, or no answer at all).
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
    };

    struct Response
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool hangUp = false;  // close the connection without answering
        bool silent = false;  // never answer, keep the connection open
        // Content-Length when 0 or more; otherwise the body's size, or none with keepOpen.
        qint64 declaredLength = -1;
        bool keepOpen = false; // after the body the connection stays open: no end of answer

        static Response json(const QByteArray &body);
        static Response text(int status, const QByteArray &reason, const QByteArray &body = {});
        static Response redirect(const QByteArray &location);
        static Response closeWithoutAnswer();
        static Response never();
        // A service answer whose "sentences" carry these "trans" values.
        static Response translation(const QStringList &trans);
    };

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

signals:
    void requestReceived();

private:
    void onConnection();

    QTcpServer m_server;
    std::function<Response(const Request &)> m_handler;
    QList<Request> m_requests;
};

Q_DECLARE_METATYPE(FakeService::Response)
