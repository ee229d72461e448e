// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/Error.h"
#include "app/core/Maker.h"
#include "app/settings/Settings.h"
#include "FakeService.h"
#include "translation/CharacterBoundaries.h"
#include "translation/Decode.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"

#include <memory>
#include <QNetworkProxy>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTimer>

using Response = FakeService::Response;
using Translation::Failure;

// Each test talks to a FakeService on the loopback address, which records every request it gets
// and answers as setResponse or setHandler tells it.
class TestRequest final : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and before each of its data rows, so every row
    // starts with an empty request log and default Params.
    void init();

    void encodeQueryValue_data();
    void encodeQueryValue();
    void serviceBase_data();
    void serviceBase();

    void requestOnTheWire_data();
    void requestOnTheWire();
    void failuresBecomeText_data();
    void failuresBecomeText();
    void refusedConnectionBecomesText();
    void cookiesKeptForTheRun();
    void abortEndsAWaitingRequest();
    void answerSizeIsCapped_data();
    void answerSizeIsCapped();
    void failureKinds_data();
    void failureKinds();
    void cancelEndsOnlyTheRequestUnderWay();

    void splitForPost_data();
    void splitForPost();
    void characterBoundaries_data();
    void characterBoundaries();
    void cleanResult_data();
    void cleanResult();
    void postOnTheWire();
    void getOrPostAtTheLimit_data();
    void getOrPostAtTheLimit();
    void longTextInPieces();
    void failingPieceFailsTheWhole_data();
    void failingPieceFailsTheWhole();

    void applyProxySettings_data();
    void applyProxySettings();

private:
    // The fake server's URL, put through the same serviceBase check the program applies to the
    // setting.
    QUrl base() const { return Translation::serviceBase(m_service->baseUrl()); }

    // Null after the tests that delete the server to leave a closed port, until the next init.
    FakeService *m_service = nullptr;
};

namespace {

// Sentences of unequal length, Vietnamese among them, with a paragraph break now and then.
QString longText(qsizetype length)
{
    const QStringList sentences = {
        QStringLiteral("The river rose overnight and the ferry stayed on the far bank. "),
        QStringLiteral("Người lái đò đợi đến sáng rồi mới sang sông. "),
        QStringLiteral("Why would anyone cross in the dark? "),
        QStringLiteral("Nobody did!\r\n"),
    };
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += sentences[i % sentences.size()];
    text.truncate(length);
    return text;
}

} // namespace

void TestRequest::init()
{
    // The previous server is deleted first, so its port is freed and its recorded requests never
    // leak into the next row. m_service may already be null after a test that closed the port.
    delete m_service;
    m_service = new FakeService(this);
    QVERIFY(m_service->listen());
    // Params is reset to a fresh TParams, and then only the service URL is pointed at the fake
    // server, so no row reaches a real service.
    Params = TParams();
    Params.ServiceURL = m_service->baseUrl();
}

// The encoding keeps letters, digits, and *@._-$!'(), turns a space into '+', drops U+0000, and
// percent-encodes every other UTF-8 byte in uppercase hexadecimal.
void TestRequest::encodeQueryValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("space") << QStringLiteral("a b") << QByteArray("a+b");
    QTest::newRow("plus and equals") << QStringLiteral("1+1=2") << QByteArray("1%2B1%3D2");
    QTest::newRow("comma, bang kept")
        << QStringLiteral("Hello, world!") << QByteArray("Hello%2C+world!");
    QTest::newRow("kept marks") << QStringLiteral("don't (really)*")
                                << QByteArray("don't+(really)*");
    QTest::newRow("all kept marks") << QStringLiteral("*@._-$!'()") << QByteArray("*@._-$!'()");
    QTest::newRow("latin letter") << QStringLiteral("é") << QByteArray("%C3%A9");
    QTest::newRow("vietnamese") << QStringLiteral("Việt") << QByteArray("Vi%E1%BB%87t");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QByteArray("a%0D%0Ab");
    // A tilde is escaped even though the percent-encoding standard lets it stand.
    QTest::newRow("tilde") << QStringLiteral("~") << QByteArray("%7E");
    QTest::newRow("printable marks escaped")
        << QStringLiteral("/:,+&=?#%;<>[]{}|\\^\"`")
        << QByteArray("%2F%3A%2C%2B%26%3D%3F%23%25%3B%3C%3E%5B%5D%7B%7D%7C%5C%5E%22%60");
    QTest::newRow("control and DEL") << QStringLiteral("\t\x7f") << QByteArray("%09%7F");
    QTest::newRow("NUL left out") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")
                                  << QByteArray("abcd");
    // Both a lone high surrogate and a lone low surrogate become U+FFFD, encoded as the three
    // bytes EF BF BD.
    QTest::newRow("lone surrogate as U+FFFD")
        << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00)
        << QByteArray("a%EF%BF%BDb%EF%BF%BD");
    QTest::newRow("high surrogate last")
        << QStringLiteral("a") + QChar(0xD83D) << QByteArray("a%EF%BF%BD");
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestRequest::encodeQueryValue()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(Translation::encodeQueryValue(text), encoded);
    // GET or POST is decided from this length, before the URL is built.
    QCOMPARE(Translation::encodedLength(text), encoded.size());
}

void TestRequest::serviceBase_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base"); // empty: rejected

    // An empty or blank setting falls back to Translation::DefaultServiceURL. An address needs an
    // http or https scheme and a host, and anything else throws TzError.
    QTest::newRow("empty means the default")
        << QString() << QString::fromLatin1(Translation::DefaultServiceURL);
    QTest::newRow("blank means the default")
        << QStringLiteral("  ") << QString::fromLatin1(Translation::DefaultServiceURL);
    QTest::newRow("loopback with port")
        << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080");
    QTest::newRow("mirror over https")
        << QStringLiteral("https://mirror.example/") << QStringLiteral("https://mirror.example/");
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:8080") << QString();
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1") << QString();
    QTest::newRow("no host") << QStringLiteral("http://") << QString();
}

