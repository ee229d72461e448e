// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/CharacterBoundaries.h"

#include <algorithm>

namespace Translation {

namespace {

constexpr qsizetype LookBehind = 256;     // characters before a position
constexpr qsizetype LookAhead = 64;       // and after it
constexpr qsizetype FarthestEdge = 4'096; // looked for an edge before taking the whole text

} // namespace

bool CharacterBoundaries::isAtBoundary(qsizetype at)
{
    if (!covers(at))
        load(at);
    m_finder.setPosition(at - m_from);
    return m_finder.isAtBoundary();
}

// Whether the boundary at `at` is that of the whole text in the current window: the window's
// end counts as a boundary only where the text ends.
bool CharacterBoundaries::covers(qsizetype at) const
{
    return m_loaded && at >= m_from && (at < m_to || m_to == m_text.size());
}

bool CharacterBoundaries::safeEdge(qsizetype at) const
{
    if (at == 0 || at == m_text.size())
        return true;
    const char16_t before = m_text[at - 1].unicode();
    const QChar after = m_text[at];
    return before < 0x80 && after.unicode() < 0x80 && after.isLetter();
}

void CharacterBoundaries::load(qsizetype at)
{
    qsizetype from = std::max<qsizetype>(0, at - LookBehind);
    while (from > 0 && at - from < FarthestEdge && !safeEdge(from))
        --from;
    qsizetype to = std::min(m_text.size(), at + LookAhead);
    while (to < m_text.size() && to - at < FarthestEdge && !safeEdge(to))
        ++to;
    if (!safeEdge(from) || !safeEdge(to)) {
        from = 0;
        to = m_text.size();
    }
    m_from = from;
    m_to = to;
    m_finder = QTextBoundaryFinder(QTextBoundaryFinder::Grapheme,
                                   QStringView(m_text).sliced(m_from, m_to - m_from).toString());
    m_loaded = true;
}

} // namespace Translation
