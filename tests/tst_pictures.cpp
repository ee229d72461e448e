// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/frm_Main.h"
#include "app/panes/HtmlPane.h"
#include "app/screenarea/AreaPicker.h"
#include "app/screenarea/ScreenPicture.h"
#include "app/settings/Settings.h"
#include "localization/SMLMsgLangRes.h"
#include "ModalDialogs.h"
#include "ProgramFolder.h"

#include <memory>
#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

// The main window's side of text in pictures: a picture opened, pasted by the button, by
// Ctrl+V (a picture or a picture file, as a drop gives it) or by the automatic paste is read
// into the source pane in the direction's source language; what goes wrong is said.
class TestPictures final : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each row and each test, so every case starts with a new program folder, an empty
    // list of messages, no picture on the clipboard, and a fresh watchdog that cleanup reads.
    void init();
    // Fails the test if any modal dialog went unanswered or any message box was shown that the
    // test did not clear itself.
    void cleanup();
    void readsIntoTheSourcePane_data();
    void readsIntoTheSourcePane();
    void automaticPasteReadsAPictureOnce();
    void noTextKeepsThePane();
    void missingLanguageDataNamesThePackage();
    void escapeCancels();
    void openListsPicturesBesideText();
    void textNamedAsAPictureOpensAsText();
    void withoutPortalSaysSo();
    void areaCutAtThePicturesResolution_data();
    void areaCutAtThePicturesResolution();

private:
    // Writes the direction and the automatic paste setting into the folder's Tranzora.ini before
    // the window exists, then shows it; false means the window never became active, and callers
    // wrap it in QVERIFY.
    bool openWindow(int direction = 0, bool autoPaste = false);
    // Pictures come from the source tree named by TRANZORA_SOURCE_DIR; if that variable is unset
    // the path starts at /tests/pictures/.
    QString picture(const char *name) const
    {
        return qEnvironmentVariable("TRANZORA_SOURCE_DIR") + QStringLiteral("/tests/pictures/") +
               QString::fromLatin1(name);
    }
    // Looked up by object name on each call; findChild gives nullptr if the window has no HtmlPane
    // of that name.
    HtmlPane *E1() const { return m_window->findChild<HtmlPane *>(QStringLiteral("E1")); }
    // Gives the text the window's own language resource holds for a message name, so a test can
    // compare against it without fixing the wording.
    QString msg(const char *name) const
    {
        return m_window->smlMsgLangRes1->GetMsg(QString::fromLatin1(name));
    }
    // The button is found by object name and clicked in code, so its handlers run to the end
    // before click returns.
    void click(const char *name)
    {
        m_window->findChild<QAbstractButton *>(QString::fromLatin1(name))->click();
    }
    QString statusBar() const
    {
        return m_window->findChild<QStatusBar *>(QStringLiteral("Bar"))->currentMessage();
    }

    // Made anew in init; openWindow writes the settings file into it.
    std::unique_ptr<ProgramFolder> m_dir;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<ModalWatchdog> m_watchdog;
    // Each text a message box would have shown, collected by the recorder set in init.
    QStringList m_messages;
};

