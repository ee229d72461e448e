// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/frm_Main.h"
#include "app/Loading.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Settings.h"
#include "FakeService.h"
#include "localization/SMLMsgLangRes.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"
#include "translation/Decode.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"
#include "translation/ServiceClients.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Response = FakeService::Response;
using namespace Qt::StringLiterals;

// The Translate command on the real main window, against a fake service on loopback.
class TestTranslate final : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init before each test function and cleanup after it, so every test and every
    // data row gets its own watchdog, fake service, program folder and window.
    void init();
    void cleanup();

    void blankSourceSendsNothing();
    // Each _data function adds the rows of the test with the same name without it. QFETCH or QTEST
    // reads the current row's columns, and the test runs once per row.
    void directionChoosesLanguages_data();
    void directionChoosesLanguages();
    void outcomeInResultPane_data();
    void outcomeInResultPane();
    void autoCopy_data();
    void autoCopy();
    void automaticPasteWaitsForTheTranslation();
    void animationRunsOnlyDuringTheRequest();
    void missingResourceLibrary();
    void closingAbandonsTheRequest();
    void sourceSentAsTyped();
    void longTextTranslatedWhole();
    void closingDuringAPieceShowsNoHalf();
    void nulsLeftOut();
    void sourceLengthLimit_data();
    void sourceLengthLimit();
    void failureExplained_data();
    void failureExplained();
    void failureExplainedInTheDisplayLanguage();
    void proxyThatCannotBeReached_data();
    void proxyThatCannotBeReached();
    void todaysService();
    void hugeAnswerLeavesTheWindowAnswering();
    void engineOfTheSettings();
    void escapeCancels();
    void busyWindowDropsInput();
    void noAutomaticPasteWhileTranslating();
    void otherLanguageIsSaid_data();
    void otherLanguageIsSaid();
    void longWaitIsSaid_data();
    void longWaitIsSaid();

private:
    // Puts the text in the source pane and clicks Translate. The tests read the outcome straight
    // after this returns, with no wait, so they depend on the click handling the whole request,
    // every piece included, before it returns.
    void translate(const QString &source);
    // Replaces the window and its folder. The settings it writes must exist before the window is
    // made, because the window reads them as it opens.
    void openWindow(const QStringList &programFiles, const QString &displayLanguage);
    // Looks a message up by name in the window's message resource, so the expected wording follows
    // the window's display language instead of being written out. The name is read as Latin-1.
    QString msg(const char *name) const
    {
        return m_window->smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
    }
    // Both panes are found by object name on each call. The callers dereference the result
    // unchecked, so a renamed pane crashes the test rather than failing it.
    HtmlPane *E1() const { return m_window->findChild<HtmlPane *>(QStringLiteral("E1")); }
    HtmlPane *e2() const { return m_window->findChild<HtmlPane *>(QStringLiteral("e2")); }
    // The status bar named "Bar"; currentMessage is empty when no temporary message is shown,
    // which several tests compare against.
    QString statusMessage() const
    {
        return m_window->findChild<QStatusBar *>(QStringLiteral("Bar"))->currentMessage();
    }

    // The folder the window reads its settings from. openWindow and cleanup reset the window
    // before it, so no window here outlives the folder it was opened on.
    std::unique_ptr<ProgramFolder> m_dir;
    // Listens on loopback; its requests() records each request it received, in order, and the
    // tests count and inspect them.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TfrmMain> m_window;
    // cleanup fails the test with the list this reports of dialogs left unanswered.
    std::unique_ptr<ModalWatchdog> m_watchdog;
    // Texts of message boxes caught by the recorder set in init; the title passed to the recorder
    // is dropped.
    QStringList m_messages;
};

void TestTranslate::init()
{
    // Made before the service and the window, and read in cleanup only after the window is gone.
    m_watchdog = std::make_unique<ModalWatchdog>();
    m_service = std::make_unique<FakeService>();
    // If listening fails, QVERIFY returns from init and the test function does not run.
    QVERIFY(m_service->listen());
    m_messages.clear();
    // Message boxes are recorded here instead of being shown, so a test can compare their texts.
    MessageBox::setRecorder([this](const QString &, const QString &text) { m_messages << text; });
    // The clipboard starts empty, so nothing from a previous test can be pasted or taken for a
    // copy.
    QGuiApplication::clipboard()->clear();
    // Only the resource library is copied and no display language is set, so the messages are the
    // built-in English ones.
    openWindow({QStringLiteral("QuillorySys.DLL")}, QString());
}

// A fresh program folder with these files of the build and a window on it, set to the fake
// service and, when given, the display language.
void TestTranslate::openWindow(const QStringList &programFiles, const QString &displayLanguage)
{
    // Resetting first removes the old window and then the old folder before the new folder is
    // made. Assignment alone would make the new folder while the old window still stood on the old
    // one.
    m_window.reset();
    m_dir.reset();
    m_dir = std::make_unique<ProgramFolder>(programFiles);
    QVERIFY(m_dir->isValid());
    // The settings file inside this folder; the window is expected to take it as its own.
    const QString settings = m_dir->filePath(QLatin1String(SettingsFileName));
    // The fake service's address goes into the file before the window exists. The check after
    // showing confirms it reached Params.
    WriteIniString(settings, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   m_service->baseUrl());
    // An empty display language writes nothing, leaving the window's default.
    if (!displayLanguage.isEmpty())
        WriteIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                       displayLanguage);
    m_window = std::make_unique<TfrmMain>();
    // Later tests write to SettingsFile directly, so it must be this folder's file.
    QCOMPARE(SettingsFile, settings);
    m_window->show();
    // A window that is really exposed lets focus, activation and painting in the tests behave as
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(Params.ServiceURL, m_service->baseUrl());
}

void TestTranslate::cleanup()
{
    // The window is destroyed while the recorder is still set, so a message box raised while it
    // closes is recorded, not shown.
    m_window.reset();
    MessageBox::setRecorder(nullptr);
    m_dir.reset();
    // Read before the watchdog goes. The check comes last, because a failing QVERIFY returns at
    // once and would otherwise skip the rest of the teardown.
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
}

void TestTranslate::translate(const QString &source)
{
    // QPushButton::click emits clicked synchronously, so the window's Translate handler runs
    // inside this call.
    E1()->SetText(source);
    m_window->findChild<QPushButton *>(QStringLiteral("btnTranslate"))->click();
}

