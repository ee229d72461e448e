// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/Request.h"

#include "app/Error.h"
#include "app/Maker.h"
#include "app/Settings.h"
#include "translation/HttpClient.h"

#include <QStringDecoder>

#include <array>
#include <string_view>

namespace Translation {

QByteArray encodeQueryValue(const QString &text)
{
    // For each byte: the byte itself when the service takes it as it is, else 0.
    static constexpr auto kept = [] {
        std::array<char, 256> table{};
        for (int c = 'A'; c <= 'Z'; ++c)
            table[c] = char(c);
        for (int c = 'a'; c <= 'z'; ++c)
            table[c] = char(c);
        for (int c = '0'; c <= '9'; ++c)
            table[c] = char(c);
        for (const char c : std::string_view("*@._-$!'()"))
            table[static_cast<unsigned char>(c)] = c;
        return table;
    }();
    static constexpr char hex[] = "0123456789ABCDEF";

    // A U+0000 ends the text, as it would end a C string.
    const qsizetype nul = text.indexOf(QChar(0));
    const QByteArray utf8 = (nul < 0 ? text : text.left(nul)).toUtf8();

    QByteArray out(utf8.size() * 3, Qt::Uninitialized);
    char *o = out.data();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (kept[c] != 0) {
            *o++ = ch;
        } else if (c == ' ') {
            *o++ = '+';
        } else {
            *o++ = '%';
            *o++ = hex[c >> 4];
            *o++ = hex[c & 0x0F];
        }
    }
    out.truncate(o - out.data());
    return out;
}

QUrl serviceBase(const QString &serviceUrl)
{
    const QString text = serviceUrl.trimmed();
    if (text.isEmpty())
        return QUrl(QString::fromLatin1(DefaultServiceURL));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw TzError(QStringLiteral("'%1' is not a valid service address").arg(text));
    return url;
}

QUrl translationUrl(const QUrl &base, const QByteArray &encodedText, const QString &sl,
                    const QString &tl)
{
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/translate_a/single"));
    // The query is already encoded byte for byte, with nothing that tolerant parsing would
    // correct, so it goes on the wire exactly as built.
    url.setQuery(QStringLiteral("client=gtx&sl=") + sl + QStringLiteral("&tl=") + tl +
                     QStringLiteral("&dt=t&dj=1&ie=UTF-8&oe=UTF-8&q=") +
                     QString::fromLatin1(encodedText),
                 QUrl::TolerantMode);
    return url;
}

} // namespace Translation

void PrepareRequestHeaders(HttpClient &http)
{
    http.setRequestHeaders({
        {"Connection", "close"},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Cache-control", "no-cache"},
        {"Pragma", "no-cache"},
        {"Host", ""}, // filled from the request's URL
        {"Accept", "*/*"},
        {"Accept-Language", "en"},
        {"Referer", Maker::HomePage},
        {"User-Agent", Translation::UserAgent},
        // Without it Qt would offer compressed encodings of its own; identity is what a client
        // that sends no Accept-Encoding gets.
        {"Accept-Encoding", "identity"},
    });
}

QString RequestTranslation(HttpClient &http, const QString &text, const QString &sl,
                           const QString &tl)
{
    try {
        const QUrl url = Translation::translationUrl(Translation::serviceBase(Params.ServiceURL),
                                                     Translation::encodeQueryValue(text), sl, tl);
        const QByteArray body = http.get(url);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString answer = decoder.decode(body);
        if (decoder.hasError())
            return {};
        return answer;
    } catch (const HttpError &error) {
        return error.message();
    } catch (const TzError &error) {
        return error.message();
    }
}

void ApplyProxySettings(HttpClient &http, const TParams &params)
{
    if (params.NoProxy) {
        http.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QNetworkProxy proxy = http.proxy();
    proxy.setType(QNetworkProxy::HttpProxy);
    proxy.setHostName(params.Address);
    // The host is taken even when the port turns out to be no number, as the user typed it.
    http.setProxy(proxy);
    int32_t port = 0;
    if (!Settings::parseInteger(params.Port, &port))
        throw TzError(QStringLiteral("'%1' is not a valid integer value").arg(params.Port));
    // A number that is no port would otherwise wrap round to some other port silently.
    if (port < 0 || port > 65535)
        throw TzError(QStringLiteral("'%1' is not a valid port number").arg(params.Port));
    proxy.setPort(static_cast<quint16>(port));
    proxy.setUser(params.UserName);
    proxy.setPassword(params.Password);
    http.setProxy(proxy);
}
