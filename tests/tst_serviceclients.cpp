// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A service that refuses some of the names a request gives as its client: what counts as a
// refusal, the order the names are tried in, and what the program remembers of it.
#include "app/core/Maker.h"
#include "FakeService.h"
#include "TestFiles.h"
#include "translation/Decode.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"
#include "translation/ServiceClients.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Response = FakeService::Response;
using Refusal = FakeService::Refusal;
using Translation::ClientChoice;
using Translation::Failure;

namespace {

// The body of FakeService's 429 refusal, reused as the page in the tables below: with it, even a
// 200 or a 503 counts as a refusal, as the rows of blockedAnswers_data show.
const QByteArray SorryPage = FakeService::refusal(Refusal::Sorry429).body;

// Turns a minute count into a fixed UTC instant, so refusal times and "now" in order_data compare
// in whole minutes; at(10) is ten minutes after at(0), and a later count never wraps into another
// day for the values used here.
QDateTime at(int minutes)
{
    return QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC).addSecs(minutes * 60);
}

} // namespace

// Registers Today with the meta-type system so it can be a QTest data column and be read back by
// QFETCH in fallOver.
Q_DECLARE_METATYPE(FakeService::Today)

class TestServiceClients final : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets a fresh FakeService, so the requests it records start empty, while m_http is
    // one member kept across tests and prepared anew here.
    void init();

    void blockedAnswers_data();
    void blockedAnswers();
    void order_data();
    void order();
    void fallOver_data();
    void fallOver();
    void choiceKeptForTheNextStart();
    void choiceBelongsToItsService();
    void cancelEndsThePause();
    void piecesWaitAfterARefusal();
    void checkClients();

private:
    // The client name of each request the fake service received, in arrival order; clearRequests
    // empties it between the steps of one test.
    QByteArrayList clientsAsked() const { return m_service->clients(); }
    // Translates from en to vi against the fake service through the shared HttpClient; the
    // ClientChoice is passed by reference so the test can see what it learned.
    TranslationOutcome translate(const QString &text, ClientChoice &clients)
    {
        return TranslateText(m_http, m_service->baseUrl(), text, QStringLiteral("en"),
                             QStringLiteral("vi"), clients);
    }

    std::unique_ptr<FakeService> m_service;
    HttpClient m_http;
};

void TestServiceClients::init()
{
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->listen());
    PrepareRequestHeaders(m_http, Maker::HomePage);
}

// The rows fix what counts as a refusal: a 429 always does; a 403 only with an HTML body, leading
// spaces allowed; a redirect only when /sorry/ is in its path, not its query; a 200 or a 503 only
// with the sorry page itself.
void TestServiceClients::blockedAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("blocked");

    const QByteArray json = R"({"sentences":[{"trans":"sorry"}]})";
    QTest::newRow("429 with the page") << 429 << SorryPage << QByteArray() << true;
    QTest::newRow("429 bare") << 429 << QByteArray() << QByteArray() << true;
    QTest::newRow("403 with the page") << 403 << SorryPage << QByteArray() << true;
    QTest::newRow("403 with any HTML page")
        << 403 << QByteArray("  <html><body>Forbidden</body></html>") << QByteArray() << true;
    QTest::newRow("403 in plain text") << 403 << QByteArray("Forbidden") << QByteArray() << false;
    QTest::newRow("302 to the sorry page")
        << 302 << QByteArray() << QByteArray("https://www.example.invalid/sorry/index?c=1") << true;
    QTest::newRow("301 elsewhere")
        << 301 << QByteArray() << QByteArray("https://example.invalid/translate") << false;
    QTest::newRow("302 with sorry only in its query")
        << 302 << QByteArray() << QByteArray("https://example.invalid/a?next=/sorry/") << false;
    QTest::newRow("200 with the page") << 200 << SorryPage << QByteArray() << true;
    QTest::newRow("200 with another page (a captive portal)")
        << 200 << QByteArray("<!DOCTYPE html><html><title>Log in</title></html>") << QByteArray()
        << false;
    QTest::newRow("200 translating the word sorry") << 200 << json << QByteArray() << false;
    QTest::newRow("503 bare") << 503 << QByteArray() << QByteArray() << false;
    QTest::newRow("503 with the page") << 503 << SorryPage << QByteArray() << true;
}

void TestServiceClients::blockedAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(bool, blocked);
    QCOMPARE(Translation::isBlockedAnswer(status, body, location), blocked);
}

