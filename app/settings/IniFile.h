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
// Only the first section of a name, and in it the first line of a key, count; a UTF-8
// byte order mark at the start is skipped. Lines starting with ";" or "#" are comments.
//
// Writing: an existing key's line is replaced in place by "Key=value", spelled as the
// caller spells the key; a new key goes after the last key line of its section (blank
// lines and comments that lead into the next section stay where they are), a new section
// at the end of the file, a missing file is created. Line breaks in a value become blanks.
// Every other line of the file is kept byte for byte, each with its own LF or CR LF
// ending; new lines take the ending most lines of the file have (LF for a new file). The
// file is replaced atomically and keeps its permissions, so a crash or a full disk never
// leaves half a file. A failed write throws TzError "Unable to write to %s" with the path
// as given, and the old file stays as it was. Files are UTF-8.
namespace IniFile {

inline constexpr int MaxValueLength = 2047;

QString readString(const QString &fileName, const QString &section, const QString &key);
void writeString(const QString &fileName, const QString &section, const QString &key,
                 const QString &value);

// readString on file contents already in memory, without touching the disk (benchmarks,
// tests).
QString valueFromText(const QByteArray &fileText, const QString &section, const QString &key);

} // namespace IniFile
