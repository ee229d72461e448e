// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/ErrorReport.h"

#include "app/base/DialogSeams.h"
#include "app/core/Error.h"

#include <QGuiApplication>
#include <QWidget>

QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const TzError *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

bool guarded(QWidget *parent, const std::function<void()> &body)
{
    QString text;
    try {
        body();
        return true;
    } catch (const std::exception &error) {
        text = errorText(error);
    } catch (...) {
        text = QStringLiteral("An unexpected error occurred.");
    }
    // The window's title is in the display language; the program's name is the fallback.
    const QString windowTitle = parent ? parent->window()->windowTitle() : QString();
    MessageBox::critical(
        parent, windowTitle.isEmpty() ? QGuiApplication::applicationDisplayName() : windowTitle,
        text);
    return false;
}
