// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The long-text splitter: the pieces join back into the text, none is empty or longer than
// the limit, and no cut falls inside a surrogate pair, inside a CR LF, or before a combining
// mark; only a run of marks longer than a piece may be cut, and then where the piece is full.
// The grapheme boundaries it looks for in windows of the text are those of the whole text.
// The percent-encoding of the text, and the length foretold for it, are those of a plain
// reference: the text in UTF-8 (a lone surrogate as U+FFFD, no NUL), byte by byte.
//
// Input: byte 0 sets the limit (2 to 65), byte 1 the way the rest becomes text: as UTF-16
// code units (any, lone surrogates too), or each byte as one of a few dozen characters that
// make cuts hard (Thai, where Qt's boundary finder sees a boundary anywhere, marks, CR, LF,
// halves of pairs, sentence ends, blanks).
#include "translation/CharacterBoundaries.h"
#include "translation/Request.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

constexpr std::array<char16_t, 32> alphabet = {
    u'a',   u' ',   u'.',   u'?',   u'!',   u'\r',  u'\n', u'\t', // Latin, breaks, ends
    0x0E01, 0x0E01, 0x0E31, 0x0E48, 0x0E40, 0x0E32,               // Thai letters and marks
    0x0301, 0x0323, 0x20DD,                                       // Mn, Mn, Me
    0x093F, 0x0915, 0x094D,                                       // Devanagari: Mc, letter, virama
    0x1780, 0x17B6,                                               // Khmer letter and vowel sign
    0xD83D, 0xDE00, 0xD834, 0xDD65,                               // 😀 and U+1D165 (a mark)
    0x2028, 0x2029, 0x00A0, 0x200D, 0xFE0F, 0x0000};

bool fail(const char *what, const QString &text, qsizetype maxPiece, qsizetype at)
{
    QString units;
    for (const QChar c : text)
        units += QString::number(c.unicode(), 16) + u' ';
    std::fprintf(stderr, "%s at %lld (limit %lld): %s\n", what, (long long)at, (long long)maxPiece,
                 qPrintable(units));
    std::abort();
}

char32_t codePointAt(const QString &text, qsizetype at)
{
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

bool splitsPair(const QString &text, qsizetype at)
{
    return text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

bool splitsCrLf(const QString &text, qsizetype at)
{
    return text[at - 1] == u'\r' && text[at] == u'\n';
}

bool beforeMark(const QString &text, qsizetype at)
{
    return QChar::isMark(codePointAt(text, at));
}

// Letters, digits and *@._-$!'() as they are, a blank as "+", any other byte escaped.
QByteArray referenceEncoding(const QString &text)
{
    QString wellFormed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            wellFormed += c;
            wellFormed += text[++i];
        } else if (c.isSurrogate()) {
            wellFormed += QChar(QChar::ReplacementCharacter);
        } else if (c.unicode() != 0) {
            wellFormed += c;
        }
    }
    QByteArray out;
    for (const char b : wellFormed.toUtf8()) {
        const auto c = static_cast<unsigned char>(b);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr("*@._-$!'()", c)))
            out += char(c);
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype maxPiece = 2 + data[0] % 64;
    QString text;
    if (data[1] % 2 == 0) {
        for (std::size_t i = 2; i + 1 < size; i += 2)
            text.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
    } else {
        for (std::size_t i = 2; i < size; ++i)
            text.append(QChar(alphabet[data[i] % alphabet.size()]));
    }

    const QByteArray encoded = Translation::encodeQueryValue(text);
    if (encoded != referenceEncoding(text))
        fail("encoded otherwise than the reference", text, maxPiece, 0);
    if (Translation::encodedLength(text) != encoded.size())
        fail("encoded length foretold wrongly", text, maxPiece, 0);

    const QStringList pieces = Translation::splitForPost(text, maxPiece);
    if (pieces.join(QString()) != text)
        fail("pieces do not join into the text", text, maxPiece, 0);
    if (text.size() <= maxPiece && pieces.size() != (text.isEmpty() ? 0 : 1))
        fail("a text that fits is cut", text, maxPiece, 0);
    qsizetype begin = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype length = pieces[i].size();
        if (length == 0 || length > maxPiece)
            fail("piece empty or too long", text, maxPiece, begin);
        const qsizetype cut = begin + length;
        if (i + 1 < pieces.size()) {
            if (splitsPair(text, cut))
                fail("cut inside a surrogate pair", text, maxPiece, cut);
            if (splitsCrLf(text, cut))
                fail("cut inside CR LF", text, maxPiece, cut);
            if (beforeMark(text, cut)) {
                // Allowed only where nothing in the piece could be cut: a full piece (less
                // one unit, where a pair would be split) of which no place is a cut place.
                if (length < maxPiece - 1 ||
                    (length == maxPiece - 1 && !splitsPair(text, begin + maxPiece)))
                    fail("cut before a mark in a piece that is not full", text, maxPiece, cut);
                for (qsizetype at = begin + 1; at < cut; ++at)
                    if (!splitsPair(text, at) && !splitsCrLf(text, at) && !beforeMark(text, at))
                        fail("cut before a mark where another cut was possible", text, maxPiece,
                             cut);
            }
        }
        begin = cut;
    }

    // The splitter's finder looks at windows of the text: it must see what a finder over the
    // whole text sees.
    QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
    Translation::CharacterBoundaries windowed(text);
    for (qsizetype at = text.size(); at >= 0; --at) {
        whole.setPosition(at);
        if (windowed.isAtBoundary(at) != whole.isAtBoundary())
            fail("a boundary not as in the whole text", text, maxPiece, at);
    }
    return 0;
}
