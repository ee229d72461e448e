// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A text written into a pane as a translation is (SetTextSource, which builds the document
// directly where the text allows) against the same text written through the HTML reader
// (SetSource of header, div and textAsHtml): the same source, text, blocks, formats, cursor
// and undo history. The input is a text in UTF-16 code units, lone surrogates and controls
// included, put into real panes on the offscreen platform.
#include "app/panes/HtmlPane.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>

namespace {

HtmlPane *direct = nullptr;
HtmlPane *throughReader = nullptr;

[[noreturn]] void fail(const char *what, const QString &text)
{
    QString units;
    for (const QChar c : text)
        units += QString::number(c.unicode(), 16) + u' ';
    std::fprintf(stderr, "%s for the text: %s\n", what, qPrintable(units));
    std::abort();
}

bool sameBlocks(const QTextDocument &a, const QTextDocument &b)
{
    if (a.blockCount() != b.blockCount())
        return false;
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        if (x.blockFormat() != y.blockFormat() || x.charFormat() != y.charFormat())
            return false;
        auto i = x.begin();
        auto j = y.begin();
        for (; !i.atEnd() && !j.atEnd(); ++i, ++j)
            if (i.fragment().text() != j.fragment().text() ||
                i.fragment().charFormat() != j.fragment().charFormat())
                return false;
        if (!i.atEnd() || !j.atEnd())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.*=false");
    static QApplication app(*argc, *argv);
    static HtmlPane first;
    static HtmlPane second;
    direct = &first;
    throughReader = &second;
    // The direct way needs the formats of a text read once.
    direct->SetTextSource(QStringLiteral("Xin chào"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | data[i + 1] << 8)));

    for (HtmlPane *pane : {direct, throughReader}) {
        pane->SetSource(QString());
        pane->ExecFontName(QStringLiteral("Tahoma"));
    }
    direct->SetTextSource(text);
    throughReader->SetSource(throughReader->headerSource() + QStringLiteral("<div>") +
                             textAsHtml(text) + QStringLiteral("</div>"));

    const QTextDocument &a = *direct->document();
    const QTextDocument &b = *throughReader->document();
    if (direct->GetSourceHTML() != throughReader->GetSourceHTML())
        fail("sources differ", text);
    if (a.toRawText() != b.toRawText())
        fail("texts differ", text);
    if (!sameBlocks(a, b) || a.rootFrame()->frameFormat() != b.rootFrame()->frameFormat())
        fail("blocks or formats differ", text);
    if (direct->textCursor().position() != throughReader->textCursor().position() ||
        direct->textCursor().anchor() != throughReader->textCursor().anchor() ||
        direct->textCursor().charFormat() != throughReader->textCursor().charFormat())
        fail("cursors differ", text);
    if (a.isModified() != b.isModified() || a.availableUndoSteps() != b.availableUndoSteps())
        fail("undo histories differ", text);
    return 0;
}
