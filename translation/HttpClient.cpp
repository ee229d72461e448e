// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/HttpClient.h"

#include "app/core/Error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QByteArray hostHeaderFor(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) // an IPv6 literal
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// The first line a server would have sent for the status, e.g. "HTTP/1.1 404 Not Found".
QString statusLine(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason =
        QString::fromLatin1(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    return QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason).trimmed();
}

} // namespace

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // Cookies the service sets live in memory for the run and are never written to disk.
    m_manager->setCookieJar(new QNetworkCookieJar(m_manager));
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Proxy settings come from the program's own settings only, never from the environment.
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

HttpClient::~HttpClient()
{
    abort();
}

void HttpClient::setProxy(const QNetworkProxy &proxy)
{
    m_manager->setProxy(proxy);
}

QNetworkProxy HttpClient::proxy() const
{
    return m_manager->proxy();
}

QByteArray HttpClient::get(const QUrl &url)
{
    return send("GET", url, nullptr);
}

QByteArray HttpClient::post(const QUrl &url, const QByteArray &body)
{
    return send("POST", url, &body);
}

void HttpClient::abort()
{
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
}

QByteArray HttpClient::send(const QByteArray &verb, const QUrl &url, const QByteArray *body)
{
    if (m_aborted)
        throw TzError(QStringLiteral("Operation canceled"));
    if (!url.isValid() || url.host().isEmpty())
        throw TzError(QStringLiteral("Invalid address: %1").arg(url.toDisplayString()));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);
    for (const auto &[name, value] : std::as_const(m_headers))
        request.setRawHeader(name, name.compare("Host", Qt::CaseInsensitive) == 0 && value.isEmpty()
                                       ? hostHeaderFor(url)
                                       : value);

    QNetworkReply *reply = body ? m_manager->sendCustomRequest(request, verb, *body)
                                : m_manager->get(request);
    m_reply = reply;

    // An answer larger than the cap is cut off while it arrives: as soon as its header
    // declares more, or its body has grown beyond it.
    bool tooLarge = false;
    const auto capSize = [reply, &tooLarge](qint64 size) {
        if (size > MaxAnswerSize && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, capSize] {
        capSize(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // The body stays unread until the end, so what is available is what has arrived.
    // (downloadProgress would do, but Qt holds it back to one signal in 100 ms.)
    connect(reply, &QNetworkReply::readyRead, reply,
            [reply, capSize] { capSize(reply->bytesAvailable()); });

    // Wait for the answer: the window keeps painting, the user cannot start anything else.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    m_reply = nullptr;
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    if (tooLarge)
        throw TzError(
            QStringLiteral("The answer is larger than %1 MiB.").arg(MaxAnswerSize / (1024 * 1024)));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::RemoteHostClosedError:
        // The server hung up without an answer.
        if (status == 0)
            throw TzError(QString::fromLatin1(ClosedGracefully));
        throw TzError(reply->errorString());
    default:
        // An HTTP error status: its line is the message, and the error page is discarded.
        if (status != 0)
            throw TzError(statusLine(*reply));
        throw TzError(reply->errorString());
    }
    // Redirects are errors, as are 1xx answers that end an exchange.
    if (status < 200 || status > 299)
        throw TzError(statusLine(*reply));
    if (m_aborted)
        throw TzError(QStringLiteral("Operation canceled"));
    return reply->readAll();
}
