// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/core/Error.h"
#include "app/panes/HtmlPane.h"
#include "ModalDialogs.h"
#include "TestFiles.h"
#include "translation/TextFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrinter>
#include <QSignalSpy>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

QByteArray utf16le(const QString &text)
{
    // WriteBom puts FF FE before the text; rows that want a file without a mark drop those two
    // bytes with mid(2).
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

// No mark is written here, so the big-endian rows are without one.
QByteArray utf16be(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16BE);
    return encoder(text);
}

// The error text of a save, or a null string when the save did not throw.
template <typename Save> QString saveError(Save save)
{
    try {
        save();
    } catch (const TzError &error) {
        // An error whose message is empty is still told apart from the null string returned when
        // nothing was thrown.
        return error.message().isEmpty() ? u"(empty message)"_s : error.message();
    }
    return {};
}

QString systemText(int error)
{
    // The system's own wording for an errno value, in the local 8-bit encoding, which the pane's
    // error messages are expected to match exactly.
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString header = QString::fromLatin1(PaneMetaHeader);

// True when nothing in the document is an element: no image, no link, no bold, no colour.
bool onlyPlainText(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A weight above Normal catches bold, and an explicit ForegroundBrush catches colour;
            // a fragment with neither counts as plain text.
            if (format.isImageFormat() || format.isAnchor() ||
                format.fontWeight() > QFont::Normal ||
                format.hasProperty(QTextFormat::ForegroundBrush))
                return false;
        }
    return true;
}

// The two panes hold the same document, and the widgets around it are in the same state.
enum class Form
{
    // The header and the div are set in one SetSource call.
    Direct,
    // The header is set alone, its source is read back, and the div is appended to that source, as
    // a translation builds its result.
    Appended
};

} // namespace

class TestHtmlPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getText_data();
    void getText();
    void setText_data();
    void setText();
    void setTextKeepsFormattingOfSameText();
    void paneDocument_data();
    void paneDocument();
    void headerAppendedToLoadedFile();

    void loadFromFile_data();
    void loadFromFile();
    void loadMissingFile();
    void loadFileBeyondTheLimit();

    void writeSource_data();
    void writeSource();
    void saveAs_data();
    void saveAs();
    void saveAsPlainText_data();
    void saveAsPlainText();
    void saveAsCancelled();
    void saveAsUnwritable_data();
    void saveAsUnwritable();
    void failedWriteKeepsOldFile();

    void beginEndUpdate();
    void execFontName();
    void findText_data();
    void findText();
    void findNext();
    void replaceSelectedText();
    void fixEscapes_data();
    void fixEscapes();
    void fixEscapesAsTranslateDoes();
    void resultDocument_data();
    void resultDocument();
    void print();
    void pasteTakesPlainText_data();
    void pasteTakesPlainText();
    void zoomChangesOnlyTheShowing_data();
    void zoomChangesOnlyTheShowing();
    void ctrlWheelZooms_data();
    void ctrlWheelZooms();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString textAt(int position) const;

    // Created in init() and dropped in cleanup(), so every test gets an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HtmlPane> m_pane;
    // Records modal dialogs that nobody answered; cleanup() fails the test if any are left.
    std::unique_ptr<ModalWatchdog> m_watchdog;
};

void TestHtmlPane::init()
{
    // The watchdog is made first so it exists before any dialog can open.
    m_watchdog = std::make_unique<ModalWatchdog>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_pane = std::make_unique<HtmlPane>();
}

void TestHtmlPane::cleanup()
{
    // Clears the print interceptor that print() sets, so it cannot reach a later test.
    PrintPreview::setInterceptor({});
    // The pane is destroyed before the temporary folder removes its files.
    m_pane.reset();
    m_dir.reset();
    // The list is read before the watchdog is destroyed, then reported as one failure message with
    // one dialog per line.
    const QStringList unanswered = m_watchdog->unanswered();
    m_watchdog.reset();
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u'\n')));
}

QString TestHtmlPane::textAt(int position) const
{
    QTextCursor cursor(m_pane->document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

void TestHtmlPane::getText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    // GetText joins blocks with CR LF, whatever markup made them.
    QTest::newRow("paragraphs") << u"<p>one</p><p>two</p>"_s << u"one\r\ntwo"_s;
    QTest::newRow("line break") << u"one<br>two"_s << u"one\r\ntwo"_s;
    QTest::newRow("divs") << u"<div>one</div><div>two</div>"_s << u"one\r\ntwo"_s;
    // U+00A0 comes back as itself, not as a plain space.
    QTest::newRow("no-break space kept") << u"a&nbsp;b"_s << u"a\u00a0b"_s;
    QTest::newRow("image has no text") << u"<img src=\"none.png\">"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestHtmlPane::getText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    m_pane->SetSource(html);
    QCOMPARE(m_pane->GetText(), text);
}

void TestHtmlPane::setText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty empties") << QString() << QString();
    QTest::newRow("one line") << u"one line"_s << u"one line"_s;
    QTest::newRow("CR LF lines") << u"a\r\nb\r\nc"_s << u"a\r\nb\r\nc"_s;
    // A bare LF, and further down a bare CR, each come back as CR LF.
    QTest::newRow("LF lines") << u"a\nb"_s << u"a\r\nb"_s;
    QTest::newRow("trailing line break") << u"last\r\n"_s << u"last\r\n"_s;
    QTest::newRow("blank and tab kept") << u"\u00a0x\t"_s << u"\u00a0x\t"_s;
    QTest::newRow("CR lines") << u"a\rb"_s << u"a\r\nb"_s;
    // SetText takes its argument as text: tags and entities stay as the characters typed.
    QTest::newRow("markup stays text") << u"<b>x</b> &amp;"_s << u"<b>x</b> &amp;"_s;
}

