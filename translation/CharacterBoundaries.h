// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTextBoundaryFinder>

namespace Translation {

// The grapheme boundaries of a text, found in a window around the positions asked about
// rather than over the whole text: the cuts of a long text are looked for near the ends of
// its pieces.
//
// A window's edges lie before an ASCII letter that follows an ASCII character. Every rule of
// grapheme clusters puts a boundary there, and no run of marks, emoji joiners or regional
// indicators crosses it. And Qt tailors the boundaries by script (it sees one after every
// character of Thai or of an Indic script), giving blanks and marks the script of the letters
// around them, of the next letter at the start of a text: from a letter of a script of its
// own on, a window is split into runs of scripts as the whole text is. So the finder sees the
// same boundaries in the window as in the whole text. Where no such edge lies near, the
// window is the whole text.
class CharacterBoundaries
{
public:
    // The text must outlive this object.
    explicit CharacterBoundaries(const QString &text) : m_text(text) {}

    // As QTextBoundaryFinder(Grapheme, text) says at position at (0 <= at <= text size).
    bool isAtBoundary(qsizetype at);

private:
    bool covers(qsizetype at) const;
    bool safeEdge(qsizetype at) const;
    void load(qsizetype at);

    const QString &m_text;
    QTextBoundaryFinder m_finder;
    qsizetype m_from = 0;
    qsizetype m_to = 0;
    bool m_loaded = false;
};

} // namespace Translation
