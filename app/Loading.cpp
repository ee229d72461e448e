// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Loading.h"

#include "app/core/Error.h"
#include "app/settings/AppPaths.h"

#include <QBuffer>
#include <QDateTime>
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
// The label keeps its animation between runs, with the picture it was made from.
constexpr char MovieName[] = "tzLoadingMovie";
constexpr char MovieKeyProperty[] = "tzLoadingKey";

// The library file as it is now: any change to it (replaced, rewritten, touched) gives
// another stamp.
QString fileStamp(const QFileInfo &info)
{
    const auto time = [](const QDateTime &at) { return QString::number(at.toMSecsSinceEpoch()); };
    return info.absoluteFilePath() + u'|' + QString::number(info.size()) + u'|' +
           time(info.lastModified()) + u'|' + time(info.metadataChangeTime());
}

// The picture read last, with the library file and resource name it came from: reading the
// library again is only needed when the file has changed since.
struct LoadedPicture
{
    QString key;
    QByteArray bytes;
};

LoadedPicture &lastPicture()
{
    static LoadedPicture picture;
    return picture;
}

QByteArray readPicture(const QString &library, const QString &resource, const QString &key)
{
    const auto notFound = [&resource] {
        return TzError(QStringLiteral("Resource %1 not found").arg(resource));
    };
    LoadedPicture &cached = lastPicture();
    if (!cached.key.isEmpty() && cached.key == key)
        return cached.bytes;

    const QString root = QLatin1String(MountRoot);
    if (!QResource::registerResource(library, root))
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
    cached = {key, bytes};
    return bytes;
}
} // namespace

void setLoadingName(QLabel *image, const QString &name)
{
    image->setProperty(RunningNameProperty, name);
    image->setAccessibleName(image->movie() ? name : QString());
}

void ShowLoading(QLabel *image, const QString &name)
{
    const QString resource = name.toUpper();
    const QString library = AppPaths::executableFolder() + QLatin1String(ResourceLibraryName);
    // The library is looked at on every run, so one that has gone since fails as it did the
    // first time; it is read again only when it has changed.
    const QFileInfo info(library);
    if (!info.isFile())
        throw TzError(QStringLiteral("Resource %1 not found").arg(resource));
    const QString key = fileStamp(info) + QLatin1Char('|') + resource;

    // A run still showing stops, so that this one starts from the first frame; the label
    // drops what it showed when it takes the animation.
    if (QMovie *shown = image->movie())
        shown->stop();
    auto *movie = image->findChild<QMovie *>(QLatin1String(MovieName), Qt::FindDirectChildrenOnly);
    if (!movie || movie->property(MovieKeyProperty).toString() != key) {
        const QByteArray bytes = readPicture(library, resource, key);
        delete movie;
        movie = new QMovie(image);
        movie->setObjectName(QLatin1String(MovieName));
        movie->setProperty(MovieKeyProperty, key);
        auto *data = new QBuffer(movie);
        data->setData(bytes);
        movie->setDevice(data);
        movie->setFormat("gif");
        movie->setCacheMode(QMovie::CacheAll);
    }
    image->setMovie(movie);
    movie->start();
    image->setAccessibleName(image->property(RunningNameProperty).toString());
}

void HideLoading(QLabel *image)
{
    QMovie *movie = image->movie();
    image->clear();
    image->setAccessibleName(QString());
    // The animation stays with the label, stopped, for the next run.
    if (movie)
        movie->stop();
}
