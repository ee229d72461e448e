// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <QByteArray>
#include <QString>

struct TranslationOutcome;

namespace Launch {

struct Options;

// What a failure's explanation is: the name of the main window's message that explains it
// ("strNoConnection") and that message's English wording; empty for no explanation.
struct Explanation
{
    QString name;
    QString english;
};
using Explainer = std::function<Explanation(const TranslationOutcome &)>;

// tranzora --translate: translates TEXT or standard input with the settings of the window's
// settings file (ServiceURL, proxy, and the direction unless --to is given or the text is
// plainly in one language: Translation::directionOf), writes the translation
// and a line feed to out, or one line to err on a failure, and returns the exit status:
// 0, 2 (arguments, a text longer than options.maxLength, a settings file that cannot be
// read: nothing is sent then), 3 (the service) or 4 (the network). Writes nothing to the
// settings file. A translation is kept in the history, by way of its inbox (HistoryInbox.h),
// unless the settings turn the history off. Needs a QCoreApplication, never a display. A text that
// is blank (nothing but blanks and line breaks) is not sent: the output is empty and the status 0.
//
// A failure is explained as the window explains it: explain names the message, which is
// read from the display language's file beside the program (the settings' DisplayLanguage,
// English where that file or the message is missing), else its English wording is used.
int runCommandLineTranslation(const Options &options, std::FILE *in, std::FILE *out, std::FILE *err,
                              const Explainer &explain);

// tranzora --check-service: asks the service of the settings (address and proxy as for
// --translate) for one short word under each client name, and writes a line for each to
// out: the name, the answer's status ("-" without one), the time, and "answers", "blocked"
// or "failed" (with the client's message); then, when the settings choose a server of the
// user's own, a line for it. Returns 0 when one answers, else 3 when the service refused or
// failed, 4 when the network did. Writes no file.
int runServiceCheck(std::FILE *out, std::FILE *err);

// Whether --translate or --check-service would ask the desktop's keyring with the settings
// of settingsFile: for the password of a manual proxy that the file does not hold, or for the
// API key of a server of the user's own (chosen there or by --engine) that it does not hold.
// Never when no session bus is to be had, and never for another mode.
bool asksKeyring(const Options &options, const QString &settingsFile);

// The exit status of a translation's outcome: 0 for a translation, 4 when the network failed
// (no connection, the proxy, a time-out, a hang-up), 3 when the service did (an error status,
// a limit, an answer that is no translation, an address in the settings that is no service).
int exitStatusOf(const TranslationOutcome &outcome);

// The main window's message of this name in the display language's file beside the program,
// else in English's, else english.
QString localText(const QString &name, const QString &english, const QString &displayLanguage);
// The same for a text of another section of the language files.
QString localText(const QString &section, const QString &name, const QString &english,
                  const QString &displayLanguage);

// The settings' display language, read as --translate reads it (no keyring is asked); empty
// when the settings file cannot be read.
QString displayLanguage();
// --help's text in the display language.
QString localHelpText();

// Standard input's bytes as text: UTF-8 (its byte order mark left out) when they are UTF-8,
// else as the window's Open reads a file (a byte order mark, UTF-16 by its zero bytes,
// mostly UTF-8, else Windows-1252). *note then says how it was read, in the display language;
// it is empty for UTF-8.
QString decodeInput(const QByteArray &bytes, QString *note, const QString &displayLanguage);

// The one line that explains a failed translation on standard error, without its end:
// the message named by explanation in the display language's file, else its English text,
// else the outcome's fixed error text.
QString failureLine(const TranslationOutcome &outcome, const Explanation &explanation,
                    const QString &displayLanguage);

} // namespace Launch
