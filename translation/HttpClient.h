// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/core/Error.h"

#include <chrono>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QUrl>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// How a request failed, beside the client's message text: what happened, as data, so that
// callers never have to read it out of the text.
class HttpError final : public TzError
{
public:
    enum class Kind
    {
        Network,        // refused, host not found, no route, TLS: the server (or the proxy)
                        // was not reached
        Proxy,          // the proxy refused the connection or its password
        TimedOut,       // no connection, or nothing received, within the client's time-out
        Cancelled,      // cancel() or abort()
        Closed,         // the server hung up without an answer, or during one
        Status,         // an answer with a status outside 2xx; status() tells which
        InvalidAddress, // the URL has no host or is malformed
        Protocol,       // an answer that is no HTTP
        TooLarge,       // an answer beyond MaxAnswerSize, cut off while it arrived
    };

    HttpError(Kind kind, const QString &message, int status = 0)
        : TzError(message), m_kind(kind), m_status(status)
    {}
    Kind kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; } // the answer's status; 0 without one

    // Of an answer with a status outside 2xx: its body (the error page) and its Location
    // header, for a caller that must tell one kind of refusal from another.
    const QByteArray &body() const noexcept { return m_body; }
    const QByteArray &location() const noexcept { return m_location; }
    HttpError &withAnswer(const QByteArray &body, const QByteArray &location)
    {
        m_body = body;
        m_location = location;
        return *this;
    }

private:
    Kind m_kind;
    int m_status;
    QByteArray m_body;
    QByteArray m_location;
};

// The program's one HTTP client: a blocking GET/POST on top of QNetworkAccessManager.
//
// The caller waits in a local event loop that delivers every event, user input included:
// a window that must not take input meanwhile filters it itself, and its close request is
// never held back. Redirects are not followed, every status outside 2xx is an error,
// cookies are kept in memory for the run, HTTP/1.1 only. Failures throw HttpError with the
// client's message text (and, for an error status, the error page and Location); a
// connection that the server closes without an answer gives exactly "Connection Closed
// Gracefully.".
class HttpClient final : public QObject
{
    Q_OBJECT
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    // A request ends with HttpError::Kind::TimedOut when its connection is not made, or
    // nothing more is received, within this time.
    static constexpr std::chrono::milliseconds DefaultTimeout = std::chrono::seconds(30);
    // A request ends with HttpError::Kind::TimedOut when its whole answer has not come within
    // this time, however steadily it arrives.
    static constexpr std::chrono::milliseconds DefaultDeadline = std::chrono::seconds(60);

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Request headers, sent in this order. A "Host" header with an empty value is filled
    // with the request URL's host (and port, when it is not the scheme's default).
    void setRequestHeaders(const HeaderList &headers) { m_headers = headers; }
    const HeaderList &requestHeaders() const { return m_headers; }

    void setProxy(const QNetworkProxy &proxy);
    QNetworkProxy proxy() const;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds deadline() const { return m_deadline; }

    QByteArray get(const QUrl &url);
    QByteArray post(const QUrl &url, const QByteArray &body);

    // Waits this long, with events delivered as during a request: the pause between two
    // requests. Throws HttpError (Cancelled) when cancel() or abort() ends it.
    void pause(std::chrono::milliseconds duration);

    // Ends the request or pause under way, if any: the waiting call throws HttpError
    // (Cancelled). Later requests are sent as usual.
    void cancel();
    // Abandons the request under way (if any): the waiting call throws HttpError
    // (Cancelled) and every later call of this run does too, so a closing window is never
    // kept open.
    void abort();
    bool isBusy() const { return m_reply != nullptr || m_pause != nullptr; }
    // The status of the last answer received; 0 when the last request got none.
    int lastStatus() const { return m_lastStatus; }

    QNetworkAccessManager *manager() const { return m_manager; }

    static constexpr char ClosedGracefully[] = "Connection Closed Gracefully.";
    // The largest answer taken, in bytes: beyond it the exchange fails while the answer
    // arrives. The service's answer to a full piece of 5,000 characters stays below 1 MB
    // even as one-word sentences, each with its ~200 bytes of fields; showing a result
    // takes seconds per megabyte.
    static constexpr qint64 MaxAnswerSize = 2 * 1024 * 1024;
    static constexpr char CanceledText[] = "Operation canceled";
    // What Qt's network thread may hold of an answer before the client takes it in.
    static constexpr qint64 ReadBufferSize = 64 * 1024;

private:
    // How the wait for an answer ended, besides finishing.
    struct Watched
    {
        bool sent = false;     // the request went out
        bool timedOut = false; // nothing came within the time-out
        bool late = false;     // the whole answer did not come within the deadline
        QByteArray body;       // what has come of the answer's body
        bool tooLarge = false; // the answer outgrew MaxAnswerSize
    };

    QByteArray send(const QByteArray &verb, const QUrl &url, const QByteArray *body);
    QNetworkRequest requestFor(const QUrl &url) const;
    // Waits for the reply to finish, ending it on a time-out, at the deadline, or when it
    // outgrows the cap.
    Watched watch(QNetworkReply &reply);
    // The body of a finished reply, or the HttpError that says how it failed.
    QByteArray answerOf(QNetworkReply &reply, const Watched &watched);

    QNetworkAccessManager *m_manager;
    HeaderList m_headers;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    std::chrono::milliseconds m_deadline = DefaultDeadline;
    QNetworkReply *m_reply = nullptr;
    QEventLoop *m_pause = nullptr;
    int m_lastStatus = 0;
    bool m_cancelled = false; // the request under way was cancelled
    bool m_aborted = false;   // and so is every later one
};
