// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/frm_Main.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Settings.h"
#include "app/SpeechButtons.h"
#include "FakeService.h"
#include "localization/SMLMsgLangRes.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"
#include "speech/Speaker.h"
#include "SpeechTestOutput.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The speaker buttons of the main window, with the sound going to a recording output: which
// language each pane is spoken in, the ways speech stops, and what a missing device shows.
class TestSpeechButtons final : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void paneSpokenInItsLanguage_data();
    void paneSpokenInItsLanguage();
    void speechStops_data();
    void speechStops();
    void noSoundDevice();
    void namesInEveryLanguage_data();
    void namesInEveryLanguage();
    void buttonsStayBesideTheirPanes();

private:
    // By default the program folder holds only this one file.
    void openWindow(const QStringList &programFiles = {QStringLiteral("QuillorySys.DLL")},
                    const QString &displayLanguage = QString());
    QToolButton *button(int pane) const
    {
        return m_window->findChild<QToolButton *>(pane == 0 ? QStringLiteral("btnSpeak")
                                                            : QStringLiteral("btnSpeak2"));
    }
    HtmlPane *pane(int which) const
    {
        return m_window->findChild<HtmlPane *>(which == 0 ? QStringLiteral("E1")
                                                          : QStringLiteral("e2"));
    }
    Speech::Speaker *speaker() const { return m_window->findChild<Speech::Speaker *>(); }
    QString msg(const char *name) const
    {
        // Messages come from the window's own language resource, so expected texts follow whatever
        // display language is loaded.
        return m_window->smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
    }

    std::shared_ptr<SpeechRecord> m_record;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<ProgramFolder> m_dir;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<ModalWatchdog> m_watchdog;
    QStringList m_messages;
};

namespace {

// Fifty sentences keep speech going long enough for the checks that run while it plays.
const QString LongText =
    QStringLiteral("The weather is lovely today, so we are going to the beach with our friends. ")
        .repeated(50);

} // namespace

void TestSpeechButtons::init()
{
    // Created first so it watches every modal dialog in the test. cleanup fails if any dialog is
    // left unanswered.
    m_watchdog = std::make_unique<ModalWatchdog>();
    m_record = std::make_shared<SpeechRecord>();
    // Set before any window is opened, so each speaker the window makes writes to the shared
    // record instead of a sound device.
    SpeechButtons::setOutputForTesting(
        [record = m_record] { return std::make_unique<RecordingOutput>(record); });
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->listen());
    m_messages.clear();
    // Message boxes are recorded instead of shown. cleanup fails on any recorded message, so a
    // test that expects one must clear the list.
    MessageBox::setRecorder([this](const QString &, const QString &text) { m_messages << text; });
}

