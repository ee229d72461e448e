// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// A still picture of the whole screen (every monitor). On X11 and other systems that let a
// program read the screen, Qt takes it at once; on Wayland, which does not, the desktop
// portal's Screenshot interface (org.freedesktop.portal.Screenshot on the session bus) is
// asked, and answers later.
class ScreenPicture final : public QObject
{
    Q_OBJECT
public:
    enum class Failure
    {
        NoPortal, // Wayland without a portal that takes pictures of the screen
        Refused,  // the portal or the system refused, or the picture could not be read
        Cancelled // the user said no in the portal's own dialog
    };
    Q_ENUM(Failure)

    explicit ScreenPicture(QObject *parent = nullptr);

    // Takes the picture: taken() or failed() follows, never from inside this call.
    void take();
    // Asks the portal even where Qt could read the screen itself.
    void takeThroughPortal();

    // Whether the screen is read through the portal on this platform.
    static bool needsPortal();

signals:
    void taken(const QImage &picture);
    void failed(ScreenPicture::Failure failure);

private:
    void grabDirectly();
    void portalAnswered(QDBusPendingCallWatcher *watcher);
    void fail(Failure failure);
    Q_SLOT void portalResponse(uint response, const QVariantMap &results);

    QString m_requestPath;
};