void TestTranslate::blankSourceSendsNothing()
{
    // The window is active and the source pane focused, so the move of focus to the result pane
    // can be seen afterwards.
    m_window->activateWindow();
    E1()->setFocus();
    e2()->SetSource(QStringLiteral("<div>kept</div>"));
    m_window->FCopyBuffer = QStringLiteral("buffer");
    m_window->FSourceText = QStringLiteral("old");

    // Only spaces, a tab and CR LF pairs: after trimming nothing is left to send.
    translate(QStringLiteral(" \t\r\n  \r\n"));

    QVERIFY(m_service->requests().isEmpty());
    // The remembered source is emptied rather than left as "old", while the result pane and the
    // copy buffer keep what they had.
    QCOMPARE(m_window->FSourceText, QString());
    QCOMPARE(e2()->GetText(), QStringLiteral("kept"));
    QCOMPARE(m_window->FCopyBuffer, QStringLiteral("buffer"));
    // QTRY_VERIFY spins the event loop, since the change of focus arrives through events.
    QTRY_VERIFY(e2()->hasFocus());
}

void TestTranslate::directionChoosesLanguages_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("languages");

    QTest::newRow("0: English to Vietnamese") << 0 << QByteArray("&sl=en&tl=vi&");
    QTest::newRow("1: Vietnamese to English") << 1 << QByteArray("&sl=vi&tl=en&");
    // A direction other than 0 or 1, as a settings file edited by hand may hold, is sent as
    // Vietnamese to English, the same as 1.
    QTest::newRow("2 from a hand-edited file") << 2 << QByteArray("&sl=vi&tl=en&");
}

void TestTranslate::directionChoosesLanguages()
{
    QFETCH(int, direction);
    QFETCH(QByteArray, languages);

    // Params is changed directly, not through the settings file; the click reads it.
    Params.Direction = direction;
    translate(QStringLiteral("  Hello\r\n"));

    QCOMPARE(m_service->requests().size(), 1);
    // The request's target is its path and query. The languages are matched with the ampersands
    // around them, so "sl=en" cannot match inside some other parameter.
    const QByteArray target = m_service->requests().first().target;
    QVERIFY2(target.contains(languages), target.constData());
    // The trimmed text is what is sent.
    QVERIFY(target.endsWith("&q=Hello"));
    // The window keeps the trimmed text too, not the text as typed.
    QCOMPARE(m_window->FSourceText, QStringLiteral("Hello"));
}

void TestTranslate::outcomeInResultPane_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("shown");

    QTest::newRow("sentences joined")
        << Response::translation({QStringLiteral("Xin chào. "), QStringLiteral("Bạn khỏe không?")})
        << QStringLiteral("Xin chào. Bạn khỏe không?");
    // The JSON escape \r\n inside the string reaches the pane as a CR LF line break.
    QTest::newRow("CR LF escape becomes a line break")
        << Response::json(R"({"sentences":[{"trans":"one\r\ntwo"}]})")
        << QStringLiteral("one\r\ntwo");
    QTest::newRow("empty sentences") << Response::json(R"({"sentences":[]})") << QString();
    QTest::newRow("\\u003d shows =")
        << Response::json(R"({"sentences":[{"trans":"a \\u003d b"}]})") << QStringLiteral("a = b");
    QTest::newRow("\\U0026LT; shows <")
        << Response::json(R"({"sentences":[{"trans":"x \\U0026LT; y \\u0026gt; z"}]})")
        << QStringLiteral("x < y > z");
    // Markup that arrives as plain characters is kept literally; even &amp; is not turned into &.
    QTest::newRow("markup in a result is text")
        << Response::json(R"({"sentences":[{"trans":"<b>bold</b> &amp; plain"}]})")
        << QStringLiteral("<b>bold</b> &amp; plain");
    QTest::newRow("less-than is a character")
        << Response::translation({QStringLiteral("if a<b then")}) << QStringLiteral("if a<b then");
    QTest::newRow("script tag is text")
        << Response::translation({QStringLiteral("use <script> tag")})
        << QStringLiteral("use <script> tag");
    // PORT is the fake service's own: an image that loaded would ask it for /x.
    QTest::newRow("image tag is text")
        << Response::translation({QStringLiteral("<img src=\"http://127.0.0.1:PORT/x\">")})
        << QStringLiteral("<img src=\"http://127.0.0.1:PORT/x\">");
    // Even when the escapes spell out a tag, the pane shows its characters and makes no element of
    // it.
    QTest::newRow("a tag made of escapes is text")
        << Response::json(
               R"({"sentences":[{"trans":"\\u0026lt;b\\u0026gt;x\\u0026lt;/b\\u0026gt;"}]})")
        << QStringLiteral("<b>x</b>");
    // A lone LF and a lone CR each become CR LF, the line break the pane's text uses.
    QTest::newRow("LF and CR line breaks")
        << Response::json(R"({"sentences":[{"trans":"one\ntwo\rthree"}]})")
        << QStringLiteral("one\r\ntwo\r\nthree");
    // JSON decodes C:\\r into a backslash and an r, which stay as they are. Only the real LF after
    // them becomes CR LF.
    QTest::newRow("escaped backslash before r")
        << Response::json(R"({"sentences":[{"trans":"C:\\r\nD"}]})")
        << QStringLiteral("C:\\r\r\nD");
    // Runs of spaces and leading spaces survive; only the line break changes.
    QTest::newRow("blanks kept") << Response::translation({QStringLiteral("a  b\n  c")})
                                 << QStringLiteral("a  b\r\n  c");
    // The answer e, U+0323, U+0302 is shown composed, as the single letter in "Việt".
    QTest::newRow("decomposed answer shown composed")
        << Response::translation({QStringLiteral("Vie\u0323\u0302t Nam")})
        << QStringLiteral("Việt Nam");
    // U+200B zero-width spaces are dropped from the shown text.
    QTest::newRow("zero-width spaces removed")
        << Response::translation({QStringLiteral("Xin\u200B chào\u200B")})
        << QStringLiteral("Xin chào");
    // HTTP errors, redirects, bodies that are not JSON and bytes that are not UTF-8 all show
    // ParseFailedText as the first line.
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
    // A connection closed without any answer gets its own first line, ConnectionClosedText.
    QTest::newRow("hang-up") << Response::closeWithoutAnswer()
                             << QString::fromLatin1(Translation::ConnectionClosedText);
}

