// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeService.h"
#include "ProgramFolder.h"

#include "app/base/DialogSeams.h"
#include "app/panes/HtmlPane.h"
#include "app/Loading.h"
#include "app/settings/Settings.h"
#include "app/frm_Main.h"
#include "localization/SMLMsgLangRes.h"
#include "translation/Decode.h"
#include "translation/Request.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Response = FakeService::Response;
using namespace Qt::StringLiterals;

// The Translate command on the real main window, against a fake service on loopback.
class TestTranslate final : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void blankSourceSendsNothing();
    void directionChoosesLanguages_data();
    void directionChoosesLanguages();
    void outcomeInResultPane_data();
    void outcomeInResultPane();
    void autoCopy_data();
    void autoCopy();
    void animationRunsOnlyDuringTheRequest();
    void missingResourceLibrary();
    void closingAbandonsTheRequest();
    void sourceSentAsTyped();
    void longTextTranslatedWhole();
    void closingDuringAPieceShowsNoHalf();
    void nulsLeftOut();
    void sourceLengthLimit_data();
    void sourceLengthLimit();

private:
    void translate(const QString &source);
    HtmlPane *E1() const { return m_window->findChild<HtmlPane *>(QStringLiteral("E1")); }
    HtmlPane *e2() const { return m_window->findChild<HtmlPane *>(QStringLiteral("e2")); }
    QString statusMessage() const
    {
        return m_window->findChild<QStatusBar *>(QStringLiteral("Bar"))->currentMessage();
    }
    QString msg(const char *name) const
    {
        return m_window->smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
    }

    std::unique_ptr<ProgramFolder> m_dir;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TfrmMain> m_window;
    QStringList m_messages;
};

void TestTranslate::init()
{
    m_dir = std::make_unique<ProgramFolder>();
    QVERIFY(m_dir->isValid());
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->listen());
    m_messages.clear();
    MessageBox::setRecorder([this](const QString &, const QString &text) { m_messages << text; });

    m_window = std::make_unique<TfrmMain>();
    WriteIniString(SettingsFile, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   m_service->baseUrl());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(Params.ServiceURL, m_service->baseUrl());
}

void TestTranslate::cleanup()
{
    m_window.reset();
    MessageBox::setRecorder(nullptr);
    m_dir.reset();
}

void TestTranslate::translate(const QString &source)
{
    E1()->SetText(source);
    m_window->findChild<QPushButton *>(QStringLiteral("btnTranslate"))->click();
}

void TestTranslate::blankSourceSendsNothing()
{
    m_window->activateWindow();
    E1()->setFocus();
    e2()->SetSource(QStringLiteral("<div>kept</div>"));
    m_window->FCopyBuffer = QStringLiteral("buffer");
    m_window->FSourceText = QStringLiteral("old");

    translate(QStringLiteral(" \t\r\n  \r\n"));

    QVERIFY(m_service->requests().isEmpty());
    QCOMPARE(m_window->FSourceText, QString());
    QCOMPARE(e2()->GetText(), QStringLiteral("kept"));
    QCOMPARE(m_window->FCopyBuffer, QStringLiteral("buffer"));
    QTRY_VERIFY(e2()->hasFocus());
}

void TestTranslate::directionChoosesLanguages_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("languages");

    QTest::newRow("0: English to Vietnamese") << 0 << QByteArray("&sl=en&tl=vi&");
    QTest::newRow("1: Vietnamese to English") << 1 << QByteArray("&sl=vi&tl=en&");
    QTest::newRow("2 from a hand-edited file") << 2 << QByteArray("&sl=vi&tl=en&");
}

void TestTranslate::directionChoosesLanguages()
{
    QFETCH(int, direction);
    QFETCH(QByteArray, languages);

    Params.Direction = direction;
    translate(QStringLiteral("  Hello\r\n"));

    QCOMPARE(m_service->requests().size(), 1);
    const QByteArray target = m_service->requests().first().target;
    QVERIFY2(target.contains(languages), target.constData());
    // The trimmed text is what is sent.
    QVERIFY(target.endsWith("&q=Hello"));
    QCOMPARE(m_window->FSourceText, QStringLiteral("Hello"));
}

