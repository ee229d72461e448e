// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <QByteArray>
#include <QObject>
#include <QString>

namespace Speech {

// Where spoken sound goes: 16-bit signed samples, one channel. The speaker writes sound as it
// is synthesized; tests put an output of their own in place of the sound device's.
class AudioOutput : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Makes the output ready for sound at sampleRate; false, with what is wrong, when there
    // is no device to play on.
    virtual bool open(int sampleRate, QString *problem) = 0;
    // Plays pcm after what was written before.
    virtual void write(const QByteArray &pcm) = 0;
    // No more sound follows: drained() comes once what was written has played.
    virtual void finish() = 0;
    // Ends at once; what was written and not yet played is dropped, and no drained() follows.
    virtual void stop() = 0;

signals:
    // So many more bytes went to the device (the speaker synthesizes only so far ahead).
    void played(qint64 bytes);
    void drained();
    // The device went away while playing.
    void failed(const QString &problem);
};

// The desktop's default sound output, through Qt Multimedia (the sound server the desktop
// runs: PipeWire or PulseAudio).
std::unique_ptr<AudioOutput> systemOutput();

// Takes all sound at once and plays nothing: for runs where nobody listens.
class NullAudioOutput : public AudioOutput
{
    Q_OBJECT
public:
    using AudioOutput::AudioOutput;
    bool open(int sampleRate, QString *problem) override;
    void write(const QByteArray &pcm) override;
    void finish() override;
    void stop() override;

    int sampleRate() const { return m_sampleRate; }
    qint64 bytesWritten() const { return m_bytes; }

private:
    int m_sampleRate = 0;
    qint64 m_bytes = 0;
};

} // namespace Speech