void TestRequest::serviceBase()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
    // An empty expected base marks a setting that must be rejected with TzError and not turned
    // into a URL.
    if (base.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(TzError, Translation::serviceBase(setting));
        return;
    }
    QCOMPARE(Translation::serviceBase(setting).toString(), base);
}

void TestRequest::requestOnTheWire_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sl");
    QTest::addColumn<QString>("tl");
    QTest::addColumn<QByteArray>("target");

    // The query parameters come in a fixed order, with q last; only sl, tl, and q change with the
    // call.
    QTest::newRow("English to Vietnamese")
        << QStringLiteral("Hello, world!") << QStringLiteral("en") << QStringLiteral("vi")
        << QByteArray("/translate_a/single?client=gtx&sl=en&tl=vi&dt=t&dj=1&ie=UTF-8&oe=UTF-8"
                      "&q=Hello%2C+world!");
    QTest::newRow("Vietnamese to English")
        << QStringLiteral("Việt Nam") << QStringLiteral("vi") << QStringLiteral("en")
        << QByteArray("/translate_a/single?client=gtx&sl=vi&tl=en&dt=t&dj=1&ie=UTF-8&oe=UTF-8"
                      "&q=Vi%E1%BB%87t+Nam");
    // The percent signs become %25 and the ampersand %26, so the text's own & cannot end the q
    // parameter early.
    QTest::newRow("percent signs reach the service as sent")
        << QStringLiteral("100% & 50%") << QStringLiteral("en") << QStringLiteral("vi")
        << QByteArray("/translate_a/single?client=gtx&sl=en&tl=vi&dt=t&dj=1&ie=UTF-8&oe=UTF-8"
                      "&q=100%25+%26+50%25");
}

void TestRequest::requestOnTheWire()
{
    QFETCH(QString, text);
    QFETCH(QString, sl);
    QFETCH(QString, tl);
    QFETCH(QByteArray, target);

    HttpClient http;
    // PrepareRequestHeaders is called before every request in these tests; it sets the fixed
    // headers that expectedHead lists.
    PrepareRequestHeaders(http, Maker::HomePage);
    const QString answer = RequestTranslation(http, Params.ServiceURL, text, sl, tl);
    // The fake's default answer is a translation in JSON, whose text RequestTranslation hands back
    // unchanged.
    QVERIFY(answer.contains(QLatin1String("\"sentences\"")));

    QCOMPARE(m_service->requests().size(), 1);
    const FakeService::Request &request = m_service->requests().first();
    // The head is compared byte for byte, so header order, capitalization, and the Host line with
    // the fake's port all count. Accept-Encoding identity asks for an uncompressed body.
    const QByteArray expectedHead =
        "GET " + target + " HTTP/1.1\r\n" +
        "Connection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Cache-control: no-cache\r\n"
        "Pragma: no-cache\r\n"
        "Host: 127.0.0.1:" +
        QByteArray::number(m_service->port()) +
        "\r\n"
        "Accept: */*\r\n"
        "Accept-Language: en\r\n"
        "Referer: https://tranzora.org/\r\n"
        "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/534.13 "
        "(KHTML, like Gecko) Chrome/9.0.597.67 Safari/534\r\n"
        "Accept-Encoding: identity\r\n"
        "\r\n";
    QCOMPARE(request.head, expectedHead);
}

void TestRequest::failuresBecomeText_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("answer");

    // An answer other than 200 comes back as its status line alone, without the body.
    QTest::newRow("404") << Response::text(404, "Not Found", "<html>missing</html>")
                         << QStringLiteral("HTTP/1.1 404 Not Found");
    QTest::newRow("503") << Response::text(503, "Service Unavailable", "busy")
                         << QStringLiteral("HTTP/1.1 503 Service Unavailable");
    QTest::newRow("301 is not followed") << Response::redirect("http://127.0.0.1:1/elsewhere")
                                         << QStringLiteral("HTTP/1.1 301 Moved Permanently");
    // A body that is not valid UTF-8 gives an empty string, while a body that is not JSON comes
    // back as it is.
    QTest::newRow("body not UTF-8")
        << Response::json("{\"sentences\":[{\"trans\":\"\xff\xfe\"}]}") << QString();
    QTest::newRow("body not JSON")
        << Response::text(200, "OK", "plain words") << QStringLiteral("plain words");
    QTest::newRow("hang-up without an answer")
        << Response::closeWithoutAnswer() << QStringLiteral("Connection Closed Gracefully.");
}

void TestRequest::failuresBecomeText()
{
    QFETCH(Response, response);
    QFETCH(QString, answer);

    m_service->setResponse(response);
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    QCOMPARE(RequestTranslation(http, Params.ServiceURL, QStringLiteral("x"), QStringLiteral("en"),
                                QStringLiteral("vi")),
             answer);
    // A redirect is never followed to its target.
    for (const auto &request : m_service->requests())
        QVERIFY(request.target.startsWith("/translate_a/single?"));
}

void TestRequest::refusedConnectionBecomesText()
{
    // Keeps the port number, then deletes the server, so nothing listens there and the connection
    // is refused.
    const quint16 closedPort = m_service->port();
    delete m_service;
    m_service = nullptr;
    Params.ServiceURL = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);

    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    const QString answer = RequestTranslation(http, Params.ServiceURL, QStringLiteral("x"),
                                              QStringLiteral("en"), QStringLiteral("vi"));
    // Only the word "refused" is checked, in any case, because the exact wording comes from the
    // network layer.
    QVERIFY2(answer.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(answer));
}

void TestRequest::cookiesKeptForTheRun()
{
    // The first answer sets a cookie with a Path attribute; only name=value must come back.
    Response first = Response::translation({QStringLiteral("a")});
    first.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("NID=abc123; Path=/")));
    m_service->setResponse(first);

    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    RequestTranslation(http, Params.ServiceURL, QStringLiteral("x"), QStringLiteral("en"),
                       QStringLiteral("vi"));
    // The first request carries no cookie.
    QVERIFY(m_service->requests().at(0).header("Cookie").isEmpty());

    // The cookie survives a second PrepareRequestHeaders on the same client, so resetting the
    // headers does not clear the cookies the client received.
    PrepareRequestHeaders(http, Maker::HomePage);
    RequestTranslation(http, Params.ServiceURL, QStringLiteral("y"), QStringLiteral("en"),
                       QStringLiteral("vi"));
    QCOMPARE(m_service->requests().at(1).header("Cookie"), QByteArray("NID=abc123"));
    // The cookie follows the fixed headers.
    QVERIFY(m_service->requests().at(1).head.endsWith("Cookie: NID=abc123\r\n\r\n"));
}

