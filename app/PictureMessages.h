// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The main window's messages about text read in pictures, as "name=English text": the
// window's localizer reads them from the language files, and the command line from the same
// section.
namespace PictureMessages {

QStringList defaults();
// The English text of the message; empty for a name that is none of them.
QString english(const QString &name);

} // namespace PictureMessages
