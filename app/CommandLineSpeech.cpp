// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLineSpeech.h"

#include "app/launch/CommandLine.h"
#include "app/launch/CommandLineTranslation.h"
#include "app/launch/ProgramStart.h"
#include "app/settings/AppPaths.h"
#include "app/settings/Settings.h"
#include "app/SpeechButtons.h"
#include "speech/Engine.h"
#include "speech/Speaker.h"
#include "speech/SpeakToFile.h"
#include "speech/SpeechOptions.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// The window's message of this name, in the display language of the settings.
QString message(const char *name)
{
    // Entries in SpeechButtons::messages() read "name=English text"; the prefix includes "=" so
    // "strNoVoices" cannot match a longer name, and a later match overwrites an earlier one. An
    // unknown name leaves the English text empty.
    const QString prefix = QLatin1String(name) + QLatin1Char('=');
    QString english;
    for (const QString &entry : SpeechButtons::messages())
        if (entry.startsWith(prefix))
            english = entry.mid(prefix.size());
    return Launch::localText(QLatin1String(name), english, Launch::displayLanguage());
}

// Writes the program's prefix, the line and a newline to err, and returns ExitSpeech so callers
// can return its result directly.
int complain(std::FILE *err, const QString &line)
{
    Launch::print(err, QStringLiteral("tranzora: ") + line + QLatin1Char('\n'));
    return Launch::ExitSpeech;
}

} // namespace

int runCommandLineSpeech(const Launch::Options &options, std::FILE *in, std::FILE *err)
{
    // Texts given as arguments are joined with single spaces, e.g. "hello" and "world" become
    // "hello world".
    const QString text = Launch::readsStandardInput(options)
                             ? QString::fromUtf8(Launch::readAll(in))
                             : options.texts.join(QLatin1Char(' '));
    const QString settingsFile = AppPaths::settingsFile();
    QString language = options.to;
    // Without --to, a stored direction of 0 speaks English and any other value Vietnamese.
    if (language.isEmpty())
        language = Settings::readInteger(settingsFile, Settings::Keys::Direction) == 0
                       ? QStringLiteral("en")
                       : QStringLiteral("vi");
    const Speech::Choice choice = Speech::choiceFor(settingsFile, language);
    // Built once so that the file path and the live speech path give the same missing-voices text,
    // with %1 filled by the voices package name.
    const QString noVoices = message("strNoVoices").arg(QLatin1String(Speech::VoicesPackage));

    if (!options.output.isEmpty()) {
        // The result comes back from the call itself, so writing to a file needs no event loop.
        const Speech::FileSpeech spoken =
            Speech::speakToFile(text, choice.voice, choice.rate, options.output);
        if (spoken.ok)
            return Launch::ExitOk;
        // For missing voices the install hint comes first, then the problem reported by
        // speakToFile.
        return complain(err, spoken.noVoices ? noVoices + QLatin1Char(' ') + spoken.problem
                                             : spoken.problem);
    }

    Speech::Speaker speaker;
    QEventLoop loop;
    int status = Launch::ExitOk;
    // finished quits the loop and leaves status at ExitOk; only failed changes it.
    QObject::connect(&speaker, &Speech::Speaker::finished, &loop, &QEventLoop::quit);
    QObject::connect(&speaker, &Speech::Speaker::failed, &loop,
                     [&](Speech::Failure failure, const QString &detail) {
                         // The lambda captures status, loop and err by reference; all outlive it
                         // because this function does not return until the loop has ended.
                         status = complain(err, failure == Speech::Failure::NoVoices
                                                    ? noVoices + QLatin1Char(' ') + detail
                                                    : message("strNoSoundDevice") +
                                                          QLatin1Char(' ') + detail);
                         loop.quit();
                     });
    speaker.say(text, choice.voice, choice.rate);
    // The loop is entered only while speech is under way; otherwise status is returned as it
    // stands, which is ExitOk unless failed already fired inside say().
    if (speaker.isSpeaking())
        loop.exec();
    return status;
}