void TestRequest::abortEndsAWaitingRequest()
{
    // The server holds the request open without answering, so only abort() can end it.
    m_service->setResponse(Response::never());
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    // abort() is called as soon as the server sees the request, while the client waits for the
    // answer.
    connect(m_service, &FakeService::requestReceived, &http, [&http] { http.abort(); });
    const QString answer = RequestTranslation(http, Params.ServiceURL, QStringLiteral("x"),
                                              QStringLiteral("en"), QStringLiteral("vi"));
    QVERIFY2(!m_service->heldTooLong(), "abort() did not end the wait");
    // An aborted request still gives some text instead of an empty answer.
    QVERIFY(!answer.isEmpty());
    QVERIFY(!http.isBusy());
    // Nothing more is sent once the client was told to stop.
    RequestTranslation(http, Params.ServiceURL, QStringLiteral("y"), QStringLiteral("en"),
                       QStringLiteral("vi"));
    // After abort(), a further RequestTranslation on the same client sends nothing, so the log
    // keeps its single request.
    QCOMPARE(m_service->requests().size(), 1);
}

void TestRequest::answerSizeIsCapped_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("answer"); // null: the answer is the body

    const QString tooLarge = QStringLiteral("The answer is larger than 2 MiB.");
    // MaxAnswerSize is 2 MiB, 2,097,152 bytes, which is the size the failure text names.
    QVERIFY(HttpClient::MaxAnswerSize == 2 * 1024 * 1024);
    Response declared = Response::json("{}");
    // Only the declared Content-Length is over the cap, and the connection stays open, so the
    // client has to give up from the header alone.
    declared.declaredLength = HttpClient::MaxAnswerSize + 1;
    declared.keepOpen = true;
    QTest::newRow("declared beyond the cap") << declared << tooLarge;
    // A body one byte over the cap with no declared end, so the cap has to be enforced while bytes
    // arrive.
    Response streamed = Response::json(QByteArray(HttpClient::MaxAnswerSize + 1, ' '));
    streamed.keepOpen = true;
    QTest::newRow("arriving beyond the cap, with no end") << streamed << tooLarge;
    const QByteArray start = R"({"sentences":[{"trans":"x"}]})";
    // Valid JSON padded with spaces to exactly the cap is still accepted and decoded.
    QTest::newRow("at the cap")
        << Response::json(start + QByteArray(HttpClient::MaxAnswerSize - start.size(), ' '))
        << QString();
}

// An answer that grows beyond the cap ends as a failure while it arrives, whether or not it
// ever ends.
void TestRequest::answerSizeIsCapped()
{
    QFETCH(Response, response);
    QFETCH(QString, answer);

    m_service->setResponse(response);
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    bool gaveUp = false;
    // A guard of 60 seconds: if the cap never ended the request, the abort ends it and gaveUp
    // fails the row instead of hanging the run.
    QTimer::singleShot(60'000, &http, [&] {
        gaveUp = true;
        http.abort();
    });
    const QString received = RequestTranslation(http, Params.ServiceURL, QStringLiteral("x"),
                                                QStringLiteral("en"), QStringLiteral("vi"));
    QVERIFY(!gaveUp);
    if (answer.isNull()) {
        // At the cap, the answer arrives whole, 2,097,152 characters, and still decodes to the
        // translation "x".
        QCOMPARE(received.size(), HttpClient::MaxAnswerSize);
        QCOMPARE(DecodeTranslation(received).result, QStringLiteral("x"));
    } else {
        QCOMPARE(received, answer);
        // Shown as an answer that is no translation.
        const TranslationOutcome outcome =
            TranslateText(http, Params.ServiceURL, QStringLiteral("x"), QStringLiteral("en"),
                          QStringLiteral("vi"));
        QCOMPARE(int(outcome.failure), int(Failure::NotATranslation));
        QCOMPARE(outcome.error, QString::fromLatin1(Translation::ParseFailedText));
    }
}