void TestTranslate::outcomeInResultPane_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("shown");

    QTest::newRow("sentences joined")
        << Response::translation({QStringLiteral("Xin chào. "), QStringLiteral("Bạn khỏe không?")})
        << QStringLiteral("Xin chào. Bạn khỏe không?");
    QTest::newRow("CR LF escape becomes a line break")
        << Response::json(R"({"sentences":[{"trans":"one\r\ntwo"}]})")
        << QStringLiteral("one\r\ntwo");
    QTest::newRow("empty sentences") << Response::json(R"({"sentences":[]})") << QString();
    QTest::newRow("\\u003d shows =")
        << Response::json(R"({"sentences":[{"trans":"a \\u003d b"}]})") << QStringLiteral("a = b");
    QTest::newRow("\\U0026LT; shows <")
        << Response::json(R"({"sentences":[{"trans":"x \\U0026LT; y \\u0026gt; z"}]})")
        << QStringLiteral("x < y > z");
    QTest::newRow("markup in a result is text")
        << Response::json(R"({"sentences":[{"trans":"<b>bold</b> &amp; plain"}]})")
        << QStringLiteral("<b>bold</b> &amp; plain");
    QTest::newRow("decomposed answer shown composed")
        << Response::translation({QStringLiteral("Vie\u0323\u0302t Nam")})
        << QStringLiteral("Việt Nam");
    QTest::newRow("zero-width spaces removed")
        << Response::translation({QStringLiteral("Xin\u200B chào\u200B")})
        << QStringLiteral("Xin chào");
    QTest::newRow("404") << Response::text(404, "Not Found")
                         << QString::fromLatin1(Translation::ParseFailedText);
    QTest::newRow("503") << Response::text(503, "Service Unavailable")
                         << QString::fromLatin1(Translation::ParseFailedText);
    QTest::newRow("redirect") << Response::redirect("http://127.0.0.1:1/")
                              << QString::fromLatin1(Translation::ParseFailedText);
    QTest::newRow("not JSON") << Response::text(200, "OK", "<html>hello</html>")
                              << QString::fromLatin1(Translation::ParseFailedText);
    QTest::newRow("not UTF-8") << Response::json("\xff\xfe{}")
                               << QString::fromLatin1(Translation::ParseFailedText);
    QTest::newRow("hang-up") << Response::closeWithoutAnswer()
                             << QString::fromLatin1(Translation::ConnectionClosedText);
}

void TestTranslate::outcomeInResultPane()
{
    QFETCH(Response, response);
    QFETCH(QString, shown);

    m_service->setResponse(response);
    translate(QStringLiteral("Hello"));

    QCOMPARE(e2()->GetText(), shown);
    // Every outcome is a document of the charset header and one div.
    QVERIFY(e2()->GetSourceHTML().contains(QLatin1String("charset"), Qt::CaseInsensitive));
    QVERIFY(m_messages.isEmpty());
}

void TestTranslate::autoCopy_data()
{
    QTest::addColumn<bool>("autoCopy");
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("buffer");

    const Response ok = Response::translation({QStringLiteral("Xin chào")});
    QTest::newRow("on, success") << true << ok << QStringLiteral("Xin chào");
    QTest::newRow("on, the result as shown")
        << true << Response::translation({QStringLiteral("Xin\u200B cha\u0300o")})
        << QStringLiteral("Xin chào");
    QTest::newRow("on, failure empties both") << true << Response::text(503, "Busy") << QString();
    QTest::newRow("off leaves both") << false << ok << QStringLiteral("before");
}

void TestTranslate::autoCopy()
{
    QFETCH(bool, autoCopy);
    QFETCH(Response, response);
    QFETCH(QString, buffer);

    Params.AutoCopy = autoCopy;
    m_window->FCopyBuffer = QStringLiteral("before");
    m_window->FResultText = QStringLiteral("before");
    m_service->setResponse(response);
    translate(QStringLiteral("Hello"));

    QCOMPARE(m_window->FCopyBuffer, buffer);
    QCOMPARE(m_window->FResultText, buffer);
}

void TestTranslate::animationRunsOnlyDuringTheRequest()
{
    auto *image = m_window->findChild<QLabel *>(QStringLiteral("ImgLoad"));
    bool playing = false;
    m_service->setHandler([&](const FakeService::Request &) {
        playing = image->movie() && image->movie()->state() == QMovie::Running;
        return Response::translation({QStringLiteral("x")});
    });
    translate(QStringLiteral("Hello"));
    QVERIFY(playing);
    QVERIFY(!image->movie());
}

void TestTranslate::missingResourceLibrary()
{
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("QuillorySys.DLL"))));
    e2()->SetSource(QStringLiteral("<div>old</div>"));
    translate(QStringLiteral("Hello"));

    QCOMPARE(m_messages, QStringList{QStringLiteral("Resource BAR not found")});
    QCOMPARE(e2()->GetText(), QString());
    QVERIFY(m_service->requests().isEmpty());
}

