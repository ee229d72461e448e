// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/screenarea/ScreenPicture.h"

#include <QImage>
#include <QObject>
#include <QPointer>

class QWidget;

// The user chooses an area of the screen: the window steps aside, a still picture of the
// screen is taken, and the user drags over it (AreaPicker). The window comes back whatever
// happens; then exactly one of the signals follows.
class AreaChooser final : public QObject
{
    Q_OBJECT
public:
    explicit AreaChooser(QWidget *window);

    void start();

signals:
    void chosen(const QImage &area);
    void failed(ScreenPicture::Failure failure);
    void cancelled();

private:
    void pictureTaken(const QImage &picture);
    void comeBack();

    QPointer<QWidget> m_window;
    bool m_wasVisible = false;
    ScreenPicture m_picture;
};
