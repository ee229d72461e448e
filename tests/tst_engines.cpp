// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Translation servers of the user's own, LibreTranslate and the OpenAI chat API, served by
// the fake on loopback in the documented shapes: what each is sent, what its answers and
// failures become, and the web service falling back on one when it refuses this computer.
#include "app/core/Maker.h"
#include "app/settings/Settings.h"
#include "FakeService.h"
#include "TestFiles.h"
#include "translation/Decode.h"
#include "translation/Engines.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"
#include "translation/ServiceClients.h"

#include <nlohmann/json.hpp>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using Response = FakeService::Response;
using namespace Qt::StringLiterals;
using Translation::EngineKind;
using Translation::Failure;

namespace {

// Wraps a JSON body in a response with the given HTTP status and reason phrase. It is used for the
// servers' error answers.
Response jsonStatus(int status, const QByteArray &reason, const QByteArray &body)
{
    Response r = Response::json(body);
    r.status = status;
    r.reason = reason;
    return r;
}

// Builds a chat completion answer whose text is at choices[0].message.content. The text is
// converted to UTF-8 bytes via toStdString.
Response chatAnswer(const QString &content)
{
    const nlohmann::json body{
        {"id", "chatcmpl-1"},
        {"object", "chat.completion"},
        {"choices", nlohmann::json::array(
                        {{{"index", 0},
                          {"message", {{"role", "assistant"}, {"content", content.toStdString()}}},
                          {"finish_reason", "stop"}}})}};
    return Response::json(QByteArray::fromStdString(body.dump()));
}

// Builds a LibreTranslate answer whose only member is translatedText.
Response libreAnswer(const QString &text)
{
    return Response::json(
        QByteArray::fromStdString(nlohmann::json{{"translatedText", text.toStdString()}}.dump()));
}

} // namespace

// Lets EngineKind serve as a QTest data column.
Q_DECLARE_METATYPE(Translation::EngineKind)

class TestEngines final : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void requestOnTheWire_data();
    void requestOnTheWire();
    void answers_data();
    void answers();
    void deadlineOfTheSettings();
    void unreachableServer();
    void longTextInPieces();
    void fallBackWhenTheWebServiceRefuses_data();
    void fallBackWhenTheWebServiceRefuses();
    void settingsWithoutAnEngine();

private:
    // Returns a server at the fake service's address with model llama3.2 and no API key. Tests set
    // apiKey themselves where needed.
    Translation::Engine engine(EngineKind kind) const
    {
        return {kind, m_service->baseUrl(), QStringLiteral("llama3.2"), QString()};
    }

    // The fake is recreated for each test function in init, so earlier tests' requests are never
    // counted.
    std::unique_ptr<FakeService> m_service;
    // A single client is shared by every test. Several tests check that engine calls leave its
    // web-service headers and deadline as they found them.
    HttpClient m_http;
};

void TestEngines::init()
{
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->listen());
    // Gives the client the web service's headers. requestOnTheWire checks that these are not sent
    // to an engine and are restored after the call.
    PrepareRequestHeaders(m_http, Maker::HomePage);
}

void TestEngines::requestOnTheWire_data()
{
    QTest::addColumn<EngineKind>("kind");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("authorization");

    // LibreTranslate's key travels in the body as api_key and leaves Authorization empty. The chat
    // key is sent as a Bearer token.
    QTest::newRow("LibreTranslate")
        << EngineKind::LibreTranslate << QString() << QByteArray("/translate") << QByteArray();
    QTest::newRow("LibreTranslate with a key")
        << EngineKind::LibreTranslate << u"k-1"_s << QByteArray("/translate") << QByteArray();
    QTest::newRow("chat") << EngineKind::OpenAI << QString() << QByteArray("/v1/chat/completions")
                          << QByteArray();
    QTest::newRow("chat with a key")
        << EngineKind::OpenAI << u"sk-1"_s << QByteArray("/v1/chat/completions")
        << QByteArray("Bearer sk-1");
}

