// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace History {

class Store;
struct Entry;

enum class ExportFormat
{
    // Comma-separated values by RFC 4180, UTF-8 with its byte order mark, a header line.
    // Records end in CR LF, and so do the line breaks inside a text. A field is quoted when
    // it holds a comma, a quote, a line break or a tab, or starts or ends with a blank;
    // quotes inside are doubled.
    Csv,
    // A tab-separated file that Anki imports as notes: front (the source text), back (the
    // translation) and the tag "tranzora", after the header lines that tell Anki the
    // separator, that the fields are plain text and which column holds the tags. Records end
    // in LF, and so do the line breaks inside a text. A field is quoted as in CSV when it
    // holds a tab, a quote or a line break, or starts with "#" (which would make the line a
    // comment).
    Anki,
};

QByteArray exportHeader(ExportFormat format);
QByteArray exportRecord(ExportFormat format, const Entry &entry);

// Writes the entries (the starred ones only, when asked), newest first, to fileName, which is
// replaced as a whole or not at all. Returns how many were written; throws TzError with the
// system's reason when the file cannot be written.
qint64 exportEntries(Store &store, bool starredOnly, ExportFormat format, const QString &fileName);

} // namespace History