void TestRequest::failureKinds_data()
{
    // Besides service, the recognized places are closed port, unknown host, stalled port, and any
    // other string used as the URL itself.
    QTest::addColumn<QString>("where"); // the fake service, or another place named here
    QTest::addColumn<bool>("viaProxy"); // the fake service stands in for a proxy
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("answer"); // what RequestTranslation gives; null: not checked

    const QString service = QStringLiteral("service");
    const Response ok = Response::translation({QStringLiteral("ok")});
    const auto statusWithHeader = [](int status, const QByteArray &reason, const QByteArray &name,
                                     const QByteArray &value) {
        Response r = Response::text(status, reason, "<html>no</html>");
        r.headers.append(qMakePair(name, value));
        return r;
    };
    // Rows that must succeed or fail otherwise get 30 seconds; rows that must time out get 300
    // milliseconds.
    const int wait = 30'000; // long enough never to end a row that should not time out
    const int shortWait = 300;

    QTest::newRow("translation") << service << false << ok << wait << int(Failure::None)
                                 << QString();
    QTest::newRow("late, within the time-out")
        << service << false << Response::late(100, ok) << wait << int(Failure::None) << QString();
    Response slowPieces = ok;
    slowPieces.bodyPauseMs = 200; // longer than the time-out in all, never without a piece
    QTest::newRow("slow pieces, each within the time-out")
        << service << false << slowPieces << 1000 << int(Failure::None) << QString();
    // Nothing arrives at all, so the time-out ends the read with the fixed text "Read timed out.".
    QTest::newRow("never answers") << service << false << Response::never() << shortWait
                                   << int(Failure::TimedOut) << QStringLiteral("Read timed out.");
    Response stalls = ok;
    stalls.bodyPauseMs = 10'000;
    // The head arrives, and then the body pauses for 10 seconds, well past the 300 ms limit, which
    // also gives a read time-out.
    QTest::newRow("head, then nothing")
        << service << false << stalls << shortWait << int(Failure::TimedOut)
        << QStringLiteral("Read timed out.");
    QTest::newRow("hang-up") << service << false << Response::closeWithoutAnswer() << wait
                             << int(Failure::ConnectionClosed)
                             << QStringLiteral("Connection Closed Gracefully.");
    Response cutShort = ok;
    cutShort.cutShort = true;
    // The connection closes in the middle of the body, so the failure is ConnectionClosed; the
    // text is not checked.
    QTest::newRow("hang-up in the middle of the answer")
        << service << false << cutShort << wait << int(Failure::ConnectionClosed) << QString();
    // The mapping from HTTP status to failure: 404, 500, and a 401 straight from the service are
    // ServiceError; 429 is Blocked; 503 is Limited.
    QTest::newRow("404") << service << false << Response::text(404, "Not Found") << wait
                         << int(Failure::ServiceError) << QStringLiteral("HTTP/1.1 404 Not Found");
    QTest::newRow("500") << service << false << Response::text(500, "Internal Server Error") << wait
                         << int(Failure::ServiceError) << QString();
    QTest::newRow("401 straight from the service")
        << service << false
        << statusWithHeader(401, "Unauthorized", "WWW-Authenticate", "Basic realm=\"x\"") << wait
        << int(Failure::ServiceError) << QString();
    QTest::newRow("429") << service << false << Response::text(429, "Too Many Requests") << wait
                         << int(Failure::Blocked)
                         << QStringLiteral("HTTP/1.1 429 Too Many Requests");
    QTest::newRow("503") << service << false << Response::text(503, "Service Unavailable") << wait
                         << int(Failure::Limited) << QString();
    // Response::redirect gives a 301, so status and reason are overwritten to a 302 Found.
    Response sorry = Response::redirect("http://127.0.0.1:1/sorry/index?continue=x");
    sorry.status = 302;
    sorry.reason = "Found";
    // A 302 whose target path starts with /sorry/ is Blocked, while a 302 to any other page is
    // Redirected.
    QTest::newRow("302 to a page asking to prove the user is human")
        << service << false << sorry << wait << int(Failure::Blocked)
        << QStringLiteral("HTTP/1.1 302 Found");
    QTest::newRow("302 elsewhere")
        << service << false << Response::redirect("http://127.0.0.1:1/translate") << wait
        << int(Failure::Redirected) << QString();
    // 407, and a 401 that arrives through a configured proxy, are both Proxy; the same 401 without
    // a proxy is ServiceError.
    QTest::newRow("407") << service << false
                         << statusWithHeader(407, "Proxy Authentication Required",
                                             "Proxy-Authenticate", "Basic realm=\"x\"")
                         << wait << int(Failure::Proxy) << QString();
    QTest::newRow("proxy asks again for its password")
        << service << true
        << statusWithHeader(407, "Proxy Authentication Required", "Proxy-Authenticate",
                            "Basic realm=\"x\"")
        << wait << int(Failure::Proxy) << QString();
    // tinyproxy answers a wrong password so.
    QTest::newRow("proxy answers 401")
        << service << true
        << statusWithHeader(401, "Unauthorized", "WWW-Authenticate", "Basic realm=\"proxy\"")
        << wait << int(Failure::Proxy) << QString();
    // A 200 answer that is not JSON, not UTF-8, or has no sentences is NotATranslation.
    QTest::newRow("not JSON") << service << false << Response::text(200, "OK", "<html>hi</html>")
                              << wait << int(Failure::NotATranslation) << QString();
    QTest::newRow("not UTF-8") << service << false << Response::json("\xff\xfe{}") << wait
                               << int(Failure::NotATranslation) << QString();
    QTest::newRow("no sentences") << service << false << Response::json(R"({"src":"en"})") << wait
                                  << int(Failure::NotATranslation) << QString();

    // A refused connection and an unresolvable host are both NoConnection, while a connection that
    // never completes times out with "Connect timed out.".
    QTest::newRow("refused") << QStringLiteral("closed port") << false << ok << wait
                             << int(Failure::NoConnection) << QString();
    QTest::newRow("host not found") << QStringLiteral("unknown host") << false << ok << wait
                                    << int(Failure::NoConnection) << QString();
    QTest::newRow("connection never made")
        << QStringLiteral("stalled port") << false << ok << shortWait << int(Failure::TimedOut)
        << QStringLiteral("Connect timed out.");
    // A URL with an ftp scheme is turned away as BadAddress before anything is sent.
    QTest::newRow("unusable service address") << QStringLiteral("ftp://127.0.0.1") << false << ok
                                              << wait << int(Failure::BadAddress) << QString();
}

void TestRequest::failureKinds()
{
    QFETCH(QString, where);
    QFETCH(bool, viaProxy);
    QFETCH(Response, response);
    QFETCH(int, timeoutMs);
    QFETCH(int, failure);
    QFETCH(QString, answer);

    m_service->setResponse(response);
    QString serviceUrl = m_service->baseUrl();
    // The StalledPort lives until the end of the row, so the connection attempt to it is still
    // pending when the time-out ends it.
    std::unique_ptr<StalledPort> stalled;
    // The server is deleted and its port number is reused, so the connection is refused.
    if (where == QLatin1String("closed port")) {
        const quint16 closedPort = m_service->port();
        delete m_service;
        m_service = nullptr;
        serviceUrl = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
    } else if (where == QLatin1String("unknown host")) {
        serviceUrl = unknownHost();
    } else if (where == QLatin1String("stalled port")) {
        stalled = std::make_unique<StalledPort>();
        QVERIFY(stalled->isValid());
        serviceUrl = stalled->baseUrl();
    } else if (where != QLatin1String("service")) {
        // Any other value is taken as the service URL itself, as in the ftp row.
        serviceUrl = where;
    }

    HttpClient http;
    http.setTimeout(std::chrono::milliseconds(timeoutMs));
    // The proxy is the fake server itself, with the user "user" and a wrong password, so its 407
    // or 401 reaches the client as a proxy's answer.
    if (viaProxy)
        http.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                    m_service->port(), QStringLiteral("user"),
                                    QStringLiteral("wrong")));
    PrepareRequestHeaders(http, Maker::HomePage);
    // TranslateText classifies the failure and RequestTranslation gives the raw text; each sends
    // its own request, so the server is asked twice per row.
    const TranslationOutcome outcome = TranslateText(http, serviceUrl, QStringLiteral("Hello"),
                                                     QStringLiteral("en"), QStringLiteral("vi"));
    const QString text = RequestTranslation(http, serviceUrl, QStringLiteral("Hello"),
                                            QStringLiteral("en"), QStringLiteral("vi"));
    // The message shows the raw text, so a wrong failure kind can be diagnosed from the test log.
    QVERIFY2(
        int(outcome.failure) == failure,
        qPrintable(
            QStringLiteral("failure %1, the client said: %2").arg(int(outcome.failure)).arg(text)));
    if (!answer.isNull())
        QCOMPARE(text, answer);
    if (failure == int(Failure::None)) {
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.result, QStringLiteral("ok"));
        return;
    }
    // The first line stays the fixed text of the translation's own failure.
    QCOMPARE(outcome.error, QString::fromLatin1(failure == int(Failure::ConnectionClosed)
                                                    ? Translation::ConnectionClosedText
                                                    : Translation::ParseFailedText));
    QCOMPARE(outcome.result, QString());
    // The client is no longer busy after any failure, so it can take the next request.
    QVERIFY(!http.isBusy());
}

