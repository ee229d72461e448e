// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QString>

// The entry logic of the language files, apart from any widget. Every call reads or
// writes the file itself: nothing is kept between lookups, so a pass sees the entries it
// wrote a moment before.
namespace LangFile {

// A value in "<" and ">" (at least the two brackets) loses exactly those two characters,
// which is how a value carries leading and trailing blanks or empties a text.
QString decodeValue(const QString &text);
// Brackets go around a written value only on request; decodeValue takes them off again.
QString encodeValue(const QString &text, bool addBracket);

struct EntryOptions
{
    bool autoCreateMode = true;
    bool ignoreEmptyString = false;
    bool addBracket = false;
};

// One text entry: a value in the file (empty means none) is returned decoded, and the
// caller puts it into the target. Without one, the current text is written under the key
// in auto-create mode (unless it is empty and empty texts are ignored) and nothing is
// returned. A failed write throws TzError "Unable to write to <fileName>".
std::optional<QString> applyEntryRule(const QString &fileName, const QString &section,
                                      const QString &key, const QString &currentText,
                                      const EntryOptions &options);

// A number entry: an optional sign and decimal digits, or hexadecimal digits after "$",
// "0x" or "0X". A missing key or anything else reads as defaultValue.
int readNumber(const QString &fileName, const QString &section, const QString &key,
               int defaultValue);
// Numbers are written in decimal and never in brackets.
void writeNumber(const QString &fileName, const QString &section, const QString &key, int value);

} // namespace LangFile
