// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/AudioOutput.h"

#include <algorithm>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTimer>

namespace Speech {

namespace {

// A fixed margin added to every drain wait, on top of the estimate of the sound the device still
// holds.
constexpr qint64 DeviceDelayMs = 150;

// The sound not yet played, which the sink pulls as the device wants it.
class PcmQueue final : public QIODevice
{
public:
    using QIODevice::QIODevice;

    // Appends at the back; readyRead tells the pulling sink there is data again after the queue
    // ran dry.
    void append(const QByteArray &pcm)
    {
        m_data.append(pcm);
        emit readyRead();
    }
    void clear() { m_data.clear(); }
    bool isEmpty() const { return m_data.isEmpty(); }
    // Sequential: bytes that are read are gone, and there is no position to seek to.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() + QIODevice::bytesAvailable(); }
    std::function<void(qint64)> onRead;

protected:
    // Hands out at most what is queued and drops it from the front; each read of one or more bytes
    // is reported through onRead.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_data.size());
        memcpy(data, m_data.constData(), size_t(n));
        m_data.remove(0, n);
        if (n > 0 && onRead)
            onRead(n);
        return n;
    }
    // Writing through the QIODevice interface always fails; sound only enters through append.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

class SystemOutput final : public AudioOutput
{
public:
    bool open(int sampleRate, QString *problem) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            *problem = QStringLiteral("There is no sound device.");
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // Mono 16-bit sound at the synthesizer's own rate must be supported as it is; no other
        // format is tried, so an unsupported rate makes open fail.
        if (!device.isFormatSupported(format)) {
            *problem = QStringLiteral("The sound device %1 does not play %2 Hz sound.")
                           .arg(device.description())
                           .arg(sampleRate);
            return false;
        }
        m_sampleRate = sampleRate;
        // The sink and the queue are children of this output and are deleted with it.
        m_sink = new QAudioSink(device, format, this);
        m_queue = new PcmQueue(this);
        // played counts bytes the sink pulled from the queue, not bytes already heard; the device
        // may still be holding them.
        m_queue->onRead = [this](qint64 n) { emit played(n); };
        m_queue->open(QIODevice::ReadOnly);
        // Connected before start, so that the state changes caused by starting are followed too.
        connect(m_sink, &QAudioSink::stateChanged, this, [this] { followState(); });
        m_sink->start(m_queue);
        if (m_sink->error() == QAudio::OpenError || m_sink->state() == QAudio::StoppedState) {
            *problem = QStringLiteral("The sound device %1 could not be opened.")
                           .arg(device.description());
            return false;
        }
        return true;
    }

    void write(const QByteArray &pcm) override
    {
        if (!m_queue)
            return;
        // The clock starts at the first write and not at open, because playing begins with the
        // first sound.
        if (!m_clock.isValid())
            m_clock.start();
        m_written += pcm.size();
        m_queue->append(pcm);
    }

    void finish() override
    {
        m_finishing = true;
        followState();
    }

    void stop() override
    {
        m_finishing = false;
        if (m_sink) {
            // Disconnecting first keeps the state change that stop causes from reaching
            // followState.
            m_sink->disconnect(this);
            m_sink->stop();
        }
        if (m_queue)
            m_queue->clear();
    }

private:
    void followState()
    {
        if (!m_sink)
            return;
        // Either error ends playing: the output stops itself and reports the problem once through
        // failed.
        if (m_sink->error() == QAudio::OpenError || m_sink->error() == QAudio::FatalError) {
            stop();
            emit failed(QStringLiteral("The sound device stopped playing."));
            return;
        }
        // Drained needs all three conditions: finish was called, the queue is empty and the sink
        // went idle for want of data. Until then, each later state change checks again.
        if (!m_finishing || !m_queue->isEmpty() || m_sink->state() != QAudio::IdleState)
            return;
        // The device still holds what it took last, up to its buffer: the sound plays in real
        // time from the first write, so what remains is the sound's length less the time gone
        // (never more than the buffer), and a little for the device's own delay.
        m_finishing = false;
        // Two bytes per sample on one channel: at 22050 Hz that is 44100 bytes a second, so 441000
        // bytes written are 10000 ms of sound.
        const qint64 bytesPerSecond = 2 * qint64(m_sampleRate);
        const qint64 soundMs = bytesPerSecond > 0 ? m_written * 1000 / bytesPerSecond : 0;
        const qint64 bufferMs =
            bytesPerSecond > 0 ? m_sink->bufferSize() * 1000 / bytesPerSecond : 0;
        const qint64 gone = m_clock.isValid() ? m_clock.elapsed() : soundMs;
        // For example, 10000 ms of sound, 9600 ms gone since the first write and a 200 ms buffer
        // give clamp(400, 0, 200) = 200, plus 150, for a 350 ms wait.
        const qint64 remaining = std::clamp<qint64>(soundMs - gone, 0, bufferMs) + DeviceDelayMs;
        // With this output as the context object, the callback does not run if the output is
        // deleted first.
        QTimer::singleShot(int(remaining), this, [this] {
            stop();
            emit drained();
        });
    }

    QAudioSink *m_sink = nullptr;
    PcmQueue *m_queue = nullptr;
    int m_sampleRate = 0;
    bool m_finishing = false;
    QElapsedTimer m_clock; // since the first sound went to the device
    // The total of bytes queued since open, which serves as the sound's length in the drain
    // estimate.
    qint64 m_written = 0;
};

} // namespace

std::unique_ptr<AudioOutput> systemOutput()
{
    return std::make_unique<SystemOutput>();
}

bool NullAudioOutput::open(int sampleRate, QString *)
{
    m_sampleRate = sampleRate;
    return true;
}

void NullAudioOutput::write(const QByteArray &pcm)
{
    m_bytes += pcm.size();
    // Every write counts as played at once, so a speaker that limits how far it runs ahead never
    // has to wait.
    emit played(pcm.size());
}

void NullAudioOutput::finish()
{
    // Queued rather than emitted directly, so drained arrives only after finish has returned to
    // its caller.
    QTimer::singleShot(0, this, &AudioOutput::drained);
}

void NullAudioOutput::stop() {}

} // namespace Speech
