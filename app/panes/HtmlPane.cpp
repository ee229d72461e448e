// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panes/HtmlPane.h"

#include "app/base/DialogSeams.h"
#include "app/core/Error.h"
#include "translation/TextFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPrinter>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QWheelEvent>
#include <utility>

namespace {

// The text as bytes of the 8-bit code page when it survives the way there and back;
// nothing when it does not, or when the code page is not one we can write.
std::optional<QByteArray> toCodePage(const QString &text, const char *codePage)
{
    const QByteArray name = QByteArray(codePage).toLower();
    if (name == "windows-1252" || name == "cp1252")
        return TextFile::toWindows1252(text);

    std::optional<QStringConverter::Encoding> encoding;
    // Qt takes the locale's encoding on Unix to be UTF-8, which is what "System" gives.
    if (name.isEmpty() || name == "system" || name == "locale")
        encoding = QStringConverter::System;
    else if (name == "utf-8" || name == "utf8")
        encoding = QStringConverter::Utf8;
    else if (name == "iso-8859-1" || name == "latin1" || name == "latin-1")
        encoding = QStringConverter::Latin1;
    else
        return std::nullopt; // an unknown code page keeps nothing; UTF-16 keeps everything

    QStringEncoder encoder(*encoding);
    QByteArray bytes = encoder(text);
    QStringDecoder decoder(*encoding);
    if (encoder.hasError() || QString(decoder(bytes)) != text)
        return std::nullopt;
    return bytes;
}

// Rendered text with the document's own separators turned into CR LF. toPlainText() would
// do the same but also turn no-break spaces into spaces, which the callers must keep apart.
QString renderedText(const QString &raw)
{
    const auto special = [](char16_t u) {
        return u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == u'\n' ||
               u == 0xFDD0 ||                          // start of a frame (a table, for example)
               u == 0xFDD1 ||                          // end of a frame
               u == QChar::ObjectReplacementCharacter; // an image has no text
    };
    const char16_t *begin = reinterpret_cast<const char16_t *>(raw.constData());
    const char16_t *end = begin + raw.size();
    const char16_t *first = std::find_if(begin, end, special);
    if (first == end)
        return raw; // one line of text: nothing to convert, no copy

    QString text(raw.size() * 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    out = std::copy(begin, first, out);
    for (const char16_t *p = first; p != end; ++p) {
        if (!special(*p)) {
            *out++ = *p;
        } else if (*p != QChar::ObjectReplacementCharacter) {
            *out++ = u'\r';
            *out++ = u'\n';
        }
    }
    text.truncate(out - reinterpret_cast<char16_t *>(text.data()));
    return text;
}

class UpdateGuard
{
public:
    explicit UpdateGuard(HtmlPane &pane) : m_pane(pane) { m_pane.BeginUpdate(); }
    ~UpdateGuard() { m_pane.EndUpdate(); }
    UpdateGuard(const UpdateGuard &) = delete;
    UpdateGuard &operator=(const UpdateGuard &) = delete;

private:
    HtmlPane &m_pane;
};

// The steps of the zoom, in percent.
constexpr std::array ZoomSteps{50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

// The screen of a pane as the zoom makes it: the same but for its resolution, larger by the
// zoom. The document laid out for it has its fonts, margins and pictures larger by as much,
// and drawn on the screen they show so; the document itself is untouched.
class ZoomedScreen final : public QPaintDevice
{
public:
    ZoomedScreen(const QWidget &screen, int percent) : m_screen(screen), m_percent(percent) {}
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        const auto zoomed = [this](int dpi) { return int(std::lround(dpi * m_percent / 100.0)); };
        switch (metric) {
        case PdmWidth:
            return m_screen.width();
        case PdmHeight:
            return m_screen.height();
        case PdmWidthMM:
            return m_screen.widthMM();
        case PdmHeightMM:
            return m_screen.heightMM();
        case PdmNumColors:
            return m_screen.colorCount();
        case PdmDepth:
            return m_screen.depth();
        case PdmDpiX:
            return zoomed(m_screen.logicalDpiX());
        case PdmDpiY:
            return zoomed(m_screen.logicalDpiY());
        case PdmPhysicalDpiX:
            return zoomed(m_screen.physicalDpiX());
        case PdmPhysicalDpiY:
            return zoomed(m_screen.physicalDpiY());
        case PdmDevicePixelRatio:
            return int(m_screen.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(m_screen.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget &m_screen;
    int m_percent;
};

} // namespace

HtmlPane::HtmlPane(QWidget *parent) : QTextEdit(parent)
{
    // A scroll bar that comes and goes narrows the page: the whole document is laid out
    // again the moment a long text makes it appear, which doubles the cost of showing a long
    // result. Always there, the width never changes with the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The document outlives the members of the pane: it must not keep the zoomed screen.
HtmlPane::~HtmlPane()
{
    if (m_zoomedDevice)
        document()->documentLayout()->setPaintDevice(m_ownDevice);
}

int HtmlPane::zoomedIn(int percent)
{
    const auto next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), percent);
    return next == ZoomSteps.end() ? MaxZoom : *next;
}

int HtmlPane::zoomedOut(int percent)
{
    const auto next = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), percent);
    return next == ZoomSteps.begin() ? MinZoom : *std::prev(next);
}

void HtmlPane::setZoom(int percent)
{
    percent = std::clamp(percent, MinZoom, MaxZoom);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    // The document's own fonts stay: a larger widget font would become the document's default
    // font and be written into its source. The layout measures for a finer screen instead.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    if (!m_zoomedDevice)
        m_ownDevice = layout->paintDevice();
    std::unique_ptr<QPaintDevice> device;
    if (percent != 100)
        device = std::make_unique<ZoomedScreen>(*viewport(), percent);
    layout->setPaintDevice(device ? device.get() : m_ownDevice);
    m_zoomedDevice = std::move(device);
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
    emit zoomChanged(m_zoom);
}

// Ctrl with the wheel zooms, whether the pane may be edited or not; a read-only QTextEdit
// would zoom by its widget font, which the document takes for its own.
void HtmlPane::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        m_wheelAngle = 0;
        QTextEdit::wheelEvent(event);
        return;
    }
    event->accept();
    // A fine wheel or a touchpad turns in parts of a step of 120.
    m_wheelAngle += event->angleDelta().y();
    int zoom = m_zoom;
    for (; m_wheelAngle >= 120; m_wheelAngle -= 120)
        zoom = zoomedIn(zoom);
    for (; m_wheelAngle <= -120; m_wheelAngle += 120)
        zoom = zoomedOut(zoom);
    setZoom(zoom);
}

