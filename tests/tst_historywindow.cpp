// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/frm_Main.h"
#include "app/history/HistoryStore.h"
#include "app/historywindow/frm_History.h"
#include "app/historywindow/HistoryKeeper.h"
#include "app/historywindow/HistoryModel.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Settings.h"
#include "FakeService.h"
#include "localization/SMLMsgLangRes.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using Response = FakeService::Response;
using ModalDialogs::whenModal;

// The history as the user meets it: translations kept and answered again, the History
// window, the Options' two switches and what the program says about a history it cannot use.
class TestHistoryWindow final : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init before and cleanup after every test function, so each one starts with a new
    // program folder, fake service, message list and modal watchdog, and none of them sees what an
    // earlier test left behind.
    void init();
    void cleanup();

    void answeredFromHistoryThenAskedAgain();
    void answerShowsWhatTheServiceShowed_data();
    void answerShowsWhatTheServiceShowed();
    void switchesTurnItOff_data();
    void switchesTurnItOff();
    void failureIsNotKept();
    void engineKeptAndShown_data();
    void engineKeptAndShown();
    void engineTexts_data();
    void engineTexts();

    void shortcutOpensOneWindow();
    void searchAsYouType();
    void longTextsPaintAsWhole_data();
    void longTextsPaintAsWhole();
    void restoreWithEnterAndDoubleClick();
    void deleteStarAndFilter();
    void clearAfterQuestion_data();
    void clearAfterQuestion();
    void undoPutsBackWhatDeleteRemoved();
    void deletingStarredAsksFirst_data();
    void deletingStarredAsksFirst();
    void clearKeepsThePhrasebook_data();
    void clearKeepsThePhrasebook();
    void clearQuestionShowsItsCheckBox();
    void timesInTheDisplayLanguage_data();
    void timesInTheDisplayLanguage();
    void exportFromTheWindow();

    void optionsShowAndSaveTheSwitches();
    void turningOffOffersToClear_data();
    void turningOffOffersToClear();

    void windowFollowsTheSwitch();
    void unusableHistoryToldOnce_data();
    void unusableHistoryToldOnce();

private:
    // Writes a settings file that points the connection at the fake service, then builds and shows
    // the main window. Tests call it before they use pane, status, keeper or store, because those
    // all reach through m_window. historySettings is added to the end of the file as it is, so
    // callers pass whole sections with CRLF line ends, such as "[History]\r\nKeep=0\r\n".
    void openWindow(const QByteArray &historySettings = {}, const QByteArray &language = "English");
    void translate(const QString &source);
    // Finds an HtmlPane by object name and returns null if there is none. The tests use "E1" for
    // the source text and "e2" for the result.
    HtmlPane *pane(const char *name) const
    {
        return m_window->findChild<HtmlPane *>(QString::fromLatin1(name));
    }
    // Uses the status bar child named "Bar" without a null check, so it may only be called while
    // the main window exists.
    QString status() const { return m_window->findChild<QStatusBar *>(u"Bar"_s)->currentMessage(); }
    // Returns the text of one of the keeper's "name=text" message entries, looked up by name. The
    // tests compare user-facing strings against this instead of writing the wording out.
    QString mainMsg(const char *name) const;
    HistoryKeeper *keeper() const { return m_window->findChild<HistoryKeeper *>(); }
    // Can be null: when the history file cannot be used, the unusable-history test expects no
    // store at all.
    History::Store *store() const { return keeper()->store(); }
    // Sends Ctrl+H to the main window and returns the History window it opened or brought forward.
    // Returns null when no window appears or it never becomes active.
    TfrmHistory *openHistory();
    // Q_ASSERT is compiled out of release builds, so a wrong name there gives a null pointer
    // instead of a stopped run.
    template <typename T> T *in(QWidget *window, const char *name) const
    {
        T *child = window->findChild<T *>(QString::fromLatin1(name));
        Q_ASSERT(child);
        return child;
    }
    // Returns the source column of each row in the order the view shows them, after any search or
    // starred-only filter, so the newest entry comes first.
    QStringList listed(TfrmHistory *history) const;
    QString historyFile() const { return m_dir->filePath(u"History.sqlite"_s); }
    // Looks a message up in the History window's own message resource, which follows the display
    // language. Expected texts therefore match whatever language the run uses.
    static QString historyMsg(TfrmHistory *history, const char *name)
    {
        return history->smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
    }

    // Declared first so it is destroyed last. cleanup still resets it by hand after the window, so
    // the window and its history file are closed before the folder goes away.
    std::unique_ptr<ProgramFolder> m_dir;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<ModalWatchdog> m_watchdog;
    // Each text passed to a message box while the recorder is set, in order. Tests count these to
    // check that a question was asked, or asked only once.
    QStringList m_messages;
    QStringList m_resultsWhenTold; // what the result pane showed as each message came
};

void TestHistoryWindow::init()
{
    // Created before anything that could open a dialog. cleanup reads its list of unanswered
    // dialogs only after the window has been torn down.
    m_watchdog = std::make_unique<ModalWatchdog>();
    m_service = std::make_unique<FakeService>();
    // If init fails, QtTest skips the test function that would follow it.
    QVERIFY(m_service->listen());
    // Each answer names the text asked for, so that answers tell their requests apart.
    m_service->setHandler([](const FakeService::Request &request) {
        // Takes everything after "&q=" in the request target, turns '+' into a blank and then
        // decodes percent escapes. For example "…&q=Good+morning" gives "Good morning", and the
        // answer is the fixed prefix followed by that text. Changing '+' first keeps a plus sent
        // as "%2B" as a plus.
        const QByteArray text = QByteArray::fromPercentEncoding(
            request.target.mid(request.target.indexOf("&q=") + 3).replace('+', ' '));
        return Response::translation({u"dịch: "_s + QString::fromUtf8(text)});
    });
    m_messages.clear();
    m_resultsWhenTold.clear();
    // Records each message with the result pane's text at the moment it came. The unusable-history
    // test uses that to check that the translation was already on screen before the message. The
    // null check on m_window lets messages arrive while no main window exists.
    MessageBox::setRecorder([this](const QString &, const QString &text) {
        m_messages << text;
        m_resultsWhenTold << (m_window ? pane("e2")->GetText() : QString());
    });
    m_dir = std::make_unique<ProgramFolder>(QStringList{u"QuillorySys.DLL"_s, u"Languages"_s});
    QVERIFY(m_dir->isValid());
}

