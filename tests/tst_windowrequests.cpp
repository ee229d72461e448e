// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/frm_Main.h"
#include "app/historywindow/frm_History.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Settings.h"
#include "app/WindowRequests.h"
#include "app/X11Activation.h"
#include "FakeService.h"
#include "ProgramFolder.h"

#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using Response = FakeService::Response;
using namespace Qt::StringLiterals;

namespace {

// How long a selection waits at the most for the window to become active (WindowRequests).
constexpr qint64 ActivationWaitMs = 500;

// When a waiting request last looked again whether the window is free, counted from the
// start of this object.
class RequestLooks final : public QObject
{
public:
    explicit RequestLooks(WindowRequests &requests)
    {
        m_clock.start();
        connect(&requests, &WindowRequests::stillWaiting, this,
                [this] { m_latest = m_clock.elapsed(); });
    }
    // Milliseconds to the latest look; -1 before the first.
    qint64 latest() const { return m_latest; }

private:
    QElapsedTimer m_clock;
    qint64 m_latest = -1;
};

} // namespace

// What a later start asks of the main window, carried out on the real window against a fake
// service on loopback.
class TestWindowRequests final : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void selectionTranslatedAtOnce();
    void selectionDirection_data();
    void selectionDirection();
    void emptySelectionIsSaid();
    void selectionReadByTheStart_data();
    void selectionReadByTheStart();
    void historyOpensInFront();
    void requestWaitsForAnOpenDialog_data();
    void requestWaitsForAnOpenDialog();
    void startupMessages_data();
    void startupMessages();

private:
    HtmlPane *pane(const char *name) const
    {
        return m_window->findChild<HtmlPane *>(QString::fromLatin1(name));
    }
    TfrmHistory *historyWindow() const { return m_window->findChild<TfrmHistory *>(); }
    QStatusBar *bar() const { return m_window->findChild<QStatusBar *>(QStringLiteral("Bar")); }

    std::unique_ptr<ProgramFolder> m_dir;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TfrmMain> m_window;
    WindowRequests *m_requests = nullptr;
};

void TestWindowRequests::init()
{
    m_dir = std::make_unique<ProgramFolder>();
    QVERIFY(m_dir->isValid());
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->listen());
    m_service->setResponse(Response::translation({QStringLiteral("Chúc ngủ ngon")}));
    MessageBox::setRecorder([](const QString &, const QString &text) { QFAIL(qPrintable(text)); });
    m_window = std::make_unique<TfrmMain>();
    WriteIniString(SettingsFile, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   m_service->baseUrl());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_requests = new WindowRequests(*m_window);
}

void TestWindowRequests::cleanup()
{
    m_window.reset();
    MessageBox::setRecorder(nullptr);
    m_dir.reset();
}

void TestWindowRequests::selectionTranslatedAtOnce()
{
    QVERIFY(m_window->findChild<QRadioButton *>(QStringLiteral("rbEngToChn"))->isChecked());
    // Offscreen there is no selection, so the clipboard stands in.
    QGuiApplication::clipboard()->setText(QStringLiteral("  Good night\n"));
    m_requests->handle({true, QStringLiteral("en"), QString(), QString()});

    QTRY_COMPARE(pane("e2")->GetText(), QStringLiteral("Chúc ngủ ngon"));
    QCOMPARE(pane("E1")->GetText().trimmed(), QStringLiteral("Good night"));
    QCOMPARE(m_service->requests().size(), 1);
    QVERIFY(m_service->requests().constFirst().target.contains("&sl=vi&tl=en&"));
    // Shown for the text, but not kept: the settings hold the direction the user chose.
    QVERIFY(m_window->findChild<QRadioButton *>(QStringLiteral("rbChnToEng"))->isChecked());
    QCOMPARE(ReadIniInteger(SettingsFile, QStringLiteral("General"), QStringLiteral("Direction")),
             0);
}

