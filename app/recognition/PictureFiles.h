// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QImage>
#include <QString>
#include <QStringList>

// The picture files whose text can be recognized: PNG, JPEG, BMP, TIFF and WebP, those of
// them that this Qt reads (TIFF and WebP come with Qt's image format plugins).
namespace PictureFiles {

// The file-name patterns of those formats: "*.png", "*.jpg", ...
QStringList patterns();

// Whether the file holds a picture of one of those formats, told by its contents, not its
// name.
bool isPicture(const QString &fileName);

// The file's picture; nothing when it is no picture of those formats or cannot be read, and
// why in *error: empty when the file is simply no such picture.
std::optional<QImage> read(const QString &fileName, QString *error = nullptr);

} // namespace PictureFiles
