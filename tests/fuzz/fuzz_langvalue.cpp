// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The decoding of language-file values, on any text:
// - with brackets added, every text comes back from EncodeValue through DecodeValue, and so
//   does every text without them that is not itself in "<" and ">";
// - written into a language file and read back as a pass reads it, a text comes back where
//   the format promises it: any text with brackets, any non-empty text that is not in
//   brackets without them (an empty value means "no entry"), as long as the file can keep
//   the value (one line, at most 2047 bytes);
// - number values read as the rules say: an optional sign and decimal digits in the signed
//   32-bit range, or hexadecimal digits after "$", "0x" or "0X" spelling a 32-bit pattern;
//   every number written in decimal reads back.
#include "app/core/Error.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "localization/LangFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <QByteArray>
#include <QString>
#include <string>

namespace {

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

bool inBrackets(const QString &text)
{
    return text.size() >= 2 && text.startsWith(u'<') && text.endsWith(u'>');
}

// The number rule as the language files state it, on its own.
std::optional<int32_t> referenceNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int base = 10;
    if (text.mid(i, 1) == u"$") {
        base = 16;
        i += 1;
    } else if (text.mid(i, 2) == u"0x" || text.mid(i, 2) == u"0X") {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    __int128 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > (__int128(1) << 33))
            return std::nullopt; // past every limit; stops the growth
    }
    if (base == 16) {
        if (magnitude > 0xFFFFFFFF)
            return std::nullopt;
        const uint32_t bits = uint32_t(magnitude);
        return int32_t(negative ? 0u - bits : bits);
    }
    const __int128 value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

// What a pass reads back for a text written into a language file, or nothing when the file
// refuses it.
std::optional<QString> throughTheFile(const QByteArray &file, const QString &written)
{
    const QString section = QStringLiteral("TfrmMain");
    const QString key = QStringLiteral("labFrom_Caption");
    QByteArray text;
    try {
        text = IniFile::textWithValue(file, section, key, written);
    } catch (const TzError &) {
        check(IniFile::problemWith(written) != IniFile::ValueProblem::None,
              "a value is refused only when the file cannot keep it");
        return std::nullopt;
    }
    const QString value = IniFile::valueFromText(text, section, key);
    check(value == written, "the written value reads back");
    return value.isEmpty() ? QString() : LangFile::decodeValue(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string raw = data.ConsumeRandomLengthString(3000);
    const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));

    // Encoding and decoding alone.
    check(LangFile::decodeValue(LangFile::encodeValue(text, true)) == text,
          "bracketed text decodes to itself");
    const QString plain = LangFile::decodeValue(LangFile::encodeValue(text, false));
    check(inBrackets(text) ? plain == text.mid(1, text.size() - 2) : plain == text,
          "text without brackets decodes to itself unless it is in brackets");

    // Through a language file, as a pass writes and reads it.
    const std::string rawFile = data.ConsumeRandomLengthString(512);
    const QByteArray file(rawFile.data(), qsizetype(rawFile.size()));
    if (const auto read = throughTheFile(file, LangFile::encodeValue(text, true)))
        check(*read == text, "a bracketed text comes back from the file");
    if (!text.isEmpty() && !inBrackets(text))
        if (const auto read = throughTheFile(file, LangFile::encodeValue(text, false)))
            check(*read == text, "a plain text comes back from the file");

    // Number values.
    int32_t parsed = 12345;
    const std::optional<int32_t> expected = referenceNumber(text);
    check(Settings::parseInteger(text, &parsed) == expected.has_value(), "number accepted");
    check(parsed == expected.value_or(12345), "number value");
    const int32_t number = data.ConsumeIntegral<int32_t>();
    check(Settings::parseInteger(QString::number(number), &parsed) && parsed == number,
          "a number written in decimal reads back");
    check(Settings::parseInteger(QStringLiteral("0x") + QString::number(uint32_t(number), 16),
                                 &parsed) &&
              parsed == number,
          "its 32-bit pattern in hexadecimal reads back");
    return 0;
}
