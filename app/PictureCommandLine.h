// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/launch/CommandLineTranslation.h"

#include <cstdio>

namespace Launch {
struct Options;
}

// tranzora --translate --image FILE and --image FILE --recognize-only: reads the text in the
// picture offline, in the source language (of --to, else of the settings' direction), and
// writes it to out with --recognize-only, else translates it as --translate translates a
// text (Launch::runCommandLineTranslation, with its exit statuses). A file that is no
// picture, and language data that is not installed, are told on err with status 2; a picture
// without text is told on err, with no output and status 0, as a blank text is. Needs a
// QCoreApplication, never a display.
int runPictureCommand(const Launch::Options &options, std::FILE *out, std::FILE *err,
                      const Launch::Explainer &explain);