// The direction of a selection: --to, else the language the text is plainly in, else the one
// the user chose; shown in the window for that text, never written to the settings, so that
// it does not become the direction of later starts (--translate reads the settings).
void TestWindowRequests::selectionDirection_data()
{
    QTest::addColumn<int>("chosen");          // the direction the user chose before
    QTest::addColumn<QStringList>("texts");   // selected, one request each
    QTest::addColumn<QStringList>("tos");     // --to of each request
    QTest::addColumn<QByteArrayList>("sent"); // the languages of each request

    const QByteArray enVi = "&sl=en&tl=vi&";
    const QByteArray viEn = "&sl=vi&tl=en&";
    QTest::newRow("--to over the text") << 0 << QStringList{u"Good night everyone"_s}
                                        << QStringList{u"en"_s} << QByteArrayList{viEn};
    QTest::newRow("English text over the direction chosen")
        << 1 << QStringList{u"Good night everyone"_s} << QStringList{QString()}
        << QByteArrayList{enVi};
    QTest::newRow("Vietnamese text over the direction chosen")
        << 0 << QStringList{u"Chúc ngủ ngon"_s} << QStringList{QString()} << QByteArrayList{viEn};
    QTest::newRow("numbers: the direction chosen, not the one before")
        << 0 << QStringList{u"Good night everyone"_s, u"12:30"_s} << QStringList{u"en"_s, QString()}
        << QByteArrayList{viEn, enVi};
    QTest::newRow("--to twice") << 1 << QStringList{u"12:30"_s, u"12:30"_s}
                                << QStringList{u"vi"_s, u"en"_s} << QByteArrayList{enVi, viEn};
}

void TestWindowRequests::selectionDirection()
{
    QFETCH(int, chosen);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tos);
    QFETCH(QByteArrayList, sent);

    auto *toEnglish = m_window->findChild<QRadioButton *>(u"rbChnToEng"_s);
    auto *toVietnamese = m_window->findChild<QRadioButton *>(u"rbEngToChn"_s);
    (chosen == 0 ? toVietnamese : toEnglish)->click();
    // Answered anew each time, never from the history.
    WriteIniString(SettingsFile, u"History"_s, u"AnswerFromHistory"_s, u"0"_s);
    m_window->LoadSettings();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QGuiApplication::clipboard()->setText(texts[i]);
        m_requests->handle({true, tos[i], QString(), QString()});
        QTRY_COMPARE(m_service->requests().size(), i + 1);
        QTRY_VERIFY(!m_window->isTranslating());
        const QByteArray target = m_service->requests().constLast().target;
        QVERIFY2(target.contains(sent[i]), target.constData());
        // The window shows the direction it translated in.
        QCOMPARE(toEnglish->isChecked(), sent[i] == "&sl=vi&tl=en&");
        QCOMPARE(ReadIniInteger(SettingsFile, u"General"_s, u"Direction"_s), chosen);
        QCOMPARE(m_window->savedDirection(), chosen);
    }
    // Options closed: the window still shows the direction of the last text.
    const bool shown = toEnglish->isChecked();
    m_window->LoadSettings();
    QCOMPARE(toEnglish->isChecked(), shown);
    // A click of the user's own is kept.
    (shown ? toVietnamese : toEnglish)->click();
    QCOMPARE(ReadIniInteger(SettingsFile, u"General"_s, u"Direction"_s), shown ? 0 : 1);
    QCOMPARE(m_window->savedDirection(), shown ? 0 : 1);
}

void TestWindowRequests::emptySelectionIsSaid()
{
    pane("E1")->SetText(QStringLiteral("kept"));
    pane("e2")->SetText(QStringLiteral("kept too"));
    QGuiApplication::clipboard()->setText(QStringLiteral(" \r\n"));
    m_requests->handle({true, QString(), QString(), QString()});

    QTRY_COMPARE(bar()->currentMessage(), QStringLiteral("No text is selected."));
    QCOMPARE(m_service->requests().size(), 0);
    QCOMPARE(pane("E1")->GetText(), QStringLiteral("kept"));
    QCOMPARE(pane("e2")->GetText(), QStringLiteral("kept too"));
    // Gone once the user works in the source pane.
    pane("E1")->SetText(QStringLiteral("typed"));
    QCOMPARE(bar()->currentMessage(), QString());
}

// What the start read of the selection (on Wayland) is translated; the window's own read
// does not count then.
void TestWindowRequests::selectionReadByTheStart_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("message");
    QTest::newRow("a text") << QStringLiteral("Good night") << 1 << QString();
    QTest::newRow("nothing selected") << QString() << 0 << QStringLiteral("No text is selected.");
}

