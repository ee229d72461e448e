// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/SpeakToFile.h"

#include "speech/Engine.h"
#include "speech/Sentences.h"
#include "speech/WavFile.h"

namespace Speech {

FileSpeech speakToFile(const QString &text, const QString &voice, int rate, const QString &fileName)
{
    FileSpeech result;
    // Checked first, so that a missing synthesizer is reported as noVoices before any file is
    // created.
    if (const QString problem = readiness(); !problem.isEmpty()) {
        result.noVoices = true;
        result.problem = problem;
        return result;
    }
    // sampleRate is called only after readiness succeeded, so it is the synthesizer's rate and not
    // 0.
    WavFile file(fileName, sampleRate());
    if (!file.open()) {
        result.problem = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return result;
    }
    bool written = true;
    for (const Piece &piece : pieces(text)) {
        const Synthesis s = synthesize(piece.text, voice, rate, [&](const QByteArray &pcm) {
            // Once a write fails, written stays false: later blocks are not written, and returning
            // false cancels the synthesis.
            written = written && file.write(pcm);
            // Two bytes per sample: a 1200-byte block adds 600 samples.
            result.samples += pcm.size() / 2;
            return written;
        });
        // A failed write is checked before s.ok, because the cancel it causes also leaves ok false
        // and would otherwise be reported as missing voices.
        if (!written) {
            result.problem = QStringLiteral("%1: %2").arg(fileName, file.errorString());
            return result;
        }
        if (!s.ok) {
            result.noVoices = true;
            result.problem = s.problem;
            return result;
        }
        // The language of the last piece spoken is what the result reports.
        result.voiceLanguage = s.voiceLanguage;
    }
    // finish is reached only after every piece has been written; any earlier return skips it.
    if (!file.finish()) {
        result.problem = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace Speech
