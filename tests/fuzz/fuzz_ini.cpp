// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The INI reader and writer on any file text, section, key and value:
// - a read agrees with a plain line-by-line reader written here from the reading rules, in
//   UTF-8 or, for a text that is not UTF-8, in Windows-1252;
// - a write either is refused, exactly when the name or value could not read back (a line
//   break, a value over 2047 bytes, a name the rules would change), or gives a text in which
//   the value reads back as written, every other line is kept byte for byte (one line
//   replaced, one inserted, or a section and its key appended; a last line without an ending
//   may gain one), every other key reads as before, and writing the same again changes
//   nothing. A text in the code page stays in it unless the value needs UTF-8; then the lines
//   kept are those of the text converted to UTF-8.
#include "app/core/Error.h"
#include "app/settings/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

// ---- A plain reader of the rules --------------------------------------------------------------

struct RefLine
{
    QByteArray text;
    QByteArray ending;
    bool operator==(const RefLine &) const = default;
};

QByteArray bomOf(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.first(3) : QByteArray();
}

QList<RefLine> linesOf(const QByteArray &bytes)
{
    QList<RefLine> lines;
    qsizetype start = bomOf(bytes).size();
    for (qsizetype i = start; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        const qsizetype endingSize = bytes[i] == '\r' && bytes.mid(i + 1, 1) == "\n" ? 2 : 1;
        lines << RefLine{bytes.mid(start, i - start), bytes.mid(i, endingSize)};
        i += endingSize - 1;
        start = i + 1;
    }
    if (start < bytes.size())
        lines << RefLine{bytes.mid(start), {}};
    return lines;
}

