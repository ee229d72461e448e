// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Loading.h"

#include "app/settings/AppPaths.h"
#include "app/core/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QResource>
#include <QScopeGuard>

namespace {
// Mounted under a root of its own, so its names never meet the program's own resources.
constexpr char MountRoot[] = "/tz-resource-library";
// The label keeps the name it is to have while it runs.
constexpr char RunningNameProperty[] = "tzRunningName";
} // namespace

void setLoadingName(QLabel *image, const QString &name)
{
    image->setProperty(RunningNameProperty, name);
    image->setAccessibleName(image->movie() ? name : QString());
}

void ShowLoading(QLabel *image, const QString &name)
{
    const QString resource = name.toUpper();
    const auto notFound = [&resource] {
        return TzError(QStringLiteral("Resource %1 not found").arg(resource));
    };

    const QString library = AppPaths::executableFolder() + QLatin1String(ResourceLibraryName);
    const QString root = QLatin1String(MountRoot);
    if (!QFileInfo(library).isFile() || !QResource::registerResource(library, root))
        throw notFound();
    const auto unregister = qScopeGuard([&] { QResource::unregisterResource(library, root); });

    QFile gif(QLatin1Char(':') + root + QStringLiteral("/GIF/") + resource);
    if (!gif.open(QIODevice::ReadOnly))
        throw notFound();

    // The picture keeps a copy of its own: the library is released before this returns.
    QByteArray bytes = gif.readAll();
    QBuffer probe(&bytes);
    if (QImageReader(&probe, "gif").read().isNull()) // only starts like a GIF, if at all
        throw notFound();

    auto *movie = new QMovie(image);
    auto *data = new QBuffer(movie);
    data->setData(bytes);
    movie->setDevice(data);
    movie->setFormat("gif");
    HideLoading(image);
    image->setMovie(movie);
    movie->start();
    image->setAccessibleName(image->property(RunningNameProperty).toString());
}

void HideLoading(QLabel *image)
{
    QMovie *movie = image->movie();
    image->clear();
    image->setAccessibleName(QString());
    if (movie) {
        movie->stop();
        movie->deleteLater();
    }
}
