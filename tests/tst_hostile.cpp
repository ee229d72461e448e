// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A service that means harm, or is broken in a way that looks like it: answers that drip,
// never end, lie about their length, or are far longer than any translation. Each must end
// as a failure, soon, without the program holding what the service sends.
#include "app/core/Maker.h"
#include "FakeService.h"
#include "TestFiles.h"
#include "translation/Decode.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using Response = FakeService::Response;
using Translation::Failure;

namespace {

// Starts the peak anew at what the process holds now.
bool resetPeak()
{
    // Returns false wherever this file cannot be opened or the write does not take its single
    // byte; answers() then skips the memory bound rather than measuring from a stale peak.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class TestHostile final : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void answers_data();
    void answers();

private:
    // Made anew by init() for each data row, so requests() and bytesSent() count only the current
    // row's traffic.
    std::unique_ptr<FakeService> m_service;
};

void TestHostile::init()
{
    m_service = std::make_unique<FakeService>();
    // A row cannot run without a listening service, so init() fails the row at once.
    QVERIFY(m_service->listen());
}

void TestHostile::answers_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("length"); // of the text sent
    // Held as int, so the enum values are compared as plain numbers in answers().
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("message"); // the client's, where it says what happened

    const QByteArray json = R"({"sentences":[{"trans":"Xin chào thế giới, một câu dài"}]})";
    Response drip = Response::json(json);
    // The body alone is over 50 bytes, so at 20 ms a byte it needs more than 1 s: each byte comes
    // well inside the 500 ms timeout, and only the 1 s deadline can end it.
    drip.dripMs = 20;
    QTest::newRow("a byte at a time") << drip << 5 << int(Failure::TimedOut) << 1
                                      << QStringLiteral("The answer took longer than 1 s.");
    Response endlessDrip = Response::json({});
    endlessDrip.dripMs = 20;
    endlessDrip.keepOpen = true;
    QTest::newRow("a byte at a time, for ever")
        << endlessDrip << 5 << int(Failure::TimedOut) << 1
        << QStringLiteral("The answer took longer than 1 s.");
    // Chunks that never end must be cut off by a size cap, not by time.
    Response endless = Response::json({});
    endless.endlessChunks = true;
    QTest::newRow("chunks without end") << endless << 5 << int(Failure::NotATranslation) << 1
                                        << QStringLiteral("The answer is larger than 2 MiB.");
    QTest::newRow("2 MiB for each piece of 100,000 characters")
        << Response::hugeTranslation(2 * 1024 * 1024 - 200) << 100'000
        << int(Failure::ResultTooLong) << 1 << QString();
    QTest::newRow("2 MiB for one word") << Response::hugeTranslation(2 * 1024 * 1024 - 200) << 5
                                        << int(Failure::ResultTooLong) << 1 << QString();
    // With 3000 characters sent, the rows put the limit at four times the length plus 1000: an
    // answer of 13,000 passes, one of 13,001 fails.
    QTest::newRow("four times the text and more")
        << Response::hugeTranslation(4 * 3000 + 1001) << 3000 << int(Failure::ResultTooLong) << 1
        << QString();
    QTest::newRow("four times the text: still a translation")
        << Response::hugeTranslation(4 * 3000 + 1000) << 3000 << int(Failure::None) << 1
        << QString();
    Response shortLength = Response::json(json);
    // The body is longer than the 20 bytes declared; the row expects NotATranslation, not a
    // success.
    shortLength.declaredLength = 20;
    QTest::newRow("declares less than it sends")
        << shortLength << 5 << int(Failure::NotATranslation) << 1 << QString();
    Response longLength = Response::json(json);
    longLength.declaredLength = 1000;
    QTest::newRow("declares more, then hangs up")
        << longLength << 5 << int(Failure::ConnectionClosed) << 1 << QString();
    // A copy of the row above whose connection stays open, so the client must fail by time instead
    // of on the hang-up.
    Response longLengthOpen = longLength;
    longLengthOpen.keepOpen = true;
    QTest::newRow("declares more, then waits")
        << longLengthOpen << 5 << int(Failure::TimedOut) << 1 << QString();
}

void TestHostile::answers()
{
    QFETCH(Response, response);
    QFETCH(int, length);
    QFETCH(int, failure);
    QFETCH(int, requests);
    QFETCH(QString, message);

    m_service->setResponse(response);
    HttpClient http;
    PrepareRequestHeaders(http, Maker::HomePage);
    // Both limits are set before the call: 500 ms for the timeout, 1 s for the deadline that the
    // expected messages name.
    http.setTimeout(std::chrono::milliseconds(500));
    http.setDeadline(std::chrono::seconds(1));
    // The peak is reset before the baseline is read, so the growth counts only this translation.
    const bool measured = resetPeak();
    const qint64 before = peakMemoryKiB();
    QElapsedTimer clock;
    clock.start();
    const TranslationOutcome outcome = TranslateText(http, m_service->baseUrl(), longText(length),
                                                     QStringLiteral("en"), QStringLiteral("vi"));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(int(outcome.failure), failure);
    // One request per row: a failure must not be answered by sending the text again.
    QCOMPARE(m_service->requests().size(), requests);
    // The message check sends a second request, so it comes after the request count has been
    // compared.
    if (!message.isEmpty())
        QCOMPARE(RequestTranslation(http, m_service->baseUrl(), longText(length),
                                    QStringLiteral("en"), QStringLiteral("vi")),
                 message);
    // -1 marks a growth that could not be measured; the memory bound below is skipped then.
    const qint64 grown = measured ? peakMemoryKiB() - before : -1;
    qInfo("%lld ms, peak memory %lld KiB more, %lld bytes sent by the service", elapsed, grown,
          m_service->bytesSent());
    // Generous bounds, far from what a fault costs (minutes, hundreds of MiB).
    QVERIFY2(elapsed < 20'000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    if (measured)
        QVERIFY2(grown < 48 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
    QVERIFY2(m_service->bytesSent() < 64 * 1024 * 1024,
             qPrintable(QStringLiteral("the service sent %1 bytes").arg(m_service->bytesSent())));
}

// No GUI application is needed, since only network and decoding code runs.
QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
