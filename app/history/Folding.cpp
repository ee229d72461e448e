// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/Folding.h"

#include <algorithm>
#include <QStringList>

namespace History {

namespace {

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A character the index counts as part of a word: letters, digits, private use and marks.
bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || isMark(c) || QChar::category(c) == QChar::Other_PrivateUse;
}

} // namespace

QString fold(const QString &text)
{
    if (isAscii(text))
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    bool afterLatin = false; // whether the marks that follow sit on a Latin letter
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t c = decomposed.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < decomposed.size() &&
            decomposed.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(decomposed.at(i).unicode(), decomposed.at(i + 1).unicode());
            ++i;
        }
        if (isMark(c)) {
            if (!afterLatin)
                folded.append(QString::fromUcs4(&c, 1));
            continue;
        }
        afterLatin = QChar::script(c) == QChar::Script_Latin;
        if (c == U'đ' || c == U'Đ')
            folded.append(QLatin1Char('d'));
        else
            folded.append(QString::fromUcs4(&c, 1));
    }
    return folded.toLower().normalized(QString::NormalizationForm_C);
}

QString matchQuery(const QString &typed)
{
    // Control characters part words in the index, as blanks do; in the query they would be
    // read as part of a term, and a NUL would end SQLite's reading of it. A lone surrogate
    // becomes U+FFFD, as in the texts kept: SQLite would read it together with the quote
    // after it.
    QString text = fold(typed);
    if (!text.isValidUtf16()) {
        const QList<uint> codePoints = text.toUcs4();
        text = QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()),
                                 codePoints.size());
    }
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    QStringList terms;
    // simplified() parts words at every kind of blank: tabs, line breaks, no-break spaces.
    for (const QString &word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QList<uint> codePoints = word.toUcs4();
        if (std::none_of(codePoints.cbegin(), codePoints.cend(), isWordCharacter))
            continue; // punctuation alone: the index holds no such word
        QString quoted = word;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms << QLatin1Char('"') + quoted + QLatin1String("\"*");
    }
    return terms.join(QLatin1Char(' '));
}

} // namespace History
