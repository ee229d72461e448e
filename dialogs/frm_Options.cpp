// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frm_Options.h"

#include "app/base/DialogSeams.h"
#include "app/base/ErrorReport.h"
#include "app/settings/HistoryOptions.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "localization/DisplayLanguage.h"
#include "localization/SMLFormLangRes.h"
#include "localization/SMLMsgLangRes.h"
#include "localization/WindowLocalizers.h"
#include "speech/Engine.h"
#include "speech/SpeechOptions.h"
#include "translation/Engines.h"
#include "ui_frm_Options.h"

#include <algorithm>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QToolTip>
#include <QValidator>

namespace {

constexpr int PortMin = 1;
constexpr int ConnectionPage = 1;
constexpr int EnginePage = 2;

// The engines in the order of the list, with the messages that name them.
constexpr Translation::EngineKind EngineKinds[] = {
    Translation::EngineKind::Web,
    Translation::EngineKind::LibreTranslate,
    Translation::EngineKind::OpenAI,
};
constexpr const char *EngineCaptions[] = {"strEngineWeb", "strEngineLibreTranslate",
                                          "strEngineOpenAI"};
constexpr int PortMax = 65535;

// A port number: digits only, at most PortMax. What may still become one (nothing yet, or
// a leading zero) is intermediate; a key that could never lead to one is refused.
class PortValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        if (input.isEmpty())
            return Intermediate;
        if (input.size() > 5 || !std::all_of(input.cbegin(), input.cend(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return Invalid;
        const int value = input.toInt();
        if (value > PortMax)
            return Invalid;
        return value >= PortMin && !input.startsWith(u'0') ? Acceptable : Intermediate;
    }

    void fixup(QString &input) const override
    {
        while (input.size() > 1 && input.startsWith(u'0'))
            input.remove(0, 1);
    }
};

// Red that reads at 4.5:1 or better on the edit's background, light or dark.
QColor warningColour(const QColor &background)
{
    return background.lightness() >= 128 ? QColor(0xa4, 0x00, 0x00) : QColor(0xff, 0x99, 0x99);
}

// Selects the entry that equals name without regard to letter case, or none.
void selectEntry(QComboBox *combo, const QString &name)
{
    combo->setCurrentIndex(combo->findText(name, Qt::MatchFixedString));
}

} // namespace

TfrmOptions::TfrmOptions(QWidget *parent)
    : TfrmRoot(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmOptions>())
{
    ui->setupUi(this);
    registerComponents({
        QStringLiteral("PageControl1"),
        QStringLiteral("tsGeneral"),
        QStringLiteral("chkAutoCopy"),
        QStringLiteral("chkAutoPaste"),
        QStringLiteral("chkKeepHistory"),
        QStringLiteral("chkAnswerFromHistory"),
        QStringLiteral("rgLang"),
        QStringLiteral("labLang"),
        QStringLiteral("cmbLang"),
        QStringLiteral("tsConnection"),
        QStringLiteral("rgProxySettings"),
        QStringLiteral("labAddress"),
        QStringLiteral("edtAddress"),
        QStringLiteral("labPort"),
        QStringLiteral("edtPort"),
        QStringLiteral("labUserName"),
        QStringLiteral("edtUserName"),
        QStringLiteral("labPassword"),
        QStringLiteral("edtPassword"),
        QStringLiteral("rbNoProxy"),
        QStringLiteral("rbManuallyProxy"),
        QStringLiteral("tsEngine"),
        QStringLiteral("labEngine"),
        QStringLiteral("cmbEngine"),
        QStringLiteral("labEngineAddress"),
        QStringLiteral("edtEngineAddress"),
        QStringLiteral("labModel"),
        QStringLiteral("edtModel"),
        QStringLiteral("labApiKey"),
        QStringLiteral("edtApiKey"),
        QStringLiteral("chkUseWhenBlocked"),
        QStringLiteral("tsSpeech"),
        QStringLiteral("labSpeechRate"),
        QStringLiteral("spnSpeechRate"),
        QStringLiteral("labEnglishVoice"),
        QStringLiteral("cmbEnglishVoice"),
        QStringLiteral("labVietnameseVoice"),
        QStringLiteral("cmbVietnameseVoice"),
        QStringLiteral("btnOk"),
        QStringLiteral("btnDefault"),
    });
    createLocalizers();
    connectHandlers();
    guarded(this, [this] { FormCreate(this); });
}

TfrmOptions::~TfrmOptions() = default;

// The localizers with the settings the dialog is designed with, Active last; the first pass
// reads "English.ini" until FormCreate hands them the language file.
void TfrmOptions::createLocalizers()
{
    smlFormLangRes1 = WindowLocalizers::createForm(this, {QStringLiteral("Caption")});
    smlMsgLangRes1 = WindowLocalizers::createMessages(
        this, {QStringLiteral("strInfomation=Information"),
               QStringLiteral("strPortHint=Enter a port number from 1 to 65535."),
               QStringLiteral("strValueTooLong=This entry is too long to be saved: at most "
                              "2047 bytes."),
               QStringLiteral("strValueHasLineBreak=This entry holds a line break, which cannot "
                              "be saved."),
               QStringLiteral("strEngineWeb=The web service"),
               QStringLiteral("strEngineLibreTranslate=LibreTranslate"),
               QStringLiteral("strEngineOpenAI=OpenAI-compatible server")});
}

void TfrmOptions::run(QObject *sender, void (TfrmOptions::*handler)(QObject *))
{
    guarded(this, [this, sender, handler] { (this->*handler)(sender); });
}

void TfrmOptions::connectHandlers()
{
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnDefault, &QPushButton::clicked, this,
            [this] { run(ui->btnDefault, &TfrmOptions::btnDefaultClick); });
    // A radio button runs the handler whenever it becomes checked, by the user or by code.
    for (QRadioButton *rb : {ui->rbNoProxy, ui->rbManuallyProxy})
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool checked) {
            if (checked)
                run(rb, &TfrmOptions::rbNoProxyClick);
        });
    // Only the user's pick: an entry selected from code saves nothing.
    connect(ui->cmbLang, &QComboBox::activated, this,
            [this] { run(ui->cmbLang, &TfrmOptions::cmbLangChange); });
    // Answering from the history needs the history kept.
    connect(ui->chkKeepHistory, &QCheckBox::toggled, ui->chkAnswerFromHistory,
            &QWidget::setEnabled);
    connect(ui->cmbEngine, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [this] { showEngineState(); }); });
    checkPortWhileTyping();
}

