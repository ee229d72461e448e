// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/IniFile.h"

#include "app/core/Error.h"

#include <optional>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Some editors start a UTF-8 file with a byte order mark; it is no part of the first line.
qsizetype bodyStart(QByteArrayView bytes)
{
    return bytes.startsWith(Utf8Bom) ? 3 : 0;
}

struct Line
{
    qsizetype start = 0;   // offset of the text in the file
    QByteArrayView text;   // without its ending
    QByteArrayView ending; // "\r\n", "\n", "\r", or empty on a last line that has none
    qsizetype end() const { return start + text.size() + ending.size(); }
};

// The lines of a file one by one, each with its own ending, so that a rewrite can give back
// every untouched line byte for byte, whatever mix of endings the file had.
class Lines
{
public:
    Lines(QByteArrayView bytes, qsizetype from) : m_bytes(bytes), m_pos(from) {}

    bool next(Line &line)
    {
        if (m_pos >= m_bytes.size())
            return false;
        const char *const data = m_bytes.data();
        const qsizetype size = m_bytes.size();
        qsizetype end = m_pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        qsizetype after = end;
        if (end < size)
            after += (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1;
        line.start = m_pos;
        line.text = m_bytes.sliced(m_pos, end - m_pos);
        line.ending = m_bytes.sliced(end, after - end);
        m_pos = after;
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Only ASCII letters fold: the names are UTF-8, and folding by Latin-1 rules would
// make bytes of different multi-byte characters compare equal.
char foldedAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldedAscii(a[i]) != foldedAscii(b[i]))
            return false;
    }
    return true;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool enclosedInQuotes(QByteArrayView value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

QByteArrayView unquoted(QByteArrayView value)
{
    return enclosedInQuotes(value) ? value.sliced(1, value.size() - 2) : value;
}

enum class LineKind
{
    Other,
    Section,
    Key
};

struct LineParts
{
    LineKind kind = LineKind::Other;
    QByteArrayView name; // section or key name
    QByteArrayView value;
};

LineParts partsOf(QByteArrayView text)
{
    const QByteArrayView line = trimmed(text);
    if (line.startsWith('[')) {
        const qsizetype close = line.indexOf(']');
        const QByteArrayView name = close < 0 ? line.sliced(1) : line.sliced(1, close - 1);
        return {LineKind::Section, trimmed(name), {}};
    }
    if (line.startsWith(';') || line.startsWith('#'))
        return {};
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return {};
    return {LineKind::Key, trimmed(line.first(equals)), unquoted(trimmed(line.sliced(equals + 1)))};
}

// Where a key is, or would go. Only the first section of a name counts, and in it only
// the first line of a key, for reading and writing alike: a hand-edited file with
// duplicates then still reads back what was written. The whole file is passed, so the
// endings of all its lines are counted too.
struct Location
{
    std::optional<Line> section; // header line
    std::optional<Line> key;
    std::optional<Line> lastKey; // last key line of the section, whatever its name
    QByteArrayView value;        // of the key line
    std::optional<Line> last;    // last line of the file
    qsizetype crlf = 0, lf = 0, cr = 0;

    // New lines follow the file's own habit; a tie or a new file gets LF.
    QByteArray dominantEnding() const
    {
        if (cr > lf && cr > crlf)
            return QByteArrayLiteral("\r");
        return crlf > lf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    }
};

Location locate(QByteArrayView bytes, QByteArrayView section, QByteArrayView key, bool countEndings)
{
    Location at;
    bool sectionDone = false;
    Lines lines(bytes, bodyStart(bytes));
    for (Line line; lines.next(line);) {
        at.last = line;
        if (countEndings) {
            if (line.ending == "\r\n")
                ++at.crlf;
            else if (line.ending == "\n")
                ++at.lf;
            else if (line.ending == "\r")
                ++at.cr;
        }
        if (sectionDone)
            continue;
        const LineParts parts = partsOf(line.text);
        if (parts.kind == LineKind::Section) {
            if (at.section) {
                sectionDone = true;
                if (!countEndings)
                    break;
            } else if (equalsIgnoringAsciiCase(parts.name, section)) {
                at.section = line;
            }
        } else if (parts.kind == LineKind::Key && at.section) {
            at.lastKey = line;
            if (!at.key && equalsIgnoringAsciiCase(parts.name, key)) {
                at.key = line;
                at.value = parts.value;
            }
        }
    }
    return at;
}

// Byte MaxValueLength is the first one dropped. When it continues a multi-byte
// sequence, that sequence began before the cut and is dropped whole, so the result
// stays valid UTF-8. A sequence is at most four bytes long: a longer run of
// continuation bytes is broken text, cut where it stands.
QByteArrayView cutToMaxLength(QByteArrayView value)
{
    if (value.size() <= IniFile::MaxValueLength)
        return value;
    const auto continues = [](char c) { return (uchar(c) & 0xC0) == 0x80; };
    qsizetype end = IniFile::MaxValueLength;
    for (int back = 0; back < 3 && end > 0 && continues(value[end]); ++back)
        --end;
    if (continues(value[end]))
        end = IniFile::MaxValueLength;
    return value.first(end);
}

bool holdsLineBreak(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r');
}

IniFile::ValueProblem problemWithBytes(QByteArrayView value)
{
    if (holdsLineBreak(value))
        return IniFile::ValueProblem::LineBreak;
    if (value.size() > IniFile::MaxValueLength)
        return IniFile::ValueProblem::TooLong;
    return IniFile::ValueProblem::None;
}

bool blankAtAnEnd(QByteArrayView text)
{
    return !text.isEmpty() && (isBlank(text.front()) || isBlank(text.back()));
}

// Names that the reading rules give back as themselves: no line break, no blanks around
// them, and nothing that would end a section name or key early or turn a key line into
// something else.
bool sectionNameKept(QByteArrayView name)
{
    return !holdsLineBreak(name) && !blankAtAnEnd(name) && !name.contains(']');
}

bool keyNameKept(QByteArrayView name)
{
    return !holdsLineBreak(name) && !blankAtAnEnd(name) && !name.contains('=') &&
           !name.startsWith('[') && !name.startsWith(';') && !name.startsWith('#');
}

// Why a write cannot be made so that it reads back, if it cannot.
std::optional<QString> refusal(const QByteArray &section, const QByteArray &key,
                               const QByteArray &value)
{
    if (!sectionNameKept(section))
        return QStringLiteral("\"%1\" cannot be written as a section name")
            .arg(QString::fromUtf8(section));
    if (!keyNameKept(key))
        return QStringLiteral("\"%1\" cannot be written as a key name").arg(QString::fromUtf8(key));
    switch (problemWithBytes(value)) {
    case IniFile::ValueProblem::None:
        return std::nullopt;
    case IniFile::ValueProblem::TooLong:
        return QStringLiteral("the value of \"%1\" is longer than %2 bytes")
            .arg(QString::fromUtf8(key))
            .arg(IniFile::MaxValueLength);
    case IniFile::ValueProblem::LineBreak:
        return QStringLiteral("the value of \"%1\" holds a line break").arg(QString::fromUtf8(key));
    }
    return std::nullopt;
}

// The value as it goes into its line: reading trims blanks and takes off one pair of
// enclosing quotes, so a value that either would change gets one more pair of quotes.
QByteArray storedForm(const QByteArray &value)
{
    if (blankAtAnEnd(value) || enclosedInQuotes(value))
        return '"' + value + '"';
    return value;
}

QByteArray withValue(const QByteArray &old, const QByteArray &section, const QByteArray &key,
                     const QByteArray &value)
{
    const QByteArray keyLine = key + '=' + storedForm(value);
    const Location at = locate(old, section, key, true);
    const QByteArray eol = at.dominantEnding();

    if (at.key) {
        const qsizetype start = at.key->start;
        return old.first(start) + keyLine + old.sliced(start + at.key->text.size());
    }
    if (at.section) {
        // After the section's last key rather than before the next header, so blank
        // lines and comments that lead into the next section stay in front of it.
        const Line &after = at.lastKey ? *at.lastKey : *at.section;
        const qsizetype pos = after.end();
        QByteArray bytes = old.first(pos);
        if (after.ending.isEmpty())
            bytes += eol; // the file's last line
        // A lone CR before a line that starts with LF would join the two into one CR LF and
        // take the next line's ending away.
        const bool joins = eol == "\r" && pos < old.size() && old.at(pos) == '\n';
        return bytes + keyLine + (joins ? QByteArrayLiteral("\r\n") : eol) + old.sliced(pos);
    }
    QByteArray bytes = old;
    if (at.last && at.last->ending.isEmpty())
        bytes += eol;
    return bytes + '[' + section + ']' + eol + keyLine + eol;
}

} // namespace

IniFile::ValueProblem IniFile::problemWith(const QString &value)
{
    return problemWithBytes(value.toUtf8());
}

QString IniFile::valueFromText(const QByteArray &fileText, const QString &section,
                               const QString &key)
{
    const Location at = locate(fileText, section.toUtf8(), key.toUtf8(), false);
    if (!at.key)
        return {};
    return QString::fromUtf8(cutToMaxLength(at.value));
}

QByteArray IniFile::textWithValue(const QByteArray &fileText, const QString &section,
                                  const QString &key, const QString &value)
{
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray bytes = value.toUtf8();
    if (const auto reason = refusal(sectionName, keyName, bytes))
        throw TzError(*reason);
    return withValue(fileText, sectionName, keyName, bytes);
}

QString IniFile::readString(const QString &fileName, const QString &section, const QString &key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return valueFromText(file.readAll(), section, key);
}

bool IniFile::isUnreadable(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    file.readAll();
    return file.error() != QFileDevice::NoError;
}

void IniFile::writeString(const QString &fileName, const QString &section, const QString &key,
                          const QString &value)
{
    const QString failure = QStringLiteral("Unable to write to %1").arg(fileName);
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray newValue = value.toUtf8();
    if (const auto reason = refusal(sectionName, keyName, newValue))
        throw TzError(failure + QStringLiteral(": ") + *reason);

    // The old text must be read in full: a rewrite from a partial read would lose the rest.
    QByteArray old;
    if (QFile file(fileName); file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw TzError(failure);
        old = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw TzError(failure);
    }

    // QSaveFile writes a temporary file beside the target and renames it over the old
    // one only when everything was written and synced; the old file keeps its contents
    // otherwise, and the new one gets the old one's permissions. Unbuffered, because
    // commit() only sees errors of write() itself: a failure while flushing the buffer
    // (a full disk) would still rename the truncated file into place.
    const QByteArray bytes = withValue(old, sectionName, keyName, newValue);
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(bytes) != bytes.size() || !out.commit())
        throw TzError(failure);
}