void TestRequest::cancelEndsOnlyTheRequestUnderWay()
{
    m_service->setResponse(Response::never());
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    // cancel() with no request under way must not leave a pending cancellation that would end the
    // next request.
    http.cancel(); // nothing under way: no effect
    // Cancels as soon as the server receives the request, so TranslateText has to return Cancelled
    // instead of waiting.
    connect(m_service, &FakeService::requestReceived, &http, [&http] { http.cancel(); });
    const TranslationOutcome cancelled =
        TranslateText(http, m_service->baseUrl(), QStringLiteral("x"), QStringLiteral("en"),
                      QStringLiteral("vi"));
    QCOMPARE(int(cancelled.failure), int(Failure::Cancelled));
    QVERIFY(!http.isBusy());

    // Unlike abort(), the next request goes out and is answered.
    m_service->disconnect(&http);
    m_service->setResponse(Response::translation({QStringLiteral("ok")}));
    const TranslationOutcome next = TranslateText(http, m_service->baseUrl(), QStringLiteral("y"),
                                                  QStringLiteral("en"), QStringLiteral("vi"));
    QCOMPARE(int(next.failure), int(Failure::None));
    QCOMPARE(next.result, QStringLiteral("ok"));
    // Both requests reached the server, so cancel() stopped only the request that was under way.
    QCOMPARE(m_service->requests().size(), 2);
}

