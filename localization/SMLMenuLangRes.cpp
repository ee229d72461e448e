// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/SMLMenuLangRes.h"

#include <QAction>
#include <QMenu>

// The owner is handed straight to the base; the menu comes later through setMenu.
TsmlMenuLangRes::TsmlMenuLangRes(QObject *owner) : TsmlLangRes(owner) {}

QMenu *TsmlMenuLangRes::Menu() const
{
    return m_menu;
}

void TsmlMenuLangRes::setMenu(QMenu *menu)
{
    m_menu = menu;
    // A menu set after the localizer was activated goes through ApplyIfActive, so it need not wait
    // for another pass.
    ApplyIfActive();
}

void TsmlMenuLangRes::ApplyLanguage()
{
    // m_menu is a QPointer, so it reads as null both before any setMenu and after the menu was
    // destroyed; either way the pass does nothing.
    if (!m_menu)
        return;
    const QList<QAction *> items = m_menu->actions();
    for (QAction *item : items)
        LocalizeMenuItem(item);
}
