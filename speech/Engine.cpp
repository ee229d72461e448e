// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/Engine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <mutex>
#include <optional>

namespace Speech {

namespace {

// The synthesizer's one state, and what starting it found.
std::mutex engineLock;
std::optional<QString> startProblem; // set once the start was tried
int rate = 0;

// The block of sound the synthesizer hands over at a time, in milliseconds: small enough that
// the first sound of a piece follows at once and a cancel takes effect soon.
constexpr int BlockMilliseconds = 60;

const std::function<bool(const QByteArray &)> *currentTake = nullptr;
bool currentCancelled = false;

int takeSamples(short *samples, int count, espeak_EVENT *)
{
    if (!samples || count <= 0 || !currentTake)
        return 0;
    const QByteArray pcm(reinterpret_cast<const char *>(samples),
                         qsizetype(count) * qsizetype(sizeof(short)));
    if (!(*currentTake)(pcm)) {
        currentCancelled = true;
        return 1;
    }
    return 0;
}

QString statusText(espeak_ng_STATUS status)
{
    char text[512] = {};
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Under engineLock: starts the synthesizer on its first use; an empty text when it runs.
QString start()
{
    if (startProblem)
        return *startProblem;
    espeak_ng_InitializePath(nullptr); // ESPEAK_DATA_PATH, else the system's folder
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (status == ENS_OK)
        status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, BlockMilliseconds, nullptr);
    if (context)
        espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK) {
        startProblem = QStringLiteral("The voices for speech could not be loaded (%1); install %2.")
                           .arg(statusText(status), QLatin1String(VoicesPackage));
        return *startProblem;
    }
    espeak_SetSynthCallback(takeSamples);
    startProblem = QString();
    return *startProblem;
}

// The language a voice speaks: the first of its list, where each stands after a priority byte.
QStringList languagesOf(const espeak_VOICE *voice)
{
    QStringList languages;
    if (!voice || !voice->languages)
        return languages;
    for (const char *p = voice->languages; *p;) {
        ++p; // the priority
        const QString language = QString::fromLatin1(p);
        languages << language.toLower();
        p += language.size() + 1;
    }
    return languages;
}

bool speaks(const espeak_VOICE *voice, const QString &language)
{
    for (const QString &spoken : languagesOf(voice))
        if (spoken == language || spoken.startsWith(language + QLatin1Char('-')))
            return true;
    return false;
}

} // namespace

int sampleRate()
{
    const std::lock_guard lock(engineLock);
    return start().isEmpty() ? espeak_ng_GetSampleRate() : 0;
}

QString readiness()
{
    const std::lock_guard lock(engineLock);
    return start();
}

QList<Voice> voicesFor(const QString &language)
{
    const std::lock_guard lock(engineLock);
    QList<Voice> voices;
    if (!start().isEmpty())
        return voices;
    for (const espeak_VOICE **v = espeak_ListVoices(nullptr); v && *v; ++v) {
        if (!speaks(*v, language))
            continue;
        Voice voice{QString::fromUtf8((*v)->name), QString::fromUtf8((*v)->identifier)};
        // The voice whose file is named for the language alone is the language's usual one.
        if (voice.identifier.section(QLatin1Char('/'), -1).compare(language, Qt::CaseInsensitive) ==
            0)
            voices.prepend(voice);
        else
            voices.append(voice);
    }
    return voices;
}

Synthesis synthesize(const QString &text, const QString &voice, int wordsPerMinute,
                     const std::function<bool(const QByteArray &pcm)> &take)
{
    const std::lock_guard lock(engineLock);
    Synthesis result;
    result.problem = start();
    if (!result.problem.isEmpty())
        return result;
    if (espeak_SetVoiceByName(voice.toUtf8().constData()) != EE_OK) {
        result.problem = QStringLiteral("There is no voice '%1'; install %2.")
                             .arg(voice, QLatin1String(VoicesPackage));
        return result;
    }
    result.voiceLanguage = languagesOf(espeak_GetCurrentVoice()).value(0);
    const int wanted = qBound(MinRate, wordsPerMinute, MaxRate);
    if (wanted != rate && espeak_SetParameter(espeakRATE, wanted, 0) == EE_OK)
        rate = wanted;
    const QByteArray utf8 = text.toUtf8();
    currentTake = &take;
    currentCancelled = false;
    const espeak_ERROR error =
        espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
    currentTake = nullptr;
    result.cancelled = currentCancelled;
    if (result.cancelled)
        espeak_Cancel();
    result.ok = error == EE_OK && !result.cancelled;
    if (error != EE_OK && !result.cancelled)
        result.problem = QStringLiteral("The synthesizer failed (error %1).").arg(int(error));
    return result;
}

} // namespace Speech
