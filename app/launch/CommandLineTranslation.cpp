// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/CommandLineTranslation.h"

#include "app/core/Error.h"
#include "app/core/Maker.h"
#include "app/historyinbox/HistoryInbox.h"
#include "app/launch/CommandLine.h"
#include "app/launch/ProgramStart.h"
#include "app/settings/AppPaths.h"
#include "app/settings/HistoryOptions.h"
#include "app/settings/IniFile.h"
#include "app/settings/Secrets.h"
#include "app/settings/Settings.h"
#include "translation/Decode.h"
#include "translation/Engines.h"
#include "translation/HttpClient.h"
#include "translation/Request.h"
#include "translation/ServiceClients.h"
#include "translation/SourceLanguage.h"
#include "translation/TextFile.h"

#include <nlohmann/json.hpp>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

namespace Launch {

namespace {

// Succeeds only when every byte was written and the flush also succeeded. An empty array writes
// nothing but is still flushed.
bool write(std::FILE *out, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(out) == 0;
}

// Each message is one line prefixed with the program's name. A failure to write it is ignored,
// since there is no further place to report it.
void complain(std::FILE *err, const QString &line)
{
    write(err, "tranzora: " + line.toUtf8() + '\n');
}

// The client set up as the window sets up its own; false, with the reason on err, when the
// proxy settings are unusable.
bool prepare(HttpClient &http, const TParams &params, std::FILE *err)
{
    // The headers are set before the proxy. ApplyProxySettings reports unusable proxy settings by
    // throwing TzError, and that is turned into false here.
    PrepareRequestHeaders(http, Maker::HomePage);
    try {
        ApplyProxySettings(http, params);
    } catch (const TzError &error) {
        complain(err, error.message());
        return false;
    }
    return true;
}

// Why the settings file cannot be read, with the system's reason when it gives one.
QString unreadableSettings(const QString &settingsFile)
{
    // IniFile has already judged the file unreadable. If it still opens, the system gives no
    // reason, so a generic one is used; otherwise QFile's error string is given.
    QFile file(settingsFile);
    const QString reason =
        file.open(QIODevice::ReadOnly) ? QStringLiteral("not a readable file") : file.errorString();
    return QStringLiteral("cannot read the settings file %1 (%2); nothing was sent.")
        .arg(settingsFile, reason);
}

// The history's name of the engine that answered (see History::WebEngine).
QString keptEngineName(Translation::EngineKind answeredBy, const Translation::Engine &engine)
{
    // For OpenAI the model is appended to the history prefix, so answers from different models are
    // kept under different names. Every other engine uses its plain engine name.
    return answeredBy == Translation::EngineKind::OpenAI
               ? QLatin1String(History::ChatEnginePrefix) + engine.model
               : Translation::engineName(answeredBy);
}

// Answers and Blocked return from inside the switch. Failed breaks out to the shared tail, which
// prefers the check's own message and falls back to the outcome's error.
QString verdictOf(const Translation::ClientCheck &check)
{
    using Verdict = Translation::ClientCheck::Verdict;
    switch (check.verdict) {
    case Verdict::Answers:
        return QStringLiteral("answers");
    case Verdict::Blocked:
        return QStringLiteral("blocked");
    case Verdict::Failed:
        break;
    }
    const QString why = check.message.isEmpty() ? check.outcome.error : check.message;
    return QStringLiteral("failed: ") + why;
}

} // namespace

// Checks each web client and then any non-web engine the settings choose, printing a line for
// each. It returns ExitOk if any check answered. Otherwise it returns ExitService if some failure
// maps to a service fault, else ExitNetwork, which also covers an empty list of checks.
int runServiceCheck(std::FILE *out, std::FILE *err)
{
    const QString settingsFile = AppPaths::settingsFile();
    // An unreadable settings file stops the run before any request is made, with the usage status.
    if (IniFile::isUnreadable(settingsFile)) {
        complain(err, unreadableSettings(settingsFile));
        return ExitUsage;
    }
    const TParams params = Settings::loadParams(settingsFile);
    HttpClient http;
    if (!prepare(http, params, err))
        return ExitNetwork;
    QList<Translation::ClientCheck> checks;
    try {
        // A TzError here means the configured service address itself was rejected, so nothing is
        // printed on standard output.
        checks = Translation::checkClients(http, params.ServiceURL);
    } catch (const TzError &error) { // the address in the settings is no service
        complain(err, error.message());
        return ExitService;
    }
    // The server of the user's own that the settings choose, after the web service.
    if (const Translation::EngineChoice choice =
            Translation::withApiKey(Translation::engineChoiceOf(settingsFile), settingsFile);
        choice.engine.kind != Translation::EngineKind::Web)
        checks.append(Translation::checkEngine(http, choice.engine));

    // All lines are collected first and written in one call after every check has finished.
    QByteArray lines;
    int status = ExitNetwork;
    for (const Translation::ClientCheck &check : checks) {
        // The client name is left-aligned in 15 columns (negative width), the HTTP status is
        // right-aligned in 3 columns, and the milliseconds in 6. A status of 0 prints as "-". For
        // example, "web" with status 200 and 85 ms gives "web" padded to 15, then "200" and "
        // 85 ms  answers".
        const QString line =
            QStringLiteral("%1 %2 %3 ms  %4\n")
                .arg(check.client, -15)
                .arg(check.status != 0 ? QString::number(check.status) : QStringLiteral("-"), 3)
                .arg(check.milliseconds, 6)
                .arg(verdictOf(check));
        lines += line.toUtf8();
        // One answering client fixes the status at ExitOk. ExitService can only replace the
        // initial ExitNetwork, never ExitOk.
        if (check.verdict == Translation::ClientCheck::Verdict::Answers)
            status = ExitOk;
        else if (status != ExitOk && exitStatusOf(check.outcome) == ExitService)
            status = ExitService;
    }
    // A failed write returns 1, which is none of the named exit statuses.
    if (!write(out, lines)) {
        complain(err, QStringLiteral("cannot write to standard output"));
        return 1;
    }
    return status;
}

// Only --translate and --check-service qualify, and only with a known session bus and a readable
// settings file. In that case the keyring is needed if loading the settings left a password
// pending, or if the engine in effect is not the web one and the settings hold no API key. An
// --engine name that is not recognized leaves the settings' engine in place.
bool asksKeyring(const Options &options, const QString &settingsFile)
{
    if ((options.mode != Mode::Translate && options.mode != Mode::CheckService) ||
        !Secrets::sessionBusKnown() || IniFile::isUnreadable(settingsFile))
        return false;
    bool passwordPending = false;
    Settings::loadParams(settingsFile, Settings::Keyring::Later, &passwordPending);
    if (passwordPending)
        return true;
    Translation::EngineKind engine = Translation::engineChoiceOf(settingsFile).engine.kind;
    if (!options.engine.isEmpty())
        engine = Translation::engineKindNamed(options.engine).value_or(engine);
    return engine != Translation::EngineKind::Web &&
           Settings::readText(settingsFile, Settings::Keys::EngineApiKey).isEmpty();
}

// Failure::None with a non-empty error string still counts as a service fault. The return after
// the switch gives ExitService for any value outside the listed cases.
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
    case Failure::ProxyUnreachable:
    case Failure::TimedOut:
    case Failure::EngineUnreachable:
        return ExitNetwork;
    case Failure::Limited:
    case Failure::Redirected:
    case Failure::ResultTooLong:
    case Failure::Blocked:
    case Failure::ServiceError:
    case Failure::NotATranslation:
    case Failure::BadAddress:
    case Failure::EngineError:
        return ExitService;
    }
    return ExitService;
}

