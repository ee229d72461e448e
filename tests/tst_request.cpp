// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeService.h"

#include "app/Error.h"
#include "app/Settings.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"

#include <QNetworkProxy>
#include <QTest>
#include <QTimer>

using Response = FakeService::Response;

class TestRequest final : public QObject
{
    Q_OBJECT
private slots:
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

    void applyProxySettings_data();
    void applyProxySettings();

private:
    FakeService *m_service = nullptr;
};

void TestRequest::init()
{
    delete m_service;
    m_service = new FakeService(this);
    QVERIFY(m_service->listen());
    Params = TParams();
    Params.ServiceURL = m_service->baseUrl();
}

void TestRequest::encodeQueryValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("space") << QStringLiteral("a b") << QByteArray("a+b");
    QTest::newRow("plus and equals") << QStringLiteral("1+1=2") << QByteArray("1%2B1%3D2");
    QTest::newRow("comma, bang kept") << QStringLiteral("Hello, world!")
                                      << QByteArray("Hello%2C+world!");
    QTest::newRow("kept marks") << QStringLiteral("don't (really)*")
                                << QByteArray("don't+(really)*");
    QTest::newRow("all kept marks") << QStringLiteral("*@._-$!'()") << QByteArray("*@._-$!'()");
    QTest::newRow("latin letter") << QStringLiteral("é") << QByteArray("%C3%A9");
    QTest::newRow("vietnamese") << QStringLiteral("Việt") << QByteArray("Vi%E1%BB%87t");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QByteArray("a%0D%0Ab");
    QTest::newRow("tilde") << QStringLiteral("~") << QByteArray("%7E");
    QTest::newRow("printable marks escaped")
        << QStringLiteral("/:,+&=?#%;<>[]{}|\\^\"`")
        << QByteArray("%2F%3A%2C%2B%26%3D%3F%23%25%3B%3C%3E%5B%5D%7B%7D%7C%5C%5E%22%60");
    QTest::newRow("control and DEL") << QStringLiteral("\t\x7f") << QByteArray("%09%7F");
    QTest::newRow("NUL ends the value") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")
                                        << QByteArray("ab");
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestRequest::encodeQueryValue()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(Translation::encodeQueryValue(text), encoded);
}

void TestRequest::serviceBase_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base"); // empty: rejected

    QTest::newRow("empty means the default")
        << QString() << QString::fromLatin1(Translation::DefaultServiceURL);
    QTest::newRow("blank means the default")
        << QStringLiteral("  ") << QString::fromLatin1(Translation::DefaultServiceURL);
    QTest::newRow("loopback with port") << QStringLiteral("http://127.0.0.1:8080")
                                        << QStringLiteral("http://127.0.0.1:8080");
    QTest::newRow("mirror over https") << QStringLiteral("https://mirror.example/")
                                       << QStringLiteral("https://mirror.example/");
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:8080") << QString();
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1") << QString();
    QTest::newRow("no host") << QStringLiteral("http://") << QString();
}

void TestRequest::serviceBase()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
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

    QTest::newRow("English to Vietnamese")
        << QStringLiteral("Hello, world!") << QStringLiteral("en") << QStringLiteral("vi")
        << QByteArray("/translate_a/single?client=gtx&sl=en&tl=vi&dt=t&dj=1&ie=UTF-8&oe=UTF-8"
                      "&q=Hello%2C+world!");
    QTest::newRow("Vietnamese to English")
        << QStringLiteral("Việt Nam") << QStringLiteral("vi") << QStringLiteral("en")
        << QByteArray("/translate_a/single?client=gtx&sl=vi&tl=en&dt=t&dj=1&ie=UTF-8&oe=UTF-8"
                      "&q=Vi%E1%BB%87t+Nam");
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
    PrepareRequestHeaders(http);
    const QString answer = RequestTranslation(http, text, sl, tl);
    QVERIFY(answer.contains(QLatin1String("\"sentences\"")));

    QCOMPARE(m_service->requests().size(), 1);
    const FakeService::Request &request = m_service->requests().first();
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

    QTest::newRow("404") << Response::text(404, "Not Found", "<html>missing</html>")
                         << QStringLiteral("HTTP/1.1 404 Not Found");
    QTest::newRow("503") << Response::text(503, "Service Unavailable", "busy")
                         << QStringLiteral("HTTP/1.1 503 Service Unavailable");
    QTest::newRow("301 is not followed")
        << Response::redirect("http://127.0.0.1:1/elsewhere")
        << QStringLiteral("HTTP/1.1 301 Moved Permanently");
    QTest::newRow("body not UTF-8") << Response::json("{\"sentences\":[{\"trans\":\"\xff\xfe\"}]}")
                                    << QString();
    QTest::newRow("body not JSON") << Response::text(200, "OK", "plain words")
                                   << QStringLiteral("plain words");
    QTest::newRow("hang-up without an answer")
        << Response::closeWithoutAnswer() << QStringLiteral("Connection Closed Gracefully.");
}

