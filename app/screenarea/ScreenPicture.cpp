// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screenarea/ScreenPicture.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

ScreenPicture::ScreenPicture(QObject *parent) : QObject(parent) {}

bool ScreenPicture::needsPortal()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void ScreenPicture::take()
{
    if (needsPortal())
        takeThroughPortal();
    else
        QTimer::singleShot(0, this, &ScreenPicture::grabDirectly);
}

void ScreenPicture::fail(Failure failure)
{
    QTimer::singleShot(0, this, [this, failure] { emit failed(failure); });
}

// Every screen at its place on the desktop. A single screen keeps its full resolution; several
// are drawn at their logical sizes, which a mix of resolutions shares.
void ScreenPicture::grabDirectly()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary) {
        emit failed(Failure::Refused);
        return;
    }
    const QList<QScreen *> screens = primary->virtualSiblings();
    if (screens.size() == 1) {
        const QImage picture = primary->grabWindow(0).toImage();
        if (picture.isNull())
            emit failed(Failure::Refused);
        else
            emit taken(picture);
        return;
    }
    const QRect desktop = primary->virtualGeometry();
    QImage picture(desktop.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QScreen *screen : screens)
        painter.drawPixmap(screen->geometry().translated(-desktop.topLeft()),
                           screen->grabWindow(0));
    painter.end();
    emit taken(picture);
}

void ScreenPicture::takeThroughPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(Failure::NoPortal);
        return;
    }
    // The answer comes as a signal of a request object whose path the call's token makes
    // known beforehand: listening before the call, no answer can come too early.
    static int counter = 0;
    const QString token = QStringLiteral("tranzora%1").arg(++counter);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (!m_requestPath.isEmpty())
        bus.disconnect(PortalService, m_requestPath,
                       QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                       this, SLOT(portalResponse(uint, QVariantMap)));
    m_requestPath = PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    bus.connect(PortalService, m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), this, SLOT(portalResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("Screenshot"));
    call << QString() // no parent window to name
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("modal"), true},
                        {QStringLiteral("interactive"), false}};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &ScreenPicture::portalAnswered);
}

void ScreenPicture::portalAnswered(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (!reply.isError())
        return; // the picture comes with the request's Response
    switch (reply.error().type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
        emit failed(Failure::NoPortal);
        break;
    default:
        emit failed(Failure::Refused);
        break;
    }
}

void ScreenPicture::portalResponse(uint response, const QVariantMap &results)
{
    // 0: done, 1: the user cancelled, 2: otherwise ended.
    if (response == 1) {
        emit failed(Failure::Cancelled);
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    const QString file = uri.isLocalFile() ? uri.toLocalFile() : QString();
    const QImage picture = response == 0 && !file.isEmpty() ? QImage(file) : QImage();
    // The portal saved the picture for this request alone; the user never asked for a file.
    if (!file.isEmpty())
        QFile::remove(file);
    if (picture.isNull())
        emit failed(Failure::Refused);
    else
        emit taken(picture);
}