void TestEngines::requestOnTheWire()
{
    QFETCH(EngineKind, kind);
    QFETCH(QString, apiKey);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, authorization);

    m_service->setResponse(kind == EngineKind::OpenAI ? chatAnswer(u"Xin chào"_s)
                                                      : libreAnswer(u"Xin chào"_s));
    Translation::Engine server = engine(kind);
    server.apiKey = apiKey;
    const TranslationOutcome outcome =
        Translation::TranslateWithEngine(m_http, server, u"Hello\nworld"_s, u"en"_s, u"vi"_s);
    QCOMPARE(outcome.result, u"Xin chào"_s);
    // Exactly one request is made, because a short text is sent as a single piece.
    QCOMPARE(m_service->requests().size(), 1);
    const FakeService::Request &request = m_service->requests().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, target);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), authorization);
    QVERIFY(request.header("Referer").isEmpty()); // the web service's headers stay its own

    const nlohmann::json body = nlohmann::json::parse(request.body.toStdString());
    if (kind == EngineKind::LibreTranslate) {
        // nlohmann::json stores object members sorted by key. Comparing the dumps therefore checks
        // the members and values without depending on the order the sender wrote them in.
        nlohmann::json expected{
            {"q", "Hello\nworld"}, {"source", "en"}, {"target", "vi"}, {"format", "text"}};
        if (!apiKey.isEmpty())
            expected["api_key"] = apiKey.toStdString();
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(expected.dump()));
    } else {
        QVERIFY(body["model"] == "llama3.2");
        QVERIFY(body["temperature"] == 0);
        QVERIFY(body["messages"][0]["role"] == "system");
        const QString instruction =
            QString::fromStdString(body["messages"][0]["content"].get<std::string>());
        // The instruction names both languages in words, although the call passed only the codes
        // en and vi.
        QVERIFY2(instruction.contains(u"from English into Vietnamese"_s), qPrintable(instruction));
        QVERIFY(body["messages"][1]["role"] == "user");
        QVERIFY(body["messages"][1]["content"] == "Hello\nworld");
    }
    // The web service's headers are back for its next request.
    QCOMPARE(m_http.requestHeaders().constFirst().first, QByteArray("Connection"));
}

void TestEngines::answers_data()
{
    QTest::addColumn<EngineKind>("kind");
    QTest::addColumn<Response>("response");
    // The failure is stored as an int because Failure is not declared as a metatype.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text"); // the result, or the server's words of a failure

    const EngineKind libre = EngineKind::LibreTranslate;
    const EngineKind chat = EngineKind::OpenAI;
    QTest::newRow("LibreTranslate") << libre << libreAnswer(u"Xin chào thế giới"_s)
                                    << int(Failure::None) << u"Xin chào thế giới"_s;
    // For each status, LibreTranslate's {"error": "..."} string becomes the outcome's detail, for
    // example "Lỗi 403".
    for (const auto &[status, reason] : {std::pair{400, "Bad Request"},
                                         {403, "Forbidden"},
                                         {429, "Too Many Requests"},
                                         {500, "Internal Server Error"}})
        QTest::addRow("LibreTranslate %d", status)
            << libre
            << jsonStatus(status, reason,
                          QByteArray(R"({"error": "Lỗi )") + QByteArray::number(status) + "\"}")
            << int(Failure::EngineError) << u"Lỗi %1"_s.arg(status);
    // A successful status without translatedText yields NotATranslation with an empty detail.
    QTest::newRow("LibreTranslate without its field") << libre << Response::json(R"({"text": "x"})")
                                                      << int(Failure::NotATranslation) << QString();
    QTest::newRow("chat") << chat << chatAnswer(u"Xin chào"_s) << int(Failure::None)
                          << u"Xin chào"_s;
    // These rows are compared after cleanResult. It drops quotes wrapping the whole reply and an
    // announcing line such as "Here is the translation:" together with the blank line after it.
    QTest::newRow("chat, quoted") << chat << chatAnswer(u"\"Xin chào\""_s) << int(Failure::None)
                                  << u"Xin chào"_s;
    QTest::newRow("chat, announced")
        << chat << chatAnswer(u"Here is the translation:\n\nXin chào\nbạn"_s) << int(Failure::None)
        << u"Xin chào\nbạn"_s;
    // This reply starts and ends with a quote yet is kept unchanged, so the outer characters alone
    // do not decide the stripping.
    QTest::newRow("chat, quotes inside kept")
        << chat << chatAnswer(u"\"A\" và \"B\""_s) << int(Failure::None) << u"\"A\" và \"B\""_s;
    // The combining dot below and circumflex are composed into ệ, and the zero-width space is
    // removed, giving "Việt Nam".
    QTest::newRow("chat, decomposed and zero-width")
        << chat << chatAnswer(u"Vie\u0323\u0302t\u200B Nam"_s) << int(Failure::None)
        << u"Việt Nam"_s;
    // For the chat API, error.message inside the error object becomes the detail.
    for (const auto &[status, reason, message] :
         {std::tuple{401, "Unauthorized", "Incorrect API key provided"},
          {404, "Not Found", "model 'llama9' not found"},
          {429, "Too Many Requests", "Rate limit reached"},
          {503, "Service Unavailable", "The server is overloaded"}})
        QTest::addRow("chat %d", status)
            << chat
            << jsonStatus(status, reason,
                          QByteArray(R"({"error": {"message": ")") + message +
                              R"(", "type": "x"}})")
            << int(Failure::EngineError) << QString::fromLatin1(message);
    QTest::newRow("chat, no choices") << chat << Response::json(R"({"choices": []})")
                                      << int(Failure::NotATranslation) << QString();
    // An answer delayed by 1500 ms still succeeds under the engine's default deadline.
    QTest::newRow("a slow model") << chat << Response::late(1500, chatAnswer(u"Chậm"_s))
                                  << int(Failure::None) << u"Chậm"_s;
}

