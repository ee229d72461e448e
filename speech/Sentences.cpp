// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/Sentences.h"

#include <QTextBoundaryFinder>

namespace Speech {

namespace {

// Adds text[from, to) as pieces no longer than MaxPieceLength, cut at the last blank before
// the limit (or at the limit where a run has none, never inside a surrogate pair).
void addCut(QList<Piece> &out, const QString &text, qsizetype from, qsizetype to)
{
    while (from < to) {
        while (from < to && text.at(from).isSpace())
            ++from;
        qsizetype end = to;
        if (end - from > MaxPieceLength) {
            end = from + MaxPieceLength;
            qsizetype blank = end;
            while (blank > from && !text.at(blank).isSpace())
                --blank;
            if (blank > from)
                end = blank;
            else if (text.at(end).isLowSurrogate())
                --end;
        }
        qsizetype last = end;
        while (last > from && text.at(last - 1).isSpace())
            --last;
        if (last > from)
            out.append({from, last - from, text.mid(from, last - from)});
        from = end;
    }
}

} // namespace

QList<Piece> pieces(const QString &text)
{
    QList<Piece> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = finder.toNextBoundary();
        if (to <= from)
            to = text.size();
        addCut(out, text, from, to);
        from = to;
    }
    return out;
}

} // namespace Speech
