// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/TextFile.h"

#include <algorithm>
#include <array>
#include <QStringConverter>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five bytes it leaves undefined
// map to the C1 control of the same number, as Windows itself converts them.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// UTF-16 without a byte-order mark, told by where its zero bytes fall in the first 64 KiB.
std::optional<QStringConverter::Encoding> utf16ByItsZeros(const QByteArray &bytes)
{
    const qsizetype units = std::min<qsizetype>(bytes.size(), 64 * 1024) / 2;
    qsizetype zeroFirst = 0;
    qsizetype zeroSecond = 0;
    for (qsizetype i = 0; i < units; ++i) {
        zeroFirst += bytes[2 * i] == 0;
        zeroSecond += bytes[2 * i + 1] == 0;
    }
    const auto rhythm = [units](qsizetype zeroHigh, qsizetype zeroLow) {
        return units > 0 && zeroHigh * 2 >= units && zeroLow * 8 <= zeroHigh;
    };
    if (rhythm(zeroSecond, zeroFirst))
        return QStringConverter::Utf16LE;
    if (rhythm(zeroFirst, zeroSecond))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// Whether the bytes read better as UTF-8 than as an 8-bit code page: valid multi-byte
// sequences (rare by chance in 8-bit text) at least as many as bad ones. A bad sequence is a
// maximal part of a sequence that cannot go on (Unicode's Table 3-7), as decoders replace it.
bool mostlyUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype good = 0;
    qsizetype bad = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80; // the range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
        }
        int k = 1;
        for (; k < length && i + k < n; ++k) {
            const unsigned char c = p[i + k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF))
                break;
        }
        if (length != 0 && k == length)
            ++good;
        else
            ++bad;
        i += k;
    }
    return good >= bad;
}

// Qt's UTF-16 decoder lets a surrogate without its other half through.
bool replaceLoneSurrogates(QString &text)
{
    bool replaced = false;
    char16_t *p = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!QChar::isSurrogate(p[i]))
            continue;
        if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            ++i;
            continue;
        }
        p[i] = QChar::ReplacementCharacter;
        replaced = true;
    }
    return replaced;
}

QString decodeWith(QStringConverter::Encoding encoding, const QByteArray &bytes, bool *replaced)
{
    // Stateless: a sequence cut short at the end is replaced too, not held back for more.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    *replaced = decoder.hasError();
    if (replaceLoneSurrogates(text))
        *replaced = true;
    return text;
}

TextFile::Encoding encodingOf(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf16LE:
        return TextFile::Encoding::Utf16LE;
    case QStringConverter::Utf16BE:
        return TextFile::Encoding::Utf16BE;
    case QStringConverter::Utf32LE:
        return TextFile::Encoding::Utf32LE;
    case QStringConverter::Utf32BE:
        return TextFile::Encoding::Utf32BE;
    default:
        return TextFile::Encoding::Utf8;
    }
}

} // namespace

namespace TextFile {

QString nameOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        break;
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case Encoding::Utf32LE:
        return QStringLiteral("UTF-32LE");
    case Encoding::Utf32BE:
        return QStringLiteral("UTF-32BE");
    case Encoding::Windows1252:
        return QStringLiteral("Windows-1252");
    }
    return QStringLiteral("UTF-8");
}

Decoded decode(const QByteArray &bytes)
{
    Decoded decoded;
    bool &replaced = decoded.notes.bytesReplaced;
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        decoded.text = decodeWith(*bom, bytes, &replaced);
        decoded.encoding = encodingOf(*bom);
    } else if (const auto utf16 = utf16ByItsZeros(bytes)) {
        decoded.encoding = encodingOf(*utf16);
        const qsizetype whole = bytes.size() & ~qsizetype(1);
        decoded.text = decodeWith(*utf16, bytes.first(whole), &replaced);
        if (whole != bytes.size()) { // half a character at the end
            decoded.text.append(QChar::ReplacementCharacter);
            replaced = true;
        }
    } else if (mostlyUtf8(bytes)) {
        decoded.text = decodeWith(QStringConverter::Utf8, bytes, &replaced);
    } else {
        decoded.text = fromWindows1252(bytes);
        decoded.encoding = Encoding::Windows1252;
    }
    if (decoded.text.contains(QChar(0))) {
        decoded.text.remove(QChar(0));
        decoded.notes.nulsRemoved = true;
    }
    return decoded;
}

std::optional<QByteArray> toWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        const auto *hit = std::find(windows1252High.begin(), windows1252High.end(), u);
        if (hit == windows1252High.end())
            return std::nullopt;
        bytes.append(char(0x80 + (hit - windows1252High.begin())));
    }
    return bytes;
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text.append(u >= 0x80 && u < 0xA0 ? QChar(windows1252High[u - 0x80]) : QChar(u));
    }
    return text;
}

} // namespace TextFile
