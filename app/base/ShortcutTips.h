// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAbstractButton;

// A button's tool tip names the keys that press it: "Open (Ctrl+O)". The tip is made as it
// shows, from the button's tool tip of the moment (its caption, without the "&", when it has
// none), so the language files' hints and the screen readers' names stay as they are.
namespace ShortcutTips {

// The keys as the tip and the list of keys write them, in the platform's words.
QString keysText(const QList<QKeySequence> &keys);
// The tip of the button as it shows.
QString tipOf(const QAbstractButton *button);
// From now on, the button's tip names these keys.
void name(QAbstractButton *button, const QList<QKeySequence> &keys);

} // namespace ShortcutTips
