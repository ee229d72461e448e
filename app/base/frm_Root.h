// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localization/SMLLangRes.h"

#include <QList>

// The common base of the program's windows: Tahoma 9 pt on the dialog face colour, tool
// tips shown, centred on the screen at the first showing unless placed before. Each window
// records the components it owns in the order it creates them; the localizers walk that list.
//
// Every control takes the window's font (a font of its own only adds to it, as the bold
// labels' weight does), and labels marked with the AccentProperty are drawn in the accent
// colour that suits the window's palette, light or dark.
class TfrmRoot : public TForm
{
    Q_OBJECT
public:
    // A label with this property set to true is drawn in the accent colour.
    static constexpr char AccentProperty[] = "accent";

    explicit TfrmRoot(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The base creation step: panels with a colour of their own paint it themselves.
    void FormCreate(QObject *sender);

protected:
    // Records the window's components, in creation order, from the named children.
    void registerComponents(const QStringList &namesInCreationOrder);

    // Lays the window out now, hidden parts too, rather than when it next shows or gets its
    // events: the controls' places and the window's size follow new captions at once.
    void settleLayout();

    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeWindowFont();
    void applyAccentColour();

    bool m_placed = false;
};