void TestHtmlPane::setText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Bold and two paragraphs are set first, so SetText must replace all of them.
    m_pane->SetSource(u"<p><b>old</b> text</p><p>second</p>"_s);
    m_pane->SetText(text);
    QCOMPARE(m_pane->GetText(), expected);
}

void TestHtmlPane::setTextKeepsFormattingOfSameText()
{
    m_pane->SetSource(u"<b>bold</b>"_s);
    // The flag is cleared so the check below shows that SetText with the same text leaves the
    // document untouched.
    m_pane->document()->setModified(false);
    m_pane->SetText(u"bold"_s);
    QVERIFY(!m_pane->document()->isModified());
    QTextCursor cursor(m_pane->document());
    // A cursor's charFormat is that of the character before it, so position 1 reads the first
    // letter of "bold".
    cursor.setPosition(1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
}

void TestHtmlPane::paneDocument_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString tag = u"<img src=\"http://127.0.0.1:9/x\">"_s;
    QTest::newRow("appended: CR LF")
        << Form::Appended << u"Xin chào\r\nbạn"_s << u"Xin chào\r\nbạn"_s;
    QTest::newRow("appended: LF") << Form::Appended << u"a\nb"_s << u"a\r\nb"_s;
    QTest::newRow("appended: CR") << Form::Appended << u"a\rb"_s << u"a\r\nb"_s;
    // Two LFs make an empty line, and it comes back as CR LF CR LF.
    QTest::newRow("appended: empty line kept")
        << Form::Appended << u"a\n\nb\r\n\r\nc"_s << u"a\r\n\r\nb\r\n\r\nc"_s;
    QTest::newRow("appended: blanks and tabs kept")
        << Form::Appended << u"  a   b\t\tc "_s << u"  a   b\t\tc "_s;
    QTest::newRow("appended: less-than") << Form::Appended << u"if a<b then"_s << u"if a<b then"_s;
    QTest::newRow("appended: script tag")
        << Form::Appended << u"use <script> tag"_s << u"use <script> tag"_s;
    QTest::newRow("appended: entity stays as typed")
        << Form::Appended << u"a &lt; b &amp;"_s << u"a &lt; b &amp;"_s;
    QTest::newRow("appended: bold tag") << Form::Appended << u"<b>x</b>"_s << u"<b>x</b>"_s;
    QTest::newRow("appended: image tag") << Form::Appended << tag << tag;
    QTest::newRow("appended: link and style")
        << Form::Appended << u"<a href=\"http://x\" style=\"color:red\">y</a>"_s
        << u"<a href=\"http://x\" style=\"color:red\">y</a>"_s;
    QTest::newRow("appended: empty") << Form::Appended << QString() << QString();
    QTest::newRow("appended: error text")
        << Form::Appended << u"ERROR: Failed to parse translation results."_s
        << u"ERROR: Failed to parse translation results."_s;
    QTest::newRow("direct: bold tag") << Form::Direct << u"<b>x</b>"_s << u"<b>x</b>"_s;
    QTest::newRow("direct: lines kept") << Form::Direct << u"a\r\nb\nc"_s << u"a\r\nb\r\nc"_s;
    QTest::newRow("direct: empty") << Form::Direct << QString() << QString();
}

void TestHtmlPane::paneDocument()
{
    QFETCH(Form, form);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    // textAsHtml escapes the text, so the div holds it as text, the same way a translation's div
    // is built.
    const QString div = u"<div>"_s + textAsHtml(text) + u"</div>"_s;
    if (form == Form::Appended) {
        // The pane is emptied first, as a new translation's result pane is.
        m_pane->SetSource(QString());
        m_pane->SetSource(header);
        const QString source = m_pane->GetSourceHTML();
        m_pane->SetSource(source + div);
    } else {
        m_pane->SetSource(header + div);
    }

    QCOMPARE(m_pane->GetText(), shown);
    // The bold, image, link and style tags of the rows all stay characters; none becomes an
    // element.
    QVERIFY(onlyPlainText(*m_pane->document()));
}

// The open command sets the loaded document's source with the header after its end.
void TestHtmlPane::headerAppendedToLoadedFile()
{
    QVERIFY(writeBytes(path(u"two.txt"_s), "first\r\n  second"_ba));
    QVERIFY(m_pane->LoadFromFile(path(u"two.txt"_s)));
    // The header is appended after the loaded source and adds no text of its own, so the text
    // shown is unchanged.
    m_pane->SetSource(m_pane->GetSourceHTML() + header);
    QCOMPARE(m_pane->GetText(), u"first\r\n  second"_s);
}

