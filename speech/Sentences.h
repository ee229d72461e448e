// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace Speech {

// A piece of a text that is synthesized at once: where it stands in the text, and its words.
struct Piece
{
    qsizetype from = 0;
    qsizetype length = 0;
    QString text;
};

// The longest piece, in UTF-16 code units: a sentence beyond it is cut between words, so that
// the first sound of even an unpunctuated text follows soon.
inline constexpr qsizetype MaxPieceLength = 300;

// The text in the order it is spoken, sentence by sentence; pieces that are blank are left out.
QList<Piece> pieces(const QString &text);

} // namespace Speech
