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

QSize fitted(QSize size, const QRect &available, const QSize &minimum)
{
    // The bound comes first, so the minimum wins a conflict. For example, stored 1000x700,
    // available 800x600 and minimum 900x500 give 800x600, then 900x600.
    return size.boundedTo(available.size()).expandedTo(minimum);
}

} // namespace

QRect placeOnScreens(const QRect &stored, const QSize &minimum)
{
    // Only a one-pixel strip along the top counts: the title bar must be reachable to move the
    // window.
    const QRect topEdge(stored.topLeft(), QSize(stored.width(), 1));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        // A window narrower than MinVisible needs its whole top edge on screen. For example, an
        // area 400 wide at x=1900 on a screen 0..1920 shows 20 pixels, which is too few.
        if (available.intersected(topEdge).width() >= std::min(MinVisible, stored.width()))
            return QRect(stored.topLeft(), fitted(stored.size(), available, minimum));
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    // With no primary screen the stored place stands; the size is only grown to the minimum.
    if (!primary)
        return QRect(stored.topLeft(), stored.size().expandedTo(minimum));
    const QRect available = primary->availableGeometry();
    QRect centred(QPoint(), fitted(stored.size(), available, minimum));
    centred.moveCenter(available.center());
    return centred;
}

void restore(QWidget *window, const QString &settingsFile)
{
    using Settings::readNumber;
    const auto width = readNumber(settingsFile, Settings::Keys::WindowWidth);
    const auto height = readNumber(settingsFile, Settings::Keys::WindowHeight);
    // A missing or non-positive size restores nothing: neither the place nor the maximized state.
    if (!width || !height || *width <= 0 || *height <= 0)
        return;
    // The larger of the layout's hint and the explicit minimum, in each dimension.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const auto left = readNumber(settingsFile, Settings::Keys::WindowLeft);
    const auto top = readNumber(settingsFile, Settings::Keys::WindowTop);
    if (left && top) {
        window->setGeometry(placeOnScreens(QRect(*left, *top, *width, *height), minimum));
    } else {
        // Without a stored place, only the size is restored. It is not bounded by any screen.
        window->resize(QSize(*width, *height).expandedTo(minimum));
    }
    // Maximized after the geometry is set, so that the restored area is the one the window returns
    // to when it is un-maximized.
    if (Settings::readSwitch(settingsFile, Settings::Keys::WindowMaximized))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void save(const QWidget *window, const QString &settingsFile)
{
    // Falls back to the current geometry when Qt reports no valid normal geometry, so all four
    // numbers are still written.
    const QRect normal =
        window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    using namespace Settings;
    // The writes run one by one; one that throws leaves the later keys unwritten.
    writeInteger(settingsFile, Keys::WindowLeft, normal.x());
    writeInteger(settingsFile, Keys::WindowTop, normal.y());
    writeInteger(settingsFile, Keys::WindowWidth, normal.width());
    writeInteger(settingsFile, Keys::WindowHeight, normal.height());
    writeSwitch(settingsFile, Keys::WindowMaximized, window->isMaximized());
}

} // namespace WindowPlacement
