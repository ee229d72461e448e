// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PictureMessages.h"

namespace PictureMessages {

QStringList defaults()
{
    // Each entry is "name=English text" split at the first "="; the %1 placeholders are filled by
    // callers with .arg, e.g. the package list for strNoLanguageData or the file path for
    // strNotAPicture.
    return {
        QStringLiteral("strNoTextInPicture=No text was found in the picture"),
        QStringLiteral("strNoLanguageData=Reading text in pictures needs language data that is "
                       "not installed. Install it with: sudo apt install %1"),
        QStringLiteral("strNotAPicture=%1 cannot be read as a picture (PNG, JPEG, BMP, TIFF or "
                       "WebP)."),
        QStringLiteral("strRecognitionFailed=The text in the picture could not be read."),
        QStringLiteral("strNoScreenshotPortal=On Wayland a picture of the screen comes from the "
                       "desktop portal's Screenshot service (org.freedesktop.portal.Screenshot), "
                       "and this desktop offers none. Install xdg-desktop-portal and the portal "
                       "of your desktop."),
        QStringLiteral("strScreenshotRefused=The desktop did not give a picture of the screen."),
        QStringLiteral("strTextAndPictures=Text documents and pictures"),
        QStringLiteral("strPictures=Pictures"),
    };
}

QString english(const QString &name)
{
    // The prefix ends in "=", so "strPicture" does not match "strPictures=Pictures". The list is
    // rebuilt on each call, the first match wins and an unknown name returns an empty text.
    const QString prefix = name + QLatin1Char('=');
    for (const QString &entry : defaults())
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    return {};
}

} // namespace PictureMessages
