// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A small private-profile layer: one value read or written per call, the file opened and
// closed inside the call, so the file on disk is the only shared state.
//
// Reading: sections and keys match without regard to ASCII letter case; the value is the
// text after the first "=", blanks trimmed, one enclosing pair of double or single quotes
// removed, cut to MaxValueLength bytes (never inside a UTF-8 sequence). A missing file,
// section or key reads as the empty text.
//
// Writing: an existing key's line is replaced in place, a new key goes at the end of its
// section, a new section at the end of the file, a missing file is created. Every other
// line of the file is kept byte for byte. The file is replaced atomically, so a crash or a
// full disk never leaves half a file. A failed write throws TzError "Unable to write to %s"
// with the full path. Files are UTF-8.
namespace IniFile {

inline constexpr int MaxValueLength = 2047;

QString readString(const QString &fileName, const QString &section, const QString &key);
void writeString(const QString &fileName, const QString &section, const QString &key,
                 const QString &value);

// Whole-file helpers for callers that want to read many keys of one file in one parse
// (benchmarks, tests). Same rules as readString.
QString valueFromText(const QByteArray &fileText, const QString &section, const QString &key);

} // namespace IniFile
