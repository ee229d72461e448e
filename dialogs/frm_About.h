// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/frm_Root.h"

#include <memory>

class TsmlFormLangRes;
class TsmlMsgLangRes;

namespace Ui {
class frmAbout;
}

// The About box: product, version and copyright line, which come from the program and never
// from a language file. It changes and saves nothing.
class TfrmAbout final : public TfrmRoot
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
    ~TfrmAbout() override;

    void FormCreate(QObject *sender);
    void ApplyLanguageFile();

    TsmlFormLangRes *smlFormLangRes1 = nullptr;
    TsmlMsgLangRes *smlMsgLangRes1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createLocalizers();

    std::unique_ptr<Ui::frmAbout> ui;
};