void TestRequest::splitForPost_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxPiece");
    QTest::addColumn<QStringList>("pieces");

    // The split prefers the last sentence end within maxPiece, taking the blanks after it;
    // otherwise the last line break, then the last blank, and only then a cut at a character
    // boundary. The pieces always join back to the text.
    QTest::newRow("empty") << QString() << 10 << QStringList();
    QTest::newRow("fits whole") << QStringLiteral("One. Two.") << 9
                                << QStringList{QStringLiteral("One. Two.")};
    // With a maximum of 12: "One. " ends at the sentence end. "Two three four" (14) has no
    // sentence end or break in its first 12 characters, so it is cut after the last blank as "Two
    // three ", and "four" is left.
    QTest::newRow("sentence end, else blank")
        << QStringLiteral("One. Two three four") << 12
        << QStringList{QStringLiteral("One. "), QStringLiteral("Two three "),
                       QStringLiteral("four")};
    QTest::newRow("the last sentence end")
        << QStringLiteral("Why? Yes! No") << 10
        << QStringList{QStringLiteral("Why? Yes! "), QStringLiteral("No")};
    QTest::newRow("sentence end before a line break")
        << QStringLiteral("Line one.\r\nline two") << 14
        << QStringList{QStringLiteral("Line one.\r\n"), QStringLiteral("line two")};
    QTest::newRow("sentence end wins over a later line break")
        << QStringLiteral("A. b c\r\nd e f") << 10
        << QStringList{QStringLiteral("A. "), QStringLiteral("b c\r\nd e f")};
    QTest::newRow("blanks after a sentence end stay with it")
        << QStringLiteral("Hi.   There you") << 9
        << QStringList{QStringLiteral("Hi.   "), QStringLiteral("There you")};
    QTest::newRow("line break wins over a later blank")
        << QStringLiteral("ab cd\r\nef gh ij") << 12
        << QStringList{QStringLiteral("ab cd\r\n"), QStringLiteral("ef gh ij")};
    // In "Pi is 3.14", the dot is followed by a digit and not by a blank or a break, so the cut
    // falls at the blank before 3.14.
    QTest::newRow("a decimal point ends no sentence")
        << QStringLiteral("Pi is 3.14 ok") << 10
        << QStringList{QStringLiteral("Pi is "), QStringLiteral("3.14 ok")};
    // With a maximum of 3, "ab\r" would split CR from LF, so the cut falls before the CR; "\r\n"
    // then ends in a line break and becomes a piece of its own.
    QTest::newRow("CR LF stays together")
        << QStringLiteral("ab\r\ncd") << 3
        << QStringList{QStringLiteral("ab"), QStringLiteral("\r\n"), QStringLiteral("cd")};
    QTest::newRow("hard cut") << QStringLiteral("abcdefghij") << 4
                              << QStringList{QStringLiteral("abcd"), QStringLiteral("efgh"),
                                             QStringLiteral("ij")};
    // The first four units would split the surrogate pair, so the first piece ends after "abc";
    // the next piece is a hard cut of four units with the whole pair.
    QTest::newRow("surrogate pair at the limit")
        << QStringLiteral("abc\U0001F600def") << 4
        << QStringList{QStringLiteral("abc"), QStringLiteral("\U0001F600de"), QStringLiteral("f")};
    // ệ decomposed: e, dot below, circumflex.
    QTest::newRow("combining marks at the limit")
        << QStringLiteral("Vie\u0323\u0302tx") << 4
        << QStringList{QStringLiteral("Vi"), QStringLiteral("e\u0323\u0302t"), QStringLiteral("x")};
    // The blank with the acute on it is one character; it ends exactly at the limit and is taken
    // whole as the blank to cut after.
    QTest::newRow("a mark on a blank stays with it")
        << QStringLiteral("ab \u0301cd") << 4
        << QStringList{QStringLiteral("ab \u0301"), QStringLiteral("cd")};
    // Only a character longer than a piece is cut, and then still never inside a code point.
    QTest::newRow("one character longer than a piece")
        << QStringLiteral("a\u0301\u0301\u0301\u0301") << 3
        << QStringList{QStringLiteral("a\u0301\u0301"), QStringLiteral("\u0301\u0301")};
    // The boundary finder sees a character boundary anywhere in Thai (and Khmer, Lao,
    // Myanmar, Tibetan, Indic): the splitter's own rules must hold regardless.
    const QString ko(QChar(0x0E01)); // ก
    // For Thai, the boundary finder would allow a cut anywhere, so the splitter itself must keep
    // surrogate pairs, CR LF, and a letter with its mark together.
    QTest::newRow("Thai, a surrogate pair at the limit")
        << ko.repeated(3) + QStringLiteral("\U0001F600") + ko << 4
        << QStringList{ko.repeated(3), QStringLiteral("\U0001F600") + ko};
    QTest::newRow("Thai, CR LF at the limit")
        << ko.repeated(3) + QStringLiteral("\r\n") + ko << 4
        << QStringList{ko.repeated(3), QStringLiteral("\r\n") + ko};
    QTest::newRow("Thai, a mark at the limit") // an acute accent on ก
        << ko.repeated(4) + QChar(0x0301) + ko << 4
        << QStringList{ko.repeated(3), ko + QChar(0x0301) + ko};
    // At the real piece length, the emoji straddles the limit, so the first piece stops one letter
    // short and the pair moves whole into the second piece.
    QTest::newRow("Thai, an emoji at the service's limit")
        << ko.repeated(4'999) + QStringLiteral("\U0001F600") + ko.repeated(100)
        << int(Translation::MaxPieceLength)
        << QStringList{ko.repeated(4'999), QStringLiteral("\U0001F600") + ko.repeated(100)};
    // U+1D165 is a combining mark encoded as a surrogate pair. With a maximum of 2, each pair goes
    // whole, so the pieces are one, two, and two units long.
    QTest::newRow("marks beyond the BMP on a character longer than a piece")
        << QStringLiteral("a\U0001D165\U0001D165") << 2
        << QStringList{QStringLiteral("a"), QStringLiteral("\U0001D165"),
                       QStringLiteral("\U0001D165")};
}

void TestRequest::splitForPost()
{
    QFETCH(QString, text);
    QFETCH(int, maxPiece);
    QFETCH(QStringList, pieces);

    const QStringList actual = Translation::splitForPost(text, maxPiece);
    QCOMPARE(actual, pieces);
    // Joining the pieces gives back the text, so the split neither drops nor repeats anything.
    QCOMPARE(actual.join(QString()), text);
}

void TestRequest::characterBoundaries_data()
{
    QTest::addColumn<QString>("text");

    const QString prose = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    // Three people joined by zero-width joiners, which make one character of eight units.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QStringLiteral("\U0001F1FB\U0001F1F3"); // two regional indicators
    QTest::newRow("prose") << prose.repeated(40);
    QTest::newRow("decomposed Vietnamese") << QStringLiteral("Vie\u0323\u0302t Nam ").repeated(150);
    QTest::newRow("emoji sequences in prose") << (prose + family + u' ' + flag).repeated(30);
    // Runs longer than the window reaches back: the pairs of regional indicators and the
    // marks on one letter are only told apart from the run's start.
    QTest::newRow("a long run of regional indicators")
        << prose + u'x' + QStringLiteral("\U0001F1FB") + flag.repeated(700) + prose;
    // 3,000 combining acutes on one letter form a single character, with no boundary inside the
    // run.
    QTest::newRow("a long run of marks") << prose + u'a' + QString(3'000, QChar(0x0301)) + prose;
    QTest::newRow("Thai") << QString(5'000, QChar(0x0E01));
    // Blanks and marks take the script of the letters before them, or at the start of a text
    // of the first letter after them: Thai here, where Qt sees a boundary after every character.
    QTest::newRow("blanks and marks between Latin and Thai")
        << u'a' + QStringLiteral("  \U0001D165").repeated(150) + QString(20, QChar(0x0E32)) + prose;
    QTest::newRow("CR LF") << QStringLiteral("ab\r\ncd").repeated(500);
}

// The windowed finder sees every boundary that a finder over the whole text sees, asked
// in the order a split asks (from the end of a piece backwards) and in any other.
void TestRequest::characterBoundaries()
{
    QFETCH(QString, text);
    // The reference is a finder that sees the whole text, asked about each position anew.
    QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
    const auto expected = [&](qsizetype at) {
        whole.setPosition(at);
        return whole.isAtBoundary();
    };
    Translation::CharacterBoundaries backwards(text);
    // Every position from the end down to 0, in the order a split asks from a piece's end.
    for (qsizetype at = text.size(); at >= 0; --at)
        QVERIFY2(backwards.isAtBoundary(at) == expected(at), qPrintable(QString::number(at)));
    Translation::CharacterBoundaries jumping(text);
    // text.size() + 1 probes whose position steps by 997 and wraps modulo size + 1, so consecutive
    // questions are far apart and often go backwards.
    for (qsizetype step = 0, at = 0; step <= text.size();
         ++step, at = (at + 997) % (text.size() + 1))
        QVERIFY2(jumping.isAtBoundary(at) == expected(at), qPrintable(QString::number(at)));
}

void TestRequest::cleanResult_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("clean");

    // The result is composed to NFC. U+200B is removed, even between a letter and its mark, which
    // then compose into á.
    QTest::newRow("decomposed Vietnamese composed")
        << QStringLiteral("Vie\u0323\u0302t Nam") << QStringLiteral("Việt Nam");
    QTest::newRow("zero-width spaces removed")
        << QStringLiteral("Xin\u200B chào\u200B") << QStringLiteral("Xin chào");
    QTest::newRow("zero-width space between a letter and its mark")
        << QStringLiteral("a\u200B\u0301") << QStringLiteral("\u00E1");
    // Markup, U+200C, and the no-break space pass through unchanged.
    QTest::newRow("markup and other invisible marks kept")
        << QStringLiteral("a<br>b\u200Cc\u00A0d") << QStringLiteral("a<br>b\u200Cc\u00A0d");
}

void TestRequest::cleanResult()
{
    QFETCH(QString, result);
    QFETCH(QString, clean);
    QCOMPARE(Translation::cleanResult(result), clean);
}

void TestRequest::postOnTheWire()
{
    // Nine characters of Vietnamese plus MaxGetUrlLength letters cannot fit any GET URL, so the
    // request must be a POST.
    const QString text = QStringLiteral("Việt Nam ") + QString(Translation::MaxGetUrlLength, u'x');
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    const TranslationOutcome outcome =
        TranslateText(http, Params.ServiceURL, text, QStringLiteral("vi"), QStringLiteral("en"));
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.result, QStringLiteral("ok"));

    QCOMPARE(m_service->requests().size(), 1);
    const FakeService::Request &request = m_service->requests().first();
    // The body is q= with the same encoding as in a GET URL; the query itself carries every
    // parameter except q.
    const QByteArray body = "q=Vi%E1%BB%87t+Nam+" + QByteArray(Translation::MaxGetUrlLength, 'x');
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/translate_a/single?client=gtx&sl=vi&tl=en&dt=t&dj=1"
                                        "&ie=UTF-8&oe=UTF-8"));
    QCOMPARE(request.body, body);
    // The fixed headers as for a GET, the Content-Type only once, and the body's length.
    const QByteArray expectedHead =
        "POST " + request.target + " HTTP/1.1\r\n" +
        "Connection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Cache-control: no-cache\r\n"
        "Pragma: no-cache\r\n"
        "Host: 127.0.0.1:" +
        QByteArray::number(m_service->port()) +
        "\r\n"
        "Accept: */*\r\n"
        "Accept-Language: en\r\n"
        "Referer: https://tranzora.org/\r\n"
        "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/534.13 "
        "(KHTML, like Gecko) Chrome/9.0.597.67 Safari/534\r\n"
        "Accept-Encoding: identity\r\n"
        "Content-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n";
    QCOMPARE(request.head, expectedHead);
}

