// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace {

void addPng(QIcon &icon, const QString &path, qreal devicePixelRatio)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image))
        return;
    image.setDevicePixelRatio(devicePixelRatio);
    icon.addPixmap(QPixmap::fromImage(std::move(image)));
}

} // namespace

QIcon loadIcon(const char *name, std::initializer_list<int> largerSizes)
{
    const QString base = QStringLiteral(":/icons/") + QLatin1String(name);
    QIcon icon;
    addPng(icon, base + QStringLiteral(".png"), 1.0);
    // Decoding the twin for a screen that cannot show it would only cost start-up time.
    if (qApp->devicePixelRatio() > 1.0)
        addPng(icon, base + QStringLiteral("@2x.png"), 2.0);
    for (int size : largerSizes)
        addPng(icon, base + QLatin1Char('_') + QString::number(size) + QStringLiteral(".png"), 1.0);
    return icon;
}
