// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <functional>
#include <QFont>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

namespace TextFile {
struct Notes;
}

// The text pane of the main window: an HTML document edited in a QTextEdit, with the
// operations the window's commands use. Plain text comes out with CR LF line breaks.
class HtmlPane final : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
public:
    explicit HtmlPane(QWidget *parent = nullptr);
    ~HtmlPane() override;

    // Sizes of files to open: beyond LargeFileSize showing takes a second or more and memory
    // to match; beyond MaxFileSize a file is not read at all.
    static constexpr qint64 LargeFileSize = 4 * 1024 * 1024;
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Rendered plain text of the body, lines separated by CR LF.
    QString GetText() const;
    // Replaces the body's text by plain text, only when it differs. Empty empties the pane.
    void SetText(const QString &text);
    // The whole document's HTML source.
    QString GetSourceHTML() const;
    // Replaces the whole document by the given HTML text.
    void SetSource(const QString &html);
    // False at once when the file does not exist or is larger than MaxFileSize; else the file
    // becomes the document (a plain text file shows as plain text, its encoding found by
    // TextFile::decode) and the result is true. notes, when given, says what reading changed.
    bool LoadFromFile(const QString &fileName, TextFile::Notes *notes = nullptr);
    // Asks for a file name (default extension "html"; filters *.html;*.htm and *.txt) and
    // writes the document there; returns the name saved to, empty when cancelled. A name
    // ending in ".txt" gets the plain text (GetText) as UTF-8 without a byte-order mark,
    // with the platform's line breaks. Any other name gets the document's source, as 8-bit
    // text in codePage when it survives the round trip through it, else as UTF-16LE with
    // FF FE; codePage null means the locale's 8-bit encoding. The target is replaced
    // atomically; a write error throws TzError with the system's text and leaves the old
    // file in place.
    QString SaveAs(const QString &initialDir, const char *codePage = nullptr);
    // Writes the source to fileName with the encoding rule of SaveAs (no dialog).
    static void writeSource(const QString &fileName, const QString &source, const char *codePage);
    // Writes plain text to fileName as SaveAs does for ".txt" (no dialog).
    static void writePlainText(const QString &fileName, const QString &text);

    // Opens the print preview of the document; false when it cannot.
    bool Print();
    // Counted suspension of redrawing.
    void BeginUpdate();
    void EndUpdate();
    // The editing command "FontName": applies the font family to the selection or the
    // insertion point.
    void execFontName(const QString &fontName);
    // Searches the displayed text from its start (QTextDocument::find); selects the match and
    // remembers the search for FindNext.
    bool FindText(const QString &text, bool wholeWord, bool matchCase);
    // Searches again from one character after the selection's start.
    bool FindNext();
    // Replaces the selected text unless it already holds that text.
    void ReplaceSelectedText(const QString &text);

    // The file name of the current document (set by LoadFromFile and SaveAs).
    QString documentFileName() const { return m_fileName; }

    // Offered first whatever is pasted or dropped (Ctrl+V, the context menu, a drop), pictures
    // too; when it takes it (returns true), nothing is inserted. None by default.
    void setPictureTaker(std::function<bool(const QMimeData *)> taker)
    {
        m_pictureTaker = std::move(taker);
    }

    // How large the pane shows its text, in percent of its own size. The zoom changes the
    // showing alone: the document, its fonts, GetSourceHTML and what SaveAs writes stay as
    // they are. Ctrl with the wheel zooms by the steps of zoomedIn and zoomedOut.
    static constexpr int MinZoom = 50;
    static constexpr int MaxZoom = 300;
    int zoom() const { return m_zoom; }
    // Clamped to MinZoom..MaxZoom.
    void setZoom(int percent);
    // The next step above and below percent, within MinZoom..MaxZoom.
    static int zoomedIn(int percent);
    static int zoomedOut(int percent);

signals:
    void zoomChanged(int percent);

protected:
    // Whatever is pasted or dropped arrives as plain text in the pane's own format: a web
    // page's fonts, colours and links stay behind.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    static void writeBytes(const QString &fileName, const QByteArray &bytes);
    bool findFrom(int position);

    int m_tag = 0;
    int m_updateCount = 0;
    QString m_fileName;
    QString m_findText;
    bool m_findWholeWord = false;
    bool m_findMatchCase = false;
    bool m_hasSearch = false;
    int m_zoom = 100;
    int m_wheelAngle = 0; // of the wheel's turn with Ctrl, not yet a whole step
    // What the document is laid out for while zoomed; the device it had before.
    std::unique_ptr<QPaintDevice> m_zoomedDevice;
    QPaintDevice *m_ownDevice = nullptr;
    std::function<bool(const QMimeData *)> m_pictureTaker;
};

// Turns the escapes that the translation service leaves in its answer ("\u0026lt;" and five
// more) back into their characters, in the pane's displayed text, with the pane's own search
// and replace. The pane's undo history is dropped.
void fixEscapedEntities(HtmlPane &pane);
// The same fix-ups on a text before it goes into a pane, as pure string work. lastEnd, when
// given, gets the pane position right after the last replacement (CR LF counting as one
// line break), or -1 when nothing was replaced: where the pane's search leaves the cursor.
QString fixedEscapes(QString text, qsizetype *lastEnd = nullptr);

// The charset declaration that starts every document the program writes into a pane.
inline constexpr char PaneMetaHeader[] =
    R"(<meta content="text/html; charset=UTF-8" http-equiv="content-type" />)";

// A text as HTML for the body of a pane's document: what the pane then shows is the text,
// character for character. "<", ">" and "&" are characters, never markup, so no element,
// link, image or style of the text reaches the pane; each line break (CR LF, LF or CR)
// shows as one, and runs of blanks and tabs stay as they are.
QString textAsHtml(const QString &text);

// The document a pane shows a translation or a failure as: the charset header, then the text
// in a div. It is the same document as the pane's source after the header alone, with the
// div appended, gives.
QString resultDocument(const QString &text);