void TestHtmlPane::loadFromFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A true value here expects TextFile::Notes to report that at least one U+FFFD was put in.
    QTest::addColumn<bool>("replaced"); // bytes that were no text became U+FFFD
    QTest::addColumn<bool>("nuls");     // U+0000 was left out

    QTest::newRow("text file shows markup")
        << u"x.txt"_s << "<b>x</b>"_ba << u"<b>x</b>"_s << false << false;
    QTest::newRow("text file lines")
        << u"lines.txt"_s << "a\r\nb\r\n"_ba << u"a\r\nb\r\n"_s << false << false;
    QTest::newRow("UTF-8") << u"vi.txt"_s << u"Việt"_s.toUtf8() << u"Việt"_s << false << false;
    // Decoded as Windows-1252, where E9 is é and 80 is the euro sign.
    QTest::newRow("8-bit") << u"cafe.txt"_s << "caf\xe9 \x80"_ba << u"café €"_s << false << false;
    QTest::newRow("HTML file") << u"x.html"_s << "<p><b>x</b></p>"_ba << u"x"_s << false << false;
    // UTF-16LE with a mark, the form writeSource uses when the code page cannot hold the text.
    QTest::newRow("UTF-16 HTML as saved")
        << u"saved.htm"_s << utf16le(u"<p>Việt</p>"_s) << u"Việt"_s << false << false;
    // Without a byte-order mark, UTF-16 shows in the zero bytes of its Latin letters.
    QTest::newRow("UTF-16LE without a mark")
        << u"le.txt"_s << utf16le(u"Hello, world.\r\n"_s).mid(2) << u"Hello, world.\r\n"_s << false
        << false;
    QTest::newRow("UTF-16BE without a mark")
        << u"be.txt"_s << utf16be(u"Hello, world."_s) << u"Hello, world."_s << false << false;
    QTest::newRow("Vietnamese in UTF-16LE without a mark")
        << u"vi16.txt"_s << utf16le(u"Tôi là người Việt Nam."_s).mid(2)
        << u"Tôi là người Việt Nam."_s << false << false;
    // Two bytes, "a" and a zero, are already enough to be read as UTF-16LE.
    QTest::newRow("one letter in UTF-16LE without a mark")
        << u"a.txt"_s << "a\0"_ba << u"a"_s << false << false;
    // Five bytes are two UTF-16 units and one byte left over; that lone byte becomes U+FFFD.
    QTest::newRow("UTF-16LE without a mark, half a letter at the end")
        << u"odd.txt"_s << "H\0i\0!"_ba << u"Hi\uFFFD"_s << true << false;
    // The single FF byte is replaced, and the text around it is still decoded as UTF-8.
    QTest::newRow("UTF-8 but for one byte")
        << u"bad.txt"_s << "Xin ch\xc3\xa0o \xff Vi\xe1\xbb\x87t"_ba << u"Xin chào \uFFFD Việt"_s
        << true << false;
    // Qt replaces each byte of a sequence cut short by the end, and a bad one elsewhere whole.
    QTest::newRow("UTF-8 cut short at the end") << u"short.txt"_s << "Vi\xe1\xbb\x87t Na\xe1\xbb"_ba
                                                << u"Việt Na\uFFFD\uFFFD"_s << true << false;
    // EF followed by "v" is no UTF-8, so the whole file is read as 8-bit, and C2 A9 becomes the
    // two characters Â and ©.
    QTest::newRow("8-bit with one UTF-8 look-alike")
        << u"mixed.txt"_s << "na\xefve caf\xe9 \xc2\xa9"_ba << u"naïve café Â©"_s << false << false;
    // A length of 26 takes in the literal's terminating zero, so the file holds two NULs in the
    // middle and one at the end; all three are dropped.
    QTest::newRow("NULs removed") << u"nul.txt"_s << QByteArray("Hello world.\0\0A sentence.", 26)
                                  << u"Hello world.A sentence."_s << false << true;
    QTest::newRow("UTF-16 with a mark, a lone surrogate")
        << u"lone.txt"_s << utf16le(u"a"_s + QChar(0xD800) + u"b"_s) << u"a\uFFFDb"_s << true
        << false;
}

void TestHtmlPane::loadFromFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, replaced);
    QFETCH(bool, nuls);

    QVERIFY(writeBytes(path(name), bytes));
    TextFile::Notes notes;
    QVERIFY(m_pane->LoadFromFile(path(name), &notes));
    QCOMPARE(m_pane->GetText(), text);
    // A successful load records the file's path as the document's file name.
    QCOMPARE(m_pane->documentFileName(), path(name));
    QCOMPARE(notes.bytesReplaced, replaced);
    QCOMPARE(notes.nulsRemoved, nuls);
}

// Beyond the limit a file is not read at all: it stays as if it were missing.
void TestHtmlPane::loadFileBeyondTheLimit()
{
    m_pane->SetSource(header + u"<div>kept</div>"_s);
    QFile file(path(u"large.txt"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize gives the file a size one byte over the limit without writing those bytes.
    QVERIFY(file.resize(HtmlPane::MaxFileSize + 1));
    file.close();
    QVERIFY(!m_pane->LoadFromFile(file.fileName()));
    QCOMPARE(m_pane->GetText(), u"kept"_s);
    // A failed load leaves the file name empty, so a later save cannot write over the oversized
    // file.
    QCOMPARE(m_pane->documentFileName(), QString());
}

void TestHtmlPane::loadMissingFile()
{
    m_pane->SetSource(header + u"<div>kept</div>"_s);
    const QString source = m_pane->GetSourceHTML();
    QVERIFY(!m_pane->LoadFromFile(path(u"none.txt"_s)));
    // A folder's path fails like a missing file, and neither attempt changes the source or the
    // file name.
    QVERIFY(!m_pane->LoadFromFile(m_dir->path()));
    QCOMPARE(m_pane->GetSourceHTML(), source);
    QCOMPARE(m_pane->documentFileName(), QString());
}

void TestHtmlPane::writeSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    // Text that fits the code page is written in it, byte for byte, with no mark.
    QTest::newRow("English in windows-1252") << u"<p>Hello</p>"_s << "windows-1252"_ba
                                             << "<p>Hello</p>"_ba;
    QTest::newRow("Western letters in windows-1252") << u"café €’"_s << "windows-1252"_ba
                                                     << "caf\xe9 \x80\x92"_ba;
    // Vietnamese letters do not fit Windows-1252, so the whole file goes out as UTF-16LE with a
    // mark.
    QTest::newRow("Vietnamese in windows-1252")
        << u"Việt"_s << "windows-1252"_ba << utf16le(u"Việt"_s);
    QTest::newRow("Latin-1") << u"é"_s << "ISO-8859-1"_ba
                             << "\xe9"_ba;
    QTest::newRow("Latin-1 has no euro") << u"€"_s << "ISO-8859-1"_ba << utf16le(u"€"_s);
    // With no code page, the row expects the locale's encoding to give UTF-8.
    QTest::newRow("locale encoding") << u"Việt"_s << QByteArray() << u"Việt"_s.toUtf8();
    // A lone surrogate falls back to UTF-16LE even without a code page, and is written as its raw
    // unit.
    QTest::newRow("lone surrogate")
        << QString(QChar(0xd800)) << QByteArray() << "\xff\xfe\x00\xd8"_ba;
    // An unknown code page name also falls back to UTF-16LE with a mark: FF FE, then "a" and a
    // zero.
    QTest::newRow("unknown code page") << u"a"_s << "x-none"_ba
                                       << "\xff\xfe"
                                          "a\x00"_ba;
    // Empty text makes an empty file, with no mark.
    QTest::newRow("empty") << QString() << "windows-1252"_ba << QByteArray();
}

void TestHtmlPane::writeSource()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);

    const QString file = path(u"out.html"_s);
    // A null code page reaches writeSource as nullptr, which is not the same as an empty name.
    HtmlPane::writeSource(file, source, codePage.isNull() ? nullptr : codePage.constData());
    QCOMPARE(fileBytes(file), bytes);
}