// Texts without a section are looked up in the "TfrmMain" section.
QString localText(const QString &name, const QString &english, const QString &displayLanguage)
{
    return localText(QStringLiteral("TfrmMain"), name, english, displayLanguage);
}

QString localText(const QString &section, const QString &name, const QString &english,
                  const QString &displayLanguage)
{
    // Read as it stands: the window's choice of a language (and its writing the choice back)
    // is the window's business.
    const QString folder = AppPaths::executableFolder() + QStringLiteral("Languages/");
    // The display language's file is tried first, then English.lng. An empty name or one
    // containing '/' is skipped, so only files directly in Languages/ are read. An empty entry
    // counts as missing, and the built-in English is returned when neither file has the text.
    for (const QString &language : {displayLanguage, QStringLiteral("English")}) {
        if (language.isEmpty() || language.contains(QLatin1Char('/')))
            continue;
        const QString text =
            IniFile::readString(folder + language + QStringLiteral(".lng"), section, name);
        if (!text.isEmpty())
            return text;
    }
    return english;
}

// Empty when the settings file cannot be read, which makes localText fall back to English.lng and
// then the built-in wording.
QString displayLanguage()
{
    const QString settingsFile = AppPaths::settingsFile();
    if (IniFile::isUnreadable(settingsFile))
        return {};
    return Settings::readText(settingsFile, Settings::Keys::DisplayLanguage);
}

