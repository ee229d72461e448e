// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Skin.h"

#include "app/settings/AppPaths.h"

#include <QApplication>
#include <QFile>

int SkinH_AttachEx(const char *fileName, const char *)
{
    const QString name = QString::fromLocal8Bit(fileName);
    QFile sheet(AppPaths::executableFolder() + name);
    if (name.isEmpty() || !sheet.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = sheet.readAll();
    if (text.isEmpty())
        return 0;
    qApp->setStyleSheet(QString::fromUtf8(text));
    return 1;
}
