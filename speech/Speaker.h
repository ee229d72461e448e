// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "speech/AudioOutput.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QList>
#include <QObject>
#include <QString>
#include <thread>

namespace Speech {

// Why a text could not be spoken.
enum class Failure
{
    NoVoices,      // the synthesizer's voice data is missing (VoicesPackage)
    NoSoundDevice, // nothing to play on
};

// Speaks a text sentence by sentence: a worker thread synthesizes one piece after the other and
// hands each block of sound to the output as it is made, so the first words are heard while the
// rest is still to be synthesized. It synthesizes only a few seconds ahead of what has played.
class Speaker final : public QObject
{
    Q_OBJECT
public:
    using OutputMaker = std::function<std::unique_ptr<AudioOutput>()>;

    // Each text goes to a fresh output from makeOutput; the sound device's by default.
    explicit Speaker(QObject *parent = nullptr, OutputMaker makeOutput = systemOutput);
    ~Speaker() override;

    // Stops what is being spoken and speaks text with the voice (an identifier from voicesFor,
    // or a language for its usual voice) at rate words a minute. A blank text says nothing.
    // A failure shows as failed(), never as a wait.
    void say(const QString &text, const QString &voice, int rate);
    // Ends the speech at once; finished() follows when something was being spoken.
    void stop();
    bool isSpeaking() const { return m_output != nullptr; }
    // The language the voice reported for the last text ("vi" for the Vietnamese voice).
    QString voiceLanguage() const { return m_voiceLanguage; }

signals:
    // The first block of sound reached the output.
    void firstSound();
    // The piece of the text, by place, whose sound now goes to the output.
    void speaking(qsizetype from, qsizetype length);
    // Spoken to the end, or stopped.
    void finished();
    // Nothing is spoken; detail says why, in English.
    void failed(Speech::Failure failure, const QString &detail);

private:
    void take(quint64 generation, const QByteArray &pcm);
    void pieceBegins(quint64 generation, qsizetype from, qsizetype length);
    void synthesized(quint64 generation, const QString &voiceLanguage, const QString &problem);
    void end();
    void dropOutput();
    void joinWorker();

    OutputMaker m_makeOutput;
    std::unique_ptr<AudioOutput> m_output;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_played{0};
    quint64 m_generation = 0;
    bool m_heard = false;
    // Where each piece's sound begins among the bytes written, until it has played.
    struct Mark
    {
        qint64 offset;
        qsizetype from;
        qsizetype length;
    };
    QList<Mark> m_marks;
    qint64 m_written = 0;
    qint64 m_playedHere = 0;
    QString m_voiceLanguage;
};

} // namespace Speech

Q_DECLARE_METATYPE(Speech::Failure)