void TestEngines::answers()
{
    QFETCH(EngineKind, kind);
    QFETCH(Response, response);
    QFETCH(int, failure);
    QFETCH(QString, text);

    m_service->setResponse(response);
    const TranslationOutcome outcome =
        Translation::TranslateWithEngine(m_http, engine(kind), u"Hello"_s, u"en"_s, u"vi"_s);
    QCOMPARE(int(outcome.failure), failure);
    if (failure == int(Failure::None)) {
        QCOMPARE(Translation::cleanResult(outcome.result), text);
    } else {
        // Every failure reports ParseFailedText as its error. The server's own words, if any, go
        // into detail.
        QCOMPARE(outcome.error, QString::fromLatin1(Translation::ParseFailedText));
        QCOMPARE(outcome.detail, text);
    }
}

// A model allowed a second by the settings gives up on an answer that takes longer; the
// web service's deadline is back afterwards.
void TestEngines::deadlineOfTheSettings()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(u"Tranzora.ini"_s);
    // The settings file uses CRLF line ends and sets a one-second deadline for an openai engine at
    // the fake service.
    QVERIFY(writeBytes(settings, "[Engine]\r\nKind=openai\r\nAddress=" +
                                     m_service->baseUrl().toUtf8() + "\r\nDeadline=1\r\n"));
    const Translation::EngineChoice choice = Translation::engineChoiceOf(settings);
    QCOMPARE(choice.engine.deadline, std::chrono::seconds(1));
    Response slow = chatAnswer(u"Chậm"_s);
    slow.dripMs = 20; // alive all along, whole only after about 2 s
    m_service->setResponse(slow);
    const TranslationOutcome outcome =
        Translation::TranslateWithEngine(m_http, choice.engine, u"Hello"_s, u"en"_s, u"vi"_s);
    // The answer keeps arriving, yet the call times out, so the deadline bounds the whole answer
    // rather than the gaps between bytes.
    QCOMPARE(int(outcome.failure), int(Failure::TimedOut));
    // The engine's deadline applies only during its call. Afterwards the client is back at its
    // default.
    QCOMPARE(m_http.deadline(), HttpClient::DefaultDeadline);
    QVERIFY(writeBytes(settings, "[Engine]\r\nKind=openai\r\n"));
    // Without a Deadline key, the chosen engine has a deadline of zero seconds.
    QCOMPARE(Translation::engineChoiceOf(settings).engine.deadline, std::chrono::seconds(0));
}

// A server that is not running, or an address that is none: a clear line, at once.
void TestEngines::unreachableServer()
{
    // The port is taken from a listening server that is then closed, so nothing listens on it when
    // the request is sent.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString address = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
    closed.close();
    // A closed port, text that is not an address, and an ftp address all give EngineUnreachable.
    for (const QString &where : {address, u"not an address"_s, u"ftp://127.0.0.1"_s}) {
        const Translation::Engine server{EngineKind::LibreTranslate, where, {}, {}};
        const TranslationOutcome outcome =
            Translation::TranslateWithEngine(m_http, server, u"Hello"_s, u"en"_s, u"vi"_s);
        QCOMPARE(int(outcome.failure), int(Failure::EngineUnreachable));
    }
}

void TestEngines::longTextInPieces()
{
    // The handler answers each piece with "[n]", where n is the length of the trimmed text it
    // received. The result then shows how many pieces were sent and how their translations were
    // joined.
    m_service->setHandler([](const FakeService::Request &request) {
        const nlohmann::json body = nlohmann::json::parse(request.body.toStdString());
        return chatAnswer(
            u"[%1]"_s.arg(QString::fromStdString(body["messages"][1]["content"]).trimmed().size()));
    });
    const QString text = longText(12000);
    const TranslationOutcome outcome = Translation::TranslateWithEngine(
        m_http, engine(EngineKind::OpenAI), text, u"en"_s, u"vi"_s);
    QCOMPARE(int(outcome.failure), int(Failure::None));
    // There are as many requests as splitForPost gives pieces of the text, and the text is long
    // enough to make at least three.
    QCOMPARE(m_service->requests().size(), Translation::splitForPost(text).size());
    QVERIFY(m_service->requests().size() >= 3);
    // Each piece's translation parted from the next as the pieces were.
    QVERIFY2(outcome.result.count(u"] ["_s) + outcome.result.count(u"]\n["_s) ==
                 m_service->requests().size() - 1,
             qPrintable(outcome.result));
}

