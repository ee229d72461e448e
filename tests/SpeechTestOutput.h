// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "speech/AudioOutput.h"

#include <memory>
#include <QElapsedTimer>

// An audio output for tests: plays nothing, keeps what reached it and when, and outlives the
// speaker's use through the shared record. It can refuse to open, as a missing device does.
struct SpeechRecord
{
    bool refuseOpen = false;
    int opened = 0;
    int sampleRate = 0;
    qint64 bytes = 0;
    int stops = 0;
    QElapsedTimer clock; // started by the test before it speaks
    qint64 firstWriteMs = -1;
};

class RecordingOutput final : public Speech::AudioOutput
{
public:
    explicit RecordingOutput(std::shared_ptr<SpeechRecord> record) : m_record(std::move(record)) {}

    bool open(int sampleRate, QString *problem) override
    {
        if (m_record->refuseOpen) {
            *problem = QStringLiteral("no device in this test");
            return false;
        }
        ++m_record->opened;
        m_record->sampleRate = sampleRate;
        return true;
    }
    void write(const QByteArray &pcm) override
    {
        if (m_record->firstWriteMs < 0 && m_record->clock.isValid())
            m_record->firstWriteMs = m_record->clock.elapsed();
        m_record->bytes += pcm.size();
        emit played(pcm.size());
    }
    void finish() override
    {
        QMetaObject::invokeMethod(this, &AudioOutput::drained, Qt::QueuedConnection);
    }
    void stop() override { ++m_record->stops; }

private:
    std::shared_ptr<SpeechRecord> m_record;
};
