// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/SpeechOptions.h"

#include "app/settings/Settings.h"
#include "speech/Engine.h"

namespace Speech {

namespace {

// Only "vi" selects the Vietnamese key; any other language, an empty one included, reads and
// writes the English voice key.
const Settings::Key &voiceKey(const QString &language)
{
    return language == QLatin1String("vi") ? Settings::Keys::VietnameseVoice
                                           : Settings::Keys::EnglishVoice;
}

} // namespace

QString readVoice(const QString &settingsFile, const QString &language)
{
    // Trimmed, so a value of only spaces counts as no voice and choiceFor falls back to the
    // language.
    return Settings::readText(settingsFile, voiceKey(language)).trimmed();
}

void writeVoice(const QString &settingsFile, const QString &language, const QString &voice)
{
    Settings::writeText(settingsFile, voiceKey(language), voice);
}

int readRate(const QString &settingsFile)
{
    // Whatever the file holds is clamped into MinRate..MaxRate, so a hand-edited value out of
    // range still gives a usable rate.
    return qBound(MinRate, int(Settings::readInteger(settingsFile, Settings::Keys::SpeechRate)),
                  MaxRate);
}

void writeRate(const QString &settingsFile, int rate)
{
    // Clamped before writing as well, so the file only ever receives a rate inside the range.
    Settings::writeInteger(settingsFile, Settings::Keys::SpeechRate,
                           qBound(MinRate, rate, MaxRate));
}

Choice choiceFor(const QString &settingsFile, const QString &language)
{
    const QString voice = readVoice(settingsFile, language);
    // An empty voice becomes the language code itself, which the speaker takes as that language's
    // usual voice.
    return {voice.isEmpty() ? language : voice, readRate(settingsFile)};
}

} // namespace Speech