bool HtmlPane::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText() || source->hasHtml() ||
           (m_pictureTaker && (source->hasImage() || source->hasUrls()));
}

void HtmlPane::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    if (m_pictureTaker && m_pictureTaker(source))
        return;
    // Rich text offers its plain text beside it; HTML alone is read for its text.
    QString text = source->hasText()
                       ? source->text()
                       : QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QString HtmlPane::GetText() const
{
    return renderedText(document()->toRawText());
}

void HtmlPane::SetText(const QString &text)
{
    if (text == GetText())
        return;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    if (lines.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(lines);
}

QString HtmlPane::GetSourceHTML() const
{
    // Qt writes an empty document as a body that holds one empty paragraph. The program
    // appends its own div to this source and reads the whole back (SetSource(H + "<div>" + T +
    // "</div>")); that paragraph would then stay as an empty first line above T. So an empty
    // document is written with an empty body. The appended div comes after "</html>", where
    // Qt's parser still puts it into the body, so the closing tags can stay and the saved
    // source is a complete document.
    QString html = document()->toHtml();
    if (document()->isEmpty()) {
        const qsizetype body = html.indexOf(u"<body");
        const qsizetype contentStart = body < 0 ? -1 : html.indexOf(u'>', body) + 1;
        const qsizetype contentEnd = html.lastIndexOf(u"</body>");
        if (contentStart > 0 && contentEnd >= contentStart)
            html.remove(contentStart, contentEnd - contentStart);
    }
    return html;
}

void HtmlPane::SetSource(const QString &html)
{
    setHtml(html);
}

bool HtmlPane::LoadFromFile(const QString &fileName, TextFile::Notes *notes)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > MaxFileSize)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read no more than the limit, should the file have grown since.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return false;
    const TextFile::Decoded decoded = TextFile::decode(bytes);
    const QString &text = decoded.text;
    if (notes)
        *notes = decoded.notes;

    // Reading and parsing happen right here, so unlike an engine that loads in the background
    // there is nothing to wait for and no time-out.
    UpdateGuard updates(*this);
    const QString suffix = info.suffix().toLower();
    if (suffix == u"html" || suffix == u"htm") {
        document()->setBaseUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        setHtml(text);
    } else {
        setPlainText(text);
    }
    m_fileName = fileName;
    return true;
}

QString HtmlPane::SaveAs(const QString &initialDir, const char *codePage)
{
    const QString fileName = FileDialog::getSaveFileName(
        this, QString(), initialDir,
        QStringLiteral("HTML files (*.html *.htm);;Text files (*.txt)"), QStringLiteral("html"));
    if (fileName.isEmpty())
        return {};
    m_fileName = fileName;
    if (QFileInfo(fileName).suffix().compare(u"txt", Qt::CaseInsensitive) == 0)
        writePlainText(fileName, GetText());
    else
        writeSource(fileName, GetSourceHTML(), codePage);
    return m_fileName;
}

void HtmlPane::writePlainText(const QString &fileName, const QString &text)
{
    // The pane's CR LF line breaks become the platform's own.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#ifdef Q_OS_WIN
    lines.replace(u'\n', QStringLiteral("\r\n"));
#endif
    writeBytes(fileName, lines.toUtf8());
}

void HtmlPane::writeSource(const QString &fileName, const QString &source, const char *codePage)
{
    QByteArray bytes;
    if (auto eightBit = toCodePage(source, codePage)) {
        bytes = std::move(*eightBit);
    } else {
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        bytes = utf16(source);
    }
    writeBytes(fileName, bytes);
}