void TestTranslate::outcomeInResultPane()
{
    QFETCH(Response, response);
    QFETCH(QString, shown);

    // The real port replaces PORT in the served body and in the expected text alike, so the image
    // row names the fake service itself.
    const QByteArray port = QByteArray::number(m_service->port());
    response.body.replace("PORT", port);
    shown.replace(QLatin1String("PORT"), QString::fromLatin1(port));
    m_service->setResponse(response);
    translate(QStringLiteral("Hello"));

    // A failure's text is the first of its two lines; the second explains it.
    const bool failed = shown == QLatin1String(Translation::ParseFailedText) ||
                        shown == QLatin1String(Translation::ConnectionClosedText);
    const QString text = e2()->GetText();
    // A failure shows two lines: the first is compared, and exactly one CR LF must separate it
    // from the explanation.
    QCOMPARE(failed ? text.section(QStringLiteral("\r\n"), 0, 0) : text, shown);
    if (failed)
        QCOMPARE(text.count(QStringLiteral("\r\n")), 1);
    // Every outcome is a document of the charset header and one div.
    QVERIFY(e2()->GetSourceHTML().contains(QLatin1String("charset"), Qt::CaseInsensitive));
    QVERIFY(m_messages.isEmpty());
    // Nothing in the answer became an element that could fetch anything.
    QVERIFY(!e2()->GetSourceHTML().contains(QLatin1String("<img")));
    // The same document as the header's own source with the text's div after it gives.
    HtmlPane composed;
    // Given the pane's font, so the two documents differ only in how their content was made.
    composed.setFont(e2()->font());
    composed.SetSource(QLatin1String(PaneMetaHeader));
    // Builds the expected document: the header's source as the pane renders it, then one div
    // holding the result text converted by textAsHtml.
    composed.SetSource(composed.GetSourceHTML() + u"<div>"_s + textAsHtml(text) + u"</div>"_s);
    QCOMPARE(e2()->GetSourceHTML(), composed.GetSourceHTML());
    // Painting and layout happen here, so an image element that slipped through would now ask the
    // fake service for /x.
    e2()->grab(); // paints and lays out the pane
    // Every request must be a translation request; a fetch of /x would fail here.
    for (const auto &request : m_service->requests())
        QVERIFY2(request.target.startsWith("/translate_a/"), request.target.constData());
}

void TestTranslate::autoCopy_data()
{
    QTest::addColumn<bool>("autoCopy");
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("resultText");
    QTest::addColumn<QString>("clipboard"); // the clipboard and FCopyBuffer afterwards

    const QString before = QStringLiteral("before");
    const Response ok = Response::translation({QStringLiteral("Xin chào")});
    QTest::newRow("on, success") << true << ok << QStringLiteral("Xin chào")
                                 << QStringLiteral("Xin chào");
    // The clipboard gets the text as shown: zero-width spaces removed and the a with its grave
    // accent composed.
    QTest::newRow("on, the result as shown")
        << true << Response::translation({QStringLiteral("Xin\u200B cha\u0300o")})
        << QStringLiteral("Xin chào") << QStringLiteral("Xin chào");
    QTest::newRow("on, escapes fixed up")
        << true << Response::translation({QStringLiteral("x \\u003d 1 \\u0026lt; 2")})
        << QStringLiteral("x = 1 < 2") << QStringLiteral("x = 1 < 2");
    // The pane uses CR LF, but the result text and the clipboard get LF line breaks, CR LF and a
    // lone CR alike.
    QTest::newRow("on, lines as the clipboard holds them")
        << true << Response::translation({QStringLiteral("one\r\ntwo\rthree")})
        << QStringLiteral("one\ntwo\nthree") << QStringLiteral("one\ntwo\nthree");
    // The user's clipboard is not traded for nothing.
    QTest::newRow("on, failure keeps the clipboard")
        << true << Response::text(503, "Busy") << QString() << before;
    QTest::newRow("on, empty result keeps the clipboard")
        << true << Response::json(R"({"sentences":[]})") << QString() << before;
    // With the option off, even the remembered result keeps its old value.
    QTest::newRow("off leaves all") << false << ok << before << before;
}

void TestTranslate::autoCopy()
{
    QFETCH(bool, autoCopy);
    QFETCH(Response, response);

    Params.AutoCopy = autoCopy;
    // All three start as "before", so each row shows which of them the translation wrote.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    m_window->FCopyBuffer = QStringLiteral("before");
    m_window->FResultText = QStringLiteral("before");
    m_service->setResponse(response);
    translate(QStringLiteral("Hello"));

    // QTEST compares with the named column of the current row, so a failure leaves the clipboard's
    // old text in place of the result.
    QTEST(m_window->FResultText, "resultText");
    QTEST(QGuiApplication::clipboard()->text(), "clipboard");
    QTEST(m_window->FCopyBuffer, "clipboard");
}

// The window may be activated while it waits for the answer; the source pane of the
// translation under way stays as it is, and the text waits for the next activation.
void TestTranslate::automaticPasteWaitsForTheTranslation()
{
    // The copy buffer is emptied, so the clipboard's text is not what the window last copied
    // itself.
    Params.AutoPaste = true;
    QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    m_window->FCopyBuffer.clear();
    QString duringRequest;
    // The handler runs while the window waits for the answer, inside the click. It activates the
    // window there, as the user might.
    m_service->setHandler([&](const FakeService::Request &) {
        m_window->FormActivate(m_window.get());
        duringRequest = E1()->GetText();
        return Response::translation({QStringLiteral("Xin chào")});
    });
    translate(QStringLiteral("Hello"));

    // The activation during the request left the source pane as typed.
    QCOMPARE(duringRequest, QStringLiteral("Hello"));
    QCOMPARE(E1()->GetText(), QStringLiteral("Hello"));
    QCOMPARE(e2()->GetText(), QStringLiteral("Xin chào"));
    // Once the translation has ended, the next activation pastes the waiting clipboard text.
    m_window->FormActivate(m_window.get());
    QCOMPARE(E1()->GetText(), QStringLiteral("copied elsewhere"));
}

