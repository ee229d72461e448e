// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The escape fix-ups of the result pane (fixEscapedEntities: the pane's own search and
// replace, block by block) against the rule they implement, on plain strings: six passes in
// order, each replacing every match, letters in any case, left to right, going on after the
// replacement. The input is a text in UTF-8 put into a real pane on the offscreen platform.
#include "app/panes/HtmlPane.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QTextDocument>

namespace {

bool sameLetters(QStringView text, QStringView pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        char16_t a = text[i].unicode();
        char16_t b = pattern[i].unicode();
        if (a >= 'A' && a <= 'Z')
            a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z')
            b += 'a' - 'A';
        if (a != b)
            return false;
    }
    return true;
}

QString referenceFixups(QString text)
{
    static const std::pair<const char *, const char *> table[] = {
        {"\\u0026lt;", "<"},  {"\\u0026gt;", ">"}, {"\\u0026quot;", "\""},
        {"\\u0026amp;", "&"}, {"\\u003d", "="},    {"\\u0026#39;", "'"},
    };
    for (const auto &[found, replacement] : table) {
        const QString f = QString::fromLatin1(found);
        const QString r = QString::fromLatin1(replacement);
        QString out;
        qsizetype i = 0;
        while (i < text.size()) {
            if (text.size() - i >= f.size() && sameLetters(QStringView(text).mid(i), f)) {
                out += r;
                i += f.size();
            } else {
                out += text[i++];
            }
        }
        text = out;
    }
    return text;
}

HtmlPane *pane = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.*=false");
    // Both live to the end of the process, never destroyed: taken down at exit, after the
    // fuzzer's own end, Qt's font caches let go of font engines in an order that the leak
    // check reports as leaks of its own.
    static auto *app = new QApplication(*argc, *argv);
    Q_UNUSED(app);
    pane = new HtmlPane;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    pane->SetSource(QString());
    pane->SetText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The text as the document holds it (line breaks as separators), which the search sees.
    const QString before = pane->document()->toRawText();

    fixEscapedEntities(*pane);

    const QString after = pane->document()->toRawText();
    const QString expected = referenceFixups(before);
    if (after != expected) {
        std::fprintf(stderr, "fix-ups differ:\n  text:      %s\n  pane:      %s\n  expected:  %s\n",
                     qPrintable(before.toUtf8().toPercentEncoding(" ")),
                     qPrintable(after.toUtf8().toPercentEncoding(" ")),
                     qPrintable(expected.toUtf8().toPercentEncoding(" ")));
        std::abort();
    }
    if (pane->document()->availableUndoSteps() != 0 || !pane->document()->isUndoRedoEnabled() ||
        !pane->viewport()->updatesEnabled())
        std::abort(); // the pane is left as it was found
    return 0;
}
