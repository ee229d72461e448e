// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "translation/Decode.h"
#include "translation/Request.h"

#include <chrono>
#include <optional>
#include <QByteArray>
#include <QString>
#include <QUrl>

class HttpClient;

namespace Translation {

class ClientChoice;

// Where a translation comes from: the web service, or a server of the user's own: a
// LibreTranslate server, or a server that speaks the OpenAI chat API (a language model).
enum class EngineKind
{
    Web,
    LibreTranslate,
    OpenAI,
};

struct Engine
{
    EngineKind kind = EngineKind::Web;
    QString address; // the server's base address; empty for the kind's usual one
    QString model;   // for a chat server
    QString apiKey;  // sent when not empty
    // How long a whole answer may take; zero for the kind's own (deadlineOf).
    std::chrono::seconds deadline{0};
};

// The engine the settings choose, and whether it stands in only while the web service refuses
// this computer: the web service is asked first then.
struct EngineChoice
{
    Engine engine;
    bool onlyWhenBlocked = false;
};

// The engine of the settings file's [Engine] section: Kind (web, libretranslate or openai;
// missing or unknown is web), Address, Model, UseWhenBlocked and Deadline (seconds; 0 or
// missing for the kind's own). Read only. The API key is not
// read here: it may wait on the keyring, so withApiKey() reads it only for a server that will
// be asked.
EngineChoice engineChoiceOf(const QString &settingsFile);

// The choice with its server's API key (Settings::readEngineApiKey) when a server of the
// user's own is chosen.
EngineChoice withApiKey(EngineChoice choice, const QString &settingsFile);

// "web", "libretranslate" and "openai"; nothing for any other name.
QString engineName(EngineKind kind);
std::optional<EngineKind> engineKindNamed(const QString &name);
// What the status bar and the history call the engine: "LibreTranslate", or the model's name
// for a chat server ("the web service" for the web service).
QString engineTitle(const Engine &engine);

// Where a server of the kind usually listens on the user's own machine.
QString defaultAddress(EngineKind kind);
// How long a whole answer may take: a language model on a laptop writes slowly.
std::chrono::milliseconds deadlineOf(EngineKind kind);

// A LibreTranslate server: POST <address>/translate with {"q", "source", "target", "format",
// and "api_key" when there is one}; it answers {"translatedText": ...}, or {"error": ...}
// with its status.
QUrl libreTranslateUrl(const Engine &engine);
QByteArray libreTranslateBody(const QString &text, const QString &sl, const QString &tl,
                              const QString &apiKey);
TranslationOutcome decodeLibreTranslate(const QByteArray &body);

// A chat server: POST <address>/v1/chat/completions with the model, an instruction and the
// text at temperature 0; the translation is choices[0].message.content.
QUrl chatUrl(const Engine &engine);
QByteArray chatBody(const QString &model, const QString &text, const QString &sl,
                    const QString &tl);
TranslationOutcome decodeChat(const QByteArray &body);
// A model's answer without what models add around a translation: a line that announces it
// ("Here is the translation:"), quotes around the whole, blanks around it.
QString modelAnswer(const QString &answer);

// The server's own words in a failed answer: "error" as a string, or the "message" of an
// "error" object (or of the answer itself); empty when it says nothing readable.
QString serverMessage(const QByteArray &body);

// Translates with a server of the user's own, in the pieces the web service gets; the first
// piece that fails makes the outcome, with the server's words in detail.
TranslationOutcome TranslateWithEngine(HttpClient &http, const Engine &engine, const QString &text,
                                       const QString &sl, const QString &tl);

// Asks the server for one short word, as --check-service does for each client of the web
// service; the check is named after the engine ("libretranslate", "openai").
ClientCheck checkEngine(HttpClient &http, const Engine &engine);

// Translates as the choice says: with the engine chosen, or with the web service (address
// serviceUrl, clients as TranslateText takes them) and, when the choice stands in only while
// the web service refuses this computer and it does, with the engine after it. answeredBy,
// when given, gets the engine that gave the outcome.
TranslationOutcome TranslateWithChoice(HttpClient &http, const EngineChoice &choice,
                                       const QString &serviceUrl, const QString &text,
                                       const QString &sl, const QString &tl, ClientChoice &clients,
                                       EngineKind *answeredBy = nullptr);

} // namespace Translation
