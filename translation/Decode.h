// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Translation {

inline constexpr char ConnectionClosedText[] = "Internet Connection Closed.";
inline constexpr char ParseFailedText[] = "ERROR: Failed to parse translation results.";
// The deepest nesting of arrays and objects that an answer may have: the service's answers
// nest three deep, and a hostile one must not make the reader recurse or its caller wait.
inline constexpr int MaxAnswerDepth = 64;

// Why a translation failed, for the window to explain in the display language.
enum class Failure
{
    None,              // a translation
    Cancelled,         // the user stopped it, or the window closed
    ConnectionClosed,  // the service hung up without an answer
    NoConnection,      // no network, the host not found, the connection refused
    Proxy,             // the proxy refused the connection or the password
    ProxyUnreachable,  // the manual proxy of the settings did not take the connection
    Limited,           // the service is too busy (503)
    Redirected,        // the service sent the request elsewhere, not to its "Sorry" page
    Blocked,           // the service refuses every client this computer may ask as
    TimedOut,          // no connection, or no answer, within the client's time-out
    ServiceError,      // another error status of the service
    NotATranslation,   // an answer that is no translation
    ResultTooLong,     // a translation far longer than its text: not shown, not kept
    BadAddress,        // the service address in the settings is not usable
    EngineUnreachable, // the user's own translation server did not take the connection
    EngineError,       // the user's own translation server answered with an error
};

} // namespace Translation

struct TranslationOutcome
{
    // The "trans" strings joined, as plain text: line breaks are the strings' own (CR LF, LF
    // or CR), and "<" or "&" are characters, never markup.
    QString result;
    // Empty on success; else ConnectionClosedText for Failure::ConnectionClosed and
    // ParseFailedText for every other failure.
    QString error;
    Translation::Failure failure = Translation::Failure::None;
    // A failure's explanation in the server's own words, when it gave any.
    QString detail;
};

// Turns the answer of RequestTranslation into the result text or one of two error texts.
// A pure function: it never throws and never shows anything.
TranslationOutcome DecodeTranslation(const QString &answer);

// The outcome of a request that failed in the given way (not None): no result, the error
// text that goes with the failure.
TranslationOutcome FailedTranslation(Translation::Failure failure);