// The port takes digits only, up to 65535; what is not yet a port from 1 to 65535 shows in
// the warning colour, and a key the field refuses shows the reason at once.
void TfrmOptions::checkPortWhileTyping()
{
    ui->edtPort->setValidator(new PortValidator(ui->edtPort));
    ui->edtPort->setPlaceholderText(QStringLiteral("%1–%2").arg(PortMin).arg(PortMax));
    connect(ui->edtPort, &QLineEdit::textChanged, this, &TfrmOptions::showPortState);
    connect(ui->edtPort, &QLineEdit::inputRejected, this, [this] {
        QToolTip::showText(ui->edtPort->mapToGlobal(QPoint(0, ui->edtPort->height())),
                           smlMsgLangRes1->GetMsg(QStringLiteral("strPortHint")), ui->edtPort);
    });
}

bool TfrmOptions::portIsValid() const
{
    QString text = ui->edtPort->text();
    int position = 0;
    return ui->edtPort->validator()->validate(text, position) == QValidator::Acceptable;
}

void TfrmOptions::showPortState()
{
    const bool bad = !ui->edtPort->text().isEmpty() && !portIsValid();
    QPalette palette = ui->edtPort->palette();
    palette.setColor(QPalette::Text, bad ? warningColour(palette.color(QPalette::Base))
                                         : QGuiApplication::palette().color(QPalette::Text));
    ui->edtPort->setPalette(palette);
    const QString hint = smlMsgLangRes1->GetMsg(QStringLiteral("strPortHint"));
    ui->edtPort->setToolTip(hint);
    ui->edtPort->setAccessibleDescription(bad ? hint : QString());
}

QList<QLineEdit *> TfrmOptions::proxyEdits() const
{
    return {ui->edtAddress, ui->edtPort, ui->edtUserName, ui->edtPassword};
}

// ---- Creation and showing -----------------------------------------------------------------

void TfrmOptions::FormCreate(QObject *sender)
{
    TfrmRoot::FormCreate(sender);
    ui->PageControl1->setCurrentIndex(0);
    fillLanguageList();
    for (const Translation::EngineKind kind : EngineKinds)
        ui->cmbEngine->addItem(QString(), Translation::engineName(kind));
    fillVoiceLists();
    LanguageFile = DisplayLanguage::resolve(SettingsFile);
    ApplyLanguageFile();
}

