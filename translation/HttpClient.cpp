// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/HttpClient.h"

#include "app/core/Error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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
    const QString reason = QString::fromLatin1(
        reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    return QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason).trimmed();
}

HttpError statusError(const QNetworkReply &reply, int status, const QByteArray &body)
{
    HttpError error(HttpError::Kind::Status, statusLine(reply), status);
    error.withAnswer(body, reply.rawHeader("Location"));
    return error;
}

// What a failure without an HTTP answer was, by the reply's error.
HttpError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        // Not reached, as a server is not: failureOf() tells the proxy by the client's proxy.
        return HttpError::Kind::Network;
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return HttpError::Kind::Proxy;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return HttpError::Kind::Protocol;
    case QNetworkReply::TimeoutError:
        return HttpError::Kind::TimedOut;
    case QNetworkReply::OperationCanceledError:
        return HttpError::Kind::Cancelled;
    default:
        return HttpError::Kind::Network;
    }
}

} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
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

void HttpClient::pause(std::chrono::milliseconds duration)
{
    if (m_aborted)
        throw HttpError(HttpError::Kind::Cancelled, QString::fromLatin1(CanceledText));
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    m_pause = &loop;
    m_cancelled = false;
    loop.exec();
    m_pause = nullptr;
    if (m_cancelled || m_aborted)
        throw HttpError(HttpError::Kind::Cancelled, QString::fromLatin1(CanceledText));
}

void HttpClient::cancel()
{
    if (m_pause) {
        m_cancelled = true;
        m_pause->quit();
    }
    if (!m_reply)
        return;
    m_cancelled = true;
    m_reply->abort();
}

void HttpClient::abort()
{
    m_aborted = true;
    cancel();
}

QByteArray HttpClient::send(const QByteArray &verb, const QUrl &url, const QByteArray *body)
{
    if (m_aborted)
        throw HttpError(HttpError::Kind::Cancelled, QString::fromLatin1(CanceledText));
    if (!url.isValid() || url.host().isEmpty())
        throw HttpError(HttpError::Kind::InvalidAddress,
                        QStringLiteral("Invalid address: %1").arg(url.toDisplayString()));

    const QNetworkRequest request = requestFor(url);
    QNetworkReply *reply =
        body ? m_manager->sendCustomRequest(request, verb, *body) : m_manager->get(request);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    m_reply = reply;
    m_cancelled = false;
    m_lastStatus = 0;
    const Watched watched = watch(*reply);
    m_reply = nullptr;
    return answerOf(*reply, watched);
}

QNetworkRequest HttpClient::requestFor(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Our own timer in watch(): Qt's transfer time-out would end as a cancelled request.
    request.setTransferTimeout(0);
    for (const auto &[name, value] : std::as_const(m_headers))
        request.setRawHeader(name, name.compare("Host", Qt::CaseInsensitive) == 0 && value.isEmpty()
                                       ? hostHeaderFor(url)
                                       : value);
    return request;
}

HttpClient::Watched HttpClient::watch(QNetworkReply &reply)
{
    Watched watched;
    QNetworkReply *const r = &reply;

    // The time-out counts from the start and again from each sign of life: the request
    // sent, headers or bytes received, bytes of the body sent.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(m_timeout);
    connect(&idle, &QTimer::timeout, r, [r, &watched] {
        watched.timedOut = true;
        r->abort();
    });
    const auto alive = [&idle] { idle.start(); };
    connect(r, &QNetworkReply::requestSent, &idle, [&idle, &watched] {
        watched.sent = true;
        idle.start();
    });
    connect(r, &QNetworkReply::metaDataChanged, &idle, alive);
    connect(r, &QNetworkReply::readyRead, &idle, alive);
    connect(r, &QNetworkReply::uploadProgress, &idle, alive);
    connect(r, &QNetworkReply::downloadProgress, &idle, alive);
    // However lively, an answer that drips in never ends without a deadline of its own.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(m_deadline);
    connect(&deadline, &QTimer::timeout, r, [r, &watched] {
        watched.late = true;
        r->abort();
    });

    // An answer larger than the cap is cut off while it arrives: as soon as its header
    // declares more, or its body has grown beyond it.
    const auto capSize = [r, &watched](qint64 size) {
        if (size > MaxAnswerSize && !watched.tooLarge) {
            watched.tooLarge = true;
            r->abort();
        }
    };
    connect(r, &QNetworkReply::metaDataChanged, r, [r, capSize] {
        capSize(r->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // The body is taken in as it arrives, through a small read buffer: Qt's network thread
    // stops reading while that is full, so an answer that never ends costs no more memory
    // than the cap however fast it comes.
    r->setReadBufferSize(ReadBufferSize);
    connect(r, &QNetworkReply::readyRead, r, [r, capSize, &watched] {
        watched.body += r->readAll();
        capSize(watched.body.size());
    });

    QEventLoop loop;
    connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!r->isFinished()) {
        idle.start();
        deadline.start();
        loop.exec();
    }
    if (!watched.tooLarge) {
        watched.body += r->readAll();
        capSize(watched.body.size());
    }
    return watched;
}

QByteArray HttpClient::answerOf(QNetworkReply &reply, const Watched &watched)
{
    using Kind = HttpError::Kind;
    if (watched.timedOut)
        throw HttpError(Kind::TimedOut, watched.sent ? QStringLiteral("Read timed out.")
                                                     : QStringLiteral("Connect timed out."));
    if (watched.late)
        throw HttpError(
            Kind::TimedOut,
            QStringLiteral("The answer took longer than %1 s.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(m_deadline).count()));
    if (m_cancelled || m_aborted)
        throw HttpError(Kind::Cancelled, QString::fromLatin1(CanceledText));
    if (watched.tooLarge)
        throw HttpError(
            Kind::TooLarge,
            QStringLiteral("The answer is larger than %1 MiB.").arg(MaxAnswerSize / (1024 * 1024)));

    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_lastStatus = status;
    switch (reply.error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::RemoteHostClosedError:
        // The server hung up without an answer, or in the middle of one.
        if (status == 0)
            throw HttpError(Kind::Closed, QString::fromLatin1(ClosedGracefully));
        throw HttpError(Kind::Closed, reply.errorString(), status);
    case QNetworkReply::ProxyAuthenticationRequiredError:
        throw HttpError(Kind::Proxy, status != 0 ? statusLine(reply) : reply.errorString(), status);
    default:
        // An HTTP error status: its line is the message, the error page goes with it.
        if (status != 0)
            throw statusError(reply, status, watched.body);
        throw HttpError(kindOf(reply.error()), reply.errorString());
    }
    // Redirects are errors, as are 1xx answers that end an exchange.
    if (status < 200 || status > 299)
        throw statusError(reply, status, watched.body);
    return watched.body;
}