void TestHistoryWindow::cleanup()
{
    // Tears down in dependency order: the window (and the history it holds open) first, then the
    // recorder that reads from it, then the folder. The watchdog's unanswered dialogs are
    // collected before it is destroyed, and the check comes last because a failing QVERIFY2
    // returns early and would otherwise skip the teardown.
    m_window.reset();
    MessageBox::setRecorder(nullptr);
    m_dir.reset();
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
}

void TestHistoryWindow::openWindow(const QByteArray &historySettings, const QByteArray &language)
{
    // With the defaults the file reads
    // "[General]\r\nDisplayLanguage=English\r\n[Connection]\r\nServiceURL=<fake's base URL>\r\n",
    // followed by any history or engine sections. It is written before the window is built, so the
    // window starts with these settings.
    const QString settings = m_dir->filePath(QLatin1String(SettingsFileName));
    QVERIFY(writeBytes(settings, "[General]\r\nDisplayLanguage=" + language +
                                     "\r\n[Connection]\r\nServiceURL=" +
                                     m_service->baseUrl().toUtf8() + "\r\n" + historySettings));
    m_window = std::make_unique<TfrmMain>();
    m_window->show();
    // Waiting for exposure makes the later key clicks and focus checks go to a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestHistoryWindow::translate(const QString &source)
{
    // Sets the source and presses Translate. Every caller checks the result pane and the request
    // count right after this returns, so the whole request and the history lookup finish inside
    // the click.
    pane("E1")->SetText(source);
    m_window->findChild<QPushButton *>(u"btnTranslate"_s)->click();
}

QString TestHistoryWindow::mainMsg(const char *name) const
{
    QString text;
    // When several entries share the name, the last one wins, and an empty string comes back when
    // none matches. The value starts after the first '=', so an entry "strX=a=b" gives "a=b".
    for (const QString &entry : HistoryKeeper::messages())
        if (entry.startsWith(QLatin1String(name) + u'='))
            text = entry.mid(entry.indexOf(u'=') + 1);
    return text;
}

TfrmHistory *TestHistoryWindow::openHistory()
{
    QTest::keyClick(m_window.get(), Qt::Key_H, Qt::ControlModifier);
    auto *history = m_window->findChild<TfrmHistory *>();
    // Only a window that was found is waited on. The caller's QVERIFY(history) then covers both
    // "not opened" and "never active".
    if (history && !QTest::qWaitForWindowActive(history))
        return nullptr;
    return history;
}

QStringList TestHistoryWindow::listed(TfrmHistory *history) const
{
    auto *view = in<QTreeView>(history, "lvEntries");
    QStringList sources;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        sources << view->model()->index(row, HistoryModel::SourceColumn).data().toString();
    return sources;
}

// ---- Keeping and answering ----------------------------------------------------------------

void TestHistoryWindow::answeredFromHistoryThenAskedAgain()
{
    // Goes through the whole cycle: the service answers and the answer is kept; the same text,
    // trimmed, is answered from the history; a second press of Translate asks the service again;
    // the press after that is answered from the history again; and the other direction counts as
    // another text.
    openWindow();
    translate(u"Good morning"_s);
    QCOMPARE(m_service->requests().size(), 1);
    QCOMPARE(pane("e2")->GetText(), u"dịch: Good morning"_s);
    // The 0 passed to find is the direction the radio buttons start in. The kept result equals the
    // pane's text.
    QCOMPARE(store()->find(u"Good morning"_s, 0)->result, u"dịch: Good morning"_s);
    QVERIFY(status().isEmpty());

    pane("e2")->SetText(QString());
    // Blanks before the text and the CRLF after it are trimmed, so the key is the same "Good
    // morning" and the request count stays at 1.
    translate(u"  Good morning\r\n"_s); // the same text, trimmed
    QCOMPARE(m_service->requests().size(), 1);
    QCOMPARE(pane("e2")->GetText(), u"dịch: Good morning"_s);
    QCOMPARE(status(), mainMsg("strFromHistory"));
    // The word goes once the source text changes.
    pane("E1")->SetText(u"Good morning!"_s);
    // Editing the source pane alone clears the status message, without any translation.
    QVERIFY(status().isEmpty());

    // Translate pressed again on the same text asks the service.
    translate(u"Good morning"_s);
    // The second request proves that pressing Translate again on a text just answered from the
    // history goes to the service.
    QCOMPARE(m_service->requests().size(), 2);
    QVERIFY(status().isEmpty());
    // ...and the time after that the history answers again.
    translate(u"Good morning"_s);
    QCOMPARE(m_service->requests().size(), 2);

    // The other direction is another text.
    m_window->findChild<QRadioButton *>(u"rbChnToEng"_s)->click();
    translate(u"Good morning"_s);
    QCOMPARE(m_service->requests().size(), 3);
    QVERIFY(m_service->requests().last().target.contains("&sl=vi&tl=en&"));
    // Two entries: "Good morning" in each direction. The repeated requests in direction 0 did not
    // add duplicates.
    QCOMPARE(store()->count(), 2);
}

// Each row pairs what the service sends with what the history must keep. The escapes row checks
// that the kept result is the decoded text ("a = <b"), and the markup row checks that tags and
// entities are kept as plain characters.
void TestHistoryWindow::answerShowsWhatTheServiceShowed_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("kept");
    QTest::newRow("escapes") << Response::json(
                                    R"({"sentences":[{"trans":"a \\u003d \\U0026LT;b"}]})")
                             << u"a = <b"_s;
    QTest::newRow("line breaks") << Response::json(
                                        R"({"sentences":[{"trans":"one\r\ntwo\nthree"}]})")
                                 << u"one\r\ntwo\nthree"_s;
    QTest::newRow("markup is text")
        << Response::translation({u"<b>x</b> &amp;"_s}) << u"<b>x</b> &amp;"_s;
}

void TestHistoryWindow::answerShowsWhatTheServiceShowed()
{
    // Whatever the response, the text answered from the history must look exactly like what the
    // service's answer showed in the pane.
    QFETCH(Response, response);
    QFETCH(QString, kept);
    m_service->setResponse(response);
    openWindow();
    translate(u"text"_s);
    const QString fromService = pane("e2")->GetText();
    QCOMPARE(store()->find(u"text"_s, 0)->result, kept);
    pane("e2")->SetText(QString());
    translate(u"text"_s);
    QCOMPARE(m_service->requests().size(), 1);
    QCOMPARE(pane("e2")->GetText(), fromService);
}

