// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screenarea/AreaPicker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

// The screen's picture is kept and drawn stretched over the whole widget, in a frameless window
// above all others.
AreaPicker::AreaPicker(const QImage &screen, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::BypassWindowManagerHint),
      m_screen(screen)
{
    setObjectName(QStringLiteral("AreaPicker"));
    // The close in finish deletes the picker, so each picker serves one choice.
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window may be hidden meanwhile: this closing is no reason to end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setCursor(Qt::CrossCursor);
    // Moves arrive without a pressed button too; mouseMoveEvent ignores them unless a drag is
    // under way.
    setMouseTracking(true);
}

void AreaPicker::start()
{
    // The virtual geometry spans every screen of the desktop; with no primary screen the geometry
    // stays as it is.
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        setGeometry(primary->virtualGeometry());
    // Wayland places no window where a program says: there the picker fills its screen.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        showFullScreen();
    else
        show();
    raise();
    activateWindow();
    // Until finish releases them, Escape, clicks and drags come to the picker alone.
    grabKeyboard();
    grabMouse();
}

QImage AreaPicker::areaOf(const QRect &widgetRect) const
{
    // Widget coordinates become picture pixels by the ratio on each axis: a 3840×2160 picture on a
    // 1920×1080 widget gives 2 and 2, so (10, 20, 100×50) becomes (20, 40, 200×100); the part
    // outside the picture is cut off.
    if (width() <= 0 || height() <= 0)
        return {};
    const double sx = double(m_screen.width()) / width();
    const double sy = double(m_screen.height()) / height();
    const QRect inPicture(qRound(widgetRect.x() * sx), qRound(widgetRect.y() * sy),
                          qRound(widgetRect.width() * sx), qRound(widgetRect.height() * sy));
    return m_screen.copy(inPicture.intersected(m_screen.rect()));
}

void AreaPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_screen);
    // Outside the area a veil, so that the area stands out.
    QRegion veiled(rect());
    // With no area yet, the whole picture lies under the veil.
    veiled -= m_area;
    painter.setClipRegion(veiled);
    painter.fillRect(rect(), QColor(0, 0, 0, 96));
    painter.setClipping(false);
    if (!m_area.isEmpty()) {
        painter.setPen(QPen(QColor(0, 120, 215), 1));
        // Shrunk by one pixel so that the outline lies on the area's own pixels.
        painter.drawRect(m_area.adjusted(0, 0, -1, -1));
    }
}

void AreaPicker::mousePressEvent(QMouseEvent *event)
{
    // The right button cancels at any time, even in the middle of a drag.
    if (event->button() == Qt::RightButton) {
        finish(false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_anchor = event->position().toPoint();
    m_area = QRect(m_anchor, QSize(0, 0));
    update();
}

void AreaPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Normalized so that a drag up or to the left still gives a positive width and height.
    m_area = QRect(m_anchor, event->position().toPoint()).normalized();
    update();
}

void AreaPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_area = QRect(m_anchor, event->position().toPoint()).normalized();
    // A click without a drag chooses nothing yet: the user drags again or cancels.
    if (m_area.width() < 4 || m_area.height() < 4) {
        m_area = QRect();
        update();
        return;
    }
    finish(true);
}

void AreaPicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AreaPicker::finish(bool chose)
{
    // A second finish does nothing, so exactly one of chosen and cancelled is ever emitted.
    if (m_finished)
        return;
    m_finished = true;
    releaseKeyboard();
    releaseMouse();
    const QImage area = chose ? areaOf(m_area) : QImage();
    hide();
    if (chose)
        emit chosen(area);
    else
        emit cancelled();
    // Comes after the signal, so directly connected receivers run before the picker is deleted.
    close();
}
