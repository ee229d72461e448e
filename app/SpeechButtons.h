// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "speech/Speaker.h"

#include <array>
#include <functional>
#include <QObject>
#include <QStringList>

class QShortcut;
class QTextEdit;
class QToolButton;
class QWidget;

// The speaker buttons beside the two panes. The source pane is spoken in the source language of
// the direction, the result pane in the target language; the button of the pane being spoken
// stays down, and pressing it again, or Escape, stops. The sentence being heard is marked in its
// pane. Each button stands at the pane's column of small buttons, one place beyond its last
// (the source pane's above Open, the result pane's below Print), and follows them as the window
// changes size.
class SpeechButtons final : public QObject
{
    Q_OBJECT
public:
    struct Side
    {
        QTextEdit *pane;
        QWidget *neighbour; // the small button the speaker button keeps beside
        int offset;         // its place from the neighbour's, in pixels down
    };
    // languageOf gives "en" or "vi" for a pane (0 the source, 1 the result); msg a text of the
    // window's messages.
    SpeechButtons(QWidget *window, std::array<Side, 2> sides,
                  std::function<QString(int pane)> languageOf,
                  std::function<QString(const char *name)> msg,
                  std::function<QString()> settingsFile);

    // Named "btnSpeak" (the source pane's) and "btnSpeak2", created with this object.
    static QStringList componentNames();
    // The window's messages that the buttons use, with their English texts.
    static QStringList messages();
    // The sound output of every speaker made from now on: the tests' own in place of the
    // sound device's; an empty function for the sound device again.
    static void setOutputForTesting(Speech::Speaker::OutputMaker makeOutput);

    QToolButton *button(int pane) const { return m_buttons[size_t(pane)]; }
    // Speaks the pane, or stops when it is being spoken.
    void toggle(int pane);
    void stop();
    bool isSpeaking() const { return m_speaker->isSpeaking(); }
    Speech::Speaker *speaker() const { return m_speaker; }
    // Names and tips in the display language, after the window's localizers took it.
    void applyLanguage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void showState();
    void mark(qsizetype from, qsizetype length);
    void failed(Speech::Failure failure);

    QWidget *m_window;
    std::array<Side, 2> m_sides;
    std::array<QToolButton *, 2> m_buttons{};
    std::array<QString, 2> m_hints;
    std::function<QString(int)> m_languageOf;
    std::function<QString(const char *)> m_msg;
    std::function<QString()> m_settingsFile;
    Speech::Speaker *m_speaker;
    QShortcut *m_escape;
    int m_speaking = -1; // the pane being spoken
};
