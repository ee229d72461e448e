// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every event handler runs its body through guarded(): an error that escapes the body ends
// the handler there and is shown in a message box with the error's own text; the program
// goes on. Exceptions never unwind through Qt's event loop. Returns false after an error.
bool guarded(QWidget *parent, const std::function<void()> &body);

// The text an escaped exception shows.
QString errorText(const std::exception &error);