namespace {

// Exactly the text the reader must return for english.png.
const QString English = QStringLiteral("Good morning, how are you today?");
// Exactly the text the reader must return for vietnamese.png, which holds light text on a dark
// ground.
const QString Vietnamese = QStringLiteral("Chúc bạn một ngày tốt lành.");

enum class Way
{
    Open,        // the Open button, the file chosen in its dialog
    PasteButton, // the picture on the clipboard, the Paste button
    CtrlV,       // the picture on the clipboard, Ctrl+V in the source pane
    FileByCtrlV, // the picture file's address on the clipboard (as a drop gives it), Ctrl+V
};

// The clipboard takes ownership of the QMimeData; a file that fails to load gives a null image.
void putPictureOnClipboard(const QString &file)
{
    auto *data = new QMimeData;
    data->setImageData(QImage(file));
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

// Needed so Way can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(Way)

void TestPictures::init()
{
    m_watchdog = std::make_unique<ModalWatchdog>();
    m_dir = std::make_unique<ProgramFolder>();
    QVERIFY(m_dir->isValid());
    m_messages.clear();
    // The title is dropped; only the text is kept for the checks in cleanup.
    MessageBox::setRecorder([this](const QString &, const QString &text) { m_messages << text; });
    FileDialog::forgetFolderForTesting();
    // Keeps a picture left by an earlier test from being pasted, above all by the automatic paste.
    QGuiApplication::clipboard()->clear();
}

void TestPictures::cleanup()
{
    // The window goes first, so anything it shows while closing is still recorded and watched.
    m_window.reset();
    MessageBox::setRecorder(nullptr);
    // Undoes the empty language folder that missingLanguageDataNamesThePackage sets.
    qunsetenv("TESSDATA_PREFIX");
    // Read before the watchdog is destroyed; the checks come last so that a failure still leaves
    // everything torn down.
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

bool TestPictures::openWindow(int direction, bool autoPaste)
{
    const QString settings = m_dir->filePath(QStringLiteral("Tranzora.ini"));
    WriteIniString(settings, QStringLiteral("General"), QStringLiteral("Direction"),
                   QString::number(direction));
    WriteIniString(settings, QStringLiteral("General"), QStringLiteral("AutoPaste"),
                   autoPaste ? QStringLiteral("1") : QStringLiteral("0"));
    m_window = std::make_unique<TfrmMain>();
    m_window->show();
    return QTest::qWaitForWindowActive(m_window.get());
}

void TestPictures::readsIntoTheSourcePane_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("text");
    // Direction 0 reads English and direction 1 reads Vietnamese, so each row also checks that the
    // direction picks the reading language.
    QTest::newRow("Open, English") << Way::Open << picture("english.png") << 0 << English;
    QTest::newRow("Open, Vietnamese light on dark")
        << Way::Open << picture("vietnamese.png") << 1 << Vietnamese;
    QTest::newRow("Paste button") << Way::PasteButton << picture("english.png") << 0 << English;
    QTest::newRow("Ctrl+V of a picture")
        << Way::CtrlV << picture("vietnamese.png") << 1 << Vietnamese;
    QTest::newRow("Ctrl+V of a picture file")
        << Way::FileByCtrlV << picture("english.png") << 0 << English;
}

void TestPictures::readsIntoTheSourcePane()
{
    QFETCH(Way, way);
    QFETCH(QString, file);
    QFETCH(int, direction);
    QFETCH(QString, text);
    QVERIFY(openWindow(direction));
    // Any text in the pane beforehand, so the comparison below proves it was replaced.
    E1()->SetText(QStringLiteral("before"));
    switch (way) {
    case Way::Open:
        // The next file dialog returns this name without being shown.
        FileDialog::setNextFileName(file);
        click("btnOpen");
        break;
    case Way::PasteButton:
        putPictureOnClipboard(file);
        click("btnPaste");
        break;
    case Way::CtrlV:
        putPictureOnClipboard(file);
        E1()->setFocus();
        QTest::keySequence(E1(), QKeySequence::Paste);
        break;
    // Only the file's address is on the clipboard, no image data, so the file has to be loaded
    // from disk.
    case Way::FileByCtrlV: {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file)});
        QGuiApplication::clipboard()->setMimeData(data);
        E1()->setFocus();
        QTest::keySequence(E1(), QKeySequence::Paste);
        break;
    }
    }
    // A paste reads the picture once the paste itself is over.
    QTRY_COMPARE(E1()->GetText(), text);
    // Once the text has arrived, the window must have left its busy state and the pane must take
    // input again.
    QVERIFY(!m_window->isTranslating());
    QVERIFY(!E1()->isReadOnly());
}

void TestPictures::automaticPasteReadsAPictureOnce()
{
    QVERIFY(openWindow(0, true));
    putPictureOnClipboard(picture("english.png"));
    // Called directly to stand for the user coming back to the window.
    m_window->FormActivate(m_window.get());
    QCOMPARE(E1()->GetText(), English);
    // Back in the window with the same picture: what the user typed since stays.
    E1()->SetText(QStringLiteral("typed"));
    m_window->FormActivate(m_window.get());
    QCOMPARE(E1()->GetText(), QStringLiteral("typed"));
}

void TestPictures::noTextKeepsThePane()
{
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("kept"));
    putPictureOnClipboard(picture("blank.png"));
    click("btnPaste");
    QCOMPARE(E1()->GetText(), QStringLiteral("kept"));
    QCOMPARE(statusBar(), QStringLiteral("No text was found in the picture"));
}

void TestPictures::missingLanguageDataNamesThePackage()
{
    QTemporaryDir noData;
    // Points the OCR library at an empty folder, so no language data is found.
    qputenv("TESSDATA_PREFIX", noData.path().toLocal8Bit());
    QVERIFY(openWindow(1));
    FileDialog::setNextFileName(picture("vietnamese.png"));
    click("btnOpen");
    QCOMPARE(m_messages.size(), 1);
    // With direction 1 the one message must name the packages for both Vietnamese and English.
    QVERIFY2(m_messages.constFirst().contains(QLatin1String("tesseract-ocr-vie tesseract-ocr-eng")),
             qPrintable(m_messages.constFirst()));
    // Cleared so cleanup does not count this expected message as an unexpected one.
    m_messages.clear();
    QVERIFY(E1()->GetText().isEmpty());
}

