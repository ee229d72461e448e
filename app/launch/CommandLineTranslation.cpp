// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/CommandLineTranslation.h"

#include "app/core/Error.h"
#include "app/core/Maker.h"
#include "app/launch/CommandLine.h"
#include "app/settings/AppPaths.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "translation/Decode.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"

#include <nlohmann/json.hpp>

namespace Launch {

namespace {

QByteArray readAll(std::FILE *in)
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        data.append(buffer, static_cast<qsizetype>(got));
        if (got < sizeof buffer)
            break;
    }
    return data;
}

bool write(std::FILE *out, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(out) == 0;
}

void complain(std::FILE *err, const QString &line)
{
    write(err, "tranzora: " + line.toUtf8() + '\n');
}

} // namespace

int exitStatusOf(const TranslationOutcome &outcome)
{
    using Translation::Failure;
    switch (outcome.failure) {
    case Failure::None:
        return outcome.error.isEmpty() ? ExitOk : ExitService;
    case Failure::Cancelled:
    case Failure::ConnectionClosed:
    case Failure::NoConnection:
    case Failure::Proxy:
    case Failure::TimedOut:
        return ExitNetwork;
    case Failure::Limited:
    case Failure::ServiceError:
    case Failure::NotATranslation:
    case Failure::BadAddress:
        return ExitService;
    }
    return ExitService;
}

QString failureLine(const TranslationOutcome &outcome, const Explanation &explanation,
                    const QString &displayLanguage)
{
    if (explanation.name.isEmpty())
        return outcome.error;
    // Read as it stands: the window's choice of a language (and its writing the choice back)
    // is the window's business.
    const QString folder = AppPaths::executableFolder() + QStringLiteral("Languages/");
    const QString section = QStringLiteral("TfrmMain");
    for (const QString &language : {displayLanguage, QStringLiteral("English")}) {
        if (language.isEmpty() || language.contains(QLatin1Char('/')))
            continue;
        const QString text = IniFile::readString(folder + language + QStringLiteral(".lng"),
                                                 section, explanation.name);
        if (!text.isEmpty())
            return text;
    }
    return explanation.english.isEmpty() ? outcome.error : explanation.english;
}

int runCommandLineTranslation(const Options &options, std::FILE *in, std::FILE *out, std::FILE *err,
                              const Explainer &explain)
{
    QString text;
    if (readsStandardInput(options)) {
        text = QString::fromUtf8(readAll(in));
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        text = options.texts.join(QLatin1Char(' '));
    }
    text = Translation::trimmedSource(text);

    // Read only: the window's start-up writes the display language back, this never does.
    const TParams params = Settings::loadParams(AppPaths::settingsFile());
    const bool intoVietnamese =
        options.to.isEmpty() ? params.Direction == 0 : options.to == QLatin1String("vi");
    const QString sl = intoVietnamese ? QStringLiteral("en") : QStringLiteral("vi");
    const QString tl = intoVietnamese ? QStringLiteral("vi") : QStringLiteral("en");

    QString translation;
    if (!text.isEmpty()) {
        HttpClient http;
        PrepareRequestHeaders(http, Maker::HomePage);
        try {
            ApplyProxySettings(http, params);
        } catch (const TzError &error) {
            complain(err, error.message());
            return ExitNetwork;
        }
        const TranslationOutcome outcome = TranslateText(http, params.ServiceURL, text, sl, tl);
        if (const int status = exitStatusOf(outcome); status != ExitOk) {
            complain(err, failureLine(outcome, explain ? explain(outcome) : Explanation{},
                                      params.DisplayLanguage));
            return status;
        }
        translation = Translation::cleanResult(outcome.result);
    }

    QByteArray output;
    if (options.json) {
        const nlohmann::ordered_json object{
            {"source", text.toStdString()},
            {"translation", translation.toStdString()},
            {"sl", sl.toStdString()},
            {"tl", tl.toStdString()},
        };
        output = QByteArray::fromStdString(object.dump(
                     -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
                 '\n';
    } else if (!text.isEmpty()) {
        output = translation.toUtf8() + '\n';
    }
    if (!write(out, output)) {
        complain(err, QStringLiteral("cannot write the translation to standard output"));
        return 1;
    }
    return ExitOk;
}

} // namespace Launch