void TestHtmlPane::saveAs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf16");

    QTest::newRow("plain English: 8-bit") << u"Hello world"_s << false;
    QTest::newRow("Vietnamese: UTF-16") << u"Việt"_s << true;
}

void TestHtmlPane::saveAs()
{
    QFETCH(QString, text);
    QFETCH(bool, utf16);

    m_pane->SetSource(header + u"<div>"_s + text + u"</div>"_s);
    const QString file = path(u"saved.html"_s);
    // The next file dialog is answered with this path instead of waiting for a user.
    FileDialog::setNextFileName(file);
    QCOMPARE(m_pane->SaveAs(QString(), "windows-1252"), file);
    QCOMPARE(m_pane->documentFileName(), file);

    const QByteArray bytes = fileBytes(file);
    const QString source = m_pane->GetSourceHTML();
    if (utf16) {
        QVERIFY(bytes.startsWith("\xff\xfe"));
        QStringDecoder decoder(QStringConverter::Utf16LE);
        QCOMPARE(QString(decoder(bytes.mid(2))), source);
    } else {
        // For ASCII text the 8-bit file matches the source's Latin-1 bytes.
        QCOMPARE(bytes, source.toLatin1());
    }
}

void TestHtmlPane::saveAsPlainText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");

    // The suffix is compared without regard to case, and only the last one counts:
    // "notes.txt.html" is still HTML.
    QTest::newRow(".txt") << u"notes.txt"_s << true;
    QTest::newRow(".TXT") << u"NOTES.TXT"_s << true;
    QTest::newRow(".htm stays HTML") << u"notes.htm"_s << false;
    QTest::newRow("txt in the stem stays HTML") << u"notes.txt.html"_s << false;
}

// A text file gets what the pane shows, in UTF-8 without a byte-order mark, one line break
// per line; an HTML file the document's source.
void TestHtmlPane::saveAsPlainText()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);

    // Bold markup and an entity are set up so the plain-text file can show that both are gone from
    // it.
    m_pane->SetSource(header + u"<div><b>Xin</b> chào</div><div>thế &amp; giới</div>"_s);
    const QString file = path(name);
    FileDialog::setNextFileName(file);
    QCOMPARE(m_pane->SaveAs(QString(), "windows-1252"), file);

    const QByteArray bytes = fileBytes(file);
    if (plain)
        QCOMPARE(bytes, u"Xin chào\nthế & giới"_s.toUtf8());
    else
        QVERIFY2(bytes.startsWith("\xff\xfe"), bytes.left(20).toHex().constData());
}

void TestHtmlPane::saveAsCancelled()
{
    m_pane->SetSource(header + u"<div>text</div>"_s);
    // An empty name makes the dialog count as cancelled.
    FileDialog::setNextFileName(QString());
    QCOMPARE(m_pane->SaveAs(m_dir->path(), "windows-1252"), QString());
    QCOMPARE(m_pane->documentFileName(), QString());
    // A cancelled save writes no file of any kind into the folder.
    QCOMPARE(entriesOf(m_dir->path()), QStringList());
}

void TestHtmlPane::saveAsUnwritable_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message"); // null: any text

    // The path goes through a regular file, so the write fails with ENOTDIR, and the message must
    // be exactly the system's text for it.
    QTest::newRow("folder is a file") << u"file.txt/out.html"_s << systemText(ENOTDIR);
    // An existing folder as target must fail too; any message is accepted.
    QTest::newRow("target is a folder") << u"folder"_s << QString();
}

void TestHtmlPane::saveAsUnwritable()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QVERIFY(writeBytes(path(u"file.txt"_s), "old"_ba));
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    m_pane->SetSource(header + u"<div>text</div>"_s);

    FileDialog::setNextFileName(path(target));
    const QString error = saveError([this] { m_pane->SaveAs(QString(), "windows-1252"); });
    QVERIFY(!error.isNull());
    if (!message.isNull())
        QCOMPARE(error, message);
    QCOMPARE(fileBytes(path(u"file.txt"_s)), "old"_ba);
    QVERIFY(QFileInfo(path(u"folder"_s)).isDir());
    QCOMPARE(entriesOf(path(u"folder"_s)), QStringList());
    // After the failure the folder holds just its two entries: no new file is left anywhere.
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{u"file.txt"_s, u"folder"_s}));
}

