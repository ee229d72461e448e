// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <QString>

struct TranslationOutcome;

namespace Launch {

struct Options;

// tranzora --translate: translates TEXT or standard input with the settings of the window's
// settings file (direction unless --to is given, ServiceURL, proxy), writes the translation
// and a line feed to out, or one line to err on a failure, and returns the exit status:
// 0, 2 (arguments), 3 (the service) or 4 (the network). Writes nothing to the settings
// file. Needs a QCoreApplication, never a display. A text that is blank (nothing but
// blanks and line breaks) is not sent: the output is empty and the status 0.
int runCommandLineTranslation(const Options &options, std::FILE *in, std::FILE *out,
                              std::FILE *err);

// The exit status of a translation's outcome, 0 for a translation.
int exitStatusOf(const TranslationOutcome &outcome);

// The one line that explains a failed translation on standard error, without its end.
QString failureLine(const TranslationOutcome &outcome);

// The text as the window's Translate takes it from its source pane: without the leading and
// trailing characters up to U+0020 (blanks, tabs, line breaks, controls).
QString trimmedSource(const QString &text);

} // namespace Launch
