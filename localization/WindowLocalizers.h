// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QMenu;
class QObject;
class TsmlFormLangRes;
class TsmlMenuLangRes;
class TsmlMsgLangRes;

// The localizers as every window of the program stores them: no creation mode, no brackets,
// "English.ini" until the window hands over the active language file, and Active set last,
// so that only the last setting starts the first pass.
namespace WindowLocalizers {

// Form localizer: empty texts ignored, "Tabs" as the string lists, the window's own caption
// left alone, list view heads included.
TsmlFormLangRes *createForm(QObject *owner, const QStringList &stringProperties,
                            const QStringList &ignoreControls = {});
// Message localizer with its messages, "name=default" each.
TsmlMsgLangRes *createMessages(QObject *owner, const QStringList &messages);
// Menu localizer of one menu.
TsmlMenuLangRes *createMenu(QObject *owner, QMenu *menu);

} // namespace WindowLocalizers