void TestTranslate::animationRunsOnlyDuringTheRequest()
{
    // The label named ImgLoad shows the busy animation.
    auto *image = m_window->findChild<QLabel *>(QStringLiteral("ImgLoad"));
    bool playing = false;
    QString nameWhilePlaying;
    m_service->setHandler([&](const FakeService::Request &) {
        // Sampled inside the handler, that is while the request is open.
        playing = image->movie() && image->movie()->state() == QMovie::Running;
        nameWhilePlaying = image->accessibleName();
        return Response::translation({QStringLiteral("x")});
    });
    // Screen readers hear of the animation only while it runs.
    QCOMPARE(image->accessibleName(), QString());
    translate(QStringLiteral("Hello"));
    QVERIFY(playing);
    QCOMPARE(nameWhilePlaying, QStringLiteral("Translating"));
    // Afterwards the label holds no movie at all, not merely a stopped one.
    QVERIFY(!image->movie());
    QCOMPARE(image->accessibleName(), QString());
}

void TestTranslate::missingResourceLibrary()
{
    // The library is removed after the window has opened. Translate then reports "Resource BAR not
    // found" in a message box, empties the result pane and sends nothing.
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("QuillorySys.DLL"))));
    // Old content, so the emptying of the pane can be seen.
    e2()->SetSource(QStringLiteral("<div>old</div>"));
    translate(QStringLiteral("Hello"));

    QCOMPARE(m_messages, QStringList{QStringLiteral("Resource BAR not found")});
    QCOMPARE(e2()->GetText(), QString());
    QVERIFY(m_service->requests().isEmpty());
}

void TestTranslate::closingAbandonsTheRequest()
{
    // The service holds the request and never answers, so only closing the window can end the
    // click.
    m_service->setResponse(Response::never());
    // The window is the connection's context, so the connection goes with the window.
    connect(m_service.get(), &FakeService::requestReceived, m_window.get(),
            [this] { m_window->close(); });
    translate(QStringLiteral("Hello"));
    // heldTooLong is true if the service kept the request open too long, which here means the
    // close did not end it.
    QVERIFY2(!m_service->heldTooLong(), "closing the window did not abandon the request");
    // The click returned although the service never answers, and the window is gone.
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_service->requests().size(), 1);
}

void TestTranslate::sourceSentAsTyped()
{
    // Decomposed, as some keyboards type it; the service gets it unchanged.
    translate(QStringLiteral("Vie\u0323\u0302t"));
    QCOMPARE(m_service->requests().size(), 1);
    // The combining marks arrive percent-encoded as UTF-8, CC A3 and CC 82, and are not composed
    // into one letter first.
    QVERIFY(m_service->requests().first().target.endsWith("&q=Vie%CC%A3%CC%82t"));
}

void TestTranslate::longTextTranslatedWhole()
{
    auto *image = m_window->findChild<QLabel *>(QStringLiteral("ImgLoad"));
    int playing = 0;
    m_service->setHandler([&](const FakeService::Request &) {
        if (image->movie() && image->movie()->state() == QMovie::Running)
            ++playing;
        // Each answer names how many requests had arrived, so the joined result shows the order of
        // the pieces.
        return Response::translation({QStringLiteral("[%1] ").arg(m_service->requests().size())});
    });
    Params.AutoCopy = true;
    // Twenty characters repeated 600 times.
    translate(QStringLiteral("Một câu tiếng Việt. ").repeated(600)); // 12,000 characters

    // The text goes out in three pieces, each as a POST, unlike the short texts whose text is in
    // the target's query.
    QCOMPARE(m_service->requests().size(), 3);
    for (const auto &request : m_service->requests())
        QCOMPARE(request.method, QByteArray("POST"));
    // The animation ran during each of the three requests, and no movie is left once they are
    // over.
    QCOMPARE(playing, 3);
    QVERIFY(!image->movie());
    // The pieces' results are joined in the order they were sent.
    QCOMPARE(m_window->FResultText, QStringLiteral("[1] [2] [3] "));
    QCOMPARE(e2()->GetText().trimmed(), QStringLiteral("[1] [2] [3]"));
}

void TestTranslate::closingDuringAPieceShowsNoHalf()
{
    m_service->setHandler([this](const FakeService::Request &) {
        // The first piece is answered and the second is never answered.
        return m_service->requests().size() == 1 ? Response::translation({QStringLiteral("one ")})
                                                 : Response::never();
    });
    // The window closes as soon as the second piece's request arrives.
    connect(m_service.get(), &FakeService::requestReceived, m_window.get(), [this] {
        if (m_service->requests().size() == 2)
            m_window->close();
    });
    Params.AutoCopy = true;
    translate(QStringLiteral("Một câu tiếng Việt. ").repeated(600));

    QVERIFY2(!m_service->heldTooLong(), "closing the window did not abandon the request");
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_service->requests().size(), 2);
    // The pane shows only the cancellation, not the first piece's "one " with it.
    QCOMPARE(e2()->GetText(), msg("strCancelled"));
    // The result text stays empty, so nothing of the first piece was kept for copying.
    QCOMPARE(m_window->FResultText, QString());
}

// A text with U+0000 in it is translated whole, without them, and the window says so.
void TestTranslate::nulsLeftOut()
{
    translate(QStringLiteral("Hello world.") + QChar(0) + QChar(0) +
              QStringLiteral(" A sentence."));

    QCOMPARE(m_service->requests().size(), 1);
    const QByteArray target = m_service->requests().first().target;
    // Both NULs are dropped without leaving anything in their place: "world." runs straight into
    // "+A".
    QVERIFY2(target.endsWith("&q=Hello+world.+A+sentence."), target.constData());
    // The message must exist, so the status bar is not merely compared with an empty string.
    QVERIFY(!msg("strNulsLeftOut").isEmpty());
    QCOMPARE(statusMessage(), msg("strNulsLeftOut"));

    // Not said again for a text without them.
    translate(QStringLiteral("Hello"));
    // The next translation, of a text without NULs, clears the note.
    QCOMPARE(statusMessage(), QString());
}

