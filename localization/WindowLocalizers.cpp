// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/WindowLocalizers.h"

#include "localization/SMLFormLangRes.h"
#include "localization/SMLMenuLangRes.h"
#include "localization/SMLMsgLangRes.h"

namespace {

// The base's settings, in their stored order.
void storeBase(TsmlLangRes *localizer, const char *name, bool ignoreEmptyString)
{
    // Each create function passes a fixed name of its own, one for the form localizer, one for
    // messages and one for the menu.
    localizer->setObjectName(QString::fromLatin1(name));
    localizer->setLangFileName(QStringLiteral("English.ini"));
    localizer->setIgnoreEmptyString(ignoreEmptyString);
    // Every localizer made here gets these same four settings; only the name and the empty-string
    // setting differ.
    localizer->setAutoCreateMode(false);
    localizer->setAddBracket(false);
}

} // namespace

namespace WindowLocalizers {

TsmlFormLangRes *createForm(QObject *owner, const QStringList &stringProperties,
                            const QStringList &ignoreControls)
{
    auto *localizer = new TsmlFormLangRes(owner);
    // Empty texts are ignored for forms only; the message and menu localizers pass false.
    storeBase(localizer, "smlFormLangRes1", true);
    localizer->setStringProperties(stringProperties);
    // "Tabs" is the same for every form; only the single-string properties and the ignored
    // controls differ from window to window.
    localizer->setStringsProperties({QStringLiteral("Tabs")});
    localizer->setIgnoreControls(ignoreControls);
    localizer->setIgnoreFormCaption(true);
    localizer->setIncludeListViewItems(false);
    localizer->setIncludeListViewHead(true);
    localizer->setIncludeTreeViewItems(false);
    // Active comes after every other setting, so the first pass sees them all.
    localizer->setActive(true);
    return localizer;
}

TsmlMsgLangRes *createMessages(QObject *owner, const QStringList &messages)
{
    auto *localizer = new TsmlMsgLangRes(owner);
    storeBase(localizer, "smlMsgLangRes1", false);
    // The messages go in before Active is set, so their own call to ApplyIfActive comes while the
    // localizer is still inactive.
    localizer->setMsgList(messages);
    localizer->setActive(true);
    return localizer;
}

TsmlMenuLangRes *createMenu(QObject *owner, QMenu *menu)
{
    auto *localizer = new TsmlMenuLangRes(owner);
    storeBase(localizer, "smlMenuLangRes1", false);
    // The menu is only referenced, so destroying it later leaves this localizer with nothing to
    // localize.
    localizer->setMenu(menu);
    // For menus too, activation is the last step, after the menu itself is known.
    localizer->setActive(true);
    return localizer;
}

} // namespace WindowLocalizers
