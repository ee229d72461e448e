// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct TranslationOutcome
{
    // The "trans" strings joined, as plain text: line breaks are the strings' own (CR LF, LF
    // or CR), and "<" or "&" are characters, never markup.
    QString result;
    QString error; // empty on success; else one of the two texts below
};

namespace Translation {
inline constexpr char ConnectionClosedText[] = "Internet Connection Closed.";
inline constexpr char ParseFailedText[] = "ERROR: Failed to parse translation results.";
// The deepest nesting of arrays and objects that an answer may have: the service's answers
// nest three deep, and a hostile one must not make the reader recurse or its caller wait.
inline constexpr int MaxAnswerDepth = 64;
} // namespace Translation

// Turns the answer of RequestTranslation into the result text or one of two error texts.
// A pure function: it never throws and never shows anything.
TranslationOutcome DecodeTranslation(const QString &answer);
