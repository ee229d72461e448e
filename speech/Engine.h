// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QByteArray>
#include <QList>
#include <QString>

// The speech synthesizer of the system (espeak-ng), which needs no network. It keeps one state
// for the whole process, so every call here takes one lock: a call waits while another thread
// synthesizes, at most for the piece being synthesized (a cancel ends that within one block).
namespace Speech {

// Words a minute: the synthesizer's range and its usual pace.
inline constexpr int MinRate = 80;
inline constexpr int MaxRate = 450;
inline constexpr int NormalRate = 175;

// Sound as the synthesizer gives it: 16-bit signed samples, one channel, this many a second
// (known once the synthesizer is ready).
int sampleRate();

// Whether the synthesizer and its voice data are there: an empty text when they are, else
// what is wrong, in English, for a log or the command line.
QString readiness();

// The package that holds the voices, for the messages that name what to install.
inline constexpr const char *VoicesPackage = "espeak-ng-data";

struct Voice
{
    QString name;       // as the synthesizer shows it ("Vietnamese_(Northern)")
    QString identifier; // what selects it ("aav/vi"); empty for the language's usual voice
};

// The installed voices that speak language ("en" or "vi"), the language's usual voice first.
QList<Voice> voicesFor(const QString &language);

struct Synthesis
{
    bool ok = false;
    bool cancelled = false;
    QString problem;       // why nothing was synthesized, in English
    QString voiceLanguage; // the language of the voice that spoke, as the synthesizer reports it
};

// Synthesizes text with the voice (an identifier from voicesFor, or a language for its usual
// voice) at rate words a minute; each block of samples goes to take as it is made, which
// returns false to cancel. Text is spoken as it stands: no markup is read.
Synthesis synthesize(const QString &text, const QString &voice, int rate,
                     const std::function<bool(const QByteArray &pcm)> &take);

} // namespace Speech