void TestRequest::getOrPostAtTheLimit_data()
{
    QTest::addColumn<QString>("letter"); // fills the URL up to the limit exactly
    QTest::addColumn<QString>("tail");   // then comes this
    QTest::addColumn<QByteArray>("method");

    const QString a = QStringLiteral("a");
    const QString viet = QStringLiteral("ệ"); // nine characters in the URL: %E1%BB%87
    QTest::newRow("ASCII at the limit") << a << QString() << QByteArray("GET");
    QTest::newRow("ASCII one character over") << a << a << QByteArray("POST");
    QTest::newRow("Vietnamese at the limit") << viet << QString() << QByteArray("GET");
    QTest::newRow("Vietnamese one character over") << viet << a << QByteArray("POST");
    QTest::newRow("Vietnamese one letter over") << viet << viet << QByteArray("POST");
}

void TestRequest::getOrPostAtTheLimit()
{
    QFETCH(QString, letter);
    QFETCH(QString, tail);
    QFETCH(QByteArray, method);

    const QUrl empty =
        Translation::translationUrl(base(), {}, QStringLiteral("en"), QStringLiteral("vi"));
    // The URL length left for the encoded text: MaxGetUrlLength minus the length of the URL with
    // an empty q.
    const qsizetype room = Translation::MaxGetUrlLength - empty.toEncoded().size();
    // Encoded units per letter: 1 for 'a' and 9 for 'ệ'.
    const qsizetype cost = Translation::encodeQueryValue(letter).size();
    // Fills room exactly. For example, room 100 with 'ệ' gives 11 letters (99 units) plus one 'a'.
    // Any tail then goes past the limit.
    const QString text = letter.repeated(room / cost) + QString(room % cost, u'a') + tail;
    const QByteArray encoded = Translation::encodeQueryValue(text);

    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    const TranslationOutcome outcome =
        TranslateText(http, Params.ServiceURL, text, QStringLiteral("en"), QStringLiteral("vi"));
    QCOMPARE(outcome.result, QStringLiteral("ok"));

    QCOMPARE(m_service->requests().size(), 1);
    const FakeService::Request &request = m_service->requests().first();
    QCOMPARE(request.method, method);
    if (method == "GET") {
        // A URL exactly at the limit is still sent as a GET.
        QCOMPARE(empty.toEncoded().size() + encoded.size(), Translation::MaxGetUrlLength);
        QCOMPARE(request.target,
                 empty.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + encoded);
        QVERIFY(request.body.isEmpty());
    } else {
        // A POST leaves q out of the query and sends it only in the body.
        QVERIFY(!request.target.contains("&q="));
        QCOMPARE(request.body, "q=" + encoded);
    }
}

void TestRequest::longTextInPieces()
{
    const QString text = longText(12'000);
    const QStringList pieces = Translation::splitForPost(text);
    // 12,000 characters of the sample come out as three pieces.
    QCOMPARE(pieces.size(), 3);
    // Every piece but the last ends at a sentence end, with its blank or line break.
    for (const QString &piece : pieces.first(pieces.size() - 1)) {
        QVERIFY(piece.size() <= Translation::MaxPieceLength);
        QVERIFY2(piece.endsWith(QLatin1String(". ")) || piece.endsWith(QLatin1String("? ")) ||
                     piece.endsWith(QLatin1String("!\r\n")),
                 qPrintable(piece.right(10)));
    }

    int answered = 0;
    // Each answer carries its running number, so the joined result shows that the pieces are sent
    // and joined in order with nothing between them.
    m_service->setHandler([&answered](const FakeService::Request &) {
        ++answered;
        return Response::translation({QStringLiteral("<%1> ").arg(answered)});
    });
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    // A U+0000 is left out before the text is cut, as it is left out of the q of a GET.
    const TranslationOutcome outcome =
        TranslateText(http, Params.ServiceURL, text.first(100) + QChar(0) + text.mid(100),
                      QStringLiteral("en"), QStringLiteral("vi"));
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.result, QStringLiteral("<1> <2> <3> "));

    // Every piece goes to the same query-only URL.
    const QUrl url = Translation::postUrl(base(), QStringLiteral("en"), QStringLiteral("vi"));
    QCOMPARE(m_service->requests().size(), 3);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const FakeService::Request &request = m_service->requests().at(i);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
        QCOMPARE(request.body, "q=" + Translation::encodeQueryValue(pieces.at(i)));
    }
}

