// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/IniFile.h"

#include "app/core/Error.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Some editors start a UTF-8 file with a byte order mark; it is no part of the first line.
qsizetype bodyStart(QByteArrayView bytes)
{
    return bytes.startsWith(Utf8Bom) ? 3 : 0;
}

// Whether bytes are well-formed UTF-8 (RFC 3629): no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short.
bool isUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const uchar lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The first continuation byte's range rules out the overlong forms, the surrogates
        // and what lies past U+10FFFF.
        int length = 0;
        uchar low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += length;
    }
    return true;
}

// A file in UTF-8 (the program's own, and any with a byte order mark) or, when its text is
// not UTF-8, in the code page it was written in on another system.
bool isUtf8File(QByteArrayView bytes)
{
    return bytes.startsWith(Utf8Bom) || isUtf8(bytes);
}

// The text in the code page, or nothing when it holds a character the code page lacks.
std::optional<QByteArray> encodedIn(const char *codePage, const QString &text)
{
    QStringEncoder encoder(codePage);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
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

// ---- Parsed copies -------------------------------------------------------------------------
//
// Each key is read from the file as it is now, but the file is parsed only when it has
// changed: a copy is kept with the file's stamp (device, inode, size, modification and status
// change times), which one stat() per read compares. A write of ours drops the copy at once.
// Time stamps come from a clock that ticks in steps of a few milliseconds, so a file changed
// twice within one step, keeping its size and inode, would keep its stamp: a copy read while
// the file's last change is not yet SettleTime old serves that one read only.

using Nanoseconds = std::chrono::nanoseconds;

// Linux stamps files from a clock that ticks every 1 to 10 ms. File systems that keep whole
// seconds (FAT keeps two) change their stamps more coarsely.
constexpr Nanoseconds CoarseSettleTime = std::chrono::seconds(3);
// Settings file, a language file or two, and the Options dialog's; more are read again.
constexpr std::size_t MaxCopies = 8;

struct Stamp
{
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    Nanoseconds modified{0};
    Nanoseconds changed{0}; // status change (ctime): set by every write, rename, chmod, utime
    bool operator==(const Stamp &) const = default;
};

enum class Presence
{
    Missing,
    Present, // a regular file
    // Something that is no text to read: a folder, a device or FIFO (which could block a
    // read, or never end it), or a path the system will not look into.
    Unreadable
};

Presence stampOf(const QString &fileName, Stamp *stamp)
{
    if (fileName.isEmpty() || fileName.contains(QChar(u'\0')))
        return Presence::Missing;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Presence::Missing : Presence::Unreadable;
    if (!S_ISREG(info.st_mode))
        return Presence::Unreadable;
    const auto ns = [](const timespec &t) {
        return std::chrono::seconds(t.tv_sec) + Nanoseconds(t.tv_nsec);
    };
    *stamp = {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), ns(info.st_mtim),
              ns(info.st_ctim)};
#else
    QFileInfo info(fileName);
    info.setCaching(false);
    if (!info.exists())
        return Presence::Missing;
    if (!info.isFile())
        return Presence::Unreadable;
    const auto ms = [](const QDateTime &t) {
        return Nanoseconds(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
    };
    *stamp = {0, 0, info.size(), ms(info.lastModified()), ms(info.metadataChangeTime())};
#endif
    return Presence::Present;
}

Nanoseconds now()
{
    return std::chrono::duration_cast<Nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

// A section or key name as the index holds it: only ASCII letters fold, as in
// equalsIgnoringAsciiCase().
QByteArray folded(QByteArrayView name)
{
    QByteArray bytes = name.toByteArray();
    for (char &c : bytes)
        c = foldedAscii(c);
    return bytes;
}

// One parse of a file's text: for the first section of each name, the value of the first line
// of each key in it, the rule that locate() follows for writing. The values point into the
// text, which never changes.
class ParsedText
{
public:
    explicit ParsedText(QByteArray text) : m_bytes(std::move(text)), m_utf8(isUtf8File(m_bytes))
    {
        // The keys of the section being passed; none in a later section of a name already seen.
        // m_sections gains no entry while it is in use, so the pointer stays valid.
        QHash<QByteArray, QByteArrayView> *keys = nullptr;
        Lines lines(m_bytes, bodyStart(m_bytes));
        for (Line line; lines.next(line);) {
            const LineParts parts = partsOf(line.text);
            if (parts.kind == LineKind::Section) {
                const QByteArray name = folded(parts.name);
                keys = m_sections.contains(name) ? nullptr : &m_sections[name];
            } else if (parts.kind == LineKind::Key && keys) {
                const QByteArray name = folded(parts.name);
                if (!keys->contains(name))
                    keys->insert(name, parts.value);
            }
        }
    }

    std::optional<QByteArrayView> value(QByteArrayView section, QByteArrayView key) const
    {
        const auto keys = m_sections.constFind(folded(section));
        if (keys == m_sections.cend())
            return std::nullopt;
        const auto value = keys->constFind(folded(key));
        if (value == keys->cend())
            return std::nullopt;
        return *value;
    }

    // Parsing and looking up keys work on the bytes whatever the code page: each one that
    // the program reads is ASCII-compatible, and in the two-byte ones (GBK, Big5) no line
    // starts with the second byte of a character, and no such byte is a blank, a line break,
    // "=", ";", "#" or a quotation mark. It may be "]", which would end a section name early.
    bool isUtf8() const { return m_utf8; }

private:
    const QByteArray m_bytes;
    const bool m_utf8;
    QHash<QByteArray, QHash<QByteArray, QByteArrayView>> m_sections;
};

struct Copy
{
    QString fileName;
    Stamp stamp;
    bool settled = false;
    std::unique_ptr<const ParsedText> text;
};

// Most recently used first.
std::vector<Copy> &copies()
{
    static std::vector<Copy> kept;
    return kept;
}

std::vector<Copy>::iterator copyOf(const QString &fileName)
{
    auto &kept = copies();
    return std::find_if(kept.begin(), kept.end(),
                        [&fileName](const Copy &copy) { return copy.fileName == fileName; });
}

void forget(const QString &fileName)
{
    if (const auto found = copyOf(fileName); found != copies().end())
        copies().erase(found);
}

// The file's text as it is now, parsed; nullptr when there is none or it cannot be read.
const ParsedText *currentText(const QString &fileName, Presence *presence = nullptr)
{
    const Nanoseconds readAt = now();
    Stamp stamp;
    const Presence state = stampOf(fileName, &stamp);
    if (presence)
        *presence = state;
    auto &kept = copies();
    auto found = copyOf(fileName);
    if (state == Presence::Present && found != kept.end() && found->settled &&
        found->stamp == stamp) {
        std::rotate(kept.begin(), found, found + 1);
        return kept.front().text.get();
    }
    if (found != kept.end())
        kept.erase(found);
    if (state != Presence::Present)
        return nullptr;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return nullptr;

    const Nanoseconds second = std::chrono::seconds(1);
    const bool coarse =
        stamp.modified % second == Nanoseconds(0) && stamp.changed % second == Nanoseconds(0);
    const Nanoseconds lastChange = std::max(stamp.modified, stamp.changed);
    const Nanoseconds settleTime = coarse ? CoarseSettleTime : Nanoseconds(IniFile::SettleTime);
    const bool settled = lastChange + settleTime < readAt;
    kept.insert(kept.begin(),
                Copy{fileName, stamp, settled, std::make_unique<ParsedText>(std::move(bytes))});
    if (kept.size() > MaxCopies)
        kept.pop_back();
    return kept.front().text.get();
}

QString valueIn(const ParsedText &text, const QString &section, const QString &key,
                const char *codePage)
{
    if (text.isUtf8()) {
        const std::optional<QByteArrayView> value = text.value(section.toUtf8(), key.toUtf8());
        if (!value)
            return {};
        // A U+FEFF that starts a value is a character of it: QString::fromUtf8 would drop it
        // as a byte order mark.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(cutToMaxLength(*value));
    }
    // A name the code page cannot write is in no line of the file.
    const std::optional<QByteArray> sectionName = encodedIn(codePage, section);
    const std::optional<QByteArray> keyName = encodedIn(codePage, key);
    if (!sectionName || !keyName)
        return {};
    const std::optional<QByteArrayView> value = text.value(*sectionName, *keyName);
    if (!value)
        return {};
    // Cut at the byte limit: a decoder that is not flushed keeps back a two-byte character
    // whose second byte was cut off, rather than giving a replacement character for it.
    QStringDecoder decoder(codePage);
    return decoder.decode(
        value->first(std::min<qsizetype>(value->size(), IniFile::MaxValueLength)));
}

// The file's text with the value written. Every line but the key's stays as it was, byte for
// byte, and so does the file's encoding where it can: a file in a code page stays in it while
// the names and the value are all characters of the code page (and the text does not turn
// into UTF-8 by the new line). Otherwise the whole text is converted to UTF-8 first, each
// value keeping its characters; a text that would not convert back to its bytes (bytes that
// are no characters of the code page) is refused, as converting it would change values that
// nobody wrote.
QByteArray rewritten(const QByteArray &old, const QString &section, const QString &key,
                     const QString &value, const char *codePage)
{
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray newValue = value.toUtf8();
    if (const auto reason = refusal(sectionName, keyName, newValue))
        throw TzError(*reason);
    if (isUtf8File(old))
        return withValue(old, sectionName, keyName, newValue);

    const std::optional<QByteArray> legacySection = encodedIn(codePage, section);
    const std::optional<QByteArray> legacyKey = encodedIn(codePage, key);
    const std::optional<QByteArray> legacyValue = encodedIn(codePage, value);
    if (legacySection && legacyKey && legacyValue &&
        !refusal(*legacySection, *legacyKey, *legacyValue)) {
        // Bytes of no UTF-8 text may have stood on the key's line alone; a text that has become
        // UTF-8 would be read so, and its values would change.
        QByteArray bytes = withValue(old, *legacySection, *legacyKey, *legacyValue);
        if (!isUtf8File(bytes))
            return bytes;
    }

    const QString text = QStringDecoder(codePage).decode(old);
    if (encodedIn(codePage, text) != old)
        throw TzError(QStringLiteral("the file is not %1 text throughout, and \"%2\" cannot be "
                                     "written in that code page")
                          .arg(QString::fromLatin1(codePage), key));
    return withValue(text.toUtf8(), sectionName, keyName, newValue);
}

} // namespace

IniFile::ValueProblem IniFile::problemWith(const QString &value)
{
    return problemWithBytes(value.toUtf8());
}

const char *IniFile::codePageOf(const QString &fileName)
{
    const char *codePage = "windows-1252";
    if (const QFileInfo file(fileName); file.suffix() == QLatin1String("lng")) {
        const QString language = file.completeBaseName();
        if (language == QLatin1String("Chinese-Simp"))
            codePage = "GBK";
        else if (language == QLatin1String("Chinese-Trad"))
            codePage = "Big5";
        else if (language == QLatin1String("Vietnamese"))
            codePage = "windows-1258";
    }
    // Qt offers the Windows code pages through ICU; without it, Latin-1 is what comes nearest.
    for (const char *candidate : {codePage, "windows-1252"})
        if (QStringDecoder(candidate).isValid())
            return candidate;
    return "ISO-8859-1";
}

QString IniFile::valueFromText(const QByteArray &fileText, const QString &section,
                               const QString &key, const char *codePage)
{
    ParsedText text(fileText);
    return valueIn(text, section, key, codePage);
}

QByteArray IniFile::textWithValue(const QByteArray &fileText, const QString &section,
                                  const QString &key, const QString &value, const char *codePage)
{
    return rewritten(fileText, section, key, value, codePage);
}

QString IniFile::readString(const QString &fileName, const QString &section, const QString &key)
{
    const ParsedText *text = currentText(fileName);
    return text ? valueIn(*text, section, key, codePageOf(fileName)) : QString();
}

bool IniFile::isUnreadable(const QString &fileName)
{
    Presence presence = Presence::Missing;
    const ParsedText *text = currentText(fileName, &presence);
    return presence == Presence::Unreadable || (presence == Presence::Present && !text);
}

void IniFile::forgetParsedCopies()
{
    copies().clear();
}

void IniFile::writeString(const QString &fileName, const QString &section, const QString &key,
                          const QString &value)
{
    const QString failure = QStringLiteral("Unable to write to %1").arg(fileName);
    if (const auto reason = refusal(section.toUtf8(), key.toUtf8(), value.toUtf8()))
        throw TzError(failure + QStringLiteral(": ") + *reason);

    // The old text must be read in full: a rewrite from a partial read would lose the rest.
    // Only a regular file is read; a FIFO or device there could block or never end.
    QByteArray old;
    Stamp stamp;
    if (stampOf(fileName, &stamp) == Presence::Unreadable)
        throw TzError(failure);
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
    QByteArray bytes;
    try {
        bytes = rewritten(old, section, key, value, codePageOf(fileName));
    } catch (const TzError &refused) {
        throw TzError(failure + QStringLiteral(": ") + refused.message());
    }
    QSaveFile out(fileName);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         out.write(bytes) == bytes.size() && out.commit();
    // Whatever the stamps say: the next read must see what this write left.
    forget(fileName);
    if (!written)
        throw TzError(failure);
}
