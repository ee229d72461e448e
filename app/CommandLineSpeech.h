// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

namespace Launch {
struct Options;
}

// tranzora --speak: reads TEXT or standard input aloud in the language of --to (else the source
// language of the settings' direction), with the voice and rate of the settings, and returns
// once it has been heard; with --output it writes the speech to that WAV file instead. Returns
// 0, or 5 (Launch::ExitSpeech) with one line on err when the voices are missing, there is no
// sound device or the file cannot be written. A blank text is not spoken: the status is 0.
// Needs a QCoreApplication, never a display.
int runCommandLineSpeech(const Launch::Options &options, std::FILE *in, std::FILE *err);