void HtmlPane::writeBytes(const QString &fileName, const QByteArray &bytes)
{
    // QSaveFile takes a short write (a full disk, a file size limit) for success and would
    // commit the truncated file. So the bytes go out unbuffered until all are written; the
    // write after a short one fails and carries the system's reason.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw TzError(file.errorString());
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString error = file.errorString();
            file.cancelWriting();
            throw TzError(error);
        }
        written += count;
    }
    if (!file.commit())
        throw TzError(file.errorString());
}

bool HtmlPane::Print()
{
    return PrintPreview::show(this, [this](QPrinter *printer) { document()->print(printer); });
}

void HtmlPane::BeginUpdate()
{
    if (m_updateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void HtmlPane::EndUpdate()
{
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    viewport()->setUpdatesEnabled(true);
}

void HtmlPane::execFontName(const QString &fontName)
{
    setFontFamily(fontName);
}

bool HtmlPane::findFrom(int position)
{
    QTextDocument::FindFlags flags;
    if (m_findWholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (m_findMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    const QTextCursor found =
        m_findText.isEmpty() ? QTextCursor() : document()->find(m_findText, position, flags);
    m_hasSearch = !found.isNull();
    if (m_hasSearch)
        setTextCursor(found);
    return m_hasSearch;
}

bool HtmlPane::FindText(const QString &text, bool wholeWord, bool matchCase)
{
    m_findText = text;
    m_findWholeWord = wholeWord;
    m_findMatchCase = matchCase;
    return findFrom(0);
}

bool HtmlPane::FindNext()
{
    if (!m_hasSearch)
        return false;
    // A selection still holding the last match is stepped past by one character, so the
    // same match is not found again. After a replacement the cursor sits right after the new
    // text, and the search goes on from there, so a match that follows at once is not lost.
    const QTextCursor current = textCursor();
    return findFrom(current.hasSelection() ? current.selectionStart() + 1 : current.position());
}

void HtmlPane::ReplaceSelectedText(const QString &text)
{
    QTextCursor cursor = textCursor();
    const QString selected = cursor.selectedText();
    if (selected == text || selected == QString(QChar::ObjectReplacementCharacter))
        return;
    cursor.insertText(text);
    setTextCursor(cursor);
}

namespace {

// The escapes that the service leaves in its answer, as they show on screen, in the order
// they are fixed up. Each pass sees the text as the earlier ones left it: "\u0026amp;lt;"
// ends as "&lt;".
const std::array<std::pair<QString, QString>, 6> &escapeFixUps()
{
    static const std::array<std::pair<QString, QString>, 6> escapes = {{
        {QStringLiteral("\\u0026lt;"), QStringLiteral("<")},
        {QStringLiteral("\\u0026gt;"), QStringLiteral(">")},
        {QStringLiteral("\\u0026quot;"), QStringLiteral("\"")},
        {QStringLiteral("\\u0026amp;"), QStringLiteral("&")},
        {QStringLiteral("\\u003d"), QStringLiteral("=")},
        {QStringLiteral("\\u0026#39;"), QStringLiteral("'")},
    }};
    return escapes;
}

} // namespace

void fixEscapedEntities(HtmlPane &pane)
{
    const auto &escapes = escapeFixUps();

    // These are the program's own writes into a fresh document; one undo step per
    // replacement would only fill the undo stack.
    QTextDocument *document = pane.document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    pane.BeginUpdate();
    // In one edit block the document is laid out once, at its end.
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (const auto &[found, replacement] : escapes) {
        for (bool match = pane.FindText(found, false, false); match; match = pane.FindNext())
            pane.ReplaceSelectedText(replacement);
    }
    edit.endEditBlock();
    pane.EndUpdate();
    document->setUndoRedoEnabled(undo);
}

QString textAsHtml(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    // HTML would fold blanks into one and drop them at the start of a line.
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + html +
           QStringLiteral("</span>");
}

QString fixedEscapes(QString text, qsizetype *lastEnd)
{
    qsizetype last = -1;
    for (const auto &[found, replacement] : escapeFixUps()) {
        // Each pass searches on after its own replacement, as the pane's search does, so a
        // replacement never becomes part of a match of the same pass.
        qsizetype passLast = -1;
        for (qsizetype at = text.indexOf(found, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(found, at, Qt::CaseInsensitive)) {
            text.replace(at, found.size(), replacement);
            at += replacement.size();
            passLast = at;
        }
        if (passLast >= 0)
            last = passLast;
    }
    if (lastEnd) {
        // A pane shows CR LF as one line break.
        *lastEnd = last < 0 ? -1 : last - QStringView(text).left(last).count(u"\r\n");
    }
    return text;
}

QString resultDocument(const QString &text)
{
    // The source that the header alone leaves in a pane only restates the document's
    // defaults (a style sheet and the body's font): appending the div to the bare header
    // makes the same document, without parsing that source again, which took a third of the
    // cost of showing a short translation.
    return QLatin1String(PaneMetaHeader) + QStringLiteral("<div>") + textAsHtml(text) +
           QStringLiteral("</div>");
}