// A write that fails half-way (the disk is full, say) must leave the old file as it was.
void TestHtmlPane::failedWriteKeepsOldFile()
{
#ifdef Q_OS_UNIX
    const QString file = path(u"saved.html"_s);
    QVERIFY(writeBytes(file, "old"_ba));

    QString message;
    // The process may write files of at most 1024 bytes, so writing 8192 characters is stopped
    // part way through.
    QVERIFY(underFileSizeLimit(1024, [&] {
        message =
            saveError([&] { HtmlPane::writeSource(file, QString(8192, u'x'), "windows-1252"); });
    }));

    // The system's message for EFBIG reaches the caller as the error text.
    QCOMPARE(message, systemText(EFBIG));
    QCOMPARE(fileBytes(file), "old"_ba);
    // The old file keeps its bytes, and no other file is left beside it.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{u"saved.html"_s});
#else
    QSKIP("needs a POSIX file size limit");
#endif
}

void TestHtmlPane::beginEndUpdate()
{
    QWidget *viewport = m_pane->viewport();
    m_pane->SetText(u"a b"_s);
    m_pane->BeginUpdate();
    // Begin and End nest like a counter: two Begins need two Ends before drawing resumes.
    m_pane->BeginUpdate();
    QVERIFY(!viewport->updatesEnabled());
    // Searching and selecting still work while drawing is suspended.
    QVERIFY(m_pane->FindText(u"b"_s, false, false));
    m_pane->EndUpdate();
    QVERIFY(!viewport->updatesEnabled());
    m_pane->EndUpdate();
    QVERIFY(viewport->updatesEnabled());
    // The selection made while suspended shows once redrawing resumes.
    QCOMPARE(m_pane->textCursor().selectedText(), u"b"_s);

    // An unmatched EndUpdate does not leave the count below zero.
    m_pane->EndUpdate();
    // The extra End left the count at zero, so one Begin below suspends drawing again.
    QVERIFY(viewport->updatesEnabled());
    m_pane->BeginUpdate();
    QVERIFY(!viewport->updatesEnabled());
    m_pane->EndUpdate();
    QVERIFY(viewport->updatesEnabled());
}

void TestHtmlPane::execFontName()
{
    m_pane->SetText(u"ab"_s);
    QTextCursor cursor(m_pane->document());
    cursor.setPosition(1);
    // Only the second letter, "b", is selected.
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    m_pane->setTextCursor(cursor);
    m_pane->execFontName(u"Tahoma"_s);

    QTextCursor probe(m_pane->document());
    // Position 2 reads the format of the character before it, which is "b"; position 1 reads "a".
    probe.setPosition(2);
    QVERIFY(probe.charFormat().fontFamilies().toStringList().contains(u"Tahoma"_s));
    probe.setPosition(1);
    QVERIFY(!probe.charFormat().fontFamilies().toStringList().contains(u"Tahoma"_s));

    // With no selection the font applies to what is typed next.
    cursor.clearSelection();
    m_pane->setTextCursor(cursor);
    m_pane->execFontName(u"DejaVu Serif"_s);
    m_pane->insertPlainText(u"c"_s);
    probe.setPosition(3);
    QVERIFY(probe.charFormat().fontFamilies().toStringList().contains(u"DejaVu Serif"_s));
}

void TestHtmlPane::findText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("start"); // -1: not found

    QTest::newRow("plain") << u"one two"_s << u"two"_s << false << false << 4;
    QTest::newRow("case ignored") << u"One TWO"_s << u"two"_s << false << false << 4;
    QTest::newRow("case matched") << u"One TWO two"_s << u"two"_s << false << true << 8;
    QTest::newRow("case matched, none") << u"One TWO"_s << u"two"_s << false << true << -1;
    QTest::newRow("whole word") << u"concat cat"_s << u"cat"_s << true << false << 7;
    QTest::newRow("whole word, none") << u"concat cats"_s << u"cat"_s << true << false << -1;
    // The block separator from CR LF counts as a single position: a is 0, the separator 1, x 2 and
    // b 3.
    QTest::newRow("second line") << u"a\r\nxb"_s << u"b"_s << false << false << 3;
    QTest::newRow("not across lines") << u"a\r\nb"_s << u"ab"_s << false << false << -1;
    // An empty search string never matches.
    QTest::newRow("empty search") << u"abc"_s << QString() << false << false << -1;
    QTest::newRow("across the first chunk")
        << QString(254, u'x') + u"needle"_s << u"needle"_s << false << false << 254;
    QTest::newRow("whole word far on")
        << QString(5000, u'x') + u"cat cat"_s << u"cat"_s << true << false << 5004;
}

void TestHtmlPane::findText()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(int, start);

    m_pane->SetText(text);
    QCOMPARE(m_pane->FindText(search, wholeWord, matchCase), start >= 0);
    if (start >= 0) {
        const QTextCursor selection = m_pane->textCursor();
        QCOMPARE(selection.selectionStart(), start);
        // The text is compared in lower case, since rows that ignore case select text that differs
        // from the search in case.
        QCOMPARE(selection.selectedText().toLower(), search.toLower());
    }
}

