// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/frm_Main.h"
#include "app/historywindow/frm_History.h"
#include "app/settings/Settings.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_Options.h"
#include "LayoutChecks.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"

#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <utility>

// Every window as a user sees it, in every shipped display language, with the skin and
// without it: no control leaves its window, page or group box, none covers another, and every
// caption fits its control.
class TestLayout final : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every data row: it starts recording message boxes and a fresh modal watchdog,
    // and cleanup checks both afterwards.
    void init();
    void cleanup();

    void checksFindFaults_data();
    void checksFindFaults();

    void mainWindow_data();
    void mainWindow();
    void optionsDialog_data();
    void optionsDialog();
    void aboutDialog_data();
    void aboutDialog();
    void historyWindow_data();
    void historyWindow();

private:
    static void addRows();
    // The main window shown in the row's language, skin and direction.
    bool openMain(int direction = 0);

    // Program folder that the current row's window runs from. openMain creates it, and cleanup
    // removes it only after the window is gone.
    std::unique_ptr<ProgramFolder> m_dir;
    // Main window of the current row. Each test and direction replaces or resets it before its
    // folder changes.
    std::unique_ptr<TfrmMain> m_main;
    // Created anew for every row. Cleanup reads its unanswered() list before destroying it, and
    // any entry fails the row.
    std::unique_ptr<ModalWatchdog> m_watchdog;
    // Texts that would have been shown in message boxes during the row. Any text left fails the
    // row in cleanup, so a layout run must show no message.
    QStringList m_messages;
};

namespace {

// Names as written into the DisplayLanguage setting. Each one gives a skinned row and a plain row.
const char *const Languages[] = {"English", "Vietnamese", "Chinese-Simp", "Chinese-Trad"};

// Puts the heading above the problems, one indented problem per line. For example, "About" with
// {"a", "b"} gives "About:\n  a\n  b", as UTF-8 for QVERIFY2.
QByteArray problemText(const QString &where, const QStringList &problems)
{
    return (where + QLatin1String(":\n  ") + problems.join(QLatin1String("\n  "))).toUtf8();
}

// Checks that a window shows no problem.
void verifyLayout(const QWidget *, const QString &where, const QString &,
                  const QStringList &problems)
{
    // On failure QVERIFY2 returns only from this helper, not from the test. That is why every
    // caller with more to check afterwards tests QTest::currentTestFailed() itself.
    QVERIFY2(problems.isEmpty(), problemText(where, problems).constData());
}

// The problems of window as shown. With TRANZORA_LAYOUT_SHOTS set to a folder, the window's
// picture is saved there too, to look at what the checks report.
QStringList check(QWidget *window, const QString &what)
{
    // When the variable is unset or empty, no picture is taken and only the checks run.
    const QString shots = qEnvironmentVariable("TRANZORA_LAYOUT_SHOTS");
    if (!shots.isEmpty()) {
        QString name = what + QLatin1Char(' ') + QString::fromLatin1(QTest::currentDataTag());
        // Every run of characters other than letters, digits and hyphens becomes one underscore.
        // For example, "main direction 0" with the tag "English, skinned" becomes
        // "main_direction_0_English_skinned.png".
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("_"));
        window->grab().save(shots + QLatin1Char('/') + name + QLatin1String(".png"));
    }
    // The picture is grabbed before the checks, so it shows the window exactly as it was checked.
    return LayoutChecks::problems(window);
}

} // namespace

void TestLayout::init()
{
    // Recorded texts from the previous row are cleared so each row is judged on its own messages.
    m_messages.clear();
    // Each text is recorded instead of being shown, so no modal box blocks the test. Cleanup
    // reports whatever was recorded.
    MessageBox::setRecorder([this](const QString &, const QString &text) { m_messages << text; });
    m_watchdog = std::make_unique<ModalWatchdog>();
}

