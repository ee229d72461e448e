// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
namespace Launch {

enum class Mode
{
    Window,       // no arguments: the window (or the running one, brought forward)
    Selection,    // --selection: the selected text translated in the window
    History,      // --history: the window, with the History window in front of it
    ScreenArea,   // --screen-area: the text of a screen area the user drags, translated
    Translate,    // --translate: no window, the translation on standard output
    CheckService, // --check-service: each client name asked once, a line for each
    Help,         // --help
    Version,      // --version
    Invalid,      // anything else: the usage, exit status 2
};

struct Options
{
    Mode mode = Mode::Window;
    QString to;        // "en", "vi", or empty for the direction of the settings
    bool json = false; // --translate --json
    QStringList texts; // the TEXT arguments of --translate
    // The longest text --translate takes, in UTF-16 code units: the window's limit unless
    // --max-length raises it.
    qsizetype maxLength = 0;
    QString engine; // --engine: "web", "libretranslate" or "openai"; empty for the settings'
    QString error;  // why the arguments are Invalid
    // --image: the picture whose recognized text --translate translates; with
    // --recognize-only that text is the output, untranslated (Mode::Translate either way).
    QString image;
    bool recognizeOnly = false;
};

// Exit statuses of the command line.
inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitService = 3;
inline constexpr int ExitNetwork = 4;

// arguments[0] is the program, as in QCoreApplication::arguments(). Needs no application
// object.
Options parseCommandLine(const QStringList &arguments);

// True when the arguments hold one of Qt's own options of a graphical application
// ("-platform", "-style", ...), which only QApplication takes out of them: such a command
// line is parsed again once it has.
bool mentionsQtOption(const QStringList &arguments);

// --help's text, the program named "tranzora". Needs the application object.
QString helpText();

// The text that --translate translates: TEXT joined with blanks, or nothing when it is to
// be read from standard input (no TEXT, or TEXT is "-" alone).
bool readsStandardInput(const Options &options);

} // namespace Launch
