// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/WindowPlacement.h"

#include "app/settings/Settings.h"

#include <optional>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

namespace {

std::optional<int32_t> readNumber(const QString &file, const char *key)
{
    int32_t value = 0;
    if (!Settings::parseInteger(ReadIniString(file, QLatin1String(Section), QLatin1String(key)),
                                &value))
        return std::nullopt;
    return value;
}

QSize fitted(QSize size, const QRect &available, const QSize &minimum)
{
    return size.boundedTo(available.size()).expandedTo(minimum);
}

} // namespace

QRect placeOnScreens(const QRect &stored, const QSize &minimum)
{
    const QRect topEdge(stored.topLeft(), QSize(stored.width(), 1));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        if (available.intersected(topEdge).width() >= std::min(MinVisible, stored.width()))
            return QRect(stored.topLeft(), fitted(stored.size(), available, minimum));
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QRect(stored.topLeft(), stored.size().expandedTo(minimum));
    const QRect available = primary->availableGeometry();
    QRect centred(QPoint(), fitted(stored.size(), available, minimum));
    centred.moveCenter(available.center());
    return centred;
}

void restore(QWidget *window, const QString &settingsFile)
{
    const auto width = readNumber(settingsFile, "Width");
    const auto height = readNumber(settingsFile, "Height");
    if (!width || !height || *width <= 0 || *height <= 0)
        return;
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const auto left = readNumber(settingsFile, "Left");
    const auto top = readNumber(settingsFile, "Top");
    if (left && top) {
        window->setGeometry(placeOnScreens(QRect(*left, *top, *width, *height), minimum));
    } else {
        window->resize(QSize(*width, *height).expandedTo(minimum));
    }
    if (ReadIniBool(settingsFile, QLatin1String(Section), QStringLiteral("Maximized")))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void save(const QWidget *window, const QString &settingsFile)
{
    const QRect normal =
        window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    const QString section = QLatin1String(Section);
    WriteIniInteger(settingsFile, section, QStringLiteral("Left"), normal.x());
    WriteIniInteger(settingsFile, section, QStringLiteral("Top"), normal.y());
    WriteIniInteger(settingsFile, section, QStringLiteral("Width"), normal.width());
    WriteIniInteger(settingsFile, section, QStringLiteral("Height"), normal.height());
    WriteIniBool(settingsFile, section, QStringLiteral("Maximized"), window->isMaximized());
}

} // namespace WindowPlacement