void TestRequest::failuresBecomeText()
{
    QFETCH(Response, response);
    QFETCH(QString, answer);

    m_service->setResponse(response);
    HttpClient http;
    PrepareRequestHeaders(http);
    QCOMPARE(RequestTranslation(http, QStringLiteral("x"), QStringLiteral("en"),
                                QStringLiteral("vi")),
             answer);
    // A redirect is never followed to its target.
    for (const auto &request : m_service->requests())
        QVERIFY(request.target.startsWith("/translate_a/single?"));
}

void TestRequest::refusedConnectionBecomesText()
{
    const quint16 closedPort = m_service->port();
    delete m_service;
    m_service = nullptr;
    Params.ServiceURL = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);

    HttpClient http;
    PrepareRequestHeaders(http);
    const QString answer =
        RequestTranslation(http, QStringLiteral("x"), QStringLiteral("en"), QStringLiteral("vi"));
    QVERIFY2(answer.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(answer));
}

void TestRequest::cookiesKeptForTheRun()
{
    Response first = Response::translation({QStringLiteral("a")});
    first.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("NID=abc123; Path=/")));
    m_service->setResponse(first);

    HttpClient http;
    PrepareRequestHeaders(http);
    RequestTranslation(http, QStringLiteral("x"), QStringLiteral("en"), QStringLiteral("vi"));
    QVERIFY(m_service->requests().at(0).header("Cookie").isEmpty());

    PrepareRequestHeaders(http);
    RequestTranslation(http, QStringLiteral("y"), QStringLiteral("en"), QStringLiteral("vi"));
    QCOMPARE(m_service->requests().at(1).header("Cookie"), QByteArray("NID=abc123"));
    // The cookie follows the fixed headers.
    QVERIFY(m_service->requests().at(1).head.endsWith("Cookie: NID=abc123\r\n\r\n"));
}

void TestRequest::abortEndsAWaitingRequest()
{
    m_service->setResponse(Response::never());
    HttpClient http;
    PrepareRequestHeaders(http);
    connect(m_service, &FakeService::requestReceived, &http, [&http] { http.abort(); });
    const QString answer =
        RequestTranslation(http, QStringLiteral("x"), QStringLiteral("en"), QStringLiteral("vi"));
    QVERIFY(!answer.isEmpty());
    QVERIFY(!http.isBusy());
    // Nothing more is sent once the client was told to stop.
    RequestTranslation(http, QStringLiteral("y"), QStringLiteral("en"), QStringLiteral("vi"));
    QCOMPARE(m_service->requests().size(), 1);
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

    QTest::newRow("direct ignores the fields")
        << true << QStringLiteral("8080") << QString() << int(QNetworkProxy::NoProxy) << QString()
        << 0 << QString();
    QTest::newRow("manual") << false << QStringLiteral("8080") << QString()
                            << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.lan")
                            << 8080 << QStringLiteral("ann");
    QTest::newRow("hexadecimal port") << false << QStringLiteral("0x1F90") << QString()
                                      << int(QNetworkProxy::HttpProxy)
                                      << QStringLiteral("proxy.lan") << 8080
                                      << QStringLiteral("ann");
    // The host is taken before the port fails; the rest keeps its previous values.
    QTest::newRow("port not a number")
        << false << QStringLiteral("80a") << QStringLiteral("'80a' is not a valid integer value")
        << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.lan") << 3128
        << QStringLiteral("old");
    QTest::newRow("empty port") << false << QString()
                                << QStringLiteral("'' is not a valid integer value")
                                << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.lan")
                                << 3128 << QStringLiteral("old");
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
    http.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("old.lan"), 3128,
                                QStringLiteral("old"), QStringLiteral("oldpw")));
    TParams params;
    params.NoProxy = noProxy;
    params.Address = QStringLiteral("proxy.lan");
    params.Port = port;
    params.UserName = QStringLiteral("ann");
    params.Password = QStringLiteral("p=w d");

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

QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