// AnswerFromHistory=0 still keeps translations but never answers from them. Keep=0 neither keeps
// nor answers. Both rows expect the second identical request to reach the service.
void TestHistoryWindow::switchesTurnItOff_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("kept");
    QTest::newRow("answering off") << "[History]\r\nAnswerFromHistory=0\r\n"_ba << true;
    QTest::newRow("history off") << "[History]\r\nKeep=0\r\n"_ba << false;
}

void TestHistoryWindow::switchesTurnItOff()
{
    QFETCH(QByteArray, settings);
    // kept also says whether History.sqlite may exist once the two translations are done.
    QFETCH(bool, kept);
    openWindow(settings);
    translate(u"Again"_s);
    translate(u"Again"_s);
    QCOMPARE(m_service->requests().size(), 2);
    QVERIFY(status().isEmpty());
    // Nothing kept is nothing written: without a history there is no file either.
    QCOMPARE(QFileInfo::exists(historyFile()), kept);
    if (kept) {
        // Looked up while the service was asked: kept once, and a new text beside it.
        translate(u"Other"_s);
        QCOMPARE(store()->count(), 2);
        QCOMPARE(store()->find(u"Again"_s, 0)->result, u"dịch: Again"_s);
    }
}

void TestHistoryWindow::failureIsNotKept()
{
    // An HTTP 500 reply. Neither attempt may be kept, so the second "Hello" goes to the service
    // again.
    m_service->setResponse(Response::text(500, "Internal Server Error"));
    openWindow();
    translate(u"Hello"_s);
    translate(u"Hello"_s);
    QCOMPARE(m_service->requests().size(), 2);
    QCOMPARE(store()->count(), 0);
}

// Each engine's translation is kept with the engine's name, answered again from the history
// as any other, and the History window shows the engine in its column, in the language of the
// window, with the name as kept in its tip.
void TestHistoryWindow::engineKeptAndShown_data()
{
    QTest::addColumn<QByteArray>("engine"); // the settings' [Engine] section; {address}: the fake's
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("caption"); // of the column
    QTest::addColumn<QString>("shown");

    // "{address}" is replaced with the fake's base URL in the test itself. The empty section in
    // the web-service rows leaves the default engine in place.
    const QByteArray libre = "[Engine]\r\nKind=libretranslate\r\nAddress={address}\r\n";
    const QByteArray chat = "[Engine]\r\nKind=openai\r\nAddress={address}\r\nModel=llama3.2\r\n";
    QTest::newRow("web service") << QByteArray() << "English"_ba << u"web"_s << u"Engine"_s
                                 << u"Web service"_s;
    QTest::newRow("LibreTranslate")
        << libre << "English"_ba << u"libretranslate"_s << u"Engine"_s << u"LibreTranslate"_s;
    QTest::newRow("chat server") << chat << "English"_ba << u"openai:llama3.2"_s << u"Engine"_s
                                 << u"llama3.2"_s;
    // With UseWhenBlocked=1 the request goes to the web path, so the fake's last branch answers
    // and the entry is kept as "web", not as the chat model.
    QTest::newRow("chat server standing in, web service answering")
        << chat + "UseWhenBlocked=1\r\n"
        << "English"_ba << u"web"_s << u"Engine"_s << u"Web service"_s;
    QTest::newRow("web service, Vietnamese")
        << QByteArray() << "Vietnamese"_ba << u"web"_s << u"Công cụ dịch"_s << u"Dịch vụ web"_s;
    QTest::newRow("chat server, Chinese (simplified)")
        << chat << "Chinese-Simp"_ba << u"openai:llama3.2"_s << u"引擎"_s << u"llama3.2"_s;
    QTest::newRow("web service, Chinese (traditional)")
        << QByteArray() << "Chinese-Trad"_ba << u"web"_s << u"引擎"_s << u"網路服務"_s;
}

void TestHistoryWindow::engineKeptAndShown()
{
    QFETCH(QByteArray, engine);
    QFETCH(QByteArray, language);
    QFETCH(QString, kept);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    // One fake serves the three APIs, each by its own path.
    m_service->setHandler([](const FakeService::Request &request) {
        if (request.target == "/translate")
            return Response::json(R"({"translatedText": "xin chào"})");
        if (request.target.startsWith("/v1/chat/completions"))
            return Response::json(
                R"({"choices": [{"message": {"role": "assistant", "content": "xin chào"}}]})");
        return Response::translation({u"xin chào"_s});
    });
    // QByteArray::replace changes engine in place, and on the empty web-service rows it changes
    // nothing.
    openWindow(engine.replace("{address}", m_service->baseUrl().toUtf8()), language);
    translate(u"hello"_s);
    QCOMPARE(m_service->requests().size(), 1);
    QCOMPARE(pane("e2")->GetText(), u"xin chào"_s);
    const std::optional<History::Entry> entry = store()->find(u"hello"_s, 0);
    QVERIFY(entry);
    QCOMPARE(entry->engine, kept);

    // Answered from the history, whatever engine gave it.
    pane("e2")->SetText(QString());
    translate(u"hello"_s);
    QCOMPARE(m_service->requests().size(), 1);
    QCOMPARE(pane("e2")->GetText(), u"xin chào"_s);

    // The History window is opened only after the repeat, so the single row shows that the answer
    // from the history was not kept a second time.
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    auto *view = in<QTreeView>(history, "lvEntries");
    const QAbstractItemModel *model = view->model();
    QCOMPARE(model->headerData(HistoryModel::EngineColumn, Qt::Horizontal).toString(), caption);
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex cell = model->index(0, HistoryModel::EngineColumn);
    QCOMPARE(cell.data().toString(), shown);
    // The cell shows the display text while its tooltip holds the engine name as stored, for
    // example "llama3.2" shown and "openai:llama3.2" in the tip.
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), kept);
    QVERIFY(!view->isColumnHidden(HistoryModel::EngineColumn));
    // The column must be at least as wide as the shown name in the view's font, so a caption such
    // as "Dịch vụ web" is not cut.
    QVERIFY(view->header()->sectionSize(HistoryModel::EngineColumn) >=
            view->fontMetrics().horizontalAdvance(shown));
}