void TestHtmlPane::findNext()
{
    m_pane->SetText(u"cat cat\r\ncat"_s);
    // FindNext needs a search that an earlier FindText remembered.
    QVERIFY(!m_pane->FindNext()); // nothing remembered yet

    QVERIFY(m_pane->FindText(u"cat"_s, false, false));
    QVERIFY(m_pane->FindNext());
    // "cat cat" fills positions 0 to 6, the line break is 7, so the matches start at 0, 4 and 8.
    QCOMPARE(m_pane->textCursor().selectionStart(), 4);
    QVERIFY(m_pane->FindNext());
    QCOMPARE(m_pane->textCursor().selectionStart(), 8);
    // With no match left, FindNext fails and forgets the search, so even from the start of the
    // text it finds nothing.
    QVERIFY(!m_pane->FindNext());
    m_pane->moveCursor(QTextCursor::Start);
    QVERIFY(!m_pane->FindNext()); // the search was forgotten

    // A failed FindText forgets the search before it.
    QVERIFY(m_pane->FindText(u"cat"_s, false, false));
    QVERIFY(!m_pane->FindText(u"dog"_s, false, false));
    QVERIFY(!m_pane->FindNext());

    // The search goes on one character after the selection's start, so matches may overlap.
    m_pane->SetText(u"aaaa"_s);
    QVERIFY(m_pane->FindText(u"aa"_s, false, false));
    QVERIFY(m_pane->FindNext());
    // The first "aa" starts at 0 and the next at 1, overlapping it by one character.
    QCOMPARE(m_pane->textCursor().selectionStart(), 1);
}

void TestHtmlPane::replaceSelectedText()
{
    m_pane->SetText(u"a cat"_s);
    QVERIFY(m_pane->FindText(u"cat"_s, false, false));
    m_pane->document()->setModified(false);
    // Replacing a selection with the same text does not mark the document as modified.
    m_pane->ReplaceSelectedText(u"cat"_s);
    QVERIFY(!m_pane->document()->isModified());
    m_pane->ReplaceSelectedText(u"dog"_s);
    QCOMPARE(m_pane->GetText(), u"a dog"_s);

    // An image stays.
    m_pane->SetSource(u"<p>a<img src=\"none.png\">b</p>"_s);
    QTextCursor cursor(m_pane->document());
    cursor.setPosition(1);
    // The image takes the one position between a and b, and it alone is selected.
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    m_pane->setTextCursor(cursor);
    m_pane->ReplaceSelectedText(u"x"_s);
    // With only an image selected, nothing changes: the image is not removed and "x" is not put
    // in.
    QCOMPARE(m_pane->GetText(), u"ab"_s);
    QVERIFY(m_pane->GetSourceHTML().contains(u"<img"_s));
}

void TestHtmlPane::fixEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fixed");

    // A backslash-u escape for & or =, followed where needed by an entity name, becomes the
    // character it stands for.
    QTest::newRow("less than") << u"a \\u0026lt; b"_s << u"a < b"_s;
    QTest::newRow("greater than") << u"a \\u0026gt; b"_s << u"a > b"_s;
    QTest::newRow("quote") << u"\\u0026quot;x\\u0026quot;"_s << u"\"x\""_s;
    QTest::newRow("ampersand") << u"A \\u0026amp; B"_s << u"A & B"_s;
    QTest::newRow("equals") << u"x \\u003d 1"_s << u"x = 1"_s;
    QTest::newRow("apostrophe") << u"it\\u0026#39;s"_s << u"it's"_s;
    // Both the U and the entity name may be in upper case.
    QTest::newRow("upper case") << u"\\U0026LT;b\\U0026GT;"_s << u"<b>"_s;
    QTest::newRow("a tag made of escapes stays text")
        << u"\\u0026lt;b\\u0026gt;x\\u0026lt;/b\\u0026gt;"_s << u"<b>x</b>"_s;
    // A replacement's output is not scanned again, so "&lt;" stays as four characters.
    QTest::newRow("no new match from a replacement") << u"\\u0026amp;lt;"_s << u"&lt;"_s;
    QTest::newRow("several rows") << u"a\\u0026lt;b\\u0026gt;c\\u003dd"_s << u"a<b>c=d"_s;
    QTest::newRow("back to back") << u"\\u0026lt;\\u0026lt;\\u0026lt;"_s << u"<<<"_s;
    QTest::newRow("several lines") << u"x\\u003d1\r\ny\\u003d2"_s << u"x=1\r\ny=2"_s;
    QTest::newRow("many in one line") << u"a\\u003d"_s.repeated(1000) << u"a="_s.repeated(1000);
    // An escape with no entity name after it stays as written.
    QTest::newRow("none") << u"plain \\u0026 text"_s << u"plain \\u0026 text"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestHtmlPane::fixEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, fixed);

    // The same fix-ups done on the text before it goes into a pane.
    qsizetype lastEnd = 0;
    // The string form of the fix-up gives the end of the last replacement, or -1 when nothing was
    // replaced.
    const QString fixedFirst = fixedEscapes(text, &lastEnd);

    m_pane->SetText(text);
    fixEscapedEntities(*m_pane);
    QCOMPARE(m_pane->GetText(), fixed);
    QCOMPARE(fixedFirst, fixed);
    // Both leave the cursor after the last replacement.
    QCOMPARE(lastEnd, fixed == text ? -1 : qsizetype(m_pane->textCursor().position()));
    QVERIFY(onlyPlainText(*m_pane->document()));
    // The fix-up adds no undo step, and undo is left enabled afterwards.
    QCOMPARE(m_pane->document()->availableUndoSteps(), 0);
    QVERIFY(m_pane->document()->isUndoRedoEnabled());
    QVERIFY(m_pane->viewport()->updatesEnabled());
}