void TestLayout::cleanup()
{
    // The window goes first, while the folder and the recorder it may use still exist.
    m_main.reset();
    // Clears any application style sheet so the next row does not inherit a skinned look.
    qApp->setStyleSheet(QString());
    MessageBox::setRecorder(nullptr);
    // The list is taken before the watchdog is destroyed, since it cannot be read afterwards.
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    // The folder is removed last, after everything that ran from it.
    m_dir.reset();
    // Both checks come after every reset, because a failing QVERIFY returns at once and would skip
    // any cleanup placed below it.
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void TestLayout::addRows()
{
    // Gives 4 languages × 2 = 8 rows, tagged like "Vietnamese, plain". Every layout test except
    // checksFindFaults uses these columns.
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("skinned");
    for (const char *language : Languages)
        for (const bool skinned : {true, false})
            QTest::addRow("%s, %s", language, skinned ? "skinned" : "plain")
                << QString::fromLatin1(language) << skinned;
}

bool TestLayout::openMain(int direction)
{
    // QFETCH reads the row of the calling test, so callers must be tests whose data comes from
    // addRows.
    QFETCH(QString, language);
    QFETCH(bool, skinned);
    // Files that the program folder is given. Only the skinned rows add aero.she.
    QStringList files{QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages")};
    if (skinned)
        files << QStringLiteral("aero.she");
    m_dir = std::make_unique<ProgramFolder>(files);
    // A false return lets the caller's QVERIFY fail the row instead of going on without a window.
    if (!m_dir->isValid())
        return false;
    QFile file(m_dir->filePath(QLatin1String(SettingsFileName)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // For "English" with direction 1, the written file is
    // "[General]\r\nDisplayLanguage=English\r\nDirection=1\r\n".
    file.write("[General]\r\nDisplayLanguage=" + language.toUtf8() +
               "\r\nDirection=" + QByteArray::number(direction) + "\r\n");
    // The file is closed before the window is created, so its contents are complete when the
    // window starts.
    file.close();
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
    // Returns false if the window is not exposed before the wait times out.
    return QTest::qWaitForWindowExposed(m_main.get());
}

// The checks themselves, on a small window of plain widgets with one fault each.
void TestLayout::checksFindFaults_data()
{
    // Each row's tag is also its fault name, and the test picks the change to make by that name.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected"); // in one of the problems; empty: none

    const auto row = [](const char *fault, const char *expected) {
        QTest::newRow(fault) << QString::fromLatin1(fault) << QString::fromLatin1(expected);
    };
    row("none", "");
    // A hidden control that covers another counts as no fault.
    row("hidden control over another", "");
    // The button moved to x 250 with width 100 ends at x 350, past the window's fixed width of
    // 300.
    row("control outside the window", "button (250,190 100x30) reaches outside the window");
    // The check box moved to x 180 with width 100 ends at x 280, past the box's width of 230.
    row("control outside its group box", "check (180,30 100x20) reaches outside box");
    // Placed at y 0 inside the box, the check box lies under the title and is reported as leaving
    // the box.
    row("control under the group box title", "check (10,0 150x20) reaches outside box");
    // The other button moved to x 60 spans 60–160, which overlaps the first button's 10–110.
    row("siblings overlap", "overlaps");
    row("control outside its page", "field (200,10 100x20) reaches outside page");
    row("cut button caption", "button: the caption \"A caption far too long\" does not fit");
    row("cut check box caption", "check: the caption");
    row("cut label", "label: the text");
    // The label is only half a text line high, so its text is reported as cut even though it is
    // short.
    row("label too low for its line", "label: the text");
    row("cut group box title", "box: the title");
    row("cut combo box entry", "combo: the entry \"A much longer entry\"");
}

void TestLayout::checksFindFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);

    // The fixed size makes the window's bounds exactly 300×250 for the "outside the window" row.
    QDialog window;
    window.setFixedSize(300, 250);
    // Returns a plain QWidget pointer, which is why the typed controls are cast back.
    const auto named = [](QWidget *widget, const char *name, const QRect &rect) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(rect);
        return widget;
    };
    auto *box = static_cast<QGroupBox *>(
        named(new QGroupBox(QStringLiteral("Group"), &window), "box", QRect(10, 10, 230, 90)));
    auto *check = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("Fits"), box), "check", QRect(10, 30, 150, 20)));
    auto *label = static_cast<QLabel *>(
        named(new QLabel(QStringLiteral("Short"), box), "label", QRect(10, 55, 100, 20)));
    auto *combo =
        static_cast<QComboBox *>(named(new QComboBox(box), "combo", QRect(120, 55, 100, 24)));
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    auto *tabs =
        static_cast<QTabWidget *>(named(new QTabWidget(&window), "tabs", QRect(10, 105, 280, 70)));
    // Starts with no size, and addTab gives the page its size inside the tab widget.
    auto *page = named(new QWidget, "page", QRect());
    tabs->addTab(page, QStringLiteral("Page"));
    auto *field = named(new QLineEdit(page), "field", QRect(10, 10, 100, 20));
    auto *button = static_cast<QPushButton *>(
        named(new QPushButton(QStringLiteral("OK"), &window), "button", QRect(10, 190, 100, 30)));
    auto *other =
        named(new QPushButton(QStringLiteral("Other"), &window), "other", QRect(150, 190, 100, 30));

    if (fault == QLatin1String("hidden control over another")) {
        other->move(60, 190);
        other->hide();
    } else if (fault == QLatin1String("control outside the window")) {
        button->move(250, 190);
    } else if (fault == QLatin1String("control outside its group box")) {
        check->setGeometry(180, 30, 100, 20);
    } else if (fault == QLatin1String("control under the group box title")) {
        check->move(10, 0);
    } else if (fault == QLatin1String("siblings overlap")) {
        other->move(60, 190);
    } else if (fault == QLatin1String("control outside its page")) {
        field->move(200, 10);
    } else if (fault == QLatin1String("cut button caption")) {
        button->setText(QStringLiteral("A caption far too long"));
    } else if (fault == QLatin1String("cut check box caption")) {
        check->setText(QStringLiteral("A caption far too long for a check box"));
    } else if (fault == QLatin1String("cut label")) {
        label->setText(QStringLiteral("A text much too long for the label"));
    } else if (fault == QLatin1String("label too low for its line")) {
        // Half the font's line height, so no line of text fits.
        label->setFixedHeight(label->fontMetrics().height() / 2);
    } else if (fault == QLatin1String("cut group box title")) {
        box->setTitle(QStringLiteral("A title that is much too long for its group box"));
    } else if (fault == QLatin1String("cut combo box entry")) {
        combo->addItem(QStringLiteral("A much longer entry"));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The checks run only after the window is exposed, so the geometry they see is final.
    const QStringList problems = LayoutChecks::problems(&window);

    if (expected.isEmpty()) {
        QVERIFY2(problems.isEmpty(), problemText(fault, problems).constData());
        return;
    }
    // Exactly one problem is required, so a fault that also sets off other reports fails its row.
    QVERIFY2(problems.size() == 1, problemText(fault, problems).constData());
    QVERIFY2(problems.first().contains(expected), problemText(fault, problems).constData());
}