// What the list shows of an engine's name as kept.
void TestHistoryWindow::engineTexts_data()
{
    // The rows map each stored name to its display text: "web" gives the web label passed to
    // setTexts, an "openai:" prefix gives the trimmed model name after it, a bare "openai:" falls
    // back to the model label, and an unknown name has its tab turned into a blank.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("shown");
    QTest::newRow("web service") << u"web"_s << u"Web"_s;
    QTest::newRow("LibreTranslate") << u"libretranslate"_s << u"LibreTranslate"_s;
    QTest::newRow("model") << u"openai:qwen2.5:7b"_s << u"qwen2.5:7b"_s;
    QTest::newRow("model with blanks") << u"openai: mistral \n"_s << u"mistral"_s;
    QTest::newRow("model without a name") << u"openai:"_s << u"Model"_s;
    QTest::newRow("unknown") << u"babel\tfish"_s << u"babel fish"_s;
}

void TestHistoryWindow::engineTexts()
{
    QFETCH(QString, kept);
    QFETCH(QString, shown);
    HistoryModel model;
    // Only the last two texts matter here. The rows show "Web" for the web service and "Model" for
    // a model without a name.
    model.setTexts({}, {}, {}, {}, u"Web"_s, u"Model"_s);
    QCOMPARE(model.engineText(kept), shown);
}

// ---- The History window -------------------------------------------------------------------

void TestHistoryWindow::shortcutOpensOneWindow()
{
    // Ctrl+H must bring back the same window rather than open a second one. Escape must destroy
    // it, not just hide it, and showHistory must then build a new one.
    openWindow();
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    QVERIFY(QTest::qWaitForWindowExposed(history));
    QCOMPARE(history->windowTitle(), u"History"_s);
    // QTRY_VERIFY is needed because focus reaches the search box through events after the window
    // is shown.
    QTRY_VERIFY(in<QLineEdit>(history, "edtSearch")->hasFocus()); // typing searches
    m_window->activateWindow();
    QCOMPARE(openHistory(), history);
    // Counting children also catches a second window that openHistory did not return.
    QCOMPARE(m_window->findChildren<TfrmHistory *>().size(), 1);
    // Escape closes it; the next opening makes a new one.
    QTest::keyClick(history, Qt::Key_Escape);
    QTRY_VERIFY(m_window->findChildren<TfrmHistory *>().isEmpty());
    m_window->showHistory();
    QVERIFY(m_window->findChild<TfrmHistory *>());
}

void TestHistoryWindow::searchAsYouType()
{
    openWindow();
    // Recorded oldest first. The list shows them newest first, and the third argument is the
    // direction.
    store()->record(u"Tiếng Việt"_s, u"Vietnamese"_s, 1);
    store()->record(u"The road"_s, u"Con đường"_s, 0);
    store()->record(u"Hello"_s, u"Xin chào"_s, 0);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    QCOMPARE(listed(history), (QStringList{u"Hello"_s, u"The road"_s, u"Tiếng Việt"_s}));
    // The newest is selected, both texts shown whole.
    QCOMPARE(in<QPlainTextEdit>(history, "memSource")->toPlainText(), u"Hello"_s);
    QCOMPARE(in<QPlainTextEdit>(history, "memResult")->toPlainText(), u"Xin chào"_s);

    auto *search = in<QLineEdit>(history, "edtSearch");
    QTest::keyClicks(search, u"viet"_s);
    // "viet" finds "Tiếng Việt", so the search ignores case and the marks on letters.
    QCOMPARE(listed(history), QStringList{u"Tiếng Việt"_s});
    search->clear();
    QTest::keyClicks(search, u"DUONG"_s);
    // "DUONG" matches the result "Con đường" and not the source, so the search also covers
    // translations.
    QCOMPARE(listed(history), QStringList{u"The road"_s});
    QCOMPARE(in<QPlainTextEdit>(history, "memResult")->toPlainText(), u"Con đường"_s);
    search->clear();
    QTest::keyClicks(search, u"zzz"_s);
    QVERIFY(listed(history).isEmpty());
    // With nothing listed there is nothing to restore, so the Restore button turns off.
    QVERIFY(!in<QPushButton>(history, "btnRestore")->isEnabled());

    // A translation made while the window is open shows at once.
    search->clear();
    translate(u"New one"_s);
    // QTRY_COMPARE because the new entry reaches the open window after the click returns. value(0)
    // gives an empty string instead of failing if the list is still empty.
    QTRY_COMPARE(listed(history).value(0), u"New one"_s);
}

void TestHistoryWindow::longTextsPaintAsWhole_data()
{
    QTest::addColumn<QString>("text");
    // Every row is long or tricky for cutting text short: 290 narrow or wide letters, marks split
    // from their letters by NFD, characters outside the basic plane that take two UTF-16 units
    // each, a long run of blanks before a word, and one short text as a control.
    QTest::newRow("narrow letters") << QString(290, u'i');
    QTest::newRow("wide letters") << QString(290, u'W');
    QTest::newRow("marks apart from their letters")
        << u"Tiếng Việt "_s.repeated(26).normalized(QString::NormalizationForm_D);
    QTest::newRow("beyond the basic plane") << u"𝒜𝒷"_s.repeated(70);
    QTest::newRow("blanks, then a word") << QString(250, u' ') + u"end"_s;
    QTest::newRow("short") << u"Xin chào"_s;
}

// The list hands the style only what shows of a text: its cells look as they would with the
// whole text, cut where it overflows or not at all, at any width of the window.
void TestHistoryWindow::longTextsPaintAsWhole()
{
    QFETCH(QString, text);
    openWindow();
    store()->record(text, text, 0);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    auto *view = in<QTreeView>(history, "lvEntries");
    QAbstractItemDelegate *preview = view->itemDelegateForColumn(HistoryModel::SourceColumn);
    QStyledItemDelegate whole;
    // At each width the view is grabbed once with its own delegate and once with a plain
    // QStyledItemDelegate on both text columns. The images must be the same pixel for pixel, and a
    // failure reports the width.
    for (const int width : {480, 680, 1400}) {
        history->resize(width, 480);
        // Lets the resize and the relayout it triggers finish before the grab.
        QCoreApplication::processEvents();
        const QImage shown = view->viewport()->grab().toImage();
        view->setItemDelegateForColumn(HistoryModel::SourceColumn, &whole);
        view->setItemDelegateForColumn(HistoryModel::ResultColumn, &whole);
        const QImage expected = view->viewport()->grab().toImage();
        // The view does not own a delegate it is given, and whole is destroyed when the function
        // returns, so the original delegate goes back on both columns before the next width or the
        // end of the test.
        view->setItemDelegateForColumn(HistoryModel::SourceColumn, preview);
        view->setItemDelegateForColumn(HistoryModel::ResultColumn, preview);
        QVERIFY2(shown == expected, qPrintable(QString::number(width)));
    }
}

