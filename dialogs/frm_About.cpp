// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frm_About.h"

#include "app/base/ErrorReport.h"
#include "app/core/Maker.h"
#include "app/settings/Settings.h"
#include "localization/SMLFormLangRes.h"
#include "localization/SMLMsgLangRes.h"
#include "localization/WindowLocalizers.h"
#include "ui_frm_About.h"

#include <QKeyEvent>

TfrmAbout::TfrmAbout(QWidget *parent)
    : TfrmRoot(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmAbout>())
{
    ui->setupUi(this);
    registerComponents({
        QStringLiteral("btnOk"),
        QStringLiteral("GroupBox1"),
        QStringLiteral("labProduct"),
        QStringLiteral("labVer"),
        QStringLiteral("labCopy"),
    });
    // The localizers must exist before FormCreate runs, because ApplyLanguageFile uses both
    // pointers, which start out null.
    createLocalizers();
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    guarded(this, [this] { FormCreate(this); });
}

TfrmAbout::~TfrmAbout() = default;

// The localizers with the settings the dialog is designed with, Active last. The three labels
// are the program's own texts and are passed over.
void TfrmAbout::createLocalizers()
{
    smlFormLangRes1 = WindowLocalizers::createForm(
        this, {QStringLiteral("Caption"), QStringLiteral("Hint")},
        {QStringLiteral("labProduct"), QStringLiteral("labVer"), QStringLiteral("labCopy")});
    smlMsgLangRes1 =
        WindowLocalizers::createMessages(this, {QStringLiteral("strInfomation=Information")});
}

void TfrmAbout::FormCreate(QObject *sender)
{
    TfrmRoot::FormCreate(sender);
    ApplyLanguageFile();
    ui->labProduct->setText(QString::fromLatin1(Maker::ProductLabel));
    ui->labVer->setText(QString::fromLatin1(Maker::VersionLabel));
    ui->labCopy->setText(QString::fromUtf8(Maker::CopyrightLine));
}

void TfrmAbout::ApplyLanguageFile()
{
    // Both localizers read the same LanguageFile, so the window texts and the messages come from
    // one language.
    smlFormLangRes1->setLangFileName(LanguageFile);
    smlMsgLangRes1->setLangFileName(LanguageFile);
}

void TfrmAbout::keyPressEvent(QKeyEvent *event)
{
    // "OK" is the cancel button as well: Escape presses it.
    if (event->matches(QKeySequence::Cancel)) {
        // click() emits clicked, which is connected to accept, so Escape closes the dialog as
        // accepted rather than rejected.
        ui->btnOk->click();
        event->accept();
        return;
    }
    // Every other key is handled by the base class.
    TfrmRoot::keyPressEvent(event);
}
