// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/Request.h"

#include "app/core/Error.h"
#include "app/settings/Settings.h"
#include "translation/CharacterBoundaries.h"
#include "translation/Decode.h"
#include "translation/HttpClient.h"
#include "translation/ServiceClients.h"

#include <algorithm>
#include <array>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <string_view>

namespace {

QUrl serviceUrl(const QUrl &base, const QString &query)
{
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/translate_a/single"));
    // The query is already encoded byte for byte, with nothing that tolerant parsing would
    // correct, so it goes on the wire exactly as built.
    url.setQuery(query, QUrl::TolerantMode);
    return url;
}

QString queryWithoutText(const QString &client, const QString &sl, const QString &tl)
{
    return QStringLiteral("client=") + client + QStringLiteral("&sl=") + sl +
           QStringLiteral("&tl=") + tl + QStringLiteral("&dt=t&dj=1&ie=UTF-8&oe=UTF-8");
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool endsSentence(QChar c)
{
    return c == u'.' || c == u'?' || c == u'!';
}

// Whether a cut before position at (0 < at < size) keeps every character whole by rules that
// hold whatever the boundary finder says: no surrogate pair, CR LF or letter and its marks is
// split. Qt 6.4's finder sees a boundary anywhere in Thai, Khmer, Lao, Myanmar, Tibetan and
// Indic text, also inside pairs and before marks.
bool mayCut(const QString &text, qsizetype at)
{
    const QChar before = text[at - 1];
    const QChar after = text[at];
    if (before.isHighSurrogate() && after.isLowSurrogate())
        return false;
    if (before == u'\r' && after == u'\n')
        return false;
    char32_t next = after.unicode();
    if (after.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        next = QChar::surrogateToUcs4(after, text[at + 1]);
    return !QChar::isMark(next);
}

// Where the piece from begin should stop, given that it may run up to end (end < text size).
// A cut must be a grapheme boundary of the text and also pass mayCut.
qsizetype pieceEnd(const QString &text, qsizetype begin, qsizetype end,
                   Translation::CharacterBoundaries &characters)
{
    const auto whole = [&text, &characters](qsizetype at) {
        return mayCut(text, at) && characters.isAtBoundary(at);
    };
    const auto isGap = [](QChar c) { return isBlank(c) || isLineBreak(c); };

    // The last sentence end, with as much of the blanks and line breaks after it as fit, so
    // that the next piece starts with its first word.
    for (qsizetype gapEnd = end; gapEnd > begin;) {
        if (!isGap(text[gapEnd - 1])) {
            --gapEnd;
            continue;
        }
        qsizetype gapStart = gapEnd - 1;
        while (gapStart > begin && isGap(text[gapStart - 1]))
            --gapStart;
        if (gapStart > begin && endsSentence(text[gapStart - 1]))
            for (qsizetype cut = gapEnd; cut > gapStart; --cut)
                if (whole(cut))
                    return cut;
        gapEnd = gapStart;
    }
    for (qsizetype cut = end; cut > begin; --cut)
        if (isLineBreak(text[cut - 1]) && whole(cut))
            return cut;
    for (qsizetype cut = end; cut > begin; --cut)
        if (isBlank(text[cut - 1]) && whole(cut))
            return cut;
    for (qsizetype cut = end; cut > begin; --cut)
        if (whole(cut))
            return cut;
    // Where the finder sees no boundary, the rules alone decide.
    for (qsizetype cut = end; cut > begin; --cut)
        if (mayCut(text, cut))
            return cut;
    // A single character longer than a piece (a letter with more marks than a piece holds):
    // it has to be cut, but never into halves of a code point.
    return text[end - 1].isHighSurrogate() && text[end].isLowSurrogate() ? end - 1 : end;
}

// The answer of one exchange with the service: the body decoded from UTF-8 (empty when it
// is not valid UTF-8), or the error's message text and what the failure means.
struct Answer
{
    QString text;
    Translation::Failure failure = Translation::Failure::None;
    bool refused = false;    // the service refuses the client: another may get through
    bool overloaded = false; // a plain 502, 503 or 504, worth one more try
};

template <typename Exchange> Answer answerOf(HttpClient &http, Exchange &&exchange)
{
    try {
        const QByteArray body = exchange();
        if (Translation::isBlockedAnswer(200, body, {}))
            return {QString(), Translation::Failure::Blocked, true};
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString answer = decoder.decode(body);
        if (decoder.hasError())
            return {};
        return {answer};
    } catch (const HttpError &error) {
        Answer answer{error.message(),
                      Translation::failureOf(error, http.proxy().type() != QNetworkProxy::NoProxy)};
        const int status = error.status();
        if (error.kind() == HttpError::Kind::Status) {
            answer.refused = Translation::isBlockedAnswer(status, error.body(), error.location());
            answer.overloaded = !answer.refused && status >= 502 && status <= 504;
            if (answer.refused)
                answer.failure = Translation::Failure::Blocked;
        }
        return answer;
    } catch (const TzError &error) { // the service address is unusable
        return {error.message(), Translation::Failure::BadAddress};
    }
}

TranslationOutcome outcomeOf(const Answer &answer)
{
    return answer.failure == Translation::Failure::None ? DecodeTranslation(answer.text)
                                                        : FailedTranslation(answer.failure);
}

// One translation's requests to the service: each goes to the clients in the choice's order
// until one is not refused, at most once to each; a plain 502, 503 or 504 is asked once more
// after a pause. Once anything went wrong, the next request waits a little first.
class Exchanges
{
public:
    static constexpr std::chrono::seconds Pause{1};

    Exchanges(HttpClient &http, Translation::ClientChoice &clients)
        : m_http(http), m_clients(clients)
    {}

    // exchange(client) sends the request as that client and returns its answer.
    template <typename Exchange> Answer ask(Exchange &&exchange)
    {
        try {
            if (m_troubled)
                m_http.pause(Pause);
            for (const QString &client : m_clients.order(QDateTime::currentDateTimeUtc())) {
                Answer answer = answerOf(m_http, [&] { return exchange(client); });
                if (answer.overloaded) {
                    m_troubled = true;
                    m_http.pause(Pause);
                    answer = answerOf(m_http, [&] { return exchange(client); });
                }
                if (answer.refused) {
                    m_troubled = true;
                    m_clients.refused(client, QDateTime::currentDateTimeUtc());
                    continue;
                }
                if (answer.failure == Translation::Failure::None)
                    m_clients.answered(client);
                return answer;
            }
        } catch (const HttpError &error) { // a pause cancelled
            return {error.message(), Translation::Failure::Cancelled};
        }
        return {QString(), Translation::Failure::Blocked, true};
    }

private:
    HttpClient &m_http;
    Translation::ClientChoice &m_clients;
    bool m_troubled = false;
};

// For each byte: the byte itself when the service takes it as it is, else 0.
constexpr auto keptBytes = [] {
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

// Calls byte for each byte of the text in UTF-8, leaving out U+0000 (a NUL is no text the
// service could take) and writing a lone surrogate as U+FFFD.
template <typename Byte> void forEachUtf8Byte(const QString &text, Byte &&byte)
{
    const auto put = [&byte](char32_t b) { byte(static_cast<unsigned char>(b)); };
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = p + text.size();
    while (p != end) {
        char32_t c = *p++;
        if (c < 0x80) { // most of a text, in either language
            if (c != 0)
                put(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
}

} // namespace

namespace Translation {

// What a failed request means for a translation. The service itself never asks for a
// password, so a 401 through a proxy is the proxy's (tinyproxy answers a wrong password so).
Failure failureOf(const HttpError &error, bool viaProxy)
{
    switch (error.kind()) {
    case HttpError::Kind::Network:
        // Through a proxy, the program connects to the proxy alone, which looks up and
        // connects to the service itself.
        return viaProxy ? Failure::ProxyUnreachable : Failure::NoConnection;
    case HttpError::Kind::Proxy:
        return Failure::Proxy;
    case HttpError::Kind::TimedOut:
        return Failure::TimedOut;
    case HttpError::Kind::Cancelled:
        return Failure::Cancelled;
    case HttpError::Kind::Closed:
        return Failure::ConnectionClosed;
    case HttpError::Kind::InvalidAddress:
        return Failure::BadAddress;
    case HttpError::Kind::Protocol:
    case HttpError::Kind::TooLarge: // no translation comes so large
        return Failure::NotATranslation;
    case HttpError::Kind::Status:
        break;
    }
    const int status = error.status();
    // A service too busy answers 503; it redirects to its "Sorry" page (a refusal of the
    // client), and anywhere else only by a fault of its own.
    if (status == 503)
        return Failure::Limited;
    if (status >= 300 && status <= 399)
        return Failure::Redirected;
    if (status == 407 || (status == 401 && viaProxy))
        return Failure::Proxy;
    return Failure::ServiceError;
}

QByteArray encodeQueryValue(const QString &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out(encodedLength(text), Qt::Uninitialized);
    char *o = out.data();
    forEachUtf8Byte(text, [&o](unsigned char c) {
        if (keptBytes[c] != 0) {
            *o++ = char(c);
        } else if (c == ' ') {
            *o++ = '+';
        } else {
            *o++ = '%';
            *o++ = hex[c >> 4];
            *o++ = hex[c & 0x0F];
        }
    });
    return out;
}

qsizetype encodedLength(const QString &text)
{
    // What each character takes: an ASCII one itself, "+" or an escape (a NUL nothing); any
    // other an escape for each byte of its UTF-8, a lone surrogate those of U+FFFD.
    static constexpr auto asciiLength = [] {
        std::array<unsigned char, 128> table{};
        for (int c = 1; c < 128; ++c)
            table[c] = keptBytes[c] != 0 || c == ' ' ? 1 : 3;
        return table;
    }();
    qsizetype length = 0;
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = p + text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c < 0x80) {
            length += asciiLength[c];
        } else if (c < 0x800) {
            length += 6;
        } else if (QChar::isHighSurrogate(c) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
            length += 12;
            ++p;
        } else {
            length += 9;
        }
    }
    return length;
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
                    const QString &tl, const QString &client)
{
    return serviceUrl(base, queryWithoutText(client, sl, tl) + QStringLiteral("&q=") +
                                QString::fromLatin1(encodedText));
}

bool fitsInGet(const QUrl &url)
{
    return url.toEncoded().size() <= MaxGetUrlLength;
}

QUrl postUrl(const QUrl &base, const QString &sl, const QString &tl, const QString &client)
{
    return serviceUrl(base, queryWithoutText(client, sl, tl));
}

QByteArray postBody(const QString &piece)
{
    return "q=" + encodeQueryValue(piece);
}

QStringList splitForPost(const QString &text, qsizetype maxPiece)
{
    maxPiece = std::max<qsizetype>(maxPiece, 2);
    if (text.size() <= maxPiece)
        return text.isEmpty() ? QStringList() : QStringList{text};

    Translation::CharacterBoundaries characters(text);
    QStringList pieces;
    qsizetype begin = 0;
    while (text.size() - begin > maxPiece) {
        const qsizetype end = pieceEnd(text, begin, begin + maxPiece, characters);
        pieces.append(text.mid(begin, end - begin));
        begin = end;
    }
    pieces.append(text.mid(begin));
    return pieces;
}

qsizetype maxResultLength(qsizetype sourceLength)
{
    return std::min<qsizetype>(4 * sourceLength + 1000, MaxResultLength);
}

QString trimmedSource(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString cleanResult(const QString &result)
{
    QString text = result;
    // Removed before normalizing: one between a letter and its mark would keep them apart.
    text.remove(QChar(0x200B));
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace Translation

void PrepareRequestHeaders(HttpClient &http, const QByteArray &referer)
{
    http.setRequestHeaders({
        {"Connection", "close"},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Cache-control", "no-cache"},
        {"Pragma", "no-cache"},
        {"Host", ""}, // filled from the request's URL
        {"Accept", "*/*"},
        {"Accept-Language", "en"},
        {"Referer", referer},
        {"User-Agent", Translation::UserAgent},
        // Without it Qt would offer compressed encodings of its own; identity is what a client
        // that sends no Accept-Encoding gets.
        {"Accept-Encoding", "identity"},
    });
}

QString RequestTranslation(HttpClient &http, const QString &serviceUrl, const QString &text,
                           const QString &sl, const QString &tl)
{
    return answerOf(http,
                    [&] {
                        return http.get(Translation::translationUrl(
                            Translation::serviceBase(serviceUrl),
                            Translation::encodeQueryValue(text), sl, tl));
                    })
        .text;
}

TranslationOutcome TranslateText(HttpClient &http, const QString &serviceUrl, const QString &text,
                                 const QString &sl, const QString &tl)
{
    Translation::ClientChoice clients;
    return TranslateText(http, serviceUrl, text, sl, tl, clients);
}

TranslationOutcome TranslateText(HttpClient &http, const QString &serviceUrl, const QString &text,
                                 const QString &sl, const QString &tl,
                                 Translation::ClientChoice &clients)
{
    QString whole = text;
    whole.remove(QChar(0)); // as encodeQueryValue leaves them out of a GET
    QUrl base;
    try {
        base = Translation::serviceBase(serviceUrl);
    } catch (const TzError &) {
        return FailedTranslation(Translation::Failure::BadAddress);
    }
    clients.load(base.toString());
    const auto keep = qScopeGuard([&clients] { clients.save(); });
    Exchanges exchanges(http, clients);

    const qsizetype longest = Translation::maxResultLength(whole.size());
    const auto tooLong = [longest](const TranslationOutcome &outcome) {
        return outcome.error.isEmpty() && outcome.result.size() > longest;
    };
    const QStringList pieces = Translation::splitForPost(whole);
    if (pieces.size() <= 1) {
        // Measured before anything is built: the encoded text only follows the rest of the URL.
        const qsizetype textLength = Translation::encodedLength(whole);
        const TranslationOutcome outcome = outcomeOf(exchanges.ask([&](const QString &client) {
            const qsizetype getLength =
                Translation::translationUrl(base, QByteArray(), sl, tl, client).toEncoded().size() +
                textLength;
            if (getLength <= Translation::MaxGetUrlLength)
                return http.get(Translation::translationUrl(
                    base, Translation::encodeQueryValue(whole), sl, tl, client));
            return http.post(Translation::postUrl(base, sl, tl, client),
                             Translation::postBody(whole));
        }));
        return tooLong(outcome) ? FailedTranslation(Translation::Failure::ResultTooLong) : outcome;
    }

    TranslationOutcome joined;
    for (const QString &piece : pieces) {
        const QByteArray body = Translation::postBody(piece);
        const TranslationOutcome part = outcomeOf(exchanges.ask([&](const QString &client) {
            return http.post(Translation::postUrl(base, sl, tl, client), body);
        }));
        // Half a translation would pass for the whole one.
        if (!part.error.isEmpty())
            return FailedTranslation(part.failure);
        joined.result += part.result;
        // Stopped as soon as it shows: the pieces left would only make it longer.
        if (tooLong(joined))
            return FailedTranslation(Translation::Failure::ResultTooLong);
    }
    return joined;
}

namespace Translation {

QList<ClientCheck> checkClients(HttpClient &http, const QString &serviceUrl)
{
    const QUrl base = serviceBase(serviceUrl);
    QList<ClientCheck> checks;
    for (const QString &client : clientIds()) {
        const QUrl url = translationUrl(base, encodeQueryValue(QStringLiteral("hello")),
                                        QStringLiteral("en"), QStringLiteral("vi"), client);
        QElapsedTimer clock;
        clock.start();
        const Answer answer = answerOf(http, [&] { return http.get(url); });
        ClientCheck check;
        check.client = client;
        check.milliseconds = clock.elapsed();
        check.status = http.lastStatus();
        check.outcome = outcomeOf(answer);
        check.message = answer.failure == Failure::None ? QString() : answer.text;
        check.verdict = answer.refused                  ? ClientCheck::Verdict::Blocked
                        : check.outcome.error.isEmpty() ? ClientCheck::Verdict::Answers
                                                        : ClientCheck::Verdict::Failed;
        checks.append(check);
    }
    return checks;
}

} // namespace Translation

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

QString proxyName(const TParams &params)
{
    QString host = params.Address.trimmed();
    if (host.contains(u':')) // an IPv6 address
        host = u'[' + host + u']';
    const QString port = params.Port.trimmed();
    return port.isEmpty() ? host : host + u':' + port;
}