void TestHistoryWindow::restoreWithEnterAndDoubleClick()
{
    openWindow();
    // Direction 1 on this entry is what the restore must switch the main window to.
    store()->record(u"Xin chào"_s, u"Hello"_s, 1);
    store()->record(u"Good night"_s, u"Chúc ngủ ngon"_s, 0);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    QVERIFY(QTest::qWaitForWindowExposed(history));

    // Enter in the search box restores the entry found first: Vietnamese to English, as a
    // click on that radio button sets it, written to the settings.
    auto *search = in<QLineEdit>(history, "edtSearch");
    QTest::keyClicks(search, u"chao"_s);
    // Enter in the search box restores the first match. Source, result, radio button,
    // Params.Direction and the Direction entry in the settings file must all change, just as a
    // click on that radio button would.
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(pane("E1")->GetText(), u"Xin chào"_s);
    QCOMPARE(pane("e2")->GetText(), u"Hello"_s);
    QVERIFY(m_window->findChild<QRadioButton *>(u"rbChnToEng"_s)->isChecked());
    QCOMPARE(Params.Direction, 1);
    QCOMPARE(ReadIniInteger(SettingsFile, u"General"_s, u"Direction"_s), 1);
    QCOMPARE(status(), mainMsg("strRestoredFromHistory"));
    QVERIFY(history->isVisible());
    // The main window comes in front with the result: the History window is not kept above it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // No transient parent means the History window is not tied to the main window, so the main
    // window can come in front of it.
    QVERIFY(!history->windowHandle()->transientParent());
    // Translate on it asks the service.
    m_window->findChild<QPushButton *>(u"btnTranslate"_s)->click();
    // Restoring gives no answer from the history: Translate on the restored text still goes to the
    // service, in direction 1.
    QCOMPARE(m_service->requests().size(), 1);
    QVERIFY(m_service->requests().last().target.contains("&sl=vi&tl=en&"));

    // A double click on an entry in the list, and Enter there.
    search->clear();
    auto *view = in<QTreeView>(history, "lvEntries");
    // The row is looked up by text so the test does not depend on the list order after the search
    // was cleared.
    const int row = static_cast<int>(listed(history).indexOf(u"Good night"_s));
    const QModelIndex index = view->model()->index(row, HistoryModel::SourceColumn);
    // visualRect stays empty until the view has laid out its rows, so the test waits for it before
    // clicking.
    QTRY_VERIFY(!view->visualRect(index).isEmpty()); // laid out
    const QRect cell = view->visualRect(index);
    // As a mouse does it: a click, then the second press that makes it a double click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // The event is sent by hand, between a full click and a release, in the order a real double
    // click produces.
    QMouseEvent second(QEvent::MouseButtonDblClick, cell.center(),
                       view->viewport()->mapToGlobal(cell.center()), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &second);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(pane("E1")->GetText(), u"Good night"_s);
    QVERIFY(m_window->findChild<QRadioButton *>(u"rbEngToChn"_s)->isChecked());
    // Emptying the source shows that the Enter that follows restores the entry again, rather than
    // leaving the earlier text in place.
    pane("E1")->SetText(QString());
    history->activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(pane("E1")->GetText(), u"Good night"_s);
}

void TestHistoryWindow::deleteStarAndFilter()
{
    openWindow();
    // Recorded in this order, the list reads four, three, two, one, so rows 0 and 1 are "four" and
    // "three".
    for (const QString &word : {u"one"_s, u"two"_s, u"three"_s, u"four"_s})
        store()->record(word, u"số "_s + word, 0);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    auto *view = in<QTreeView>(history, "lvEntries");
    auto *model = view->model();
    QCOMPARE(listed(history), (QStringList{u"four"_s, u"three"_s, u"two"_s, u"one"_s}));

    // The star button on a selection of two, then a click on a star of the list.
    view->selectionModel()->select(
        QItemSelection(model->index(0, 0), model->index(1, HistoryModel::ColumnCount - 1)),
        QItemSelectionModel::ClearAndSelect);
    in<QPushButton>(history, "btnStar")->click();
    QCOMPARE(store()->count(true), 2);
    QTRY_VERIFY(!view->visualRect(model->index(3, HistoryModel::StarColumn)).isEmpty());
    const QRect star = view->visualRect(model->index(3, HistoryModel::StarColumn));
    // Row 3 is "one". A click on its star cell stars it and a second click takes the star off,
    // which takes the count from 2 to 3 and back.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, star.center());
    QCOMPARE(store()->count(true), 3);
    QTRY_COMPARE(model->index(3, HistoryModel::StarColumn).data().toString(), u"★"_s);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, star.center());
    QCOMPARE(store()->count(true), 2);

    in<QCheckBox>(history, "chkStarredOnly")->click();
    QCOMPARE(listed(history), (QStringList{u"four"_s, u"three"_s}));
    in<QCheckBox>(history, "chkStarredOnly")->click();

    // Delete in the list removes the selected entries; in the search box it is a key.
    view->selectionModel()->select(
        QItemSelection(model->index(1, 0), model->index(2, HistoryModel::ColumnCount - 1)),
        QItemSelectionModel::ClearAndSelect);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    MessageBox::setQuestionAnswer(true); // "three" has a star: the question comes first
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(m_messages.size(), 1);
    QTRY_COMPARE(listed(history), (QStringList{u"four"_s, u"one"_s}));
    QVERIFY(!store()->find(u"two"_s, 0));
    auto *search = in<QLineEdit>(history, "edtSearch");
    QTest::keyClicks(search, u"o"_s);
    search->setCursorPosition(0);
    // Typing "o" and then Delete with the cursor at 0 removes the character from the search box.
    // The count staying at 2 shows that the key is not passed on to the list.
    QTest::keyClick(search, Qt::Key_Delete);
    QCOMPARE(store()->count(), 2);
    // The box is empty again, so the first entry listed, "four", is the one removed.
    in<QPushButton>(history, "btnDelete")->click(); // the entry found first
    QCOMPARE(store()->count(), 1);
}

void TestHistoryWindow::clearAfterQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestHistoryWindow::clearAfterQuestion()
{
    QFETCH(bool, yes);
    openWindow();
    store()->record(u"a"_s, u"b"_s, 0);
    store()->record(u"c"_s, u"d"_s, 0);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    MessageBox::setQuestionAnswer(yes);
    in<QPushButton>(history, "btnClearHistory")->click();
    QCOMPARE(m_messages.size(), 1);
    // The question must name how many entries would go, here 2.
    QVERIFY(m_messages.first().contains(u"2"_s));
    // "No" leaves both entries in the store and in the list.
    QCOMPARE(store()->count(), yes ? 0 : 2);
    QTRY_COMPARE(listed(history).size(), yes ? 0 : 2);
}

