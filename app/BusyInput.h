// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

// While it lives, the application takes no user input but Escape, and input given meanwhile
// is dropped, never replayed; the pointer shows a wait cursor. For a window that waits in a
// local event loop: repainting, timers, network replies and the window system's close
// request go on, so the window can still be closed at once.
class BusyInput final : public QObject
{
    Q_OBJECT
public:
    // onEscape runs for each press of Escape (the key goes no further).
    explicit BusyInput(std::function<void()> onEscape, QObject *parent = nullptr);
    ~BusyInput() override;

    BusyInput(const BusyInput &) = delete;
    BusyInput &operator=(const BusyInput &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onEscape;
};