QStringList TfrmOptions::ListLanguages()
{
    return DisplayLanguage::list();
}

// The base names of the language files, in the order the folder lists them.
void TfrmOptions::fillLanguageList()
{
    ui->cmbLang->addItems(ListLanguages());
}

// A port that is no port is never written; an empty field says that there is none.
QString TfrmOptions::portToSave() const
{
    return portIsValid() ? ui->edtPort->text() : QString();
}

QString TfrmOptions::chosenLanguage() const
{
    return ui->cmbLang->currentText();
}

void TfrmOptions::ApplyLanguageFile()
{
    smlFormLangRes1->setLangFileName(LanguageFile);
    smlMsgLangRes1->setLangFileName(LanguageFile);
    for (int i = 0; i < ui->cmbEngine->count(); ++i)
        ui->cmbEngine->setItemText(i, smlMsgLangRes1->GetMsg(QLatin1String(EngineCaptions[i])));
    showPortState();
    fitLabels();
}

// The dialog's layout gives each caption the room of its wording in the new language, and
// the dialog grows where the designed size is too small. It runs now, on the page not shown
// too, so that the places are those of the new wording at once.
void TfrmOptions::fitLabels()
{
    settleLayout();
}

void TfrmOptions::showEvent(QShowEvent *event)
{
    TfrmRoot::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        if (const QWidget *owner = parentWidget()) {
            QRect frame = frameGeometry();
            frame.moveCenter(owner->window()->frameGeometry().center());
            move(frame.topLeft());
        }
    }
    // Restoring a minimized window is no new showing.
    if (!event->spontaneous())
        run(this, &TfrmOptions::FormShow);
}

void TfrmOptions::FormShow(QObject *)
{
    ShowSettings();
}

void TfrmOptions::ShowSettings()
{
    ui->chkAutoPaste->setChecked(Params.AutoPaste);
    ui->chkAutoCopy->setChecked(Params.AutoCopy);
    selectEntry(ui->cmbLang, Params.DisplayLanguage);
    if (Params.NoProxy) {
        ui->rbNoProxy->setChecked(true);
        ui->rbManuallyProxy->setChecked(false);
        for (QLineEdit *edit : proxyEdits())
            edit->clear();
    } else {
        ui->rbNoProxy->setChecked(false);
        ui->rbManuallyProxy->setChecked(true);
        ui->edtAddress->setText(Params.Address);
        ui->edtPort->setText(Params.Port);
        ui->edtUserName->setText(Params.UserName);
        ui->edtPassword->setText(Params.Password);
    }
    rbNoProxyClick(this);
    showHistoryOptions();
    showEngineOptions();
    showSpeechOptions();
}

// ---- Handlers -----------------------------------------------------------------------------

void TfrmOptions::rbNoProxyClick(QObject *)
{
    if (ui->rbNoProxy->isChecked())
        setProxyEdits(true, QPalette::Window);
    if (ui->rbManuallyProxy->isChecked())
        setProxyEdits(false, QPalette::Base);
}

// All read-only flags first, then all colours: the system's dialog face for edits that take
// no input, its edit background for those that do.
void TfrmOptions::setProxyEdits(bool readOnly, QPalette::ColorRole background)
{
    const QList<QLineEdit *> edits = proxyEdits();
    for (QLineEdit *edit : edits)
        edit->setReadOnly(readOnly);
    const QColor colour = QGuiApplication::palette().color(background);
    for (QLineEdit *edit : edits) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, colour);
        edit->setPalette(palette);
    }
}

void TfrmOptions::btnDefaultClick(QObject *)
{
    ui->chkAutoPaste->setChecked(false);
    ui->chkAutoCopy->setChecked(false);
    selectEntry(ui->cmbLang, QStringLiteral("English"));
    ui->rbNoProxy->setChecked(true);
    ui->rbManuallyProxy->setChecked(false);
    ui->chkKeepHistory->setChecked(true);
    ui->chkAnswerFromHistory->setChecked(true);
    ui->cmbEngine->setCurrentIndex(0);
    ui->chkUseWhenBlocked->setChecked(false);
    ui->spnSpeechRate->setValue(Speech::NormalRate);
    ui->cmbEnglishVoice->setCurrentIndex(0);
    ui->cmbVietnameseVoice->setCurrentIndex(0);
}