// Escape while the picture is read: nothing comes into the pane, and the window takes input
// again.
void TestPictures::escapeCancels()
{
    QVERIFY(openWindow());
    E1()->SetText(QStringLiteral("kept"));
    FileDialog::setNextFileName(picture("english.png"));
    // Sent from the recognition's own wait, which the first event loop pass is.
    QTimer::singleShot(0, m_window.get(), [this] {
        // Checks the read is really under way before Escape is sent, so the test does not pass
        // merely because the read had already ended.
        QVERIFY(m_window->isTranslating());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(E1(), &escape);
    });
    // Returns only after the read has ended, cancelled or not.
    click("btnOpen");
    QCOMPARE(E1()->GetText(), QStringLiteral("kept"));
    QVERIFY(!m_window->isTranslating());
    QVERIFY(!E1()->isReadOnly());
}

void TestPictures::openListsPicturesBesideText()
{
    QVERIFY(openWindow());
    // An empty name makes the dialog return nothing, but its request is still recorded for the
    // checks below.
    FileDialog::setNextFileName(QString()); // the user cancels
    click("btnOpen");
    const QStringList filters = FileDialog::lastRequest().filter.split(QStringLiteral(";;"));
    QVERIFY(filters.size() >= 2);
    for (const char *pattern : {"*.txt", "*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tif", "*.webp"})
        QVERIFY2(filters.constFirst().contains(QLatin1String(pattern)),
                 qPrintable(filters.constFirst()));
    // The combined filter comes first and carries the translated label for text and pictures.
    QVERIFY(filters.constFirst().startsWith(msg("strTextAndPictures")));
}

void TestPictures::textNamedAsAPictureOpensAsText()
{
    QVERIFY(openWindow());
    // The name ends in .png but the content is plain text, which has to appear unchanged in the
    // pane.
    const QString name = m_dir->filePath(QStringLiteral("notes.png"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Plain words");
    file.close();
    FileDialog::setNextFileName(name);
    click("btnOpen");
    QCOMPARE(E1()->GetText(), QStringLiteral("Plain words"));
}

// The tests' session bus does not exist: on Wayland that is a desktop without the portal.
void TestPictures::withoutPortalSaysSo()
{
    ScreenPicture screen;
    QSignalSpy failed(&screen, &ScreenPicture::failed);
    QSignalSpy taken(&screen, &ScreenPicture::taken);
    screen.takeThroughPortal();
    // The failure is reported later through the event loop, so a receiver never sees it before the
    // call returns.
    QVERIFY(failed.isEmpty()); // never from inside the call
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.constFirst().constFirst().value<ScreenPicture::Failure>(),
             ScreenPicture::Failure::NoPortal);
    QVERIFY(taken.isEmpty());
}

void TestPictures::areaCutAtThePicturesResolution_data()
{
    // The picture may have more pixels than the picker shows, as on a screen with a scale factor.
    QTest::addColumn<QSize>("pictureSize"); // the picker is 400x300
    QTest::addColumn<QRect>("dragged");
    QTest::addColumn<QRect>("cut");
    QTest::newRow("same size") << QSize(400, 300) << QRect(10, 20, 100, 50)
                               << QRect(10, 20, 100, 50);
    // With an 800x600 picture in a 400x300 picker each side scales by 2: the drag (10, 20, 100,
    // 50) becomes (20, 40, 200, 100).
    QTest::newRow("twice the pixels (scale factor 2)")
        << QSize(800, 600) << QRect(10, 20, 100, 50) << QRect(20, 40, 200, 100);
    // A drag of 100x100 from (350, 250) reaches past the 400x300 picture, so only 400-350 = 50 by
    // 300-250 = 50 pixels remain.
    QTest::newRow("past the edge")
        << QSize(400, 300) << QRect(350, 250, 100, 100) << QRect(350, 250, 50, 50);
}

void TestPictures::areaCutAtThePicturesResolution()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QRect, dragged);
    QFETCH(QRect, cut);
    QImage screen(pictureSize, QImage::Format_RGB32);
    // Red holds x mod 256 and green holds y mod 256, so the cut's first pixel shows where it was
    // taken: at (20, 40) it is rgb(20, 40, 0), which an uncut (10, 20) would not match.
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x % 256, y % 256, 0));
    AreaPicker picker(screen);
    picker.resize(400, 300);
    const QImage area = picker.areaOf(dragged);
    QCOMPARE(area.size(), cut.size());
    QCOMPARE(area.pixel(0, 0), screen.pixel(cut.topLeft()));
}

// A full application is needed, unlike the settings test, because the window, its widgets and the
// clipboard all need a GUI.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
