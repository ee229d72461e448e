// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/WavFile.h"

#include <QtEndian>

namespace Speech {

namespace {

// 12 bytes of RIFF chunk head, 24 of "fmt " block and 8 of "data" chunk head.
constexpr int HeaderBytes = 44;

QByteArray header(int sampleRate, quint32 dataBytes)
{
    QByteArray h(HeaderBytes, '\0');
    char *p = h.data();
    const auto put32 = [&p](quint32 v) {
        qToLittleEndian(v, p);
        p += 4;
    };
    const auto put16 = [&p](quint16 v) {
        qToLittleEndian(v, p);
        p += 2;
    };
    const auto tag = [&p](const char *four) {
        memcpy(p, four, 4);
        p += 4;
    };
    tag("RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow plus
    // the samples.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);                      // the size of the format block
    put16(1);                       // PCM
    put16(1);                       // one channel
    put32(quint32(sampleRate));     // samples a second
    // One channel of 2-byte samples, so at 16000 samples a second this is 32000 bytes a second.
    put32(quint32(sampleRate) * 2); // bytes a second
    put16(2);                       // bytes a sample
    put16(16);                      // bits a sample
    tag("data");
    put32(dataBytes);
    return h;
}

} // namespace

WavFile::WavFile(const QString &fileName, int sampleRate)
    : m_file(fileName), m_sampleRate(sampleRate)
{}

bool WavFile::open()
{
    // The header first claims zero data bytes; finish() rewrites it once the real count is known.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           m_file.write(header(m_sampleRate, 0)) == HeaderBytes;
}

bool WavFile::write(const QByteArray &pcm)
{
    if (m_file.write(pcm) != pcm.size())
        return false;
    // Counted only after the whole block was written, so the header never claims bytes that did
    // not reach the file.
    m_dataBytes += quint32(pcm.size());
    return true;
}

bool WavFile::finish()
{
    // Seeks back over the placeholder header and writes the counted length. For one second of
    // 16000 Hz sound, 32000 data bytes give a RIFF size of 32036.
    const bool ok = m_file.seek(0) &&
                    m_file.write(header(m_sampleRate, m_dataBytes)) == HeaderBytes &&
                    m_file.flush();
    // The file is closed whether or not the header could be rewritten.
    m_file.close();
    return ok;
}

} // namespace Speech