void TestTranslate::sourceLengthLimit_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("sent");

    // Exactly MaxSourceLength characters.
    const QString atLimit(Translation::MaxSourceLength, u'a');
    QTest::newRow("at the limit") << atLimit << true;
    // The limit applies to the trimmed text, so blanks around it do not push it over.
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
    // A text over the limit is reported in the status bar as soon as it is set, before any click;
    // the wording is taken from there.
    const QString limitMessage = sent ? QString() : statusMessage();
    // The status bar must be empty exactly when the text is to be sent.
    QCOMPARE(limitMessage.isEmpty(), sent);

    m_window->findChild<QPushButton *>(QStringLiteral("btnTranslate"))->click();

    QCOMPARE(!m_service->requests().isEmpty(), sent);
    if (sent) {
        QVERIFY(m_messages.isEmpty());
        // At the limit, the number of requests is MaxSourceLength divided by MaxPieceLength, in
        // integer division.
        QCOMPARE(m_service->requests().size(),
                 int(Translation::MaxSourceLength / Translation::MaxPieceLength));
    } else {
        // The refusal's message box has the status bar's words. The message list is then cleared
        // for the checks after it.
        QCOMPARE(m_messages, QStringList{limitMessage});
        m_messages.clear();
        QCOMPARE(e2()->GetText(), QStringLiteral("kept"));
        QCOMPARE(statusMessage(), limitMessage);
        // Back within the limit, the window no longer says it.
        E1()->SetText(source.first(10));
        QCOMPARE(statusMessage(), QString());
    }
}