void TfrmOptions::cmbLangChange(QObject *)
{
    if (!textsCanBeKept())
        return;
    SaveSettings();
    LanguageFile = DisplayLanguage::resolve(SettingsFile);
    ApplyLanguageFile();
}

void TfrmOptions::SaveSettings()
{
    using namespace Settings;
    writeInteger(SettingsFile, Keys::Translator, 0);
    writeSwitch(SettingsFile, Keys::AutoPaste, ui->chkAutoPaste->isChecked());
    writeSwitch(SettingsFile, Keys::AutoCopy, ui->chkAutoCopy->isChecked());
    writeText(SettingsFile, Keys::DisplayLanguage, chosenLanguage());
    writeSwitch(SettingsFile, Keys::NoProxy, ui->rbNoProxy->isChecked());
    writeText(SettingsFile, Keys::Address, ui->edtAddress->text());
    writeText(SettingsFile, Keys::Port, portToSave());
    writeText(SettingsFile, Keys::UserName, ui->edtUserName->text());
    writeProxyPassword(SettingsFile, ui->edtPassword->text());
    saveHistoryOptions();
    saveEngineOptions();
    saveSpeechOptions();
}

// ---- The translation service --------------------------------------------------------------

Translation::EngineKind TfrmOptions::chosenEngine() const
{
    const int index = ui->cmbEngine->currentIndex();
    return index > 0 ? EngineKinds[index] : Translation::EngineKind::Web;
}

void TfrmOptions::showEngineOptions()
{
    using namespace Settings;
    const Translation::EngineKind kind =
        Translation::engineKindNamed(readText(SettingsFile, Keys::EngineKind))
            .value_or(Translation::EngineKind::Web);
    ui->edtEngineAddress->setText(readText(SettingsFile, Keys::EngineAddress));
    ui->edtModel->setText(readText(SettingsFile, Keys::EngineModel));
    ui->chkUseWhenBlocked->setChecked(readSwitch(SettingsFile, Keys::EngineWhenBlocked));
    // The keyring is asked for the key only when an engine that takes one is chosen.
    m_apiKeyShown.reset();
    ui->edtApiKey->clear();
    const int index = int(std::find(std::begin(EngineKinds), std::end(EngineKinds), kind) -
                          std::begin(EngineKinds));
    if (ui->cmbEngine->currentIndex() == index)
        showEngineState();
    else
        ui->cmbEngine->setCurrentIndex(index);
}

// An engine of the user's own shows where it usually listens while its address is empty.
void TfrmOptions::showEngineState()
{
    const Translation::EngineKind kind = chosenEngine();
    const bool own = kind != Translation::EngineKind::Web;
    ui->edtEngineAddress->setPlaceholderText(own ? Translation::defaultAddress(kind) : QString());
    if (own && !m_apiKeyShown) {
        m_apiKeyShown = Settings::readEngineApiKey(SettingsFile);
        ui->edtApiKey->setText(*m_apiKeyShown);
    }
}

// The key goes to the keyring only when it was shown and changed, so that a key never read
// from the keyring is never overwritten.
void TfrmOptions::saveEngineOptions()
{
    using namespace Settings;
    writeText(SettingsFile, Keys::EngineKind, Translation::engineName(chosenEngine()));
    writeText(SettingsFile, Keys::EngineAddress, ui->edtEngineAddress->text());
    writeText(SettingsFile, Keys::EngineModel, ui->edtModel->text());
    writeSwitch(SettingsFile, Keys::EngineWhenBlocked, ui->chkUseWhenBlocked->isChecked());
    if (m_apiKeyShown && *m_apiKeyShown != ui->edtApiKey->text()) {
        writeEngineApiKey(SettingsFile, ui->edtApiKey->text());
        m_apiKeyShown = ui->edtApiKey->text();
    }
}

// ---- Speech ------------------------------------------------------------------------------

// Each language lists its installed voices, its usual voice first; a choice is offered only
// where there is more than one.
void TfrmOptions::fillVoiceLists()
{
    for (const auto &[combo, language] :
         {std::pair{ui->cmbEnglishVoice, "en"}, std::pair{ui->cmbVietnameseVoice, "vi"}}) {
        const QList<Speech::Voice> voices = Speech::voicesFor(QLatin1String(language));
        for (qsizetype i = 0; i < voices.size(); ++i) {
            const Speech::Voice &voice = voices[i];
            // The usual voice is kept as no choice, so that it follows the synthesizer's.
            combo->addItem(QString(voice.name).replace(u'_', u' '),
                           i == 0 ? QString() : voice.identifier);
        }
        combo->setEnabled(voices.size() > 1);
    }
}