// The result pane is rewritten and fixed up while its redrawing is suspended.
void TestHtmlPane::fixEscapesAsTranslateDoes()
{
    // The pane is shown so that suspended drawing has a visible effect.
    m_pane->show();
    m_pane->SetText(u"old text"_s);
    // The cursor is left at the end of the old text, and the fix-up must move it.
    m_pane->moveCursor(QTextCursor::End);
    m_pane->BeginUpdate();
    m_pane->SetSource(QString());
    m_pane->SetSource(header);
    m_pane->SetSource(m_pane->GetSourceHTML() + u"<div>a \\u003d b<br>c \\u0026lt; d</div>"_s);
    fixEscapedEntities(*m_pane);
    m_pane->EndUpdate();
    QCOMPARE(m_pane->GetText(), u"a = b\r\nc < d"_s);
    // The cursor follows the last replacement, which was the equals sign.
    QCOMPARE(m_pane->textCursor().position(), 3);
}

void TestHtmlPane::resultDocument_data()
{
    // The point size is used only with a family; the rows with the pane's own font give 0.
    QTest::addColumn<QString>("family"); // empty: the pane's own font
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QString>("text");

    QTest::newRow("own font, a word") << QString() << 0 << u"Xin chào"_s;
    QTest::newRow("own font, empty") << QString() << 0 << QString();
    QTest::newRow("lines and blanks") << QString() << 0 << u"  a  b\r\n\r\nc\td"_s;
    QTest::newRow("markup characters") << QString() << 0 << u"<b>x</b> & <p>"_s;
    QTest::newRow("another font") << u"DejaVu Serif"_s << 15 << u"Tiếng Việt"_s;
}

// The document shown is the one that writing the header, reading the source back and writing
// it again with the text's div appended gives.
void TestHtmlPane::resultDocument()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(QString, text);

    if (!family.isEmpty())
        m_pane->setFont(QFont(family, pointSize));
    m_pane->SetSource(header);
    m_pane->SetSource(m_pane->GetSourceHTML() + u"<div>"_s + textAsHtml(text) + u"</div>"_s);
    const QString composed = m_pane->GetSourceHTML();
    // Unrelated content comes first, so a match below cannot be left over from the composition
    // above.
    m_pane->SetSource(u"<div><b>old</b> text</div>"_s);
    // The :: reaches the free function that builds the same document, which a slot of this class
    // with the same name would otherwise hide.
    m_pane->SetSource(::resultDocument(text));
    QCOMPARE(m_pane->GetSourceHTML(), composed);
}

void TestHtmlPane::print()
{
    m_pane->SetSource(header + u"<div>Xin chào</div>"_s);
    const QString pdf = path(u"pane.pdf"_s);
    int paints = 0;
    // The interceptor takes the place of the preview: it gives the pane's paint function a PDF
    // printer and counts the calls.
    PrintPreview::setInterceptor([&](const std::function<void(QPrinter *)> &paint) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paint(&printer);
        ++paints;
        return true;
    });
    QVERIFY(m_pane->Print());
    QCOMPARE(paints, 1);
    // A written PDF begins with "%PDF", which shows the page was painted into the file.
    QVERIFY(fileBytes(pdf).startsWith("%PDF"));

    // An interceptor that returns false stands for a cancelled preview, and Print reports failure.
    PrintPreview::setInterceptor([](const std::function<void(QPrinter *)> &) { return false; });
    QVERIFY(!m_pane->Print());
}

void TestHtmlPane::pasteTakesPlainText_data()
{
    QTest::addColumn<QString>("html"); // empty: none offered
    QTest::addColumn<QString>("text"); // empty: none offered
    QTest::addColumn<QString>("pasted");

    const QString page = u"<a href=\"https://example.org/\" style=\"color:red\">"
                         u"<span style=\"font-family:Courier; font-size:30pt\">Xin</span></a> "
                         u"<b>chào</b>"_s;
    QTest::newRow("a web page with its text") << page << u"Xin chào"_s << u"Xin chào"_s;
    // With HTML alone on the clipboard, its text is taken and its markup dropped.
    QTest::newRow("HTML alone is read for its text") << page << QString() << u"Xin chào"_s;
    // A bare CR becomes CR LF like any other line break.
    QTest::newRow("text with CR LF lines")
        << QString() << u"one\r\ntwo\rthree"_s << u"one\r\ntwo\r\nthree"_s;
}

// What a web page puts on the clipboard arrives as plain text in the pane's own format.
void TestHtmlPane::pasteTakesPlainText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QString, pasted);

    // The paste goes between the brackets, and the format at position 1 is that of "[".
    m_pane->SetText(u"[]"_s);
    QTextCursor cursor(m_pane->document());
    cursor.setPosition(1);
    m_pane->setTextCursor(cursor);
    const QTextCharFormat before = cursor.charFormat();
    // setMimeData hands the object to the clipboard, which then owns it.
    auto *data = new QMimeData;
    if (!html.isEmpty())
        data->setHtml(html);
    if (!text.isEmpty())
        data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(m_pane->canPaste());

    m_pane->paste();

    QCOMPARE(m_pane->GetText(), u"["_s + pasted + u"]"_s);
    // Every fragment, the pasted one included, must have no link and the brackets' family, size,
    // weight and colour.
    for (QTextBlock block = m_pane->document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            QVERIFY(!format.isAnchor());
            QCOMPARE(format.fontFamilies(), before.fontFamilies());
            QCOMPARE(format.fontPointSize(), before.fontPointSize());
            QCOMPARE(format.fontWeight(), before.fontWeight());
            QCOMPARE(format.foreground(), before.foreground());
        }
}

namespace {

double documentHeight(const HtmlPane &pane)
{
    // The laid-out height grows and shrinks with the zoom, so it shows the zoom took effect.
    return pane.document()->documentLayout()->documentSize().height();
}

} // namespace