void TestTranslate::failureExplained_data()
{
    QTest::addColumn<QString>("where"); // "service", or another address
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("timeoutMs"); // 0: the client's own
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("explanation"); // the message's name

    const QString service = QStringLiteral("service");
    const QString parseFailed = QString::fromLatin1(Translation::ParseFailedText);
    const Response ok = Response::translation({QStringLiteral("ok")});
    // A 407 with a Proxy-Authenticate header; it is explained as the proxy refusing.
    Response proxy = Response::text(407, "Proxy Authentication Required");
    proxy.headers.append(qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic")));
    // A redirect to /sorry/index, its status set to 302 explicitly, is explained as the service
    // blocking this computer.
    Response sorry = Response::redirect("http://127.0.0.1:1/sorry/index");
    sorry.status = 302;

    // Port 1 on loopback is where the connection is expected to be refused.
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:1") << ok << 0 << parseFailed
                             << QStringLiteral("strNoConnection");
    QTest::newRow("host not found")
        << unknownHost() << ok << 0 << parseFailed << QStringLiteral("strNoConnection");
    QTest::newRow("407") << service << proxy << 0 << parseFailed
                         << QStringLiteral("strProxyRefused");
    QTest::newRow("429 to every client") << service << Response::text(429, "Too Many Requests") << 0
                                         << parseFailed << QStringLiteral("strServiceBlocked");
    QTest::newRow("503") << service << Response::text(503, "Service Unavailable") << 0
                         << parseFailed << QStringLiteral("strServiceLimits");
    QTest::newRow("redirect to the sorry page")
        << service << sorry << 0 << parseFailed << QStringLiteral("strServiceBlocked");
    QTest::newRow("redirect elsewhere")
        << service << Response::redirect("http://127.0.0.1:1/x") << 0 << parseFailed
        << QStringLiteral("strServiceRedirected");
    // The service never answers and the client's timeout is cut to 300 ms.
    QTest::newRow("time-out") << service << Response::never() << 300 << parseFailed
                              << QStringLiteral("strTimedOut");
    QTest::newRow("404") << service << Response::text(404, "Not Found") << 0 << parseFailed
                         << QStringLiteral("strServiceError");
    QTest::newRow("not a translation") << service << Response::text(200, "OK", "<html>x</html>")
                                       << 0 << parseFailed << QStringLiteral("strNotATranslation");
    // The body is tiny and the connection stays open, so only the declared length, one byte over
    // the cap, can lead to the refusal.
    Response huge = Response::json("{}");
    huge.declaredLength = HttpClient::MaxAnswerSize + 1;
    huge.keepOpen = true;
    QTest::newRow("answer beyond the size cap")
        << service << huge << 0 << parseFailed << QStringLiteral("strNotATranslation");
    // An answer of 2 MiB less 200 bytes for the five characters of "Hello".
    QTest::newRow("far longer than the text")
        << service << Response::hugeTranslation(2 * 1024 * 1024 - 200) << 0 << parseFailed
        << QStringLiteral("strResultTooLong");
    QTest::newRow("hang-up") << service << Response::closeWithoutAnswer() << 0
                             << QString::fromLatin1(Translation::ConnectionClosedText)
                             << QStringLiteral("strConnectionClosed");
    // A scheme other than HTTP makes the address unusable.
    QTest::newRow("unusable address") << QStringLiteral("ftp://127.0.0.1") << ok << 0 << parseFailed
                                      << QStringLiteral("strBadServiceAddress");
}

void TestTranslate::failureExplained()
{
    QFETCH(QString, where);
    QFETCH(Response, response);
    QFETCH(int, timeoutMs);
    QFETCH(QString, firstLine);
    QFETCH(QString, explanation);

    m_service->setResponse(response);
    // Any value other than "service" replaces the service address in Params directly.
    if (where != QLatin1String("service"))
        Params.ServiceURL = where;
    // 0 keeps the client's own timeout.
    if (timeoutMs > 0)
        m_window->HTTP->setTimeout(std::chrono::milliseconds(timeoutMs));
    translate(QStringLiteral("Hello"));

    const QString wording = m_window->smlMsgLangRes1->GetMsg(explanation);
    QVERIFY(!wording.isEmpty());
    // Exactly two lines: the first line, CR LF, then the explanation in the window's wording.
    QCOMPARE(e2()->GetText(), firstLine + QStringLiteral("\r\n") + wording);
    QVERIFY(m_messages.isEmpty());
}

void TestTranslate::failureExplainedInTheDisplayLanguage()
{
    // A new window with the Languages folder and Vietnamese as the display language; a 503 is then
    // explained in Vietnamese.
    openWindow({QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages")},
               QStringLiteral("Vietnamese"));
    m_service->setResponse(Response::text(503, "Service Unavailable"));
    translate(QStringLiteral("Hello"));
    QCOMPARE(e2()->GetText(),
             QString::fromLatin1(Translation::ParseFailedText) +
                 QStringLiteral("\r\nDịch vụ đang giới hạn yêu cầu từ máy tính này; hãy thử "
                                "lại sau vài phút."));
}

void TestTranslate::proxyThatCannotBeReached_data()
{
    QTest::addColumn<QString>("host");   // of the proxy; its port is one where nothing listens
    QTest::addColumn<QString>("engine"); // the settings' [Engine] Kind

    QTest::newRow("closed loopback port") << QStringLiteral("127.0.0.1") << QStringLiteral("web");
    // Only the host part of the unknown host's address is used for the proxy.
    QTest::newRow("host not found") << QUrl(unknownHost()).host() << QStringLiteral("web");
    // A server of the user's own is reached through the proxy as well.
    QTest::newRow("a server of the user's own")
        << QStringLiteral("127.0.0.1") << QStringLiteral("libretranslate");
}

// A manual proxy that nobody answers on is named, with Options, instead of the Internet.
void TestTranslate::proxyThatCannotBeReached()
{
    QFETCH(QString, host);
    QFETCH(QString, engine);
    // A port is taken from the system and then freed, so nothing listens on it when the proxy is
    // tried.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    // For another engine, the engine and its address are written to the window's settings file,
    // pointing at the fake service.
    if (engine != QLatin1String("web")) {
        WriteIniString(SettingsFile, QStringLiteral("Engine"), QStringLiteral("Kind"), engine);
        WriteIniString(SettingsFile, QStringLiteral("Engine"), QStringLiteral("Address"),
                       m_service->baseUrl());
    }
    // A manual proxy is set in Params and applied to the window before Translate.
    Params.NoProxy = false;
    Params.Address = host;
    Params.Port = port;
    m_window->ApplyProxySettings();
    translate(QStringLiteral("Hello"));

    const QString wording = msg("strProxyUnreachable");
    // The wording has a %1, filled with host:port, so the user sees which proxy failed.
    QVERIFY(wording.contains(QLatin1String("%1")));
    QCOMPARE(e2()->GetText(), QString::fromLatin1(Translation::ParseFailedText) +
                                  QStringLiteral("\r\n") + wording.arg(host + u':' + port));
    // Nothing reached the service, so no request went round the proxy.
    QVERIFY(m_service->requests().isEmpty());
}

// A service that refuses the first name the window gives as its client, and at times all.
void TestTranslate::todaysService()
{
    // The checks treat each call's list as the client names seen since the previous call.
    const auto clients = [this] { return m_service->takeClients(); };
    // The default refusal: the first client name is refused.
    m_service->setToday({});
    translate(QStringLiteral("Hello"));
    QCOMPARE(e2()->GetText(), QStringLiteral("ok"));
    QCOMPARE(statusMessage(), QString());
    // "gtx" was refused, then "dict-chrome-ex" answered, and nothing was said in the status bar.
    QCOMPARE(clients(), (QByteArrayList{"gtx", "dict-chrome-ex"}));

    // The next start goes straight to the client that answered.
    m_window = std::make_unique<TfrmMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    translate(QStringLiteral("Again"));
    QCOMPARE(e2()->GetText(), QStringLiteral("ok"));
    QCOMPARE(clients(), QByteArrayList{"dict-chrome-ex"});

    // Every client refused: the explanation, and a long text stops after its first piece.
    QVERIFY(QFile::remove(m_dir->filePath(QLatin1String(Translation::ClientChoice::FileName))));
    // Every client is refused, with an HTML 403.
    m_service->setToday({FakeService::Refusal::Html403, true});
    translate(QStringLiteral("Một câu tiếng Việt. ").repeated(600));
    QCOMPARE(e2()->GetText(), QString::fromLatin1(Translation::ParseFailedText) + u"\r\n"_s +
                                  msg("strServiceBlocked"));
    // Each of the three names is tried once, and the later pieces of the long text are not sent.
    QCOMPARE(clients(), (QByteArrayList{"gtx", "dict-chrome-ex", "at"}));
}

// 2 MiB for each piece of the longest text: the window goes on answering, says why no
// translation shows, and asks no further piece.
void TestTranslate::hugeAnswerLeavesTheWindowAnswering()
{
    // Each piece is answered with 2 MiB less 200 bytes of translation.
    m_service->setResponse(Response::hugeTranslation(2 * 1024 * 1024 - 200));
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    // A 20 ms timer measures the longest gap between its ticks, that is how long the event loop
    // was kept from running.
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this,
            [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticks.start(20);
    QElapsedTimer clock;
    clock.start();
    // Twenty characters repeated 5000 times.
    translate(u"Một câu tiếng Việt. "_s.repeated(5000)); // 100,000 characters
    const qint64 elapsed = clock.elapsed();
    // The time since the last tick counts as well, in case the end came during a long gap.
    longestGap = std::max(longestGap, sinceTick.elapsed());
    ticks.stop();
    qInfo("%lld ms in all, the event loop waited at most %lld ms", elapsed, longestGap);

    QCOMPARE(e2()->GetText(), QString::fromLatin1(Translation::ParseFailedText) + u"\r\n"_s +
                                  msg("strResultTooLong"));
    // Only the first piece was asked for.
    QCOMPARE(m_service->requests().size(), 1);
    // Generous bounds: laying out such a result took the window 24 minutes.
    QVERIFY2(longestGap < 5000, qPrintable(QString::number(longestGap)));
    // The whole Translate, from click to return, must take less than 20 seconds.
    QVERIFY2(elapsed < 20'000, qPrintable(QString::number(elapsed)));
}

// A server of the user's own, set in the settings by hand: it translates, the status bar
// names it, and the web service stands in front of it again once the setting is gone.
void TestTranslate::engineOfTheSettings()
{
    // Requests to /translate get a translatedText JSON answer; anything else is answered as the
    // web service.
    m_service->setHandler([](const FakeService::Request &request) {
        if (request.target == "/translate")
            return Response::json(R"({"translatedText": "Xin chào từ máy chủ"})");
        return Response::translation({QStringLiteral("web")});
    });
    // Written while the window is open, without reloading; the next Translate already uses it.
    WriteIniString(SettingsFile, u"Engine"_s, u"Kind"_s, u"libretranslate"_s);
    WriteIniString(SettingsFile, u"Engine"_s, u"Address"_s, m_service->baseUrl());
    translate(u"Hello"_s);
    QCOMPARE(e2()->GetText(), u"Xin chào từ máy chủ"_s);
    // The status bar names the engine through the strAnsweredBy wording.
    QCOMPARE(statusMessage(), msg("strAnsweredBy").arg(u"LibreTranslate"_s));

    // Set back to web, the next Translate uses the web service and the status bar says nothing.
    WriteIniString(SettingsFile, u"Engine"_s, u"Kind"_s, u"web"_s);
    translate(u"Hello again"_s);
    QCOMPARE(e2()->GetText(), u"web"_s);
    QCOMPARE(statusMessage(), QString());
    // One request for each Translate: the server first, then the web service.
    QCOMPARE(m_service->requests().size(), 2);
    // Only the path is compared, the part before the query.
    QCOMPARE(m_service->requests().constLast().target.split('?').constFirst(),
             QByteArray("/translate_a/single"));
}

void TestTranslate::escapeCancels()
{
    m_service->setResponse(Response::never());
    connect(m_service.get(), &FakeService::requestReceived, m_window.get(),
            [this] { QTest::keyClick(E1(), Qt::Key_Escape); });
    translate(QStringLiteral("Hello"));

    QVERIFY(m_window->isVisible());
    // The English wording is checked literally and also against the message table.
    QCOMPARE(e2()->GetText(), QStringLiteral("The translation was cancelled."));
    QCOMPARE(e2()->GetText(), msg("strCancelled"));
    QCOMPARE(m_service->requests().size(), 1);

    // The window translates again as usual afterwards.
    m_service->disconnect(m_window.get());
    m_service->setResponse(Response::translation({QStringLiteral("Xin chào")}));
    translate(QStringLiteral("Hello"));
    QCOMPARE(e2()->GetText(), QStringLiteral("Xin chào"));
}

void TestTranslate::busyWindowDropsInput()
{
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("btnTranslate"));
    auto *clear = m_window->findChild<QToolButton *>(QStringLiteral("btnClear"));
    m_window->activateWindow();
    // Focus is put on Translate, to see that it comes back there afterwards.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());

    bool busyShown = false;
    bool translateOffLater = false;
    // Answered well after Translate has gone grey.
    m_service->setResponse(Response::late(TfrmMain::BusyLookDelayMs * 8,
                                          Response::translation({QStringLiteral("ok")})));
    connect(m_service.get(), &FakeService::requestReceived, m_window.get(), [&] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        // The busy state: translating, a wait cursor set as the override, and both panes
        // read-only.
        busyShown = m_window->isTranslating() && cursor && cursor->shape() == Qt::WaitCursor &&
                    E1()->isReadOnly() && e2()->isReadOnly();
        // Typing, a click on a command, Translate's shortcut and the Enter of the default
        // button, all while the answer is awaited.
        QTest::keyClicks(E1(), QStringLiteral("typed"));
        QTest::mouseClick(clear, Qt::LeftButton);
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::AltModifier);
        QTest::keyClick(E1(), Qt::Key_Return);
        // A wait that lasts shows on Translate too.
        QTRY_VERIFY(!button->isEnabled() || !m_window->isTranslating());
        // Still translating, so Translate went grey before the answer came.
        translateOffLater = m_window->isTranslating();
    });
    translate(QStringLiteral("Hello"));
    // Events queued as the translation ended are handled before the window is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QVERIFY(busyShown);
    QVERIFY(translateOffLater);
    // The typing, Clear, Alt+T and Enter had no effect: the text is as sent and only one request
    // was made.
    QCOMPARE(E1()->GetText(), QStringLiteral("Hello"));
    QCOMPARE(e2()->GetText(), QStringLiteral("ok"));
    QCOMPARE(m_service->requests().size(), 1);
    // And the window is itself again.
    QVERIFY(!m_window->isTranslating());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(button->isEnabled());
    QVERIFY(!E1()->isReadOnly());
    QVERIFY(!e2()->isReadOnly());
    // Focus is back on Translate, where it was before the click.
    QVERIFY(button->hasFocus());
}

void TestTranslate::noAutomaticPasteWhileTranslating()
{
    Params.AutoPaste = true;
    connect(m_service.get(), &FakeService::requestReceived, m_window.get(), [this] {
        // Copied in another program meanwhile, then the window comes back.
        QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
        // The copy buffer is given the clipboard's new text too, and then the window is activated
        // during the request.
        m_window->FCopyBuffer = QStringLiteral("from elsewhere");
        m_window->FormActivate(m_window.get());
    });
    translate(QStringLiteral("Hello"));
    // The source pane still holds the text being translated.
    QCOMPARE(E1()->GetText(), QStringLiteral("Hello"));
    QCOMPARE(m_service->requests().size(), 1);
}

// A text plainly in the other language than the direction says is translated as the user
// chose, and the status bar says so; Ctrl+Enter again translates it the other way, and that
// way is the user's choice from then on. The window never turns by itself.
void TestTranslate::otherLanguageIsSaid_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("editBetween"); // the text is edited before Ctrl+Enter again
    QTest::addColumn<QString>("note");     // the message said, none for none
    QTest::addColumn<bool>("turns");       // Ctrl+Enter again translates the other way

    const QString vietnamese = u"Tôi đang học tiếng Anh mỗi ngày"_s;
    const QString english = u"I am learning English every day"_s;
    QTest::newRow("Vietnamese under English")
        << 0 << vietnamese << false << u"strLooksVietnamese"_s << true;
    QTest::newRow("English under Vietnamese")
        << 1 << english << false << u"strLooksEnglish"_s << true;
    // Vietnamese written without its marks is still noticed.
    QTest::newRow("Vietnamese without marks")
        << 0 << u"Toi dang hoc tieng Anh moi ngay"_s << false << u"strLooksVietnamese"_s << true;
    // Editing between the two Translates says the note again and keeps the direction.
    QTest::newRow("edited between: said again, no turn")
        << 0 << vietnamese << true << u"strLooksVietnamese"_s << false;
    QTest::newRow("as chosen") << 0 << english << false << QString() << false;
    QTest::newRow("mixed") << 1 << u"Hello bạn, how are you hôm nay?"_s << false << QString()
                           << false;
    // Digits alone are in neither language and say nothing.
    QTest::newRow("numbers") << 1 << u"12 345"_s << false << QString() << false;
}