// The display language is read once and captured, so each help text is looked up in the
// CommandLine section of that language.
QString localHelpText()
{
    const QString language = displayLanguage();
    return helpText([&language](const char *name, const QString &english) {
        return localText(QLatin1String(CommandLineSection), QString::fromLatin1(name), english,
                         language);
    });
}

// The note is cleared first, so it is non-empty only when the caller should be told something. The
// stateless UTF-8 decode flags invalid sequences through hasError.
QString decodeInput(const QByteArray &bytes, QString *note, const QString &displayLanguage)
{
    note->clear();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // UTF-16 of Latin letters is valid UTF-8 but for its zero bytes.
    if (!utf8.hasError() && !bytes.contains('\0')) {
        // Only one leading byte order mark is removed, and only on the plain UTF-8 path.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // Example: "hi" in UTF-16LE is the bytes 68 00 69 00. That is valid UTF-8 but contains zeros,
    // so it reaches here and the note names the encoding that was detected.
    const TextFile::Decoded decoded = TextFile::decode(bytes);
    const QString section = QLatin1String(CommandLineSection);
    if (decoded.encoding != TextFile::Encoding::Utf8)
        *note = localText(section, QStringLiteral("strInputDecoded"),
                          commandLineText("strInputDecoded"), displayLanguage)
                    .arg(TextFile::nameOf(decoded.encoding));
    else if (decoded.notes.bytesReplaced)
        *note = localText(section, QStringLiteral("strInputBytesReplaced"),
                          commandLineText("strInputBytesReplaced"), displayLanguage);
    return decoded.text;
}

// Without an explanation name, the outcome's raw error is used. A name whose lookup comes back
// empty, which happens only when its English wording is empty too, also falls back to the error.
QString failureLine(const TranslationOutcome &outcome, const Explanation &explanation,
                    const QString &displayLanguage)
{
    if (explanation.name.isEmpty())
        return outcome.error;
    const QString text = localText(explanation.name, explanation.english, displayLanguage);
    return text.isEmpty() ? outcome.error : text;
}

// Standard input is read in full before the settings are checked. The text given as arguments is
// joined with single blanks.
int runCommandLineTranslation(const Options &options, std::FILE *in, std::FILE *out, std::FILE *err,
                              const Explainer &explain)
{
    QString text;
    QByteArray input;
    const bool fromInput = readsStandardInput(options);
    if (fromInput)
        input = readAll(in);
    else
        text = options.texts.join(QLatin1Char(' '));

    // A settings file that cannot be read may name a proxy: going direct instead would send
    // the text where the user never meant it to go.
    const QString settingsFile = AppPaths::settingsFile();
    if (IniFile::isUnreadable(settingsFile)) {
        complain(err, unreadableSettings(settingsFile));
        return ExitUsage;
    }
    // Read only: the window's start-up writes the display language back, this never does.
    const TParams params = Settings::loadParams(settingsFile);
    if (fromInput) {
        QString note;
        // Decoding notes are worded in the settings' display language and go to standard error,
        // while the text itself continues.
        text = decodeInput(input, &note, params.DisplayLanguage);
        if (!note.isEmpty())
            complain(err, note);
    }
    // The limit applies after trimming and counts UTF-16 code units. For example, with maxLength
    // 5000 and a 5001-unit text, the run stops with ExitUsage. Both counts are formatted in the
    // default locale.
    text = Translation::trimmedSource(text);
    if (text.size() > options.maxLength) {
        const QLocale locale;
        complain(err,
                 localText(QStringLiteral("strSourceTooLong"),
                           QStringLiteral("The source text has %1 characters; at most %2 can be "
                                          "translated at once."),
                           params.DisplayLanguage)
                         .arg(locale.toString(text.size()), locale.toString(options.maxLength)) +
                     QStringLiteral(" (--max-length raises the limit.)"));
        return ExitUsage;
    }
    // --to, else the language the text is plainly in, else the direction of the settings.
    const bool intoVietnamese =
        !options.to.isEmpty()
            ? options.to == QLatin1String("vi")
            : Translation::directionOf(text).value_or(params.Direction == 0 ? 0 : 1) == 0;
    // --to vi gives en→vi, and any other --to gives vi→en. Without --to, the detected direction is
    // used; if none is detected, a settings Direction of 0 gives en→vi and anything else gives
    // vi→en.
    const QString sl = intoVietnamese ? QStringLiteral("en") : QStringLiteral("vi");
    const QString tl = intoVietnamese ? QStringLiteral("vi") : QStringLiteral("en");

    QString translation;
    // An empty text makes no request and keeps nothing in the history. Plain output then writes
    // nothing, while --json still writes an object with an empty translation.
    if (!text.isEmpty()) {
        HttpClient http;
        if (!prepare(http, params, err))
            return ExitNetwork;
        Translation::ClientChoice clients(
            AppPaths::dataFile(settingsFile, QLatin1String(Translation::ClientChoice::FileName)));
        Translation::EngineChoice engine = Translation::engineChoiceOf(settingsFile);
        if (!options.engine.isEmpty()) {
            // An --engine override replaces only the kind and clears onlyWhenBlocked. The rest of
            // the settings' engine choice is kept.
            engine.engine.kind = *Translation::engineKindNamed(options.engine);
            engine.onlyWhenBlocked = false;
        }
        // The API key is added after the override, so it sees the final engine choice.
        engine = Translation::withApiKey(engine, settingsFile);
        Translation::EngineKind answeredBy = Translation::EngineKind::Web;
        // answeredBy starts as Web and is set by TranslateWithChoice to the engine that produced
        // the outcome. That value names the engine in the history.
        const TranslationOutcome outcome = Translation::TranslateWithChoice(
            http, engine, params.ServiceURL, text, sl, tl, clients, &answeredBy);
        // For ProxyUnreachable, a "%1" in the line is filled with the proxy's name. Any detail is
        // appended, and the line goes to standard error with the mapped status.
        if (const int status = exitStatusOf(outcome); status != ExitOk) {
            QString line = failureLine(outcome, explain ? explain(outcome) : Explanation{},
                                       params.DisplayLanguage);
            if (outcome.failure == Translation::Failure::ProxyUnreachable &&
                line.contains(QLatin1String("%1")))
                line = line.arg(proxyName(params));
            if (!outcome.detail.isEmpty())
                line += QLatin1Char(' ') + outcome.detail;
            complain(err, line);
            return status;
        }
        // The cleaned result is both stored in the history and printed.
        translation = Translation::cleanResult(outcome.result);
        // Kept as the window keeps its translations, while the history is on. The history
        // takes it from its inbox, at once when a window has it open; a translation that
        // cannot be kept still goes to standard output.
        if (History::loadOptions(settingsFile).keep)
            History::deliver(AppPaths::dataFile(settingsFile, QLatin1String(History::FileName)),
                             {text, translation, intoVietnamese ? 0 : 1,
                              keptEngineName(answeredBy, engine.engine),
                              QDateTime::currentDateTimeUtc()});
    }

    QByteArray output;
    if (options.json) {
        // ordered_json keeps the keys in the order source, translation, sl, tl. dump(-1) produces
        // a single line, leaves non-ASCII characters unescaped, and replaces invalid UTF-8 instead
        // of throwing.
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
    // An empty output is still written, which means flushed. A write failure returns 1.
    if (!write(out, output)) {
        complain(err, QStringLiteral("cannot write the translation to standard output"));
        return 1;
    }
    return ExitOk;
}

} // namespace Launch
