// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/HistoryExport.h"

#include "app/core/Error.h"
#include "app/history/HistoryStore.h"

#include <QSaveFile>

namespace History {

namespace {

// The tag every exported note carries, so that the notes can be found again in Anki.
constexpr char AnkiTag[] = "tranzora";

// Line breaks are brought to LF first, CR LF before a lone CR, so that "a\r\nb\rc" gives "a\nb\nc"
// and a CR LF never turns into two breaks; only then does each LF become lineBreak.
QString withLineBreaks(const QString &text, QLatin1String lineBreak)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lineBreak != QLatin1String("\n"))
        lines.replace(QLatin1Char('\n'), lineBreak);
    return lines;
}

// Each quote inside is doubled before the whole is wrapped, so a"b becomes "a""b".
QString quoted(const QString &text)
{
    QString field = text;
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString csvField(const QString &text)
{
    // Breaks become CR LF before the test, so the check for '\n' still sees every break in the
    // field.
    const QString field = withLineBreaks(text, QLatin1String("\r\n"));
    const bool special = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                         field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\t')) ||
                         field.startsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char(' '));
    return special ? quoted(field) : field;
}

QString ankiField(const QString &text)
{
    // Only a leading "#" counts, since only the first field of a record starts a line.
    const QString field = withLineBreaks(text, QLatin1String("\n"));
    const bool special = field.contains(QLatin1Char('\t')) || field.contains(QLatin1Char('"')) ||
                         field.contains(QLatin1Char('\n')) || field.startsWith(QLatin1Char('#'));
    return special ? quoted(field) : field;
}

QString languageFrom(const Entry &entry)
{
    // Direction 0 reads as English to Vietnamese; any other value reads as Vietnamese to English,
    // matching how the store keeps directions as 0 or 1.
    return entry.direction == 0 ? QStringLiteral("en") : QStringLiteral("vi");
}

QString languageTo(const Entry &entry)
{
    return entry.direction == 0 ? QStringLiteral("vi") : QStringLiteral("en");
}

} // namespace

QByteArray exportHeader(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Csv:
        // UTF-8's byte order mark first: spreadsheet programs read a CSV file without one in
        // the system's 8-bit code page, which has no Vietnamese letters.
        return QByteArrayLiteral("\xEF\xBB\xBF"
                                 "From,To,Source,Translation,Time,Starred\r\n");
    case ExportFormat::Anki:
        return QByteArrayLiteral("#separator:tab\n#html:false\n#tags column:3\n");
    }
    // Reached only for a value outside the enum's two cases: no header is written.
    return {};
}

QByteArray exportRecord(ExportFormat format, const Entry &entry)
{
    switch (format) {
    case ExportFormat::Csv:
        // The time goes out in UTC as an ISO date, so the file reads the same in every time zone;
        // the star is written as 1 or 0.
        return (QStringList{languageFrom(entry), languageTo(entry), csvField(entry.source),
                            csvField(entry.result), entry.usedAt.toUTC().toString(Qt::ISODate),
                            entry.starred ? QStringLiteral("1") : QStringLiteral("0")}
                    .join(QLatin1Char(',')) +
                QLatin1String("\r\n"))
            .toUtf8();
    case ExportFormat::Anki:
        // The tag sits in the third column, the one that the header's "#tags column:3" names.
        return (ankiField(entry.source) + QLatin1Char('\t') + ankiField(entry.result) +
                QLatin1Char('\t') + QLatin1String(AnkiTag) + QLatin1Char('\n'))
            .toUtf8();
    }
    return {};
}

qint64 exportEntries(Store &store, bool starredOnly, ExportFormat format, const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces fileName only on commit(): if forEach
    // throws, the old file stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw TzError(file.errorString());
    qint64 written = 0;
    file.write(exportHeader(format));
    // The count is of records handed to write(); a failed write shows up as a false commit()
    // instead.
    store.forEach(starredOnly, [&](const Entry &entry) {
        file.write(exportRecord(format, entry));
        ++written;
    });
    if (!file.commit())
        throw TzError(file.errorString());
    return written;
}

} // namespace History
