// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

namespace Speech {

// A WAV file of 16-bit signed samples, one channel, written as the sound comes; its header
// holds the length once finish() ran.
class WavFile
{
public:
    WavFile(const QString &fileName, int sampleRate);
    // Creates the file with an empty header; false with errorString() when it cannot.
    bool open();
    bool write(const QByteArray &pcm);
    // Writes the lengths into the header and closes the file.
    bool finish();
    QString errorString() const { return m_file.errorString(); }

private:
    QFile m_file;
    int m_sampleRate;
    quint32 m_dataBytes = 0;
};

} // namespace Speech
