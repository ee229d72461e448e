// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/Engines.h"

#include "app/settings/SettingKeys.h"
#include "app/settings/Settings.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"
#include "translation/ServiceClients.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStringList>

namespace {

using Translation::EngineKind;
using Translation::Failure;

// One row of the engine table: the name the settings file uses, the title shown for the kind, and
// the address its server usually listens on (empty for the web service, which has none of its
// own).
struct KindName
{
    EngineKind kind;
    const char *name;
    const char *title;
    const char *address;
};

// Read by entryOf and engineKindNamed. Web stands first, so entryOf's fallback is the web service.
constexpr std::array kinds{
    KindName{EngineKind::Web, "web", "the web service", ""},
    KindName{EngineKind::LibreTranslate, "libretranslate", "LibreTranslate",
             "http://127.0.0.1:5000"},
    KindName{EngineKind::OpenAI, "openai", "a language model", "http://127.0.0.1:11434"},
};

// A linear search of the table; a kind not listed gets the first entry, the web service's.
const KindName &entryOf(EngineKind kind)
{
    for (const KindName &entry : kinds)
        if (entry.kind == kind)
            return entry;
    return kinds.front();
}

// Only "vi" reads as Vietnamese; every other code, the empty one included, reads as English in the
// chat instruction.
QString languageName(const QString &code)
{
    return code == QLatin1String("vi") ? QStringLiteral("Vietnamese") : QStringLiteral("English");
}

// The address with a path of its own, the server's base path kept ("http://host/proxy/").
QUrl endpoint(const Translation::Engine &engine, const QString &path)
{
    // A blank address falls back to the kind's usual one, so an empty Address setting still
    // reaches a local server.
    QUrl url(engine.address.trimmed().isEmpty() ? Translation::defaultAddress(engine.kind)
                                                : engine.address.trimmed(),
             QUrl::StrictMode);
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

nlohmann::json parsed(const QByteArray &body)
{
    // Parsed without exceptions: a malformed body yields a discarded value, which is no object, so
    // every caller's is_object() test turns it into a failure.
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

QString textOf(const nlohmann::json &value)
{
    // Anything but a JSON string reads as an empty text instead of throwing from get().
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

TranslationOutcome success(const QString &result)
{
    return {result, QString(), Failure::None, QString()};
}

// What a failed exchange with a server of the user's own means: as for the web service, but
// for a server that cannot be reached and an error status, which the server explains itself.
// Through a proxy, a connection that failed is the proxy's.
TranslationOutcome engineFailureOf(const HttpError &error, bool viaProxy)
{
    // Only a network failure depends on the proxy: with one set it is blamed on the proxy, without
    // one on the server. An error status takes the server's own explanation, or the client's
    // message when the body says nothing readable.
    switch (error.kind()) {
    case HttpError::Kind::Network:
        return FailedTranslation(viaProxy ? Failure::ProxyUnreachable : Failure::EngineUnreachable);
    case HttpError::Kind::InvalidAddress:
        return FailedTranslation(Failure::EngineUnreachable);
    case HttpError::Kind::Status: {
        TranslationOutcome outcome = FailedTranslation(Failure::EngineError);
        outcome.detail = Translation::serverMessage(error.body());
        if (outcome.detail.isEmpty())
            outcome.detail = error.message();
        return outcome;
    }
    default:
        return FailedTranslation(Translation::failureOf(error, viaProxy));
    }
}

} // namespace

namespace Translation {

EngineChoice engineChoiceOf(const QString &settingsFile)
{
    EngineChoice choice;
    choice.engine.kind =
        engineKindNamed(Settings::readText(settingsFile, Settings::Keys::EngineKind))
            .value_or(EngineKind::Web);
    choice.engine.address = Settings::readText(settingsFile, Settings::Keys::EngineAddress);
    choice.engine.model = Settings::readText(settingsFile, Settings::Keys::EngineModel);
    choice.onlyWhenBlocked = Settings::readSwitch(settingsFile, Settings::Keys::EngineWhenBlocked);
    // A negative Deadline setting is clamped to zero, which means the kind's own time
    // (deadlineOf).
    choice.engine.deadline = std::chrono::seconds(
        std::max(0, Settings::readInteger(settingsFile, Settings::Keys::EngineDeadline)));
    return choice;
}

EngineChoice withApiKey(EngineChoice choice, const QString &settingsFile)
{
    // The web service needs no key, so the key store is not touched for it.
    if (choice.engine.kind != EngineKind::Web)
        choice.engine.apiKey = Settings::readEngineApiKey(settingsFile);
    return choice;
}

QString engineName(EngineKind kind)
{
    return QString::fromLatin1(entryOf(kind).name);
}

std::optional<EngineKind> engineKindNamed(const QString &name)
{
    // The name is trimmed and compared without case: " OpenAI " gives EngineKind::OpenAI.
    for (const KindName &entry : kinds)
        if (name.trimmed().compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.kind;
    return std::nullopt;
}

QString engineTitle(const Engine &engine)
{
    // A chat server is called by its trimmed model name when one is set; otherwise by the table's
    // title.
    if (engine.kind == EngineKind::OpenAI && !engine.model.trimmed().isEmpty())
        return engine.model.trimmed();
    return QString::fromLatin1(entryOf(engine.kind).title);
}

QString defaultAddress(EngineKind kind)
{
    return QString::fromLatin1(entryOf(kind).address);
}

std::chrono::milliseconds deadlineOf(EngineKind kind)
{
    return kind == EngineKind::OpenAI ? std::chrono::milliseconds(std::chrono::minutes(5))
                                      : HttpClient::DefaultDeadline;
}

QUrl libreTranslateUrl(const Engine &engine)
{
    return endpoint(engine, QStringLiteral("/translate"));
}

QByteArray libreTranslateBody(const QString &text, const QString &sl, const QString &tl,
                              const QString &apiKey)
{
    // An ordered object keeps the keys in the order written here. The replace handler turns
    // invalid UTF-8 into U+FFFD instead of making dump() throw.
    nlohmann::ordered_json body{
        {"q", utf8(text)}, {"source", utf8(sl)}, {"target", utf8(tl)}, {"format", "text"}};
    if (!apiKey.isEmpty())
        body["api_key"] = utf8(apiKey);
    return QByteArray::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TranslationOutcome decodeLibreTranslate(const QByteArray &body)
{
    // Only a string "translatedText" counts; an "error" object or any other shape is
    // NotATranslation.
    const nlohmann::json answer = parsed(body);
    if (answer.is_object())
        if (const auto found = answer.find("translatedText");
            found != answer.end() && found->is_string())
            return success(textOf(*found));
    return FailedTranslation(Failure::NotATranslation);
}

QUrl chatUrl(const Engine &engine)
{
    return endpoint(engine, QStringLiteral("/v1/chat/completions"));
}

QByteArray chatBody(const QString &model, const QString &text, const QString &sl, const QString &tl)
{
    const QString instruction =
        QStringLiteral("You are a translator. Translate the user's text from %1 into %2. Answer "
                       "with the translation alone, in %2: no explanation, no notes, no quotes "
                       "around it. Keep every line break of the text where it is.")
            .arg(languageName(sl), languageName(tl));
    // Temperature 0 asks for the same answer each time; stream false asks for one whole JSON
    // answer rather than a stream of chunks.
    const nlohmann::ordered_json body{
        {"model", utf8(model)},
        {"messages",
         nlohmann::ordered_json::array({{{"role", "system"}, {"content", utf8(instruction)}},
                                        {{"role", "user"}, {"content", utf8(text)}}})},
        {"temperature", 0},
        {"stream", false},
    };
    return QByteArray::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TranslationOutcome decodeChat(const QByteArray &body)
{
    const nlohmann::json answer = parsed(body);
    // Each step of choices[0].message.content is checked for its type; any missing or wrong one
    // makes the answer NotATranslation, and the content found still goes through modelAnswer.
    if (answer.is_object())
        if (const auto choices = answer.find("choices"); choices != answer.end() &&
                                                         choices->is_array() && !choices->empty() &&
                                                         choices->front().is_object())
            if (const auto message = choices->front().find("message");
                message != choices->front().end() && message->is_object())
                if (const auto content = message->find("content");
                    content != message->end() && content->is_string())
                    return success(modelAnswer(textOf(*content)));
    return FailedTranslation(Failure::NotATranslation);
}

QString modelAnswer(const QString &answer)
{
    QString text = answer.trimmed();
    // A first line that only announces what follows: "Here is the translation:",
    // "Translation:", "Bản dịch:".
    if (const qsizetype lineEnd = text.indexOf(QLatin1Char('\n')); lineEnd > 0) {
        const QString first = text.left(lineEnd).trimmed();
        // A first line of at most 80 characters that ends in a colon is dropped, but only when a
        // line follows it: "Translation:\nXin chào" gives "Xin chào", while a lone "Translation:"
        // stays.
        if (first.endsWith(QLatin1Char(':')) && first.size() <= 80)
            text = text.mid(lineEnd + 1).trimmed();
    }
    // Quotes around the whole answer, and only then.
    static const std::array<std::pair<QChar, QChar>, 4> quotes{
        {{u'"', u'"'}, {u'\u201C', u'\u201D'}, {u'\u00AB', u'\u00BB'}, {u'\'', u'\''}}};
    // The first matching pair is stripped once, and only when the inside holds no closing quote:
    // "\"a\" and \"b\"" keeps its quotes, since its inside, a" and "b, contains one.
    for (const auto &[open, close] : quotes)
        if (text.size() >= 2 && text.front() == open && text.back() == close &&
            !text.mid(1, text.size() - 2).contains(close))
            return text.mid(1, text.size() - 2).trimmed();
    return text;
}

QString serverMessage(const QByteArray &body)
{
    const nlohmann::json answer = parsed(body);
    if (!answer.is_object())
        return {};
    // A string "error" wins, then the "message" of an "error" object, then a top-level "message".
    // An "error" object with no "message" falls through to the top-level one.
    if (const auto error = answer.find("error"); error != answer.end()) {
        if (error->is_string())
            return textOf(*error).trimmed();
        if (error->is_object())
            if (const auto message = error->find("message"); message != error->end())
                return textOf(*message).trimmed();
    }
    if (const auto message = answer.find("message"); message != answer.end())
        return textOf(*message).trimmed();
    return {};
}

TranslationOutcome TranslateWithEngine(HttpClient &http, const Engine &engine, const QString &text,
                                       const QString &sl, const QString &tl)
{
    const bool chat = engine.kind == EngineKind::OpenAI;
    const QUrl url = chat ? chatUrl(engine) : libreTranslateUrl(engine);
    // An address that is invalid, has no host or is not http or https fails before any request is
    // sent.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return FailedTranslation(Failure::EngineUnreachable);

    // The server's own headers for the time of the translation, then the web service's again.
    const HttpClient::HeaderList webHeaders = http.requestHeaders();
    const auto deadline = http.deadline();
    // The guard puts back the web service's headers and deadline on every way out: success, a
    // failed piece, ResultTooLong, or an exception.
    const auto restore = qScopeGuard([&] {
        http.setRequestHeaders(webHeaders);
        http.setDeadline(deadline);
    });
    HttpClient::HeaderList headers{{"Content-Type", "application/json"},
                                   {"Accept", "application/json"},
                                   {"Accept-Encoding", "identity"}};
    // A chat server gets its key as a bearer token; a LibreTranslate server gets it in the body
    // instead.
    if (chat && !engine.apiKey.isEmpty())
        headers.append({"Authorization", "Bearer " + engine.apiKey.toUtf8()});
    http.setRequestHeaders(headers);
    http.setDeadline(engine.deadline.count() > 0 ? std::chrono::milliseconds(engine.deadline)
                                                 : deadlineOf(engine.kind));

    QString whole = text;
    // NUL characters are removed first, so the pieces and the length limit both count the text
    // without them.
    whole.remove(QChar(0));
    // The limit is checked after each piece, so an overlong result stops before the remaining
    // pieces are sent.
    const qsizetype longest = maxResultLength(whole.size());
    TranslationOutcome joined = success(QString());
    for (const QString &piece : splitForPost(whole)) {
        TranslationOutcome part;
        try {
            const QByteArray body = chat ? chatBody(engine.model, piece, sl, tl)
                                         : libreTranslateBody(piece, sl, tl, engine.apiKey);
            const QByteArray answer = http.post(url, body);
            part = chat ? decodeChat(answer) : decodeLibreTranslate(answer);
        } catch (const HttpError &error) {
            part = engineFailureOf(error, http.proxy().type() != QNetworkProxy::NoProxy);
        }
        // The first piece that fails ends the loop, and the pieces already translated are dropped.
        if (!part.error.isEmpty())
            return part;
        joined.result += part.result;
        // A piece ends after a sentence's blanks or line breaks, which a model's answer has
        // lost: they part it from the next piece's translation as they parted the texts.
        if (chat) {
            qsizetype blanks = 0;
            // The piece's trailing blanks are counted from its end: "Hello. \n" gives 2, so " \n"
            // follows its translation.
            while (blanks < piece.size() && piece.at(piece.size() - 1 - blanks).isSpace())
                ++blanks;
            joined.result += piece.right(blanks);
        }
        if (joined.result.size() > longest)
            return FailedTranslation(Failure::ResultTooLong);
    }
    return joined;
}

ClientCheck checkEngine(HttpClient &http, const Engine &engine)
{
    ClientCheck check;
    // The check is named after the engine ("libretranslate", "openai").
    check.client = engineName(engine.kind);
    QElapsedTimer clock;
    clock.start();
    // The timing spans the whole exchange, every header change and the decoding included.
    check.outcome = TranslateWithEngine(http, engine, QStringLiteral("hello"), QStringLiteral("en"),
                                        QStringLiteral("vi"));
    check.milliseconds = clock.elapsed();
    // The status is that of the last request the client made, here the one of the single "hello"
    // piece.
    check.status = http.lastStatus();
    check.verdict = check.outcome.error.isEmpty() ? ClientCheck::Verdict::Answers
                                                  : ClientCheck::Verdict::Failed;
    // The message is the server's own explanation, empty on success or when it gave none.
    check.message = check.outcome.detail;
    return check;
}

TranslationOutcome TranslateWithChoice(HttpClient &http, const EngineChoice &choice,
                                       const QString &serviceUrl, const QString &text,
                                       const QString &sl, const QString &tl, ClientChoice &clients,
                                       EngineKind *answeredBy)
{
    const EngineKind own = choice.engine.kind;
    EngineKind by = EngineKind::Web;
    TranslationOutcome outcome;
    // The web service is asked when it is the engine chosen, or first when the chosen engine
    // stands in only while the web service refuses this computer.
    if (own == EngineKind::Web || choice.onlyWhenBlocked)
        outcome = TranslateText(http, serviceUrl, text, sl, tl, clients);
    if (own != EngineKind::Web &&
        (!choice.onlyWhenBlocked || outcome.failure == Failure::Blocked)) {
        by = own;
        outcome = TranslateWithEngine(http, choice.engine, text, sl, tl);
    }
    // The caller learns Web unless the chosen engine was asked, even when that engine then failed.
    if (answeredBy)
        *answeredBy = by;
    return outcome;
}

} // namespace Translation