void TestLayout::mainWindow_data()
{
    addRows();
}

void TestLayout::mainWindow()
{
    QFETCH(QString, language);
    // The direction names the languages in the labels above the panes: both ways round.
    for (const int direction : {0, 1}) {
        QVERIFY(openMain(direction));
        verifyLayout(m_main.get(), QStringLiteral("main window, direction %1").arg(direction),
                     language,
                     check(m_main.get(), QStringLiteral("main direction %1").arg(direction)));
        // Stops at the first direction that fails, so one row reports only that direction's
        // problems.
        if (QTest::currentTestFailed())
            return;
        // The window is destroyed before the next openMain replaces the folder it runs from.
        m_main.reset();
    }
}

void TestLayout::optionsDialog_data()
{
    addRows();
}

void TestLayout::optionsDialog()
{
    QFETCH(QString, language);
    // The dialog is given the main window as its parent, and the main window must already be shown
    // in the row's language.
    QVERIFY(openMain());
    TfrmOptions options(m_main.get());
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *pages = options.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QVERIFY(pages);
    // The loop below checks every page, so a page added or removed must also be reflected in this
    // count.
    QCOMPARE(pages->count(), 4);
    for (int page = 0; page < pages->count(); ++page) {
        // Each page is made current before the check, so the checks see its controls as shown.
        pages->setCurrentIndex(page);
        const QString name = pages->widget(page)->objectName();
        verifyLayout(&options, QStringLiteral("Options, page ") + name, language,
                     check(&options, QStringLiteral("options ") + name));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestLayout::aboutDialog_data()
{
    addRows();
}

void TestLayout::aboutDialog()
{
    QFETCH(QString, language);
    QVERIFY(openMain());
    TfrmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    verifyLayout(&about, QStringLiteral("About"), language, check(&about, QStringLiteral("about")));
}

void TestLayout::historyWindow_data()
{
    addRows();
}

void TestLayout::historyWindow()
{
    QFETCH(QString, language);
    QVERIFY(openMain());
    // The history window is opened from the main window and found as one of its children.
    m_main->showHistory();
    auto *history = m_main->findChild<TfrmHistory *>();
    QVERIFY(history);
    QVERIFY(QTest::qWaitForWindowExposed(history));
    verifyLayout(history, QStringLiteral("History"), language,
                 check(history, QStringLiteral("history")));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
