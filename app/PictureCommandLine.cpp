// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PictureCommandLine.h"

#include "app/launch/CommandLine.h"
#include "app/PictureMessages.h"
#include "app/recognition/PictureFiles.h"
#include "app/recognition/Recognition.h"
#include "app/settings/AppPaths.h"
#include "app/settings/Settings.h"

#include <memory>
#include <QDir>

namespace {

void complain(std::FILE *err, const QString &line)
{
    // The message is written as UTF-8 after the program's prefix and flushed at once, so it is
    // seen even when the process ends right after; callers choose the exit status.
    const QByteArray bytes = "tranzora: " + line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
    std::fflush(err);
}

QString message(const char *name, const QString &displayLanguage)
{
    const QString key = QString::fromLatin1(name);
    // PictureMessages::english gives an empty text for names it does not hold.
    return Launch::localText(key, PictureMessages::english(key), displayLanguage);
}

} // namespace

int runPictureCommand(const Launch::Options &options, std::FILE *out, std::FILE *err,
                      const Launch::Explainer &explain)
{
    // The settings give the direction and the display language only: a file that cannot be
    // read gives the defaults here, and the translation refuses it as it always does.
    const TParams params = Settings::loadParams(AppPaths::settingsFile(), Settings::Keyring::Later);
    // Only the language of messages comes from here; the language read in the picture is chosen
    // below.
    const QString language = params.DisplayLanguage;
    QString why;
    const std::optional<QImage> picture = PictureFiles::read(options.image, &why);
    if (!picture) {
        // why holds the reason PictureFiles::read gave, appended in parentheses after the native
        // form of the path.
        complain(err,
                 message("strNotAPicture", language).arg(QDir::toNativeSeparators(options.image)) +
                     QStringLiteral(" (") + why + QLatin1Char(')'));
        return Launch::ExitUsage;
    }
    // The picture is read in the source language: with --to vi the source is English; with --to
    // en, or without --to and a direction other than 0, it is Vietnamese.
    const bool fromEnglish =
        options.to.isEmpty() ? params.Direction == 0 : options.to == QLatin1String("vi");
    const Recognition::Outcome read = Recognition::recognize(
        *picture, fromEnglish ? Recognition::Language::English : Recognition::Language::Vietnamese);
    // NoText returns 0 like a blank text, MissingLanguage returns ExitUsage with the packages
    // listed space-separated, and Cancelled or EngineFailed return 1.
    switch (read.failure) {
    case Recognition::Failure::None:
        break;
    case Recognition::Failure::NoText:
        complain(err, message("strNoTextInPicture", language));
        return Launch::ExitOk;
    case Recognition::Failure::MissingLanguage:
        complain(err, message("strNoLanguageData", language)
                          .arg(read.missingPackages.join(QLatin1Char(' '))));
        return Launch::ExitUsage;
    case Recognition::Failure::Cancelled:
    case Recognition::Failure::EngineFailed:
        complain(err, message("strRecognitionFailed", language));
        return 1;
    }
    if (options.recognizeOnly) {
        // A trailing newline is added; a short write or a failed flush gives status 1 rather than
        // a silently truncated output.
        const QByteArray bytes = read.text.toUtf8() + '\n';
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()) ||
            std::fflush(out) != 0) {
            complain(err, QStringLiteral("cannot write the text to standard output"));
            return 1;
        }
        return Launch::ExitOk;
    }
    // The text goes in as standard input does, so that it is translated exactly as a text
    // given there, whatever it holds.
    QByteArray bytes = read.text.toUtf8();
    // fmemopen wraps the bytes as a read-only stream that fclose releases; bytes is declared
    // first, so it is destroyed after the stream that reads it.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(
        fmemopen(bytes.data(), size_t(bytes.size()), "r"), &std::fclose);
    if (!in) {
        complain(err, QStringLiteral("cannot hand the text on to the translation"));
        return 1;
    }
    Launch::Options translation = options;
    // The copy carries no texts, leaving the picture's text in the stream as the only text handed
    // to the translation.
    translation.texts.clear();
    return Launch::runCommandLineTranslation(translation, in.get(), out, err, explain);
}