void TestRequest::failingPieceFailsTheWhole_data()
{
    // The number of the failing piece, counting from 1.
    QTest::addColumn<int>("failing"); // the piece that fails, from 1
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("error");

    const QString parseFailed = QString::fromLatin1(Translation::ParseFailedText);
    // Whatever the failure, the whole text reports ParseFailedText, except a hang-up, which
    // reports ConnectionClosedText.
    QTest::newRow("second piece 503")
        << 2 << Response::text(503, "Service Unavailable") << parseFailed;
    QTest::newRow("second piece hang-up") << 2 << Response::closeWithoutAnswer()
                                          << QString::fromLatin1(Translation::ConnectionClosedText);
    QTest::newRow("last piece not JSON")
        << 3 << Response::text(200, "OK", "<html>busy</html>") << parseFailed;
    QTest::newRow("first piece without sentences")
        << 1 << Response::json(R"({"src":"en"})") << parseFailed;
}

void TestRequest::failingPieceFailsTheWhole()
{
    QFETCH(int, failing);
    QFETCH(Response, response);
    QFETCH(QString, error);

    const QString text = longText(12'000);
    const QStringList pieces = Translation::splitForPost(text);
    // The failing piece is recognized by its exact body, so it fails every time it is sent.
    const QByteArray failingBody = Translation::postBody(pieces.at(failing - 1));
    // The failing piece fails every time: Qt sends a request once more when the connection
    // closed before any answer.
    m_service->setHandler([&](const FakeService::Request &request) {
        return request.body == failingBody ? response
                                           : Response::translation({QStringLiteral("ok ")});
    });
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    const TranslationOutcome outcome =
        TranslateText(http, Params.ServiceURL, text, QStringLiteral("en"), QStringLiteral("vi"));
    // One failing piece gives an empty result, and the pieces translated before it are discarded.
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.result, QString());
    // The pieces after the failing one are not sent.
    QList<QByteArray> sent;
    for (const QString &piece : pieces.first(failing))
        sent.append(Translation::postBody(piece));
    // Every request sent carries one of the pieces up to the failing one, including any request
    // sent again.
    for (const auto &request : m_service->requests())
        QVERIFY(sent.contains(request.body));
    // The failing piece is the last request sent.
    QCOMPARE(m_service->requests().last().body, failingBody);
}

void TestRequest::applyProxySettings_data()
{
    QTest::addColumn<bool>("noProxy");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("appliedPort");
    QTest::addColumn<QString>("user");

    // With NoProxy set, the address, port, and user are ignored: the type is NoProxy, the host
    // empty, the port 0, and the user empty.
    QTest::newRow("direct ignores the fields")
        << true << QStringLiteral("8080") << QString() << int(QNetworkProxy::NoProxy) << QString()
        << 0 << QString();
    QTest::newRow("manual") << false << QStringLiteral("8080") << QString()
                            << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.lan") << 8080
                            << QStringLiteral("ann");
    // The port is read as an integer with a base prefix: 0x1F90 is 8080.
    QTest::newRow("hexadecimal port")
        << false << QStringLiteral("0x1F90") << QString() << int(QNetworkProxy::HttpProxy)
        << QStringLiteral("proxy.lan") << 8080 << QStringLiteral("ann");
    // The host is taken before the port fails; the rest keeps its previous values.
    QTest::newRow("port not a number")
        << false << QStringLiteral("80a") << QStringLiteral("'80a' is not a valid integer value")
        << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.lan") << 3128
        << QStringLiteral("old");
    QTest::newRow("empty port") << false << QString()
                                << QStringLiteral("'' is not a valid integer value")
                                << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.lan")
                                << 3128 << QStringLiteral("old");
    // 70000 is a valid integer but above 65535, so it fails as a port number.
    QTest::newRow("port out of range")
        << false << QStringLiteral("70000") << QStringLiteral("'70000' is not a valid port number")
        << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.lan") << 3128
        << QStringLiteral("old");
}

void TestRequest::applyProxySettings()
{
    QFETCH(bool, noProxy);
    QFETCH(QString, port);
    QFETCH(QString, error);
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, appliedPort);
    QFETCH(QString, user);

    HttpClient http;
    // A previous proxy, so the fields a failing port leaves unchanged can be seen.
    http.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("old.lan"), 3128,
                                QStringLiteral("old"), QStringLiteral("oldpw")));
    TParams params;
    params.NoProxy = noProxy;
    params.Address = QStringLiteral("proxy.lan");
    params.Port = port;
    params.UserName = QStringLiteral("ann");
    // A password with '=' and a blank must come through unchanged.
    params.Password = QStringLiteral("p=w d");

    // Stays empty when nothing is thrown, so each row compares the exact message, or its absence,
    // with the expected error.
    QString raised;
    try {
        ApplyProxySettings(http, params);
    } catch (const TzError &e) {
        raised = e.message();
    }
    QCOMPARE(raised, error);
    QCOMPARE(int(http.proxy().type()), type);
    QCOMPARE(http.proxy().hostName(), host);
    QCOMPARE(int(http.proxy().port()), appliedPort);
    QCOMPARE(http.proxy().user(), user);
    if (error.isEmpty() && !noProxy)
        QCOMPARE(http.proxy().password(), QStringLiteral("p=w d"));
}

// A core application without a GUI is enough here: the client, the fake server, and their timers
// only need the event loop.
QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