void TestSpeechButtons::cleanup()
{
    // The window is destroyed before its folder and before the output and message seams are
    // removed, so nothing it does on close uses them.
    m_window.reset();
    m_dir.reset();
    MessageBox::setRecorder(nullptr);
    SpeechButtons::setOutputForTesting(nullptr);
    // Read before the watchdog is destroyed.
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void TestSpeechButtons::openWindow(const QStringList &programFiles, const QString &displayLanguage)
{
    m_window.reset();
    m_dir = std::make_unique<ProgramFolder>(programFiles);
    QVERIFY(m_dir->isValid());
    const QString settings = m_dir->filePath(QLatin1String(SettingsFileName));
    // Points the window at the local fake service instead of a real one.
    WriteIniString(settings, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   m_service->baseUrl());
    if (!displayLanguage.isEmpty())
        WriteIniString(settings, QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                       displayLanguage);
    m_window = std::make_unique<TfrmMain>();
    m_window->show();
    // The key clicks and geometry checks need the window on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSpeechButtons::paneSpokenInItsLanguage_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("language");

    QTest::newRow("en→vi, source") << 0 << 0 << false << QStringLiteral("en");
    QTest::newRow("en→vi, result") << 0 << 1 << false << QStringLiteral("vi");
    QTest::newRow("vi→en, source, F7") << 1 << 0 << true << QStringLiteral("vi");
    QTest::newRow("vi→en, result, F8") << 1 << 1 << true << QStringLiteral("en");
}

// The source pane speaks the direction's source language, the result pane its target; the
// button stays down and offers to stop until the end, then comes up again.
void TestSpeechButtons::paneSpokenInItsLanguage()
{
    QFETCH(int, direction);
    QFETCH(int, which);
    QFETCH(bool, byKey);
    QFETCH(QString, language);
    openWindow();
    m_window->chooseDirection(direction);
    // The text mixes both languages, so only the voice language can show which language the pane
    // was spoken in.
    pane(which)->SetText(QStringLiteral("một hai ba. One two three."));
    QSignalSpy finished(speaker(), &Speech::Speaker::finished);
    if (byKey)
        QTest::keyClick(m_window.get(), which == 0 ? Qt::Key_F7 : Qt::Key_F8);
    else
        button(which)->click();
    // Speech is already under way when the click or key returns.
    QVERIFY(speaker()->isSpeaking());
    QVERIFY(button(which)->isChecked());
    QVERIFY(!button(1 - which)->isChecked());
    QCOMPARE(button(which)->accessibleName(), msg("strStopSpeaking"));
    QVERIFY(finished.wait());
    QVERIFY(m_record->bytes > 0);
    // Only the first two letters are compared, because the voice language may carry more than the
    // language code.
    QCOMPARE(speaker()->voiceLanguage().left(2), language);
    QVERIFY(!button(which)->isChecked());
    QCOMPARE(button(which)->accessibleName(),
             msg(which == 0 ? "strSpeakSource" : "strSpeakTranslation"));
}

void TestSpeechButtons::speechStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the button again") << QStringLiteral("button");
    QTest::newRow("F7 again") << QStringLiteral("key");
    QTest::newRow("Escape in the pane") << QStringLiteral("escape");
    QTest::newRow("a new translation") << QStringLiteral("translate");
    QTest::newRow("the other pane's button") << QStringLiteral("other");
}

// Each way stops the sound at once: nothing more reaches the output.
void TestSpeechButtons::speechStops()
{
    QFETCH(QString, how);
    openWindow();
    pane(0)->SetText(LongText);
    pane(1)->SetText(QStringLiteral("Xin chào."));
    QSignalSpy first(speaker(), &Speech::Speaker::firstSound);
    button(0)->click();
    QVERIFY(first.wait());
    // The sentence being heard is marked, the user's own selection left alone.
    QTRY_COMPARE(pane(0)->extraSelections().size(), 1);
    QCOMPARE(pane(0)->extraSelections().constFirst().cursor.selectedText(),
             QStringLiteral("The weather is lovely today, so we are going to the beach with our "
                            "friends."));
    QVERIFY(!pane(0)->textCursor().hasSelection());
    if (how == QLatin1String("button")) {
        button(0)->click();
    } else if (how == QLatin1String("key")) {
        QTest::keyClick(m_window.get(), Qt::Key_F7);
    } else if (how == QLatin1String("escape")) {
        pane(0)->setFocus();
        QTest::keyClick(pane(0), Qt::Key_Escape);
    } else if (how == QLatin1String("translate")) {
        // The new translation replaces the result pane's text, and that alone must stop the source
        // pane's speech.
        m_service->setHandler([](const FakeService::Request &) {
            return FakeService::Response::translation({QStringLiteral("Thời tiết đẹp")});
        });
        m_window->findChild<QPushButton *>(QStringLiteral("btnTranslate"))->click();
        QCOMPARE(pane(1)->GetText(), QStringLiteral("Thời tiết đẹp"));
    } else {
        button(1)->click();
    }
    QVERIFY(!button(0)->isChecked());
    QVERIFY(pane(0)->extraSelections().isEmpty());
    // Every way, including the other pane's button, stops the output exactly once.
    QCOMPARE(m_record->stops, 1);
    if (how == QLatin1String("other")) {
        // In the "other" row the other button takes over and its Vietnamese text is spoken to the
        // end.
        QVERIFY(button(1)->isChecked());
        QSignalSpy finished(speaker(), &Speech::Speaker::finished);
        QVERIFY(finished.wait());
        QCOMPARE(speaker()->voiceLanguage(), QStringLiteral("vi"));
    } else {
        QVERIFY(!speaker()->isSpeaking());
        const qint64 bytes = m_record->bytes;
        QTest::qWait(50); // anything still queued would arrive now
        QCOMPARE(m_record->bytes, bytes);
    }
}

