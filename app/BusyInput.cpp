// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BusyInput.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// Only these event types count as user input; paint, timer, network and close events are not
// listed, so they pass the filter untouched.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

BusyInput::BusyInput(std::function<void()> onEscape, QObject *parent)
    : QObject(parent), m_onEscape(std::move(onEscape))
{
    // A filter on the application object sees the events of every object before they are
    // delivered, so one filter covers all windows.
    QCoreApplication::instance()->installEventFilter(this);
    // Override cursors form a stack; the destructor pops exactly this one entry, so nested
    // BusyInput objects each restore their own.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyInput::~BusyInput()
{
    QGuiApplication::restoreOverrideCursor();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyInput::eventFilter(QObject *, QEvent *event)
{
    // Returning false lets Qt deliver the event as usual.
    if (!isUserInput(event->type()))
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Accepted, the override keeps Escape from being taken as a shortcut, so that the
        // key press itself comes here.
        if (key->key() == Qt::Key_Escape) {
            // One press of Escape arrives first as ShortcutOverride and then as KeyPress; the
            // callback runs on the KeyPress only, so each press calls it once.
            if (event->type() == QEvent::KeyPress && m_onEscape)
                m_onEscape();
            event->accept();
        }
    }
    // Returning true swallows the event, so input given while busy is dropped, not queued.
    return true;
}
