// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/LangFile.h"

#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"

namespace LangFile {

QString decodeValue(const QString &text)
{
    // "< Hi >" reads as " Hi ", and "<>" reads as an empty text; anything else comes back
    // unchanged.
    if (text.size() >= 2 && text.startsWith(u'<') && text.endsWith(u'>'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString encodeValue(const QString &text, bool addBracket)
{
    return addBracket ? u'<' + text + u'>' : text;
}

std::optional<QString> applyEntryRule(const QString &fileName, const QString &section,
                                      const QString &key, const QString &currentText,
                                      const EntryOptions &options)
{
    const QString value = IniFile::readString(fileName, section, key);
    // A key that is present but has an empty value counts as missing, so auto-create mode writes
    // over it.
    if (!value.isEmpty())
        return decodeValue(value);
    // With default options an empty current text is written as an empty value, which the next
    // lookup again treats as missing; with addBracket it is written "<>", which reads back as an
    // empty text.
    if (options.autoCreateMode && (!currentText.isEmpty() || !options.ignoreEmptyString))
        IniFile::writeString(fileName, section, key, encodeValue(currentText, options.addBracket));
    // Nothing is returned even after a write, so the caller keeps the text it already had.
    return std::nullopt;
}

int readNumber(const QString &fileName, const QString &section, const QString &key,
               int defaultValue)
{
    int32_t value = 0;
    if (!Settings::parseInteger(IniFile::readString(fileName, section, key), &value))
        return defaultValue;
    return value;
}

void writeNumber(const QString &fileName, const QString &section, const QString &key, int value)
{
    // Writing -5 gives "-5", which readNumber parses back to -5.
    IniFile::writeString(fileName, section, key, QString::number(value));
}

} // namespace LangFile
