// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The program's one HTTP client: a blocking GET/POST on top of QNetworkAccessManager.
//
// The caller waits in a local event loop that excludes user input, so windows repaint and
// animations play while the user cannot start anything else. Redirects are not followed,
// every status outside 2xx is an error, cookies are kept in memory for the run, HTTP/1.1
// only. Failures throw TzError with the client's message text; a connection that the
// server closes without an answer gives exactly "Connection Closed Gracefully.".
class HttpClient final : public QObject
{
    Q_OBJECT
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Request headers, sent in this order. A "Host" header with an empty value is filled
    // with the request URL's host (and port, when it is not the scheme's default).
    void setRequestHeaders(const HeaderList &headers) { m_headers = headers; }
    const HeaderList &requestHeaders() const { return m_headers; }

    void setProxy(const QNetworkProxy &proxy);
    QNetworkProxy proxy() const;

    QByteArray get(const QUrl &url);
    QByteArray post(const QUrl &url, const QByteArray &body);

    // Abandons the request under way (if any): the waiting call throws TzError and every
    // later call of this run does too, so a closing window is never kept open.
    void abort();
    bool isBusy() const { return m_reply != nullptr; }

    QNetworkAccessManager *manager() const { return m_manager; }

    static constexpr char ClosedGracefully[] = "Connection Closed Gracefully.";
    // The largest answer taken, in bytes: beyond it the exchange fails while the answer
    // arrives. The service's answer to a full piece of 5,000 characters stays below 1 MB
    // even as one-word sentences, each with its ~200 bytes of fields; showing a result
    // takes seconds per megabyte.
    static constexpr qint64 MaxAnswerSize = 2 * 1024 * 1024;

private:
    QByteArray send(const QByteArray &verb, const QUrl &url, const QByteArray *body);

    QNetworkAccessManager *m_manager;
    HeaderList m_headers;
    QNetworkReply *m_reply = nullptr;
    bool m_aborted = false;
};
