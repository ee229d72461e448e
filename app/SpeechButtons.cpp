// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SpeechButtons.h"

#include "app/base/DialogSeams.h"
#include "app/base/Icons.h"
#include "speech/Engine.h"
#include "speech/SpeechOptions.h"

#include <QEvent>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>

namespace {

Speech::Speaker::OutputMaker &outputForTesting()
{
    // One function-local static shared by every SpeechButtons built afterwards; while it is empty,
    // the constructor hands the speaker Speech::systemOutput.
    static Speech::Speaker::OutputMaker maker;
    return maker;
}

// These arrays are indexed by pane, 0 for the source and 1 for the result, and must each hold two
// entries for the loops of two below.
constexpr const char *ButtonNames[] = {"btnSpeak", "btnSpeak2"};
// F7 speaks the source pane, F8 the result pane: keys no pane takes, in every keyboard layout.
constexpr Qt::Key Keys[] = {Qt::Key_F7, Qt::Key_F8};
// Message names for the buttons' accessible names while their pane is not being spoken.
constexpr const char *Names[] = {"strSpeakSource", "strSpeakTranslation"};
// The tips as designed; the language files give them in the display language.
constexpr const char *Hints[] = {"Speak (F7)", "Speak (F8)"};

} // namespace

SpeechButtons::SpeechButtons(QWidget *window, std::array<Side, 2> sides,
                             std::function<QString(int)> languageOf,
                             std::function<QString(const char *)> msg,
                             std::function<QString()> settingsFile)
    : QObject(window), m_window(window), m_sides(sides), m_languageOf(std::move(languageOf)),
      m_msg(std::move(msg)), m_settingsFile(std::move(settingsFile)),
      m_speaker(new Speech::Speaker(
          this, outputForTesting() ? outputForTesting()
                                   : Speech::Speaker::OutputMaker(Speech::systemOutput))),
      m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), window))
{
    const QIcon icon = loadIcon("speak");
    for (int i = 0; i < 2; ++i) {
        auto *button = new QToolButton(window);
        button->setObjectName(QLatin1String(ButtonNames[i]));
        // The button records the index of its pane.
        button->setProperty("Tag", i);
        button->setFixedSize(25, 25);
        button->setIconSize(QSize(16, 16));
        button->setIcon(icon);
        button->setAutoRaise(true);
        // Checkable so the pane being spoken shows as down; every click ends in showState through
        // toggle, which overwrites the checked state the click itself set.
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        button->setToolTip(QLatin1String(Hints[i]));
        // Down while its pane is spoken: a click toggles, and the state follows the speech.
        connect(button, &QToolButton::clicked, this, [this, i] { toggle(i); });
        auto *key = new QShortcut(QKeySequence(Keys[i]), window);
        // F7 and F8 click the button, so a key and a click take the same path through toggle.
        connect(key, &QShortcut::activated, button, &QAbstractButton::click);
        m_buttons[size_t(i)] = button;
        // The neighbour's moves, resizes and shows reach eventFilter, which moves both buttons
        // again.
        sides[size_t(i)].neighbour->installEventFilter(this);
    }
    // Escape starts disabled so that, while nothing is spoken, it reaches the window's other
    // handlers; showState enables it during speech.
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &SpeechButtons::stop);
    connect(m_speaker, &Speech::Speaker::finished, this, [this] {
        // A length of 0 removes the sentence mark from both panes.
        mark(0, 0);
        m_speaking = -1;
        showState();
    });
    connect(m_speaker, &Speech::Speaker::speaking, this, &SpeechButtons::mark);
    connect(m_speaker, &Speech::Speaker::failed, this,
            [this](Speech::Failure failure) { failed(failure); });
    place();
}

QStringList SpeechButtons::componentNames()
{
    return {QLatin1String(ButtonNames[0]), QLatin1String(ButtonNames[1])};
}

QStringList SpeechButtons::messages()
{
    return {
        QStringLiteral("strSpeakSource=Speak source text"),
        QStringLiteral("strSpeakTranslation=Speak translation"),
        QStringLiteral("strStopSpeaking=Stop speaking (Esc)"),
        QStringLiteral("strNoSoundDevice=No sound device was found, so the text cannot be "
                       "spoken. Connect speakers or headphones, or start the desktop's sound "
                       "service, and try again."),
        QStringLiteral("strNoVoices=The voices for speech are not installed. Install the "
                       "package %1 and try again."),
    };
}

