// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/IniFile.h"

#include "app/core/Error.h"

#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <vector>

namespace {

struct Line
{
    QByteArray text;   // without its line ending
    QByteArray ending; // "\n", "\r\n", or empty on a last line that has none
};

struct Document
{
    QByteArray bom; // some editors start a UTF-8 file with a byte order mark; kept as found
    std::vector<Line> lines;
};

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Each line keeps its own ending so that a rewrite gives back every untouched line
// byte for byte, whatever mix of LF and CR LF the file had.
Document parse(const QByteArray &bytes)
{
    Document doc;
    qsizetype pos = 0;
    if (bytes.startsWith(Utf8Bom)) {
        doc.bom = bytes.first(3);
        pos = 3;
    }
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        if (lf < 0) {
            doc.lines.push_back({bytes.mid(pos), {}});
            break;
        }
        qsizetype end = lf;
        if (end > pos && bytes.at(end - 1) == '\r')
            --end;
        doc.lines.push_back({bytes.mid(pos, end - pos), bytes.mid(end, lf + 1 - end)});
        pos = lf + 1;
    }
    return doc;
}

QByteArray join(const Document &doc)
{
    QByteArray bytes = doc.bom;
    for (const Line &line : doc.lines)
        bytes += line.text + line.ending;
    return bytes;
}

// New lines follow the file's own habit; a tie or a new file gets LF.
QByteArray dominantEnding(const std::vector<Line> &lines)
{
    qsizetype crlf = 0;
    qsizetype lf = 0;
    for (const Line &line : lines) {
        if (line.ending == "\r\n")
            ++crlf;
        else if (line.ending == "\n")
            ++lf;
    }
    return crlf > lf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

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
bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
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

LineParts partsOf(const QByteArray &text)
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
// duplicates then still reads back what was written.
struct Location
{
    qsizetype section = -1; // header line
    qsizetype key = -1;
    qsizetype lastKey = -1; // last key line of the section, whatever its name
    QByteArrayView value;   // of the key line; points into the document's lines
};

Location locate(const std::vector<Line> &lines, QByteArrayView section, QByteArrayView key)
{
    Location at;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const LineParts parts = partsOf(lines[i].text);
        if (parts.kind == LineKind::Section) {
            if (at.section >= 0)
                break;
            if (equalsIgnoringAsciiCase(parts.name, section))
                at.section = i;
        } else if (parts.kind == LineKind::Key && at.section >= 0) {
            at.lastKey = i;
            if (at.key < 0 && equalsIgnoringAsciiCase(parts.name, key)) {
                at.key = i;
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

// A value is one line of the file; a line break inside it would end the line early
// and turn the rest into a line of its own.
QByteArray singleLine(QByteArray value)
{
    return value.replace('\r', ' ').replace('\n', ' ');
}

} // namespace

QString IniFile::valueFromText(const QByteArray &fileText, const QString &section,
                               const QString &key)
{
    const Document doc = parse(fileText);
    const Location at = locate(doc.lines, section.toUtf8(), key.toUtf8());
    if (at.key < 0)
        return {};
    return QString::fromUtf8(cutToMaxLength(at.value));
}

QString IniFile::readString(const QString &fileName, const QString &section, const QString &key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return valueFromText(file.readAll(), section, key);
}

void IniFile::writeString(const QString &fileName, const QString &section, const QString &key,
                          const QString &value)
{
    const TzError failure(QStringLiteral("Unable to write to %1").arg(fileName));

    // The old text must be read in full: a rewrite from a partial read would lose the rest.
    QByteArray old;
    if (QFile file(fileName); file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw failure;
        old = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw failure;
    }

    Document doc = parse(old);
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyLine = key.toUtf8() + '=' + singleLine(value.toUtf8());
    const QByteArray eol = dominantEnding(doc.lines);
    const auto terminate = [&doc, &eol](qsizetype i) {
        if (doc.lines[i].ending.isEmpty())
            doc.lines[i].ending = eol;
    };

    const Location at = locate(doc.lines, sectionName, key.toUtf8());
    if (at.key >= 0) {
        doc.lines[at.key].text = keyLine;
    } else if (at.section >= 0) {
        // After the section's last key rather than before the next header, so blank
        // lines and comments that lead into the next section stay in front of it.
        const qsizetype after = at.lastKey >= 0 ? at.lastKey : at.section;
        terminate(after);
        doc.lines.insert(doc.lines.begin() + after + 1, Line{keyLine, eol});
    } else {
        if (!doc.lines.empty())
            terminate(qsizetype(doc.lines.size()) - 1);
        doc.lines.push_back({'[' + sectionName + ']', eol});
        doc.lines.push_back({keyLine, eol});
    }

    // QSaveFile writes a temporary file beside the target and renames it over the old
    // one only when everything was written and synced; the old file keeps its contents
    // otherwise, and the new one gets the old one's permissions. Unbuffered, because
    // commit() only sees errors of write() itself: a failure while flushing the buffer
    // (a full disk) would still rename the truncated file into place.
    const QByteArray bytes = join(doc);
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(bytes) != bytes.size() || !out.commit())
        throw failure;
}
