// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recognition/PictureFiles.h"

#include <algorithm>
#include <array>
#include <QFileInfo>
#include <QImageReader>

namespace {

// One format offered for recognition: the name QImageReader reports for it and up to two file-name
// patterns, a null slot when the format has only one.
struct Format
{
    const char *name; // as QImageReader names it
    std::array<const char *, 2> patterns;
};

// The order here is the order of the list that patterns gives.
constexpr std::array<Format, 5> formats{{
    {"png", {"*.png", nullptr}},
    {"jpeg", {"*.jpg", "*.jpeg"}},
    {"bmp", {"*.bmp", nullptr}},
    {"tiff", {"*.tif", "*.tiff"}},
    {"webp", {"*.webp", nullptr}},
}};

// Asked of Qt on each call, so a format whose image plugin is missing counts as unreadable.
bool readable(const QByteArray &format)
{
    return QImageReader::supportedImageFormats().contains(format);
}

// An exact match against the table's names: "gif", for one, is never ours even when this Qt reads
// it.
bool ours(const QByteArray &format)
{
    return std::any_of(formats.begin(), formats.end(),
                       [&format](const Format &f) { return format == f.name; });
}

} // namespace

namespace PictureFiles {

QStringList patterns()
{
    QStringList found;
    for (const Format &format : formats) {
        // A format Qt cannot read drops out with all its patterns: without the WebP plugin the
        // list lacks "*.webp".
        if (!readable(format.name))
            continue;
        for (const char *pattern : format.patterns)
            if (pattern)
                found.append(QString::fromLatin1(pattern));
    }
    return found;
}

bool isPicture(const QString &fileName)
{
    // Told by the contents alone: a text file named *.png is still text.
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    // Empty when the contents match no format Qt reads, and the empty name is not ours.
    const QByteArray format = reader.format();
    return ours(format) && readable(format);
}

std::optional<QImage> read(const QString &fileName, QString *error)
{
    if (!QFileInfo(fileName).isFile()) {
        if (error)
            *error = QStringLiteral("no such file");
        return std::nullopt;
    }
    // An empty error, set apart from a failure to read, means the file is simply no such picture.
    if (!isPicture(fileName)) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // a photo's orientation as taken
    QImage image = reader.read();
    // The format was known by its contents, yet decoding failed: the reader tells why.
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return std::nullopt;
    }
    return image;
}

} // namespace PictureFiles