void TestTranslate::otherLanguageIsSaid()
{
    QFETCH(int, direction);
    QFETCH(QString, text);
    QFETCH(bool, editBetween);
    QFETCH(QString, note);
    QFETCH(bool, turns);

    // Answered anew each time, never from the history.
    WriteIniString(SettingsFile, u"History"_s, u"Keep"_s, u"0"_s);
    WriteIniString(SettingsFile, u"History"_s, u"AnswerFromHistory"_s, u"0"_s);
    m_window->LoadSettings();
    auto *toVietnamese = m_window->findChild<QRadioButton *>(u"rbEngToChn"_s);
    auto *toEnglish = m_window->findChild<QRadioButton *>(u"rbChnToEng"_s);
    (direction == 0 ? toVietnamese : toEnglish)->click();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    const auto languages = [](int to) {
        return to == 0 ? QByteArray("&sl=en&tl=vi&") : QByteArray("&sl=vi&tl=en&");
    };
    translate(text);
    QCOMPARE(m_service->requests().size(), 1);
    const QByteArray first = m_service->requests().constFirst().target;
    QVERIFY2(first.contains(languages(direction)), first.constData());
    // The note's message name becomes its wording; a row without a note expects an empty status
    // bar.
    const QString said = note.isEmpty() ? QString() : msg(note.toLatin1().constData());
    QVERIFY(note.isEmpty() || !said.isEmpty());
    QCOMPARE(statusMessage(), said);
    // The window did not turn the direction by itself.
    QCOMPARE((direction == 0 ? toVietnamese : toEnglish)->isChecked(), true);

    if (editBetween) {
        // Appending a space counts as an edit and clears the note.
        E1()->SetText(text + u" "_s);
        QCOMPARE(statusMessage(), QString());
    }
    E1()->setFocus();
    // Ctrl+Enter in the source pane translates again.
    QTest::keyClick(E1(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(m_service->requests().size(), 2);
    // The direction the second request must use: turned, 1 - direction, or kept.
    const int now = turns ? 1 - direction : direction;
    const QByteArray second = m_service->requests().constLast().target;
    QVERIFY2(second.contains(languages(now)), second.constData());
    QCOMPARE(toEnglish->isChecked(), now == 1);
    if (turns) {
        // Turned as a click turns it: kept in the settings, and nothing more to say.
        QCOMPARE(ReadIniInteger(SettingsFile, u"General"_s, u"Direction"_s), 1 - direction);
        QCOMPARE(statusMessage(), QString());
    } else {
        QCOMPARE(ReadIniInteger(SettingsFile, u"General"_s, u"Direction"_s), direction);
        // Without a turn, the note is said again after the second Translate.
        QCOMPARE(statusMessage(), said);
    }
}

// After a moment of waiting the status bar says that the translation runs and how to cancel
// it; the notice goes when the translation ends or is cancelled, and what the status bar said
// before comes back. The moment is made short here: the answer comes slowly, a byte at a time,
// or not at all, so the notice has long come before it.
void TestTranslate::longWaitIsSaid_data()
{
    QTest::addColumn<QString>("language"); // the display language, none for English
    // How long the window waits before the notice; 0 shows it at once.
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("escape"); // Escape once the notice shows; else the service answers
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("notice"); // what is said of the wait, none for nothing
    QTest::addColumn<QString>("after");  // the status bar's message name after the translation

    // The English notice, with its ellipsis character.
    const QString english = u"Translating… (Esc cancels)"_s;
    QTest::newRow("answered") << QString() << 0 << false << u"Hello"_s << english << QString();
    QTest::newRow("cancelled") << QString() << 0 << true << u"Hello"_s << english << QString();
    QTest::newRow("what was said before comes back")
        << QString() << 0 << false << u"Hello"_s + QChar(0) + u" world"_s << english
        << u"strNulsLeftOut"_s;
    QTest::newRow("in the display language")
        << u"Vietnamese"_s << 0 << false << u"Hello"_s << u"Đang dịch… (Esc để hủy)"_s << QString();
    // An hour's delay: the notice never comes while the test runs.
    QTest::newRow("no notice before the moment is over")
        << QString() << 3'600'000 << false << u"Hello"_s << QString() << QString();
}

void TestTranslate::longWaitIsSaid()
{
    QFETCH(QString, language);
    QFETCH(int, delayMs);
    QFETCH(bool, escape);
    QFETCH(QString, source);
    QFETCH(QString, notice);
    QFETCH(QString, after);

    // Only a display language other than English needs the window opened again.
    if (!language.isEmpty())
        openWindow({u"QuillorySys.DLL"_s, u"Languages"_s}, language);
    m_window->setWaitNoticeDelay(std::chrono::milliseconds(delayMs));
    Response slow = Response::translation({u"Xin chào"_s});
    // The answer is sent slowly, so a notice with no delay has come long before its end.
    slow.dripMs = 2;
    // The rows that press Escape get a service that never answers.
    m_service->setResponse(escape ? Response::never() : slow);
    auto *bar = m_window->findChild<QStatusBar *>(u"Bar"_s);
    QStringList said;
    // Records every message the status bar shows, and presses Escape the moment the notice
    // appears.
    connect(bar, &QStatusBar::messageChanged, m_window.get(), [&](const QString &message) {
        said << message;
        if (escape && !notice.isEmpty() && message == notice)
            QTest::keyClick(E1(), Qt::Key_Escape);
    });
    translate(source);

    if (notice.isEmpty())
        QVERIFY2(!said.contains(msg("strStillTranslating")), qPrintable(said.join(u'|')));
    else
        QVERIFY2(said.contains(notice), qPrintable(said.join(u'|')));
    // Afterwards the status bar shows what it showed before the wait, such as the note on NULs, or
    // nothing.
    QCOMPARE(statusMessage(), after.isEmpty() ? QString() : msg(after.toLatin1().constData()));
    QCOMPARE(e2()->GetText(), escape ? msg("strCancelled") : u"Xin chào"_s);
    // After Escape, the request must not have been held open.
    QVERIFY2(!m_service->heldTooLong(), "Escape did not cancel the request");
}

// Creates the application object and runs the private slots.
QTEST_MAIN(TestTranslate)
#include "tst_translate.moc"