// The rows fix the order. The client that answered comes first, then gtx, dict-chrome-ex and at. A
// client refused under ten minutes ago is left out: refused at 0, it is out at 9 and back at 10. A
// refusal time later than now is ignored.
void TestServiceClients::order_data()
{
    QTest::addColumn<QString>("answered"); // empty: none yet
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QList<int>>("refusedAt"); // minutes, one for each refused
    QTest::addColumn<int>("now");
    QTest::addColumn<QStringList>("order");

    const QString gtx = QStringLiteral("gtx");
    const QString dict = QStringLiteral("dict-chrome-ex");
    const QString at = QStringLiteral("at");
    QTest::newRow("nothing known")
        << QString() << QStringList() << QList<int>() << 0 << QStringList{gtx, dict, at};
    QTest::newRow("the one that answered first")
        << at << QStringList() << QList<int>() << 0 << QStringList{at, gtx, dict};
    QTest::newRow("refused lately: passed over")
        << dict << QStringList{gtx} << QList<int>{0} << 9 << QStringList{dict, at};
    QTest::newRow("refused long enough ago: tried again")
        << dict << QStringList{gtx} << QList<int>{0} << 10 << QStringList{dict, gtx, at};
    QTest::newRow("the one that answered, refused since")
        << dict << QStringList{dict} << QList<int>{5} << 6 << QStringList{gtx, at};
    // Refused at minutes 3, 1 and 2, asked at 4: dict-chrome-ex has the oldest refusal (minute 1),
    // so it alone is tried.
    QTest::newRow("all refused: only the one refused longest ago")
        << QString() << QStringList{gtx, dict, at} << QList<int>{3, 1, 2} << 4 << QStringList{dict};
    QTest::newRow("a clock set back does not hold a client back")
        << QString() << QStringList{gtx} << QList<int>{60} << 0 << QStringList{gtx, dict, at};
}

void TestServiceClients::order()
{
    QFETCH(QString, answered);
    QFETCH(QStringList, refused);
    QFETCH(QList<int>, refusedAt);
    QFETCH(int, now);
    QFETCH(QStringList, order);

    ClientChoice choice;
    if (!answered.isEmpty())
        choice.answered(answered);
    // refused and refusedAt are paired by index, so each row must give them the same length.
    for (qsizetype i = 0; i < refused.size(); ++i)
        choice.refused(refused[i], at(refusedAt[i]));
    QCOMPARE(choice.order(at(now)), order);
}

// By their names, the rows show a client that refuses is followed by the next in order, and the
// pieces of a long text go on with the one that answered. With 6000 characters, gtx and
// dict-chrome-ex refuse the first piece, at answers it and is asked straight away for the second.
void TestServiceClients::fallOver_data()
{
    QTest::addColumn<FakeService::Today>("today");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArrayList>("asked"); // the client of each request, in order

    using Today = FakeService::Today;
    const QByteArray gtx = "gtx";
    const QByteArray dict = "dict-chrome-ex";
    const QByteArray at = "at";
    QTest::newRow("429: the next client answers")
        << Today{} << 5 << int(Failure::None) << QByteArrayList{gtx, dict};
    QTest::newRow("403 with the page")
        << Today{Refusal::Html403} << 5 << int(Failure::None) << QByteArrayList{gtx, dict};
    QTest::newRow("redirect to the sorry page")
        << Today{Refusal::SorryRedirect} << 5 << int(Failure::None) << QByteArrayList{gtx, dict};
    QTest::newRow("a text sent in the body (POST)")
        << Today{} << 3000 << int(Failure::None) << QByteArrayList{gtx, dict};
    QTest::newRow("every client refused: one request to each")
        << Today{Refusal::Sorry429, true} << 5 << int(Failure::Blocked)
        << QByteArrayList{gtx, dict, at};
    QTest::newRow("every client refused: a long text stops after its first piece")
        << Today{Refusal::Sorry429, true} << 12000 << int(Failure::Blocked)
        << QByteArrayList{gtx, dict, at};
    QTest::newRow("refused for the first request only")
        << Today{Refusal::Sorry429, false, 1} << 5 << int(Failure::None)
        << QByteArrayList{gtx, dict};
    QTest::newRow("pieces go on with the client that answered")
        << Today{Refusal::Sorry429, false, 2} << 6000 << int(Failure::None)
        << QByteArrayList{gtx, dict, at, at};
}

// The handler echoes the sent text, so a translation that fell over to another client must still
// equal the input, and current() must name the last client asked.
void TestServiceClients::fallOver()
{
    QFETCH(FakeService::Today, today);
    QFETCH(int, length);
    QFETCH(int, failure);
    QFETCH(QByteArrayList, asked);

    m_service->setToday(today, [](const FakeService::Request &request) {
        return Response::translation({request.sentText()});
    });
    ClientChoice clients;
    const QString text = longText(length);
    const TranslationOutcome outcome = translate(text, clients);
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(clientsAsked(), asked);
    if (failure == int(Failure::None)) {
        QCOMPARE(outcome.result, text); // as if nothing had happened
        // Must match what order() would put first on the next request.
        QCOMPARE(clients.current(), QString::fromLatin1(asked.constLast()));
    } else {
        QCOMPARE(outcome.error, QString::fromLatin1(Translation::ParseFailedText));
    }
}

