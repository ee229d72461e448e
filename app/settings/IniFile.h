// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <QString>

// A small private-profile layer: one value read or written per call, the file opened and
// closed inside the call, so the file on disk is the only shared state.
//
// Reading: CR LF, LF and a lone CR each end a line. Sections and keys match without
// regard to ASCII letter case; the value is the text after the first "=", blanks trimmed,
// one enclosing pair of double or single quotes removed, cut to MaxValueLength bytes (never
// inside a UTF-8 sequence). A missing file, section or key reads as the empty text.
//
// Only the first section of a name, and in it the first line of a key, count; a UTF-8
// byte order mark at the start is skipped. Lines starting with ";" or "#" are comments.
//
// Writing: a value is written so that reading gives it back: one that begins and ends with
// the same quotation mark, or with a blank, is enclosed in one more pair of double quotes;
// every other value is written as it is. A value that no form keeps whole (longer than
// MaxValueLength bytes, or holding a line break) is refused, and so are section and key
// names that would not read back as themselves. An existing key's line is replaced in place
// by "Key=value", spelled as the caller spells the key; a new key goes after the last key
// line of its section (blank lines and comments that lead into the next section stay where
// they are), a new section at the end of the file, a missing file is created. Every other
// line of the file is kept byte for byte, each with its own ending; new lines take the
// ending most lines of the file have (LF for a new file). The file is replaced atomically
// and keeps its permissions, so a crash or a full disk never leaves half a file. A failed
// write throws TzError "Unable to write to %s" with the path as given (a refused write adds
// ": " and the reason), and the old file stays as it was.
//
// Files are UTF-8, except those written on other systems in a Windows code page: a file whose
// text is not UTF-8 (and that starts with no UTF-8 byte order mark) is read in the code page
// of its kind, codePageOf(). Reading changes nothing in it. A write keeps it in its code page
// while the names and the value are characters of it, and otherwise converts the whole text to
// UTF-8 first, every value keeping its characters; a text that would not convert back to its
// bytes is not converted, and such a write is refused.
namespace IniFile {

inline constexpr int MaxValueLength = 2047;

enum class ValueProblem
{
    None,
    TooLong,   // more than MaxValueLength bytes of UTF-8
    LineBreak, // a CR or LF
};
// Why value cannot be written so that it reads back whole, if it cannot.
ValueProblem problemWith(const QString &value);

QString readString(const QString &fileName, const QString &section, const QString &key);
void writeString(const QString &fileName, const QString &section, const QString &key,
                 const QString &value);

// Reads go to the file as it is now, but a file is parsed again only when it has changed: a
// parsed copy of each recently read file is kept and checked against the file's stamp
// (size, times, inode) before every read; a write through this layer drops it at once. A copy
// read while the file's last change is less than SettleTime old (three seconds on file
// systems with whole-second times) serves that one read only: a change within the same tick
// of the file system's clock would leave the stamp as it was.
inline constexpr std::chrono::milliseconds SettleTime{100};
// Forgets every copy, as a new start of the program would have none (benchmarks).
void forgetParsedCopies();

// Whether something is at fileName whose text cannot be read (no permission, a folder, an
// I/O error). A missing file is not unreadable: it reads as empty.
bool isUnreadable(const QString &fileName);

// The code page of a file that is not UTF-8, by the name QStringDecoder knows it: a language
// file ("*.lng") is in that of its language, which the file's base name names ("Chinese-Simp":
// GBK, "Chinese-Trad": Big5, "Vietnamese": Windows-1258), and every other file, the settings
// among them, in Windows-1252. Where Qt lacks a code page, Windows-1252 stands in for it, and
// Latin-1 for that.
const char *codePageOf(const QString &fileName);

// readString on file contents already in memory, without touching the disk (benchmarks,
// tests); codePage as codePageOf() gives it.
QString valueFromText(const QByteArray &fileText, const QString &section, const QString &key,
                      const char *codePage = "windows-1252");
// The file contents that writeString would leave, from the contents before; a refused write
// throws TzError with the reason alone.
QByteArray textWithValue(const QByteArray &fileText, const QString &section, const QString &key,
                         const QString &value, const char *codePage = "windows-1252");

} // namespace IniFile
