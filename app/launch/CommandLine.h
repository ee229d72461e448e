// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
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
    Speak,        // --speak: TEXT read aloud, or written to a WAV file with --output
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
    QString output; // --speak --output: the WAV file to write instead of playing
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
inline constexpr int ExitSpeech = 5; // --speak: no voices, no sound device, or no file written

// arguments[0] is the program, as in QCoreApplication::arguments(). Needs no application
// object.
Options parseCommandLine(const QStringList &arguments);

// True when the arguments hold one of Qt's own options of a graphical application
// ("-platform", "-style", ...), which only QApplication takes out of them: such a command
// line is parsed again once it has.
bool mentionsQtOption(const QStringList &arguments);

// The section of the language files that holds the command line's own texts.
inline constexpr char CommandLineSection[] = "CommandLine";

// The command line's own texts (--help's, what --translate says of its input), "name=English
// wording" each, as CommandLineSection holds them; and the English wording of one.
QStringList commandLineTexts();
QString commandLineText(const char *name);

// --help's text, the program named "tranzora", its texts given by local (the name of a text of
// commandLineTexts() and its English wording; none: English). Needs the application object.
QString
helpText(const std::function<QString(const char *name, const QString &english)> &local = nullptr);

// The text that --translate translates (or --speak speaks): TEXT joined with blanks, or nothing
// when it is to be read from standard input (no TEXT, or TEXT is "-" alone).
bool readsStandardInput(const Options &options);

} // namespace Launch