// The inner scope ends the first ClientChoice before next reads the same file, as a new start
// would. The first translation sees gtx refused and dict-chrome-ex answer, so next asks only
// dict-chrome-ex. The later all-refused step leaves out gtx, refused recently, so only two
// requests go out.
void TestServiceClients::choiceKeptForTheNextStart()
{
    QTemporaryDir folder;
    const QString state = folder.filePath(QLatin1String(ClientChoice::FileName));
    m_service->setToday({});
    {
        ClientChoice clients(state);
        QCOMPARE(int(translate(QStringLiteral("one"), clients).failure), int(Failure::None));
    }
    m_service->clearRequests();
    ClientChoice next(state); // as the next start reads it
    QCOMPARE(int(translate(QStringLiteral("two"), next).failure), int(Failure::None));
    QCOMPARE(clientsAsked(), QByteArrayList{"dict-chrome-ex"});

    // Every client refused: the next request asks once, not once for each.
    m_service->setToday({Refusal::Sorry429, true});
    m_service->clearRequests();
    QCOMPARE(int(translate(QStringLiteral("three"), next).failure), int(Failure::Blocked));
    QCOMPARE(clientsAsked().size(), 2); // dict-chrome-ex, at
    m_service->clearRequests();
    ClientChoice later(state);
    QCOMPARE(int(translate(QStringLiteral("four"), later).failure), int(Failure::Blocked));
    // gtx was refused by the first translation, earlier than the other two, so a choice read back
    // from the file tries it alone.
    QCOMPARE(clientsAsked(), QByteArrayList{"gtx"}); // refused longest ago
}

// The state file holds the choice of one service. A ClientChoice read from it for another service
// starts from the default order, so the other service gets a single request, from gtx.
void TestServiceClients::choiceBelongsToItsService()
{
    QTemporaryDir folder;
    const QString state = folder.filePath(QLatin1String(ClientChoice::FileName));
    m_service->setToday({});
    ClientChoice clients(state);
    translate(QStringLiteral("one"), clients);

    FakeService other;
    QVERIFY(other.listen());
    ClientChoice elsewhere(state);
    TranslateText(m_http, other.baseUrl(), QStringLiteral("two"), QStringLiteral("en"),
                  QStringLiteral("vi"), elsewhere);
    QCOMPARE(other.requests().size(), 1);
    QCOMPARE(other.requests().constFirst().client(), QByteArray("gtx"));

    // A damaged file is forgotten.
    QFile file(state);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"service\": ");
    file.close();
    ClientChoice damaged(state);
    damaged.load(m_service->baseUrl());
    QCOMPARE(damaged.current(), QStringLiteral("gtx"));
}

// A bare 503 is not a refusal, so the same client is asked again after a pause. Cancelling 100 ms
// after the first request arrives must end that pause: one request only, the client idle, and well
// under a second gone.
void TestServiceClients::cancelEndsThePause()
{
    // A busy service is asked again after a pause, which Escape ends as it ends a request.
    m_service->setResponse(Response::text(503, "Service Unavailable"));
    connect(m_service.get(), &FakeService::requestReceived, this,
            [this] { QTimer::singleShot(100, &m_http, [this] { m_http.cancel(); }); });
    ClientChoice clients;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(int(translate(QStringLiteral("x"), clients).failure), int(Failure::Cancelled));
    QCOMPARE(m_service->requests().size(), 1);
    QVERIFY(!m_http.isBusy());
    QVERIFY(clock.elapsed() < 900);
}

// The first request gets a 503 and the rest are echoed. 6000 characters go as two pieces, so gtx
// is asked three times: the failed try, its retry and the second piece. The elapsed time shows a
// pause before each of the last two.
void TestServiceClients::piecesWaitAfterARefusal()
{
    // Asked once more after a plain 503, and the next piece waits as well.
    int answered = 0;
    m_service->setHandler([&answered](const FakeService::Request &request) {
        if (++answered == 1)
            return Response::text(503, "Service Unavailable");
        return Response::translation({request.sentText()});
    });
    ClientChoice clients;
    const QString text = longText(6000);
    QElapsedTimer clock;
    clock.start();
    const TranslationOutcome outcome = translate(text, clients);
    QCOMPARE(outcome.result, text);
    QCOMPARE(clientsAsked(), (QByteArrayList{"gtx", "gtx", "gtx"}));
    QVERIFY(clock.elapsed() >= 2000); // a pause before the second try, one before the piece
}

// One request per client, in the default order, whatever each answers. The fake refuses gtx with a
// 429 and lets the other two answer with 200.
void TestServiceClients::checkClients()
{
    m_service->setToday({});
    const QList<Translation::ClientCheck> checks =
        Translation::checkClients(m_http, m_service->baseUrl());
    QCOMPARE(checks.size(), 3);
    using Verdict = Translation::ClientCheck::Verdict;
    QCOMPARE(checks[0].client, QStringLiteral("gtx"));
    QCOMPARE(checks[0].status, 429);
    QCOMPARE(int(checks[0].verdict), int(Verdict::Blocked));
    QCOMPARE(checks[1].status, 200);
    QCOMPARE(int(checks[1].verdict), int(Verdict::Answers));
    QCOMPARE(int(checks[2].verdict), int(Verdict::Answers));
    QCOMPARE(clientsAsked(), (QByteArrayList{"gtx", "dict-chrome-ex", "at"}));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServiceClients)
#include "tst_serviceclients.moc"
