// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Speech {

struct FileSpeech
{
    bool ok = false;
    bool noVoices = false; // the synthesizer's voice data is missing
    QString problem;       // why the file was not written, in English
    QString voiceLanguage; // the language the voice reported
    qint64 samples = 0;    // written to the file
};

// Speaks text into a WAV file (16-bit, one channel, the synthesizer's rate), sentence by
// sentence, with the voice (an identifier from voicesFor, or a language) at rate words a minute.
FileSpeech speakToFile(const QString &text, const QString &voice, int rate,
                       const QString &fileName);

} // namespace Speech