// Delete takes the selected entries, and the selection moves on; Ctrl+Z and Undo in the
// status line put them back where they were, the last removal first.
void TestHistoryWindow::undoPutsBackWhatDeleteRemoved()
{
    openWindow();
    for (const QString &word : {u"one"_s, u"two"_s, u"three"_s, u"four"_s})
        store()->record(word, u"số "_s + word, 0);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    auto *view = in<QTreeView>(history, "lvEntries");
    auto *undo = in<QPushButton>(history, "btnUndo");
    auto *count = in<QLabel>(history, "labCount");
    QVERIFY(!undo->isVisible());
    // Makes the row current and selects it whole. Delete acts on the selection, and the selection
    // moves to the next row after a removal.
    const auto selectRow = [view](int row) {
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    };
    // Row 1 is "three". After it goes, the selection moves to "two", which the second Delete
    // removes.
    selectRow(1);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_COMPARE(listed(history), (QStringList{u"four"_s, u"two"_s, u"one"_s}));
    QTest::keyClick(view, Qt::Key_Delete); // the next one, "two"
    QTRY_COMPARE(listed(history), (QStringList{u"four"_s, u"one"_s}));
    QVERIFY(undo->isVisible());
    // The count label reports the last removal, one entry. No question comes because none of them
    // is starred.
    QCOMPARE(count->text(), historyMsg(history, "strRemoved").arg(u"1"_s));
    QVERIFY(m_messages.isEmpty());

    // Undo goes last removal first: "two" comes back, is selected again, and the label changes to
    // the put-back message.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); // "two" comes back first
    QTRY_COMPARE(listed(history), (QStringList{u"four"_s, u"two"_s, u"one"_s}));
    QTRY_COMPARE(in<QPlainTextEdit>(history, "memSource")->toPlainText(), u"two"_s);
    QCOMPARE(count->text(), historyMsg(history, "strPutBack").arg(u"1"_s));
    QVERIFY(undo->isVisible());
    undo->click();
    QTRY_COMPARE(listed(history), (QStringList{u"four"_s, u"three"_s, u"two"_s, u"one"_s}));
    QVERIFY(!undo->isVisible());
    // The entry that was put back is still found by its result text, searched without the mark.
    QCOMPARE(store()->search(u"so three"_s, false, 10).size(), 1);
    // Nothing more to undo: the key does nothing.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(store()->count(), 4);
    // Ctrl+Z in the search box undoes the typing there.
    auto *search = in<QLineEdit>(history, "edtSearch");
    selectRow(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_COMPARE(store()->count(), 3);
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, u"x"_s);
    // With the focus in the search box, Ctrl+Z undoes the typed "x" and does not put back "four",
    // which was deleted just before.
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(search->text(), QString());
    QCOMPARE(store()->count(), 3);
}

void TestHistoryWindow::deletingStarredAsksFirst_data()
{
    // Each row gives whether the only entry is starred and how the question is answered. A row
    // without a star must ask nothing.
    QTest::addColumn<bool>("starred"); // the entry selected
    QTest::addColumn<bool>("yes");

    QTest::newRow("starred, yes") << true << true;
    QTest::newRow("starred, no") << true << false;
    QTest::newRow("not starred: no question") << false << false;
}

void TestHistoryWindow::deletingStarredAsksFirst()
{
    QFETCH(bool, starred);
    QFETCH(bool, yes);
    openWindow();
    // record returns the id that setStarred takes, in a list.
    const qint64 id = store()->record(u"Con mèo"_s, u"The cat"_s, 1);
    store()->setStarred({id}, starred);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    MessageBox::setQuestionAnswer(yes);
    // With one entry, which the window selects as the newest, Delete needs no selection set up by
    // hand.
    in<QPushButton>(history, "btnDelete")->click();
    QCOMPARE(m_messages, starred ? QStringList{historyMsg(history, "strDeleteStarred").arg(u"1"_s)}
                                 : QStringList());
    // The entry stays only when it is starred and the answer was no.
    QCOMPARE(store()->count(), starred && !yes ? 1 : 0);
}

void TestHistoryWindow::clearKeepsThePhrasebook_data()
{
    QTest::addColumn<bool>("ticked"); // "also the phrasebook"
    // The starred "Con mèo" is always there as the phrasebook. others counts the entries without a
    // star that are added beside it.
    QTest::addColumn<int>("others");  // translations without a star
    QTest::newRow("phrasebook kept") << false << 3;
    QTest::newRow("phrasebook too") << true << 3;
    // Nothing to choose: the question without its check box, and everything goes.
    QTest::newRow("only the phrasebook") << false << 0;
}

// The question says what goes and what stays; the phrasebook goes only when ticked.
void TestHistoryWindow::clearKeepsThePhrasebook()
{
    QFETCH(bool, ticked);
    QFETCH(int, others);
    openWindow();
    const qint64 cat = store()->record(u"Con mèo"_s, u"The cat"_s, 1);
    for (int i = 0; i < others; ++i)
        store()->record(QString::number(i), QString::number(i), 0);
    store()->setStarred({cat}, true);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    MessageBox::setQuestionAnswer(true);
    MessageBox::setCheckBoxAnswer(ticked);
    in<QPushButton>(history, "btnClearHistory")->click();
    // With others at 3 the question is the clear-unstarred text filled with "3" and "1", then a
    // newline and the phrasebook line. With no others it is the clear-all text with "1" and has no
    // check box.
    const QString question =
        others == 0
            ? historyMsg(history, "strClearAll").arg(u"1"_s)
            : historyMsg(history, "strClearUnstarred").arg(QString::number(others), u"1"_s) +
                  u'\n' + historyMsg(history, "strAlsoPhrasebook");
    QCOMPARE(m_messages, QStringList{question});
    // The phrasebook goes when the box is ticked, or when it is all there is to clear.
    const bool phrasebookGoes = ticked || others == 0;
    QCOMPARE(store()->count(), phrasebookGoes ? 0 : 1);
    QTRY_COMPARE(listed(history), phrasebookGoes ? QStringList() : QStringList{u"Con mèo"_s});
}

