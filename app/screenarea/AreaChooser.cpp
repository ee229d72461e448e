// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screenarea/AreaChooser.h"

#include "app/screenarea/AreaPicker.h"

#include <QTimer>
#include <QWidget>

namespace {
// How long the window is given to leave the screen before the picture is taken: the programs
// under it repaint what it covered.
constexpr int StepAsideMs = 300;
} // namespace

AreaChooser::AreaChooser(QWidget *window) : QObject(window), m_window(window)
{
    connect(&m_picture, &ScreenPicture::taken, this, &AreaChooser::pictureTaken);
    connect(&m_picture, &ScreenPicture::failed, this, [this](ScreenPicture::Failure failure) {
        comeBack();
        emit failed(failure);
    });
}

void AreaChooser::start()
{
    m_wasVisible = m_window && m_window->isVisible();
    if (!m_wasVisible) {
        m_picture.take();
        return;
    }
    m_window->hide();
    QTimer::singleShot(StepAsideMs, this, [this] { m_picture.take(); });
}

void AreaChooser::pictureTaken(const QImage &picture)
{
    auto *picker = new AreaPicker(picture);
    connect(picker, &AreaPicker::chosen, this, [this](const QImage &area) {
        comeBack();
        emit chosen(area);
    });
    connect(picker, &AreaPicker::cancelled, this, [this] {
        comeBack();
        emit cancelled();
    });
    // Gone with the window, should it close first.
    connect(this, &QObject::destroyed, picker, &QObject::deleteLater);
    picker->start();
}

void AreaChooser::comeBack()
{
    if (m_window && m_wasVisible) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}