void TestTranslate::closingAbandonsTheRequest()
{
    m_service->setResponse(Response::never());
    connect(m_service.get(), &FakeService::requestReceived, m_window.get(),
            [this] { m_window->close(); });
    translate(QStringLiteral("Hello"));
    // The click returned although the service never answers, and the window is gone.
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_service->requests().size(), 1);
}

void TestTranslate::sourceSentAsTyped()
{
    // Decomposed, as some keyboards type it; the service gets it unchanged.
    translate(QStringLiteral("Vie\u0323\u0302t"));
    QCOMPARE(m_service->requests().size(), 1);
    QVERIFY(m_service->requests().first().target.endsWith("&q=Vie%CC%A3%CC%82t"));
}

void TestTranslate::longTextTranslatedWhole()
{
    auto *image = m_window->findChild<QLabel *>(QStringLiteral("ImgLoad"));
    int playing = 0;
    m_service->setHandler([&](const FakeService::Request &) {
        if (image->movie() && image->movie()->state() == QMovie::Running)
            ++playing;
        return Response::translation({QStringLiteral("[%1] ").arg(m_service->requests().size())});
    });
    Params.AutoCopy = true;
    translate(QStringLiteral("Một câu tiếng Việt. ").repeated(600)); // 12,000 characters

    QCOMPARE(m_service->requests().size(), 3);
    for (const auto &request : m_service->requests())
        QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(playing, 3);
    QVERIFY(!image->movie());
    QCOMPARE(m_window->FResultText, QStringLiteral("[1] [2] [3] "));
    QCOMPARE(e2()->GetText().trimmed(), QStringLiteral("[1] [2] [3]"));
}

void TestTranslate::closingDuringAPieceShowsNoHalf()
{
    m_service->setHandler([this](const FakeService::Request &) {
        return m_service->requests().size() == 1 ? Response::translation({QStringLiteral("one ")})
                                                 : Response::never();
    });
    connect(m_service.get(), &FakeService::requestReceived, m_window.get(), [this] {
        if (m_service->requests().size() == 2)
            m_window->close();
    });
    Params.AutoCopy = true;
    translate(QStringLiteral("Một câu tiếng Việt. ").repeated(600));

    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_service->requests().size(), 2);
    QCOMPARE(e2()->GetText(), QString::fromLatin1(Translation::ParseFailedText));
    QCOMPARE(m_window->FResultText, QString());
}

// A text with U+0000 in it is translated whole, without them, and the window says so.
void TestTranslate::nulsLeftOut()
{
    translate(QStringLiteral("Hello world.") + QChar(0) + QChar(0) +
              QStringLiteral(" A sentence."));

    QCOMPARE(m_service->requests().size(), 1);
    const QByteArray target = m_service->requests().first().target;
    QVERIFY2(target.endsWith("&q=Hello+world.+A+sentence."), target.constData());
    QVERIFY(!msg("strNulsLeftOut").isEmpty());
    QCOMPARE(statusMessage(), msg("strNulsLeftOut"));

    // Not said again for a text without them.
    translate(QStringLiteral("Hello"));
    QCOMPARE(statusMessage(), QString());
}

void TestTranslate::sourceLengthLimit_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("sent");

    const QString atLimit(Translation::MaxSourceLength, u'a');
    QTest::newRow("at the limit") << atLimit << true;
    QTest::newRow("at the limit, with blanks trimmed") << u"  \r\n"_s + atLimit + u" \t"_s << true;
    QTest::newRow("one beyond") << atLimit + u'b' << false;
}

// A text beyond the limit says so in the window as soon as it is there, and Translate refuses
// it with the same words, sending nothing.
void TestTranslate::sourceLengthLimit()
{
    QFETCH(QString, source);
    QFETCH(bool, sent);

    e2()->SetText(QStringLiteral("kept"));
    E1()->SetText(source);
    const QString limitMessage = sent ? QString() : statusMessage();
    QCOMPARE(limitMessage.isEmpty(), sent);

    m_window->findChild<QPushButton *>(QStringLiteral("btnTranslate"))->click();

    QCOMPARE(!m_service->requests().isEmpty(), sent);
    if (sent) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_service->requests().size(),
                 int(Translation::MaxSourceLength / Translation::MaxPieceLength));
    } else {
        QCOMPARE(m_messages, QStringList{limitMessage});
        m_messages.clear();
        QCOMPARE(e2()->GetText(), QStringLiteral("kept"));
        QCOMPARE(statusMessage(), limitMessage);
        // Back within the limit, the window no longer says it.
        E1()->SetText(source.first(10));
        QCOMPARE(statusMessage(), QString());
    }
}

QTEST_MAIN(TestTranslate)
#include "tst_translate.moc"