void SpeechButtons::setOutputForTesting(Speech::Speaker::OutputMaker makeOutput)
{
    outputForTesting() = std::move(makeOutput);
}

void SpeechButtons::toggle(int pane)
{
    // Read before stop(), which resets m_speaking to -1.
    const bool same = m_speaking == pane;
    stop();
    if (same) {
        showState();
        return;
    }
    const QString text = m_sides[size_t(pane)].pane->toPlainText();
    const QString language = m_languageOf(pane);
    const Speech::Choice choice = Speech::choiceFor(m_settingsFile(), language);
    // The pane is set before say() so that a failure reported during the call resets it; if
    // nothing started speaking, no pane stays marked as spoken.
    m_speaking = pane;
    m_speaker->say(text, choice.voice, choice.rate);
    if (!m_speaker->isSpeaking())
        m_speaking = -1;
    showState();
}

void SpeechButtons::stop()
{
    // The speaker is stopped unconditionally; the early return only skips refreshing the buttons
    // when no pane was being spoken.
    m_speaker->stop();
    // Every translation stops the speech: when none is heard, the buttons are as they are
    // (telling the accessibility bus their names again cost as much as a short translation).
    if (m_speaking < 0)
        return;
    m_speaking = -1;
    showState();
}

void SpeechButtons::showState()
{
    for (int i = 0; i < 2; ++i) {
        QToolButton *button = m_buttons[size_t(i)];
        const bool speaking = m_speaking == i;
        button->setChecked(speaking);
        // While its pane is spoken, the button's tip and name offer stopping; otherwise it shows
        // the stored hint and its pane's own name.
        button->setToolTip(speaking ? m_msg("strStopSpeaking") : m_hints[size_t(i)]);
        button->setAccessibleName(speaking ? m_msg("strStopSpeaking") : m_msg(Names[i]));
    }
    // Escape is live only while some pane is being spoken.
    m_escape->setEnabled(m_speaking >= 0);
}

void SpeechButtons::applyLanguage()
{
    for (int i = 0; i < 2; ++i)
        m_hints[size_t(i)] = m_buttons[size_t(i)]->toolTip();
    showState();
}

// The sentence being heard, marked without touching the user's cursor or selection.
void SpeechButtons::mark(qsizetype from, qsizetype length)
{
    // Each call rebuilds the extra selections of both panes, so only the spoken pane can carry a
    // mark and an earlier sentence's mark is gone.
    for (int i = 0; i < 2; ++i) {
        QTextEdit *pane = m_sides[size_t(i)].pane;
        QList<QTextEdit::ExtraSelection> marks;
        if (i == m_speaking && length > 0) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(pane->document());
            mark.cursor.setPosition(int(from));
            mark.cursor.setPosition(
                int(std::min<qsizetype>(from + length, pane->document()->characterCount() - 1)),
                QTextCursor::KeepAnchor);
            QColor colour = pane->palette().color(QPalette::Highlight);
            // An alpha of 60 of 255 tints the sentence while the text stays readable.
            colour.setAlpha(60);
            mark.format.setBackground(colour);
            marks << mark;
        }
        pane->setExtraSelections(marks);
    }
}

void SpeechButtons::failed(Speech::Failure failure)
{
    // The buttons go back up before the warning is shown.
    m_speaking = -1;
    showState();
    const QString text = failure == Speech::Failure::NoVoices
                             ? m_msg("strNoVoices").arg(QLatin1String(Speech::VoicesPackage))
                             : m_msg("strNoSoundDevice");
    MessageBox::warning(m_window, m_msg("strInfomation"), text);
}

bool SpeechButtons::eventFilter(QObject *watched, QEvent *event)
{
    // A move, resize or show of either neighbour places both buttons again; the base result is
    // returned so the event still reaches the neighbour.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::Show)
        place();
    return QObject::eventFilter(watched, event);
}

void SpeechButtons::place()
{
    for (int i = 0; i < 2; ++i) {
        const QWidget *neighbour = m_sides[size_t(i)].neighbour;
        // The button takes the neighbour's x and sits offset pixels below its y; a negative offset
        // puts it above.
        m_buttons[size_t(i)]->move(neighbour->x(), neighbour->y() + m_sides[size_t(i)].offset);
    }
}