void TestWindowRequests::selectionReadByTheStart()
{
    QFETCH(QString, read);
    QFETCH(int, requests);
    QFETCH(QString, message);
    pane("E1")->SetText(QStringLiteral("kept"));
    QGuiApplication::clipboard()->setText(QStringLiteral("the window's own read"));
    Launch::WindowRequest request{true, QString(), QString(), QString()};
    request.selectedText = read;
    m_requests->handle(request);

    if (requests > 0)
        QTRY_COMPARE(pane("e2")->GetText(), QStringLiteral("Chúc ngủ ngon"));
    else
        QTRY_COMPARE(bar()->currentMessage(), message);
    QCOMPARE(pane("E1")->GetText().trimmed(), requests > 0 ? read : QStringLiteral("kept"));
    QCOMPARE(m_service->requests().size(), requests);
}

// --history: the History window opens in front of the main window and takes the keyboard;
// asked again once closed, it comes back.
void TestWindowRequests::historyOpensInFront()
{
    m_window->showMinimized();
    m_requests->handle({false, QString(), QString(), QString(), true});
    QTRY_VERIFY(historyWindow() && historyWindow()->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), historyWindow());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMinimized());

    historyWindow()->close();
    QTRY_VERIFY(!historyWindow() || !historyWindow()->isVisible());
    m_window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
    m_requests->handle({false, QString(), QString(), QString(), true});
    QTRY_VERIFY(historyWindow() && historyWindow()->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), historyWindow());
    QCOMPARE(m_window->findChildren<TfrmHistory *>().size(), 1);
    QCOMPARE(m_service->requests().size(), 0);
}

void TestWindowRequests::requestWaitsForAnOpenDialog_data()
{
    QTest::addColumn<bool>("history"); // else a selection
    QTest::newRow("selection") << false;
    QTest::newRow("history") << true;
}

void TestWindowRequests::requestWaitsForAnOpenDialog()
{
    QFETCH(bool, history);
    QDialog dialog(m_window.get());
    dialog.open();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);

    QGuiApplication::clipboard()->setText(QStringLiteral("Good night"));
    m_requests->handle({!history, QString(), QString(), QString(), history});
    // Looked at again once a selection's wait for the activation is over (counted from after
    // the request came), the request still waits for the dialog.
    const RequestLooks looks(*m_requests);
    QTRY_VERIFY_WITH_TIMEOUT(looks.latest() > ActivationWaitMs, 10000);
    QCOMPARE(m_service->requests().size(), 0);
    QVERIFY(!historyWindow());
    QCOMPARE(QApplication::activeModalWidget(), &dialog);

    dialog.close();
    if (history) {
        QTRY_VERIFY(historyWindow() && historyWindow()->isVisible());
        QCOMPARE(m_service->requests().size(), 0);
    } else {
        QTRY_COMPARE(pane("e2")->GetText(), QStringLiteral("Chúc ngủ ngon"));
        QCOMPARE(m_service->requests().size(), 1);
    }
}

void TestWindowRequests::startupMessages_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<quint32>("time");
    QTest::newRow("plain") << QByteArray("kwin-42-host-tranzora-0_TIME1234")
                           << QByteArray("remove: ID=kwin-42-host-tranzora-0_TIME1234") << 1234u;
    QTest::newRow("quoted") << QByteArray("a b\"c\\d") << QByteArray("remove: ID=\"a b\\\"c\\\\d\"")
                            << 0u;
    QTest::newRow("no number after _TIME")
        << QByteArray("x_TIMEnow") << QByteArray("remove: ID=x_TIMEnow") << 0u;
    QTest::newRow("the last _TIME counts")
        << QByteArray("a_TIME1_TIME2") << QByteArray("remove: ID=a_TIME1_TIME2") << 2u;
}

void TestWindowRequests::startupMessages()
{
    QFETCH(QByteArray, id);
    QTEST(startupRemoveMessage(id), "message");
    QTEST(startupTime(id), "time");
}

QTEST_MAIN(TestWindowRequests)
#include "tst_windowrequests.moc"
