// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace TextFile {

// What reading a file changed of its text, for the user to be told.
struct Notes
{
    bool bytesReplaced = false; // bytes that were no text became U+FFFD
    bool nulsRemoved = false;   // U+0000 characters were left out
};

// The encoding a text's bytes were read in.
enum class Encoding
{
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    Windows1252,
};

struct Decoded
{
    QString text;
    Notes notes;
    Encoding encoding = Encoding::Utf8;
};

// The encoding's name as people know it: "UTF-16LE", "Windows-1252".
QString nameOf(Encoding encoding);

// A text file's bytes as text, for files from anywhere:
// - a byte-order mark decides;
// - else UTF-16, little- or big-endian, when the zero bytes show the rhythm of mostly Latin
//   text (a zero in at least half of the high bytes, hardly any in the low ones);
// - else UTF-8, when the bytes are UTF-8 but for fewer bad sequences than good multi-byte
//   ones: each bad sequence becomes U+FFFD;
// - else Windows-1252, which takes every byte.
// U+0000 is left out in every case: it would end the text for much that reads it.
Decoded decode(const QByteArray &bytes);

// Windows-1252, the 8-bit code page of Western Windows: nothing when the text has a character
// outside it. The five bytes it leaves undefined stand for the C1 controls of the same number.
std::optional<QByteArray> toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);

} // namespace TextFile