// The real question: its check box is there, unticked, and a tick takes the phrasebook too.
void TestHistoryWindow::clearQuestionShowsItsCheckBox()
{
    openWindow();
    const qint64 cat = store()->record(u"Con mèo"_s, u"The cat"_s, 1);
    store()->record(u"a"_s, u"b"_s, 0);
    store()->setStarred({cat}, true);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    // With the recorder removed the real QMessageBox appears, and whenModal handles it while the
    // click is still inside exec.
    MessageBox::setRecorder(nullptr);
    bool wasTicked = true;
    QString boxText;
    const QString failure = whenModal([&] { in<QPushButton>(history, "btnClearHistory")->click(); },
                                      [&](QDialog *dialog) {
                                          auto *box = qobject_cast<QMessageBox *>(dialog);
                                          QVERIFY(box);
                                          QVERIFY(box->checkBox());
                                          // Records that the check box starts unticked before
                                          // ticking it and answering Yes. Both entries must then
                                          // go, the starred one too.
                                          wasTicked = box->checkBox()->isChecked();
                                          boxText = box->checkBox()->text();
                                          box->checkBox()->setChecked(true);
                                          box->button(QMessageBox::Yes)->click();
                                      });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!wasTicked);
    QCOMPARE(boxText, historyMsg(history, "strAlsoPhrasebook"));
    QCOMPARE(store()->count(), 0);
}

void TestHistoryWindow::timesInTheDisplayLanguage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QLocale>("locale");

    QTest::newRow("Vietnamese") << QByteArray("Vietnamese")
                                << QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    QTest::newRow("Chinese-Simp") << QByteArray("Chinese-Simp")
                                  << QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript,
                                             QLocale::China);
    QTest::newRow("Chinese-Trad") << QByteArray("Chinese-Trad")
                                  << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript,
                                             QLocale::Taiwan);
}

// The list writes the times as the display language does, whatever the system's locale.
void TestHistoryWindow::timesInTheDisplayLanguage()
{
    QFETCH(QByteArray, language);
    QFETCH(QLocale, locale);
    openWindow({}, language);
    // Stored in UTC. Both comparisons use the local time, so they hold in any time zone.
    const QDateTime at(QDate(2026, 12, 28), QTime(23, 58), Qt::UTC);
    store()->record(u"Hello"_s, u"Xin chào"_s, 0, at);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    const QString shown = in<QTreeView>(history, "lvEntries")
                              ->model()
                              ->index(0, HistoryModel::TimeColumn)
                              .data()
                              .toString();
    QCOMPARE(shown, locale.toString(at.toLocalTime(), QLocale::ShortFormat));
    // Checks that the expected format differs from the C locale's, so a list that ignored the
    // display language could not pass by chance.
    QVERIFY(shown != QLocale::c().toString(at.toLocalTime(), QLocale::ShortFormat));
}

void TestHistoryWindow::exportFromTheWindow()
{
    openWindow();
    // The comma in the source and the quotes in the result test how each export quotes its fields.
    const qint64 id = store()->record(u"apple, pie"_s, u"bánh \"táo\""_s, 0);
    store()->record(u"pear"_s, u"lê"_s, 0);
    store()->setStarred({id}, true);
    TfrmHistory *history = openHistory();
    QVERIFY(history);
    // Tells the file dialog seam which name to return, triggers the export menu item, then reads
    // back the bytes written.
    const auto exportWith = [&](const char *item, const QString &file) {
        FileDialog::setNextFileName(file);
        history->pmExport->findChild<QAction *>(QString::fromLatin1(item))->trigger();
        return fileBytes(file);
    };
    // Only the starred entry goes to the cards file: tab-separated, with a header giving the
    // separator, plain text and the tag column, and with inner quotes doubled inside a quoted
    // field.
    QCOMPARE(exportWith("miExportPhrasebookAnki", m_dir->filePath(u"cards.txt"_s)),
             "#separator:tab\n#html:false\n#tags column:3\n"
             "apple, pie\t\"b\xc3\xa1nh \"\"t\xc3\xa1o\"\"\"\ttranzora\n"_ba);
    QCOMPARE(FileDialog::lastRequest().defaultSuffix, u"txt"_s);
    const QByteArray csv = exportWith("miExportHistoryCsv", m_dir->filePath(u"all.csv"_s));
    // The CSV starts with a UTF-8 byte order mark and a header row, uses CRLF line ends, and lists
    // the newest entry, "pear", first. A field with a comma or quote is quoted.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"
                           "From,To,Source,Translation,Time,Starred\r\nen,vi,pear,l\xc3\xaa,"));
    QVERIFY(csv.contains("\r\nen,vi,\"apple, pie\",\"b\xc3\xa1nh \"\"t\xc3\xa1o\"\"\","));
    // The count label names the file written.
    QVERIFY(in<QLabel>(history, "labCount")->text().contains(u"all.csv"_s));
}

// ---- The Options' switches ----------------------------------------------------------------

void TestHistoryWindow::optionsShowAndSaveTheSwitches()
{
    // The history starts on with answering off, which is the opposite of the defaults, so the
    // defaults button must visibly change both boxes.
    openWindow("[History]\r\nKeep=1\r\nAnswerFromHistory=0\r\n");
    QAction *miOptions = m_window->pmHelp->findChild<QAction *>(u"miOptions"_s);
    struct
    {
        // Each field starts at the value that would fail its check, so a dialog handler that never
        // ran cannot pass.
        bool keep = false, answer = true, answerEnabledWhenOff = true, defaults = false;
    } seen;
    const QString failure =
        whenModal([miOptions] { miOptions->trigger(); },
                  [&](QDialog *dialog) {
                      auto *keep = dialog->findChild<QCheckBox *>(u"chkKeepHistory"_s);
                      auto *answer = dialog->findChild<QCheckBox *>(u"chkAnswerFromHistory"_s);
                      seen.keep = keep->isChecked();
                      seen.answer = answer->isChecked();
                      // Turning keeping off turns the answering box off with it. The box is read
                      // right after the click.
                      keep->click();
                      seen.answerEnabledWhenOff = answer->isEnabled();
                      dialog->findChild<QPushButton *>(u"btnDefault"_s)->click();
                      seen.defaults =
                          keep->isChecked() && answer->isChecked() && answer->isEnabled();
                      // After the defaults, answering is switched off again, so OK saves Keep=1
                      // and AnswerFromHistory=0, both in the file and in the keeper's live
                      // options.
                      answer->click();
                      dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
                  });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(seen.keep);
    QVERIFY(!seen.answer);
    QVERIFY(!seen.answerEnabledWhenOff);
    QVERIFY(seen.defaults);
    QCOMPARE(ReadIniString(SettingsFile, u"History"_s, u"Keep"_s), u"1"_s);
    QCOMPARE(ReadIniString(SettingsFile, u"History"_s, u"AnswerFromHistory"_s), u"0"_s);
    QVERIFY(keeper()->options().keep);
    QVERIFY(!keeper()->options().answerFromHistory);
    QVERIFY(m_messages.isEmpty()); // the history stayed on: nothing to offer
}