// No device: a message that says so, the button up again, and nothing waiting.
void TestSpeechButtons::noSoundDevice()
{
    // Set before the window opens, so the first output the window's speaker makes refuses to open.
    m_record->refuseOpen = true;
    openWindow();
    pane(1)->SetText(QStringLiteral("Xin chào"));
    button(1)->click();
    // Exactly one message is expected. It is cleared so that cleanup does not count it.
    QCOMPARE(m_messages, QStringList{msg("strNoSoundDevice")});
    m_messages.clear();
    QVERIFY(!button(1)->isChecked());
    QVERIFY(!speaker()->isSpeaking());
}

void TestSpeechButtons::namesInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"English", "Vietnamese", "Chinese-Simp", "Chinese-Trad"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

// Screen readers hear what each button does in the display language; the tip names its key.
void TestSpeechButtons::namesInEveryLanguage()
{
    QFETCH(QString, language);
    // The Languages folder is copied in as well, so the chosen display language can be loaded.
    openWindow({QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages")}, language);
    // Expected texts are read straight from the language file's TfrmMain section, independently of
    // how the window loads them.
    const auto text = [this, &language](const char *key) {
        return ReadIniString(m_dir->filePath(QStringLiteral("Languages/%1.lng").arg(language)),
                             QStringLiteral("TfrmMain"), QString::fromLatin1(key));
    };
    QCOMPARE(button(0)->accessibleName(), text("strSpeakSource"));
    QCOMPARE(button(1)->accessibleName(), text("strSpeakTranslation"));
    QCOMPARE(button(0)->toolTip(), text("btnSpeak_Hint"));
    QCOMPARE(button(1)->toolTip(), text("btnSpeak2_Hint"));
    QVERIFY(button(0)->toolTip().contains(QLatin1String("F7")));
    QVERIFY(button(1)->toolTip().contains(QLatin1String("F8")));
    pane(0)->SetText(LongText);
    button(0)->click();
    // While speaking, the tooltip and the accessible name both switch to the stop text.
    QCOMPARE(button(0)->toolTip(), text("strStopSpeaking"));
    QCOMPARE(button(0)->accessibleName(), text("strStopSpeaking"));
}

// Each button keeps its place in its pane's column of small buttons as the window grows.
void TestSpeechButtons::buttonsStayBesideTheirPanes()
{
    openWindow();
    // The same placement must hold at the starting size and when maximized.
    for (const bool maximized : {false, true}) {
        if (maximized) {
            m_window->showMaximized();
            // A height above 545 shows that maximizing has taken effect before the geometry is
            // checked.
            QTRY_VERIFY(m_window->height() > 545);
        }
        const auto *open = m_window->findChild<QWidget *>(QStringLiteral("btnOpen"));
        const auto *print = m_window->findChild<QWidget *>(QStringLiteral("btnPrint"));
        // The source pane's button sits 30 pixels above Open and the result pane's 30 below Print,
        // at the same size.
        QTRY_COMPARE(button(0)->geometry(), open->geometry().translated(0, -30));
        QTRY_COMPARE(button(1)->geometry(), print->geometry().translated(0, 30));
        QVERIFY(button(0)->isVisible() && button(1)->isVisible());
        // Each button must overlap its own pane's span vertically.
        QVERIFY(button(0)->geometry().bottom() > pane(0)->y());
        QVERIFY(button(1)->y() < pane(1)->geometry().bottom());
    }
}

// QTEST_MAIN creates a full application, which the widgets need.
QTEST_MAIN(TestSpeechButtons)
#include "tst_speechbuttons.moc"