void TestEngines::fallBackWhenTheWebServiceRefuses_data()
{
    QTest::addColumn<bool>("onlyWhenBlocked");
    QTest::addColumn<bool>("webRefuses");
    QTest::addColumn<QByteArrayList>("asked"); // the paths asked, in order
    QTest::addColumn<EngineKind>("answeredBy");

    const QByteArray web = "/translate_a/single";
    const QByteArray libre = "/translate";
    // With onlyWhenBlocked false the engine is asked directly and the web path never is. With it
    // true, a web service that answers is used alone.
    QTest::newRow("the engine itself")
        << false << false << QByteArrayList{libre} << EngineKind::LibreTranslate;
    QTest::newRow("the web service answers")
        << true << false << QByteArrayList{web} << EngineKind::Web;
    // A refusing web service is asked three times before the one request to the engine.
    QTest::newRow("the web service refuses every client")
        << true << true << QByteArrayList{web, web, web, libre} << EngineKind::LibreTranslate;
}

void TestEngines::fallBackWhenTheWebServiceRefuses()
{
    QFETCH(bool, onlyWhenBlocked);
    QFETCH(bool, webRefuses);
    QFETCH(QByteArrayList, asked);
    QFETCH(EngineKind, answeredBy);

    // Both services live on the same fake and are told apart by path. The web path answers "web"
    // or a 429 refusal, and every other path answers "libre".
    m_service->setHandler([webRefuses](const FakeService::Request &request) {
        if (request.target.startsWith("/translate_a/"))
            return webRefuses ? FakeService::refusal(FakeService::Refusal::Sorry429)
                              : Response::translation({u"web"_s});
        return libreAnswer(u"libre"_s);
    });
    Translation::ClientChoice clients;
    // This starts at OpenAI, a kind no row expects, so a call that never sets it fails the
    // comparison.
    Translation::EngineKind by = EngineKind::OpenAI;
    const TranslationOutcome outcome = Translation::TranslateWithChoice(
        m_http, {engine(EngineKind::LibreTranslate), onlyWhenBlocked}, m_service->baseUrl(),
        u"Hello"_s, u"en"_s, u"vi"_s, clients, &by);
    QCOMPARE(int(outcome.failure), int(Failure::None));
    QCOMPARE(int(by), int(answeredBy));
    QCOMPARE(outcome.result, by == EngineKind::Web ? u"web"_s : u"libre"_s);
    QByteArrayList paths;
    for (const FakeService::Request &request : m_service->requests())
        paths << request.target.split('?').constFirst();
    QCOMPARE(paths, asked);
}

// A settings file without [Engine] chooses the web service alone.
void TestEngines::settingsWithoutAnEngine()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(u"Tranzora.ini"_s);
    // There is no [Engine] section here, so the web service is chosen and onlyWhenBlocked stays
    // false.
    QVERIFY(writeBytes(settings, "[General]\r\nDirection=0\r\n"));
    const Translation::EngineChoice choice = Translation::engineChoiceOf(settings);
    QCOMPARE(int(choice.engine.kind), int(EngineKind::Web));
    QVERIFY(!choice.onlyWhenBlocked);

    QVERIFY(writeBytes(settings, "[Engine]\r\nKind=LibreTranslate\r\nAddress=http://h:1\r\n"
                                 "Model=m\r\nUseWhenBlocked=1\r\n"));
    const Translation::EngineChoice set = Translation::engineChoiceOf(settings);
    QCOMPARE(int(set.engine.kind), int(EngineKind::LibreTranslate));
    QCOMPARE(set.engine.address, u"http://h:1"_s);
    QCOMPARE(set.engine.model, u"m"_s);
    QVERIFY(set.onlyWhenBlocked);
    // The key comes with the choice only for a server that will be asked.
    QVERIFY(writeBytes(settings, "[Engine]\r\nKind=openai\r\nApiKey=sk-1\r\n"));
    // withApiKey adds the key from the settings for an openai engine.
    QCOMPARE(Translation::withApiKey(Translation::engineChoiceOf(settings), settings).engine.apiKey,
             u"sk-1"_s);
    QVERIFY(writeBytes(settings, "[Engine]\r\nKind=web\r\nApiKey=sk-1\r\n"));
    // For the web service the key stays empty, even though the settings hold one.
    QCOMPARE(Translation::withApiKey(Translation::engineChoiceOf(settings), settings).engine.apiKey,
             QString());
    QVERIFY(writeBytes(settings, "[Engine]\r\nKind=babelfish\r\n"));
    // An unknown kind falls back to the web service.
    QCOMPARE(int(Translation::engineChoiceOf(settings).engine.kind), int(EngineKind::Web));
}

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
