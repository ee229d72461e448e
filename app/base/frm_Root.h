// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localization/SMLLangRes.h"

#include <QList>

// The common base of the program's windows: Tahoma 9 pt on the dialog face colour, tool
// tips shown, centred on the screen at the first showing. Each window records the components
// it owns in the order it creates them; the localizers walk that list.
class TfrmRoot : public TForm
{
    Q_OBJECT
public:
    explicit TfrmRoot(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The base creation step: panels with a colour of their own paint it themselves.
    void FormCreate(QObject *sender);

protected:
    // Records the window's components, in creation order, from the named children.
    void registerComponents(const QStringList &namesInCreationOrder);

    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};
