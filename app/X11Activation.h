// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

class QWidget;

// A later start that a launcher began with startup notification (DESKTOP_STARTUP_ID) shows
// no window of its own, so the running program finishes that startup in its place: else the
// launcher's busy cursor would run until its time-out. The same id carries the time of the
// user's key press or click ("_TIME<n>"), which the window manager's focus-stealing
// prevention wants with a request to activate; the program's own last event time is older
// than the user's input in another program.
//
// Ends the startup notification of startupId and asks the window manager to activate the
// window with the id's time. False when the window is still to be activated the ordinary
// way: the program does not run on X11, the id is empty, or it carries no time.
bool activateForStartup(QWidget &window, const QByteArray &startupId);

// The message that ends a startup notification, the id quoted where it needs to be.
QByteArray startupRemoveMessage(const QByteArray &startupId);

// The time in an id such as "launcher-42-host-tranzora-0_TIME123456", or 0 without one.
quint32 startupTime(const QByteArray &startupId);
