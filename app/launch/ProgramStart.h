// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/launch/CommandLineTranslation.h"

#include <cstdio>
#include <QString>
#include <QStringList>

struct TranslationOutcome;

// What both programs, the front and the window program, do as they start.
namespace Launch {

// The application's name and version: the name places the settings of an installed copy, the
// same for every way in.
void nameApplication();
// The command line as given, before an application object takes anything out of it.
QStringList rawArguments(int argc, char *argv[]);
// The text on the stream in the locale's encoding, flushed.
void print(std::FILE *stream, const QString &text);
// All that is left to read of the stream (standard input).
QByteArray readAll(std::FILE *in);
// The main window's explanation of a failed translation, for the command line to give.
Explanation explainFailure(const TranslationOutcome &outcome);

} // namespace Launch
