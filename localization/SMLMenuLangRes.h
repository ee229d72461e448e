// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localization/SMLLangRes.h"

#include <QPointer>

class QMenu;

// Localizes the captions of one menu's items (the QActions of a QMenu, and beneath each
// the actions of its sub-menu), which the form localizer passes over. The menu is not
// owned; when it is destroyed the reference clears itself and no pass follows.
class TsmlMenuLangRes final : public TsmlLangRes
{
    Q_OBJECT
public:
    explicit TsmlMenuLangRes(QObject *owner);

    QMenu *Menu() const;
    void setMenu(QMenu *menu);

    void ApplyLanguage() override;

private:
    QPointer<QMenu> m_menu;
};