// The zoom shows the text larger or smaller; the document keeps its font, so its source and
// what a save writes are as without the zoom, byte for byte.
void TestHtmlPane::zoomChangesOnlyTheShowing_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("shown"); // the zoom the pane takes

    QTest::newRow("larger") << 150 << 150;
    QTest::newRow("smaller") << 67 << 67;
    // A zoom beyond the range is clamped to the nearest end of it.
    QTest::newRow("beyond the largest") << 1000 << HtmlPane::MaxZoom;
    QTest::newRow("below the smallest") << 10 << HtmlPane::MinZoom;
}

void TestHtmlPane::zoomChangesOnlyTheShowing()
{
    QFETCH(int, zoom);
    QFETCH(int, shown);

    // The language file's small face, as the window gives it to its panes.
    m_pane->setFont(QFont(u"DejaVu Sans"_s, 9));
    m_pane->resize(400, 300);
    m_pane->show();
    // The pane must be on screen before layout heights are measured.
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    m_pane->SetSource(::resultDocument(u"Tiếng Việt: ế ở ờ\r\nline two"_s));
    const QString source = m_pane->GetSourceHTML();
    QVERIFY2(source.contains(u"font-size:9pt"_s), qPrintable(source));
    const QFont font = m_pane->document()->defaultFont();
    const double height = documentHeight(*m_pane);
    // Saves through the dialog path with a preset name and returns the file's bytes, so a save
    // before and after the zoom can be compared.
    const auto saved = [this](const QString &name) {
        FileDialog::setNextFileName(path(name));
        m_pane->SaveAs(QString(), "windows-1252");
        return fileBytes(path(name));
    };
    const QByteArray bytes = saved(u"before.html"_s);

    QSignalSpy changed(m_pane.get(), &HtmlPane::zoomChanged);
    m_pane->setZoom(zoom);
    QCOMPARE(m_pane->zoom(), shown);
    // One setZoom emits exactly one change signal.
    QCOMPARE(changed.size(), 1);
    if (shown > 100)
        QVERIFY2(documentHeight(*m_pane) > height, qPrintable(QString::number(height)));
    else
        QVERIFY2(documentHeight(*m_pane) < height, qPrintable(QString::number(height)));
    QCOMPARE(m_pane->GetSourceHTML(), source);
    QCOMPARE(m_pane->document()->defaultFont(), font);
    QCOMPARE(m_pane->font().pointSizeF(), 9.0);
    // The document keeps its font and the widget keeps 9 pt, so the saved file is identical.
    QCOMPARE(saved(u"zoomed.html"_s), bytes);
    // Text written while zoomed is written as without the zoom.
    m_pane->SetText(u"typed at the zoom"_s);
    const QString typed = m_pane->GetSourceHTML();
    m_pane->setZoom(100);
    QCOMPARE(m_pane->GetSourceHTML(), typed);
    m_pane->SetSource(::resultDocument(u"Tiếng Việt: ế ở ờ\r\nline two"_s));
    // Back at 100, the same document lays out to the same height as before.
    QCOMPARE(documentHeight(*m_pane), height);
    QCOMPARE(m_pane->GetSourceHTML(), source);
}

// Ctrl with the wheel zooms by steps, also in a read-only pane (where a QTextEdit would grow
// its font, and with it the document's); without Ctrl the wheel scrolls.
void TestHtmlPane::ctrlWheelZooms_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QList<int>>("turns"); // angle deltas, 120 a step
    QTest::addColumn<int>("zoom");

    // The rows mark out the steps: one up from 100 gives 110, two give 125, four give 175, and one
    // down gives 90.
    QTest::newRow("a step up") << false << true << QList<int>{120} << 110;
    QTest::newRow("a step down") << false << true << QList<int>{-120} << 90;
    QTest::newRow("two steps up, read-only") << true << true << QList<int>{120, 120} << 125;
    QTest::newRow("a step down, read-only") << true << true << QList<int>{-120} << 90;
    // Half steps add up: 60 plus 60 makes one full step of 120.
    QTest::newRow("halves add up") << false << true << QList<int>{60, 60} << 110;
    QTest::newRow("half a step is none yet") << false << true << QList<int>{60} << 100;
    QTest::newRow("a fast turn is many steps") << false << true << QList<int>{480} << 175;
    // Twenty steps up stop at the largest zoom.
    QTest::newRow("no further than the largest")
        << false << true << QList<int>(20, 120) << HtmlPane::MaxZoom;
    // Without Ctrl the wheel scrolls, and the zoom stays at 100.
    QTest::newRow("without Ctrl") << false << false << QList<int>{120} << 100;
    QTest::newRow("without Ctrl, read-only") << true << false << QList<int>{120} << 100;
}

void TestHtmlPane::ctrlWheelZooms()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, ctrl);
    QFETCH(QList<int>, turns);
    QFETCH(int, zoom);

    m_pane->setFont(QFont(u"DejaVu Sans"_s, 9));
    m_pane->SetText(u"ế ở ờ"_s);
    m_pane->setReadOnly(readOnly);
    const QString source = m_pane->GetSourceHTML();
    const QPointF at(10, 10);
    for (int turn : turns) {
        // Only the angle delta is set; the pixel delta is zero.
        QWheelEvent wheel(at, m_pane->viewport()->mapToGlobal(at), QPoint(), QPoint(0, turn),
                          Qt::NoButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers each turn at once, in order, so the zoom can be checked right after
        // the loop.
        QCoreApplication::sendEvent(m_pane->viewport(), &wheel);
    }
    QCOMPARE(m_pane->zoom(), zoom);
    // Even a read-only pane keeps its 9 pt font and its source while zooming.
    QCOMPARE(m_pane->font().pointSizeF(), 9.0);
    QCOMPARE(m_pane->GetSourceHTML(), source);
}

// A full application is needed for widgets, the clipboard and printing.
QTEST_MAIN(TestHtmlPane)
#include "tst_htmlpane.moc"
