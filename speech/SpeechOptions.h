// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Speech {

// How a language is spoken, as the settings file says ([Speech] Rate, EnglishVoice,
// VietnameseVoice).
struct Choice
{
    QString voice; // an identifier from voicesFor, or the language for its usual voice
    int rate = 0;  // words a minute, within MinRate and MaxRate
};

// language is "en" or "vi".
Choice choiceFor(const QString &settingsFile, const QString &language);

// The settings key of a language's voice ("en" or "vi").
void writeVoice(const QString &settingsFile, const QString &language, const QString &voice);
QString readVoice(const QString &settingsFile, const QString &language);
int readRate(const QString &settingsFile);
void writeRate(const QString &settingsFile, int rate);

} // namespace Speech
