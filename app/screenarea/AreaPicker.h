// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

// A still picture of the screen over the whole screen, on which the user drags a rectangle
// with the mouse. Escape, or the right button, cancels. The picture may have more pixels
// than the widget (a screen with a scale factor): the area is cut from it at its own
// resolution.
class AreaPicker final : public QWidget
{
    Q_OBJECT
public:
    explicit AreaPicker(const QImage &screen, QWidget *parent = nullptr);

    // Covers the screens, takes the keyboard and the mouse.
    void start();

    // What the picture shows under a rectangle of the widget.
    QImage areaOf(const QRect &widgetRect) const;

signals:
    void chosen(const QImage &area);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(bool chose);

    QImage m_screen;
    QPoint m_anchor;
    QRect m_area;
    bool m_dragging = false;
    bool m_finished = false;
};