void TestHistoryWindow::turningOffOffersToClear_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("cleared") << true;
    QTest::newRow("kept") << false;
}

void TestHistoryWindow::turningOffOffersToClear()
{
    QFETCH(bool, yes);
    openWindow();
    // One entry kept before the history is turned off.
    translate(u"Keep this"_s);
    QCOMPARE(store()->count(), 1);
    MessageBox::setQuestionAnswer(yes);
    QAction *miOptions = m_window->pmHelp->findChild<QAction *>(u"miOptions"_s);
    const QString failure =
        whenModal([miOptions] { miOptions->trigger(); },
                  [](QDialog *dialog) {
                      dialog->findChild<QCheckBox *>(u"chkKeepHistory"_s)->click();
                      dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
                  });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Turning keeping off asks exactly once whether to clear what was kept, and the answer decides
    // whether the entry stays.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(store()->count(), yes ? 0 : 1);
    // Off: nothing more is kept, and nothing is answered from what was.
    translate(u"Another"_s);
    translate(u"Keep this"_s);
    // Three requests in all: the first "Keep this", "Another", and "Keep this" again, which is not
    // answered even when the old entry was kept.
    QCOMPARE(m_service->requests().size(), 3);
    QCOMPARE(store()->count(), yes ? 0 : 1);
}

// Opened while the history is off and none was kept, the window says so, and creates no
// file; turned on, it shows the history from then on.
void TestHistoryWindow::windowFollowsTheSwitch()
{
    // Keep=0 with no file in the folder, so opening the window must not create History.sqlite.
    openWindow("[History]\r\nKeep=0\r\n");
    m_window->showHistory();
    auto *history = m_window->findChild<TfrmHistory *>();
    QVERIFY(history);
    QCOMPARE(in<QLabel>(history, "labCount")->text(),
             u"History is off: new translations are not kept."_s);
    QVERIFY(!in<QLineEdit>(history, "edtSearch")->isEnabled());
    QVERIFY(!QFileInfo::exists(historyFile()));

    WriteIniString(SettingsFile, u"History"_s, u"Keep"_s, u"1"_s);
    // LoadSettings rereads the file. The window that is already open turns its search on and lists
    // translations from then on.
    m_window->LoadSettings();
    QVERIFY(in<QLineEdit>(history, "edtSearch")->isEnabled());
    translate(u"Now kept"_s);
    QTRY_COMPARE(listed(history), QStringList{u"Now kept"_s});
    // The count label now reports the one kept translation and no stars.
    QCOMPARE(in<QLabel>(history, "labCount")->text(), u"Translations kept: 1, starred: 0."_s);
}

// ---- A history that cannot be used --------------------------------------------------------

void TestHistoryWindow::unusableHistoryToldOnce_data()
{
    QTest::addColumn<QByteArray>("file"); // what History.sqlite holds before the start
    QTest::addColumn<bool>("keeps");      // whether translations are kept in this run
    QTest::addColumn<QString>("message");

    QTest::newRow("not a database")
        << "just some notes\n"_ba.repeated(20) << true << u"strHistoryMovedAside"_s;
    // A 4096-byte file that begins with the SQLite header string. Byte 63 is the low byte of the
    // big-endian field at offset 60 of the SQLite header, so the file claims a version one above
    // History::SchemaVersion.
    QByteArray newer(4096, '\0');
    newer.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    newer[16] = 0x10; // page size 4096
    newer[60 + 3] = char(History::SchemaVersion + 1);
    QTest::newRow("newer schema") << newer << false << u"strHistoryNewer"_s;
}

void TestHistoryWindow::unusableHistoryToldOnce()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, keeps);
    QFETCH(QString, message);
    // Written before the window starts, so the first use of the history meets this file.
    QVERIFY(writeBytes(historyFile(), file));
    openWindow();
    // Starting the window does not open the history, so nothing is reported until the first
    // translation.
    QVERIFY(m_messages.isEmpty()); // nothing opened the history yet

    translate(u"First"_s);
    QCOMPARE(pane("e2")->GetText(), u"dịch: First"_s);
    // QTRY_COMPARE because the message comes after the translate command has finished.
    QTRY_COMPARE(m_messages.size(), 1);
    // The history was opened before the request went out; the translation shows first.
    QCOMPARE(m_resultsWhenTold.first(), u"dịch: First"_s);
    const QString expected = mainMsg(qPrintable(message));
    // Only the part of the expected text before its first '%' is compared, because the message is
    // filled in with arguments. If the text were "abc %1 def", only "abc " would be checked.
    QVERIFY2(m_messages.first().startsWith(expected.left(expected.indexOf(u'%'))),
             qPrintable(m_messages.first()));
    translate(u"Second"_s);
    translate(u"First"_s);
    // Lets any message queued by these two translations arrive before the count is checked, so
    // that a second report would be caught.
    QCoreApplication::processEvents(); // what would be told is told after the command
    QCOMPARE(m_messages.size(), 1);
    // When the broken file is moved aside, a new history keeps "First" and the last request is
    // answered from it, which makes 2 requests. When the schema is newer nothing is kept, which
    // makes 3.
    QCOMPARE(m_service->requests().size(), keeps ? 2 : 3);
    if (keeps) {
        QCOMPARE(store()->count(), 2);
        // The unreadable file is renamed with a "History.sqlite.broken-" prefix, once, and not
        // deleted.
        QCOMPARE(entriesOf(m_dir->path()).filter(u"History.sqlite.broken-"_s).size(), 1);
    } else {
        QVERIFY(!store());
        // A newer file is left byte for byte as it was, and the run works without a store.
        QCOMPARE(fileBytes(historyFile()), file);
        // The window says so too.
        m_window->showHistory();
        QCOMPARE(in<QLabel>(m_window->findChild<TfrmHistory *>(), "labCount")->text(),
                 u"The history is not available in this run."_s);
    }
}

// Builds the application object the window tests need and runs every private slot. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