void TfrmOptions::showSpeechOptions()
{
    ui->spnSpeechRate->setValue(Speech::readRate(SettingsFile));
    for (const auto &[combo, language] :
         {std::pair{ui->cmbEnglishVoice, "en"}, std::pair{ui->cmbVietnameseVoice, "vi"}})
        combo->setCurrentIndex(
            std::max(0, combo->findData(Speech::readVoice(SettingsFile, QLatin1String(language)))));
}

void TfrmOptions::saveSpeechOptions()
{
    Speech::writeRate(SettingsFile, ui->spnSpeechRate->value());
    for (const auto &[combo, language] :
         {std::pair{ui->cmbEnglishVoice, "en"}, std::pair{ui->cmbVietnameseVoice, "vi"}})
        if (combo->count() > 0)
            Speech::writeVoice(SettingsFile, QLatin1String(language),
                               combo->currentData().toString());
}

// ---- The history's choices ----------------------------------------------------------------

void TfrmOptions::showHistoryOptions()
{
    const History::Options options = History::loadOptions(SettingsFile);
    ui->chkKeepHistory->setChecked(options.keep);
    ui->chkAnswerFromHistory->setChecked(options.answerFromHistory);
    ui->chkAnswerFromHistory->setEnabled(options.keep);
}

void TfrmOptions::saveHistoryOptions()
{
    History::saveOptions(SettingsFile,
                         {ui->chkKeepHistory->isChecked(), ui->chkAnswerFromHistory->isChecked()});
}

// ---- Closing ------------------------------------------------------------------------------

void TfrmOptions::FormClose(QObject *, CloseAction &action)
{
    QLineEdit *missing = nullptr;
    if (ui->rbManuallyProxy->isChecked()) {
        if (ui->edtAddress->text().isEmpty())
            missing = ui->edtAddress;
        else if (!portIsValid()) // empty, or not a port from 1 to 65535
            missing = ui->edtPort;
    }
    if (missing) {
        ui->PageControl1->setCurrentIndex(ConnectionPage);
        missing->setFocus();
        action = CloseAction::caNone;
        return;
    }
    if (!textsCanBeKept()) {
        action = CloseAction::caNone;
        return;
    }
    SaveSettings();
}

// The settings file keeps a value whole only up to its length limit and on one line. A text
// beyond that is refused here, before anything is written, rather than saved cut short: the
// first such edit is shown with a message saying why.
bool TfrmOptions::textsCanBeKept()
{
    QList<QLineEdit *> edits = proxyEdits();
    const qsizetype engineEdits = edits.size();
    edits << ui->edtEngineAddress << ui->edtModel << ui->edtApiKey;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        QLineEdit *edit = edits[i];
        const IniFile::ValueProblem problem = IniFile::problemWith(edit->text());
        if (problem == IniFile::ValueProblem::None)
            continue;
        ui->PageControl1->setCurrentIndex(i < engineEdits ? ConnectionPage : EnginePage);
        edit->setFocus();
        MessageBox::critical(this, QGuiApplication::applicationDisplayName(),
                             smlMsgLangRes1->GetMsg(problem == IniFile::ValueProblem::TooLong
                                                        ? QStringLiteral("strValueTooLong")
                                                        : QStringLiteral("strValueHasLineBreak")));
        return false;
    }
    return true;
}

void TfrmOptions::done(int result)
{
    // The check may show a message box, which runs an event loop of its own; a close request
    // that arrives meanwhile must not start a second one.
    if (m_closing)
        return;
    const QScopedValueRollback closing(m_closing, true);
    // A refused check keeps the dialog open; so does a failed save, which the error report
    // has shown by then.
    CloseAction action = CloseAction::caHide;
    if (!guarded(this, [this, &action] { FormClose(this, action); }) ||
        action == CloseAction::caNone)
        return;
    TfrmRoot::done(result);
}

void TfrmOptions::keyPressEvent(QKeyEvent *event)
{
    // Neither button is the dialog's cancel or default button: Escape does nothing, and
    // Enter presses only a button that has the focus.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        event->accept();
        return;
    }
    TfrmRoot::keyPressEvent(event);
}
