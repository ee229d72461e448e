// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/SourceLanguage.h"

#include <QRegularExpression>
#include <QString>

namespace Translation {

namespace {

// The lower-case letters of Vietnamese beyond ASCII, composed (NFC).
bool isVietnameseLetter(QChar c)
{
    static const QString letters =
        QStringLiteral("àáảãạăằắẳẵặâầấẩẫậđèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợùúủũụưừứửữựỳýỷỹỵ");
    return letters.contains(c);
}

// A Vietnamese syllable written without its marks: an initial consonant, a vowel group and a
// final consonant, each from the short lists the language has. Lower case.
const QRegularExpression &syllable()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(ngh|ng|gh|gi|kh|nh|ph|th|tr|ch|qu|[bcdghklmnprstvx])?"
        "(uye|uya|uoi|uou|oai|oay|oeo|ieu|yeu|uay|ai|ao|au|ay|eo|eu|ia|ie|iu|oa|oe|oi|oo|ua|ue|"
        "ui|uo|uu|uy|ye|a|e|i|o|u|y)"
        "(ch|nh|ng|c|m|n|p|t)?$"));
    return pattern;
}

// A syllable that English words hardly have: an initial ng, nh, kh or x, a final nh, or the
// vowel groups of "người", "tiếng", "được".
bool isMarkedlyVietnamese(const QString &word)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(ngh?|nh|kh|x)|nh$|uo|ieng|iec|ieu|uye"));
    return pattern.match(word).hasMatch();
}

// Characters that prose hardly uses and program text is full of.
bool isCodeSymbol(QChar c)
{
    return QStringView(u"{}[];=<>_\\|#$@`^~*&/%+").contains(c);
}

// A token written as code writes names: snake_case, camelCase, a.dotted.name or a call(.
bool looksLikeIdentifier(QStringView token)
{
    for (qsizetype i = 1; i + 1 < token.size(); ++i) {
        const QChar before = token[i - 1];
        const QChar at = token[i];
        const QChar after = token[i + 1];
        if ((at == u'_' || at == u'.') && before.isLetterOrNumber() && after.isLetter())
            return true;
        if (at.isUpper() && before.isLower())
            return true;
        if (at == u'(' && before.isLetterOrNumber())
            return true;
    }
    return token.size() >= 2 && token.endsWith(u'(') && token[token.size() - 2].isLetter();
}

bool looksLikeCode(QStringView text)
{
    qsizetype symbols = 0;
    qsizetype printable = 0;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        ++printable;
        if (isCodeSymbol(c))
            ++symbols;
    }
    if (printable > 0 && symbols * 10 >= printable)
        return true;
    qsizetype tokens = 0;
    qsizetype identifiers = 0;
    for (const QStringView token : text.split(u' ', Qt::SkipEmptyParts)) {
        for (const QStringView word : token.split(u'\n', Qt::SkipEmptyParts)) {
            ++tokens;
            if (looksLikeIdentifier(word))
                ++identifiers;
        }
    }
    return tokens > 0 && identifiers * 4 >= tokens;
}

struct WordCounts
{
    qsizetype marked = 0;    // with Vietnamese letters or marks
    qsizetype syllables = 0; // plain ASCII, shaped as a Vietnamese syllable
    qsizetype markedly = 0;  // of those, ones English hardly has
    qsizetype english = 0;   // plain ASCII, no Vietnamese syllable
    qsizetype other = 0;     // letters of neither language
    qsizetype total() const { return marked + syllables + english + other; }
};

void count(const QString &word, bool ascii, bool vietnamese, WordCounts &counts)
{
    if (word.isEmpty())
        return;
    if (ascii) {
        if (syllable().match(word).hasMatch()) {
            ++counts.syllables;
            if (isMarkedlyVietnamese(word))
                ++counts.markedly;
        } else {
            ++counts.english;
        }
    } else if (vietnamese) {
        ++counts.marked;
    } else {
        ++counts.other;
    }
}

WordCounts wordsOf(const QString &text)
{
    WordCounts counts;
    QString word;
    bool ascii = true;      // only ASCII letters so far
    bool vietnamese = true; // only ASCII and Vietnamese letters so far
    for (const QChar c : text) {
        if (c.isLetter() || c.isMark()) {
            const QChar lower = c.toLower();
            word += lower;
            // Letters Vietnamese does not write: "café" is a loanword, not a syllable.
            if (lower == u'f' || lower == u'j' || lower == u'w' || lower == u'z')
                vietnamese = false;
            if (lower.unicode() >= 0x80) {
                ascii = false;
                if (!isVietnameseLetter(lower))
                    vietnamese = false;
            }
            continue;
        }
        count(word, ascii, vietnamese, counts);
        word.clear();
        ascii = vietnamese = true;
    }
    count(word, ascii, vietnamese, counts);
    return counts;
}

} // namespace

Language sourceLanguageOf(QStringView text)
{
    QStringView sample = text.left(SampleLength);
    // Not a word cut in two at the end of the sample.
    if (sample.size() < text.size()) {
        const qsizetype space = sample.lastIndexOf(u' ');
        if (space > 0)
            sample = sample.left(space);
    }
    // Typed marks may come decomposed; the letters are looked up composed.
    const QString composed = sample.toString().normalized(QString::NormalizationForm_C);
    if (looksLikeCode(composed))
        return Language::Unknown;
    const WordCounts words = wordsOf(composed);
    const qsizetype total = words.total();
    if (total == 0 || words.other * 10 > total)
        return Language::Unknown;
    if (words.marked > 0) {
        // Marks on at least a third of the Vietnamese-looking words, and hardly a word that
        // could not be Vietnamese; English words among marked ones make a mixed text.
        if (words.marked * 3 >= words.marked + words.syllables && words.english * 10 <= total)
            return Language::Vietnamese;
        return Language::Unknown;
    }
    if (words.english == 0)
        return words.syllables >= 3 && words.markedly > 0 ? Language::Vietnamese
                                                          : Language::Unknown;
    // English words often happen to be Vietnamese syllables ("a", "to", "the"), but hardly ones
    // that English has not; where some are, a quarter of words that cannot be Vietnamese and
    // more of them than those make it plain.
    if (words.markedly == 0 || (words.english * 4 >= total && words.markedly < words.english))
        return Language::English;
    return Language::Unknown;
}

std::optional<int> directionOf(QStringView text)
{
    switch (sourceLanguageOf(text)) {
    case Language::English:
        return 0;
    case Language::Vietnamese:
        return 1;
    case Language::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace Translation
