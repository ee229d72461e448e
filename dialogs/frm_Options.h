// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/frm_Root.h"

#include <memory>
#include <optional>
#include <QStringList>

class QLineEdit;
class TsmlFormLangRes;
class TsmlMsgLangRes;

namespace Translation {
enum class EngineKind;
}

namespace Ui {
class frmOptions;
}

// What a close handler decides: caNone keeps the window open.
enum class CloseAction
{
    caNone,
    caHide
};

// The Options dialog: automatic paste and copy, the display language, the proxy, the
// translation service (the engine, its address, model and API key, kept in the keyring) and
// speech (the rate, and the voice of each language where more than one is installed). It has
// no cancel: every way of closing it (its "&OK", the close box, the system's close keystroke)
// runs the same check and then saves every setting. Picking a language saves at once and
// re-localizes the dialog. A text the settings file cannot keep whole is refused with a
// message before anything is saved.
class TfrmOptions final : public TfrmRoot
{
    Q_OBJECT
public:
    // The dialog opens centred on its parent's window, or on the screen without one.
    explicit TfrmOptions(QWidget *parent = nullptr);
    ~TfrmOptions() override;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormClose(QObject *sender, CloseAction &action);
    void ShowSettings();
    // Writes every key of the dialog from the controls, never from Params; throws on the first
    // write that fails, leaving the keys before it written.
    void SaveSettings();
    void ApplyLanguageFile();
    QStringList ListLanguages();
    void rbNoProxyClick(QObject *sender);
    void btnDefaultClick(QObject *sender);
    void cmbLangChange(QObject *sender);

    TsmlFormLangRes *smlFormLangRes1 = nullptr;
    TsmlMsgLangRes *smlMsgLangRes1 = nullptr;

public slots:
    // accept() and reject() end here too: the close check decides whether the dialog goes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createLocalizers();
    void connectHandlers();
    void fillLanguageList();
    QString chosenLanguage() const;
    void checkPortWhileTyping();
    bool portIsValid() const;
    void showPortState();
    QString portToSave() const;
    void run(QObject *sender, void (TfrmOptions::*handler)(QObject *));
    void setProxyEdits(bool readOnly, QPalette::ColorRole background);
    void fitLabels();
    bool textsCanBeKept();
    QList<QLineEdit *> proxyEdits() const;
    void showHistoryOptions();
    void saveHistoryOptions();
    Translation::EngineKind chosenEngine() const;
    void showEngineOptions();
    void showEngineState();
    void saveEngineOptions();
    void fillVoiceLists();
    void showSpeechOptions();
    void saveSpeechOptions();

    std::unique_ptr<Ui::frmOptions> ui;
    bool m_placed = false;
    bool m_closing = false;
    // The API key as read for the page; nothing while it has not been read.
    std::optional<QString> m_apiKeyShown;
};
