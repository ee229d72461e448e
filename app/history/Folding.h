// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The search of the history ignores letter case and Vietnamese diacritics: the stored texts
// and the query are folded the same way before they meet in the full-text index.
namespace History {

// Latin letters lose their diacritics (tone marks, breve, circumflex, horn, any other
// combining mark), "đ" and "Đ" become "d", and every letter is lower-cased. Input may be
// composed or decomposed. Letters of other scripts keep their marks (a Cyrillic "й", a
// Japanese "が", the vowel signs of Devanagari), so their words stay what they are; the
// result is in composed form.
QString fold(const QString &text);

// The full-text query that finds the entries whose texts hold every word of what the user
// typed, each as the beginning of a word: "duong p" finds "đường phố". Empty when nothing
// searchable was typed.
QString matchQuery(const QString &typed);

} // namespace History
