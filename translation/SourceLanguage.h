// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QStringView>

// Which of the program's two languages a text is plainly written in, from its letters alone.
// Qt Core only: the command line asks it as well as the window.
namespace Translation {

enum class Language
{
    Unknown, // mixed, no words, numbers only, code, another script: no verdict
    English,
    Vietnamese,
};

// Vietnamese where its letters or tone marks show (ă â đ ê ô ơ ư, à á ả ã ạ and the rest), or
// where a text without marks is all Vietnamese syllables and some of them are ones English
// has not; English where the words are plain ASCII without those, and some of them could not
// be Vietnamese syllables ("learning"; "the" could be one); Unknown for anything else: a mix,
// numbers alone, code, another script, no words.
// Looks at the first SampleLength characters only.
Language sourceLanguageOf(QStringView text);

inline constexpr qsizetype SampleLength = 20000;

// The window's direction (0: English to Vietnamese, 1: Vietnamese to English) that takes
// the text from the language it is plainly written in; nothing without a verdict.
std::optional<int> directionOf(QStringView text);

} // namespace Translation
