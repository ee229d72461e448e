// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArrayList>
#include <QWidget>

namespace {

QByteArrayList &windowClasses()
{
    static QByteArrayList classes;
    return classes;
}

// Qt asks the factories with the class names of the object's class and then of its bases;
// only the exact class is ours to answer.
QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->isWindow() || !windowClasses().contains(className.toLatin1()) ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void announceAsWindow(const char *className)
{
    if (windowClasses().isEmpty())
        QAccessible::installFactory(windowInterface);
    if (!windowClasses().contains(className))
        windowClasses().append(className);
}