QByteArray blanksTrimmed(QByteArray text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

QByteArray asciiLower(QByteArray text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

struct Entry
{
    QByteArray section;
    QByteArray key;
};

// The section name of a header line, if it is one.
std::optional<QByteArray> headerName(const QByteArray &line)
{
    const QByteArray text = blanksTrimmed(line);
    if (!text.startsWith('['))
        return std::nullopt;
    const qsizetype close = text.indexOf(']');
    return blanksTrimmed(close < 0 ? text.mid(1) : text.mid(1, close - 1));
}

std::optional<std::pair<QByteArray, QByteArray>> keyAndValue(const QByteArray &line)
{
    const QByteArray text = blanksTrimmed(line);
    if (text.startsWith('[') || text.startsWith(';') || text.startsWith('#'))
        return std::nullopt;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return std::pair{blanksTrimmed(text.left(equals)), blanksTrimmed(text.mid(equals + 1))};
}

constexpr char CodePage[] = "windows-1252"; // the settings file's, and the default

// A file is UTF-8 when it starts with a byte order mark or Qt's decoder finds no error in it;
// any other is in the code page.
bool isUtf8Text(const QByteArray &bytes)
{
    if (!bomOf(bytes).isEmpty())
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return !utf8.hasError();
}

QString decoded(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : QStringDecoder(CodePage).decode(bytes);
}

// The name in the file's encoding, or nothing when the code page has no such characters.
std::optional<QByteArray> encoded(const QString &name, bool utf8)
{
    if (utf8)
        return name.toUtf8();
    QStringEncoder encoder(CodePage);
    const QByteArray bytes = encoder.encode(name);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

// What the rules say reading (section, key) gives: the first section of the name, its first
// line of the key, the value unquoted once and cut to 2047 bytes, never inside a character;
// in a file that is not UTF-8 the names and values are in the code page.
std::optional<QString> referenceReadAs(const QByteArray &bytes, const QString &sectionName,
                                       const QString &keyName, bool utf8)
{
    const std::optional<QByteArray> section = encoded(sectionName, utf8);
    const std::optional<QByteArray> key = encoded(keyName, utf8);
    if (!section || !key)
        return std::nullopt;
    bool inside = false;
    for (const RefLine &line : linesOf(bytes)) {
        if (const auto name = headerName(line.text)) {
            if (inside)
                return std::nullopt;
            inside = asciiLower(*name) == asciiLower(*section);
            continue;
        }
        const auto entry = keyAndValue(line.text);
        if (!inside || !entry || asciiLower(entry->first) != asciiLower(*key))
            continue;
        QByteArray value = entry->second;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (!utf8)
            return QStringDecoder(CodePage).decode(value.left(2047));
        if (value.size() > 2047) {
            qsizetype end = 2047;
            const auto continues = [&](qsizetype i) { return (uchar(value[i]) & 0xC0) == 0x80; };
            qsizetype back = 0;
            while (back < 3 && end > 0 && continues(end)) {
                --end;
                ++back;
            }
            if (continues(end))
                end = 2047;
            value.truncate(end);
        }
        // A U+FEFF that starts a value is a character of it, not a byte order mark.
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)
            .decode(value);
    }
    return std::nullopt;
}

std::optional<QString> referenceRead(const QByteArray &bytes, const QString &section,
                                     const QString &key)
{
    return referenceReadAs(bytes, section, key, isUtf8Text(bytes));
}

QList<Entry> entriesOf(const QByteArray &bytes)
{
    QList<Entry> entries;
    QByteArray section;
    for (const RefLine &line : linesOf(bytes)) {
        if (const auto name = headerName(line.text))
            section = *name;
        else if (const auto entry = keyAndValue(line.text))
            entries << Entry{section, entry->first};
    }
    return entries;
}

bool blankAtAnEnd(const QByteArray &text)
{
    return !text.isEmpty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                               text.back() == '\t');
}

bool hasLineBreak(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n');
}

bool mustRefuse(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    const bool sectionBad = hasLineBreak(section) || blankAtAnEnd(section) || section.contains(']');
    const bool keyBad = hasLineBreak(key) || blankAtAnEnd(key) || key.contains('=') ||
                        key.startsWith('[') || key.startsWith(';') || key.startsWith('#');
    return sectionBad || keyBad || hasLineBreak(value) || value.size() > 2047;
}

// ---- The checks -------------------------------------------------------------------------------

// The written text is the old one with one line replaced, one inserted, or a header and a key
// appended; a last line without an ending may have gained one on the way.
template <typename IsKeyLine>
void checkOtherLinesKept(const QByteArray &before, const QByteArray &after,
                         const QByteArray &section, const IsKeyLine &isKeyLine)
{
    check(bomOf(after) == bomOf(before), "byte order mark kept");
    const QList<RefLine> a = linesOf(before);
    const QList<RefLine> b = linesOf(after);
    if (a == b)
        return; // the key's line was already as it is written
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const QList<RefLine> oldPart = a.mid(prefix, a.size() - prefix - suffix);
    QList<RefLine> newPart = b.mid(prefix, b.size() - prefix - suffix);

    if (oldPart.size() == 1 && newPart.size() == 1 && oldPart[0].ending == newPart[0].ending &&
        isKeyLine(newPart[0].text))
        return; // replaced in place
    // A last line without an ending that gained one is still that line.
    QList<RefLine> rest = newPart;
    if (!oldPart.isEmpty()) {
        check(oldPart.size() == 1 && prefix + 1 == a.size() && oldPart[0].ending.isEmpty(),
              "only a last line without an ending changes");
        check(!rest.isEmpty() && rest[0].text == oldPart[0].text && !rest[0].ending.isEmpty(),
              "the last line only gains an ending");
        rest.removeFirst();
    }
    if (rest.size() == 1) {
        check(isKeyLine(rest[0].text), "the inserted line is the key's");
        return;
    }
    check(rest.size() == 2 && suffix == 0, "a new section and its key at the end");
    const auto header = headerName(rest[0].text);
    check(header && asciiLower(*header) == asciiLower(section) && isKeyLine(rest[1].text),
          "the new section's header, then the key");
}

QByteArray nameFrom(FuzzedDataProvider &data, const QList<QByteArray> &known)
{
    if (!known.isEmpty() && data.ConsumeBool()) {
        QByteArray name = known[data.ConsumeIntegralInRange<qsizetype>(0, known.size() - 1)];
        for (char &c : name)
            if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && data.ConsumeBool())
                c = char(c ^ 0x20);
        return name;
    }
    const std::string raw = data.ConsumeRandomLengthString(24);
    return QByteArray(raw.data(), qsizetype(raw.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string fileText = data.ConsumeRandomLengthString(4096);
    const QByteArray before(fileText.data(), qsizetype(fileText.size()));
    const QList<Entry> entries = entriesOf(before);
    QList<QByteArray> sections, keys;
    for (const Entry &entry : entries) {
        sections << entry.section;
        keys << entry.key;
    }

    // Names and values go through QString as the program's do: names as the file spells them,
    // values from UTF-8 (invalid UTF-8 becomes U+FFFD) or from the code page.
    const bool utf8Before = isUtf8Text(before);
    const QString section = decoded(nameFrom(data, sections), utf8Before);
    const QString key = decoded(nameFrom(data, keys), utf8Before);
    const bool valueInCodePage = data.ConsumeBool();
    const size_t valueLength = data.ConsumeBool() ? data.ConsumeIntegralInRange<size_t>(2040, 2060)
                                                  : data.ConsumeIntegralInRange<size_t>(0, 40);
    std::string rawValue = data.ConsumeBytesAsString(valueLength);
    if (rawValue.size() < valueLength && !rawValue.empty()) // long values from short inputs
        while (rawValue.size() < valueLength)
            rawValue += rawValue;
    const QString value =
        decoded(QByteArray(rawValue.data(), qsizetype(rawValue.size())), !valueInCodePage);
    const QByteArray sectionBytes = section.toUtf8();
    const QByteArray keyBytes = key.toUtf8();

    // Reads of the text as it is, the asked key and every key in it, against the rules.
    const auto readsAsTheRules = [](const QByteArray &text, const QString &s, const QString &k) {
        check(IniFile::valueFromText(text, s, k) == referenceRead(text, s, k).value_or(QString()),
              "read as the rules say");
    };
    readsAsTheRules(before, section, key);
    for (const Entry &entry : entries.mid(0, 8))
        readsAsTheRules(before, decoded(entry.section, utf8Before), decoded(entry.key, utf8Before));

    QByteArray after;
    try {
        after = IniFile::textWithValue(before, section, key, value);
    } catch (const TzError &) {
        check(mustRefuse(sectionBytes, keyBytes, value.toUtf8()), "refused only when it must be");
        return 0;
    }
    check(!mustRefuse(sectionBytes, keyBytes, value.toUtf8()), "refused whenever it must be");

    check(IniFile::valueFromText(after, section, key) == value, "the written value reads back");
    check(referenceRead(after, section, key) == value, "reads back by the rules too");

    // A text in the code page that became UTF-8 is the old one converted, every other line
    // as it was in it.
    const bool utf8After = isUtf8Text(after);
    const bool converted = !utf8Before && utf8After;
    const QByteArray base = converted ? decoded(before, false).toUtf8() : before;

    // The key's own line: "Key=" as the caller spells the key, and the value by the rules.
    const QByteArray keyInFile = encoded(key, utf8After).value_or(QByteArray());
    const auto isKeyLine = [&](const QByteArray &text) {
        return text.startsWith(keyInFile + '=') &&
               referenceReadAs("[s]\n" + text, u"s"_s, key, utf8After) == value;
    };
    checkOtherLinesKept(base, after, encoded(section, utf8After).value_or(QByteArray()), isKeyLine);

    for (const Entry &entry : entries.mid(0, 8)) {
        const QString s = decoded(entry.section, utf8Before);
        const QString k = decoded(entry.key, utf8Before);
        if (asciiLower(s.toUtf8()) == asciiLower(sectionBytes) &&
            asciiLower(k.toUtf8()) == asciiLower(keyBytes))
            continue;
        check(referenceRead(after, s, k) == referenceRead(before, s, k),
              "every other key reads as before");
    }
    check(IniFile::textWithValue(after, section, key, value) == after,
          "writing the same again changes nothing");
    return 0;
}
