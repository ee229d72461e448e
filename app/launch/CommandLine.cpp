// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/CommandLine.h"

#include "translation/Engines.h"
#include "translation/Request.h"

#include <array>
#include <functional>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// The command line's own texts, "name=English" each, as the language files' section
// CommandLineSection holds them.
struct HelpText
{
    const char *name;
    const char *english;
};

// commandLineText searches this table in order by name, and commandLineTexts lists it in this
// order. A name missing from the table yields an empty text.
constexpr HelpText HelpTexts[] = {
    {"strHelpDescription", "Translates between English and Vietnamese. Without options, opens "
                           "the window, or brings forward the one already open."},
    {"strHelpUsage", "Usage:"},
    {"strHelpOptions", "Options:"},
    {"strHelpArguments", "Arguments:"},
    {"strHelpHelp", "Displays this help."},
    {"strHelpVersion", "Displays version information."},
    {"strHelpSelection", "Translate the text selected in any program in the window: the primary "
                         "selection, or the clipboard where there is none."},
    {"strHelpHistory", "Open the History window, with the translations kept, in front of the "
                       "main window."},
    {"strHelpTranslate", "Translate TEXT, or standard input, without a window; the translation "
                         "goes to standard output."},
    {"strHelpCheckService", "Ask the translation service for one short word under each name the "
                            "program may use, and print for each the answer's status, the time "
                            "and whether it answers, is blocked or failed."},
    {"strHelpTo", "Translate into <language>: en or vi, for this run only. Without it, the "
                  "language the text is plainly written in decides, else the direction last "
                  "chosen in the window. With --speak: the language to speak in."},
    {"strHelpMaxLength", "With --translate: take a text of up to <characters> characters (the "
                         "window takes 100000). A long text goes to the service in many "
                         "requests."},
    {"strHelpEngine", "With --translate: translate with <engine> for this run: web (the web "
                      "service), libretranslate or openai (the server set in the settings' "
                      "[Engine] section)."},
    {"strHelpJson", "With --translate: print source, translation, sl and tl as one JSON "
                    "object."},
    {"strHelpSpeak", "Read TEXT, or standard input, aloud without a window, in the language of "
                     "--to (without it, the source language of the window's direction)."},
    {"strHelpOutput", "With --speak: write the speech to <file> as WAV instead of playing it."},
    {"strHelpScreenArea", "Translate the text in an area of the screen, dragged over a still "
                          "picture of it, in the window."},
    {"strHelpImage", "With --translate: translate the text read in the picture <file> (PNG, "
                     "JPEG, BMP, TIFF or WebP), recognized offline."},
    {"strHelpRecognizeOnly", "With --image: print the text read in the picture, untranslated."},
    {"strHelpText", "With --translate or --speak: the text to translate or speak; standard input "
                    "when it is missing or \"-\"."},
    // What --translate says of standard input that is not UTF-8.
    {"strInputDecoded", "Standard input is not UTF-8; it was read as %1."},
    {"strInputBytesReplaced", "Some bytes of standard input were not valid UTF-8 and were "
                              "replaced."},
};

using Texts = std::function<QString(const char *name)>;

// This is the default text source for Parser, giving each option its English description.
QString englishText(const char *name)
{
    return Launch::commandLineText(name);
}

struct Parser
{
    // Every option takes its description from text, so one option set serves both for parsing,
    // with English texts, and for help in any language. Options given a third string take a value,
    // which the help names by that string.
    explicit Parser(const Texts &text = englishText)
        : selection{QStringLiteral("selection"), text("strHelpSelection")},
          history{QStringLiteral("history"), text("strHelpHistory")},
          translate{QStringLiteral("translate"), text("strHelpTranslate")},
          checkService{QStringLiteral("check-service"), text("strHelpCheckService")},
          to{QStringLiteral("to"), text("strHelpTo"), QStringLiteral("language")},
          maxLength{QStringLiteral("max-length"), text("strHelpMaxLength"),
                    QStringLiteral("characters")},
          engine{QStringLiteral("engine"), text("strHelpEngine"), QStringLiteral("engine")},
          json{QStringLiteral("json"), text("strHelpJson")},
          speak{QStringLiteral("speak"), text("strHelpSpeak")},
          output{QStringLiteral("output"), text("strHelpOutput"), QStringLiteral("file")},
          screenArea{QStringLiteral("screen-area"), text("strHelpScreenArea")},
          image{QStringLiteral("image"), text("strHelpImage"), QStringLiteral("file")},
          recognizeOnly{QStringLiteral("recognize-only"), text("strHelpRecognizeOnly")},
          help{{QStringLiteral("h"),
                                                                   QStringLiteral("?"),
                                                                   QStringLiteral("help")},
                                                                  text("strHelpHelp")},
          version{{QStringLiteral("v"), QStringLiteral("version")}, text("strHelpVersion")}
    {
        // Qt's own --help-all would list Qt's options, which this program prints no help for.
        helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.setApplicationDescription(text("strHelpDescription"));
        // The order given here is the order in which the help lists the options. helpAll is
        // accepted but not shown.
        parser.addOptions({help, helpAll, version, selection, history, translate, checkService, to,
                           maxLength, engine, json, speak, output, screenArea, image,
                           recognizeOnly});
        parser.addPositionalArgument(QStringLiteral("text"), text("strHelpText"),
                                     QStringLiteral("[text...]"));
    }

    QCommandLineParser parser;
    QCommandLineOption selection;
    QCommandLineOption history;
    QCommandLineOption translate;
    QCommandLineOption checkService;
    QCommandLineOption to;
    QCommandLineOption maxLength;
    QCommandLineOption engine;
    QCommandLineOption json;
    QCommandLineOption speak;
    QCommandLineOption output;
    QCommandLineOption screenArea;
    QCommandLineOption image;
    QCommandLineOption recognizeOnly;
    QCommandLineOption help;
    // This option is built with only its name. The constructor body hides it from the help.
    QCommandLineOption helpAll{QStringLiteral("help-all")};
    QCommandLineOption version;
};

} // namespace

namespace Launch {

Options parseCommandLine(const QStringList &arguments)
{
    Parser p;
    Options options;
    // This marks the options Invalid and records the reason. Fields filled before the failed check
    // stay set in the returned copy. The first check that fails decides the message.
    const auto invalid = [&options](const QString &why) {
        options.mode = Mode::Invalid;
        options.error = why;
        return options;
    };
    // A parse failure, such as an unknown option, returns Qt's own error text.
    if (!p.parser.parse(arguments))
        return invalid(p.parser.errorText());
    // This returns fresh options carrying only the mode, so with help or version every other
    // argument is ignored. When both are given, help wins.
    const auto only = [](Mode mode) {
        Options alone;
        alone.mode = mode;
        return alone;
    };
    if (p.parser.isSet(p.help) || p.parser.isSet(p.helpAll))
        return only(Mode::Help);
    if (p.parser.isSet(p.version))
        return only(Mode::Version);

    const bool translate = p.parser.isSet(p.translate);
    const bool selection = p.parser.isSet(p.selection);
    const bool history = p.parser.isSet(p.history);
    const bool checkService = p.parser.isSet(p.checkService);
    const bool speak = p.parser.isSet(p.speak);
    const bool screenArea = p.parser.isSet(p.screenArea);
    options.json = p.parser.isSet(p.json);
    options.texts = p.parser.positionalArguments();
    if (p.parser.isSet(p.to)) {
        const QStringList values = p.parser.values(p.to);
        if (values.size() > 1)
            return invalid(QStringLiteral("--to is given more than once."));
        options.to = values.constFirst();
        // The comparison is case-sensitive, so "--to EN" is rejected.
        if (options.to != QLatin1String("en") && options.to != QLatin1String("vi"))
            return invalid(QStringLiteral("--to takes en or vi, not '%1'.").arg(options.to));
    }

    // At most one of the four commands may be given. For example, --translate with --history is
    // invalid.
    if (int(translate) + int(selection) + int(history) + int(checkService) > 1)
        return invalid(QStringLiteral(
            "--selection, --history, --translate and --check-service exclude each other."));
    if (screenArea && int(translate) + int(selection) + int(history) + int(checkService) > 0)
        return invalid(QStringLiteral("--screen-area goes with no other command."));
    if (speak && (translate || selection || history || checkService || screenArea))
        return invalid(QStringLiteral(
            "--speak excludes --selection, --history, --translate, --check-service and "
            "--screen-area."));
    // --output needs --speak and a non-empty value. For example, "--output=" gives an empty file
    // name and is rejected.
    if (p.parser.isSet(p.output)) {
        if (!speak)
            return invalid(QStringLiteral("--output goes with --speak."));
        options.output = p.parser.value(p.output);
        if (options.output.isEmpty())
            return invalid(QStringLiteral("--output takes the name of a file."));
    }
    // Speak returns here, before the maxLength default below is set, with its positional texts
    // kept.
    if (speak) {
        if (p.parser.isSet(p.maxLength) || p.parser.isSet(p.engine) || options.json)
            return invalid(
                QStringLiteral("--max-length, --engine and --json go with --translate."));
        options.mode = Mode::Speak;
        return options;
    }
    options.maxLength = Translation::MaxSourceLength;
    if (p.parser.isSet(p.maxLength)) {
        if (!translate)
            return invalid(QStringLiteral("--max-length goes with --translate."));
        bool number = false;
        // A value must parse as a whole number of at least 1. "0" and "abc" are rejected; "5000"
        // gives 5000.
        const qlonglong value = p.parser.value(p.maxLength).toLongLong(&number);
        if (!number || value < 1)
            return invalid(QStringLiteral("--max-length takes a number of characters above 0, "
                                          "not '%1'.")
                               .arg(p.parser.value(p.maxLength)));
        options.maxLength = qsizetype(value);
    }
    if (p.parser.isSet(p.engine)) {
        if (!translate)
            return invalid(QStringLiteral("--engine goes with --translate."));
        // The name is trimmed and lowercased before the check, so " OpenAI " becomes "openai". The
        // error message quotes the value as it was typed.
        options.engine = p.parser.value(p.engine).trimmed().toLower();
        if (!Translation::engineKindNamed(options.engine))
            return invalid(QStringLiteral("--engine takes web, libretranslate or openai, not '%1'.")
                               .arg(p.parser.value(p.engine)));
    }
    // This is read before --image, because the image checks depend on it.
    options.recognizeOnly = p.parser.isSet(p.recognizeOnly);
    if (p.parser.isSet(p.image)) {
        const QStringList values = p.parser.values(p.image);
        if (values.size() > 1)
            return invalid(QStringLiteral("--image is given more than once."));
        if (!translate && !options.recognizeOnly)
            return invalid(QStringLiteral("--image goes with --translate or --recognize-only."));
        if (!options.texts.isEmpty())
            return invalid(QStringLiteral("--image takes no text to translate besides the "
                                          "picture."));
        if (options.recognizeOnly && options.json)
            return invalid(QStringLiteral("--json goes with a translation, not with "
                                          "--recognize-only."));
        options.image = values.constFirst();
        // An image gives Translate mode even when only --recognize-only accompanies it.
        options.mode = Mode::Translate;
        return options;
    }
    if (options.recognizeOnly)
        return invalid(QStringLiteral("--recognize-only goes with --image."));
    // The positional texts stay in options. readsStandardInput decides whether the input comes
    // from them or from standard input.
    if (translate) {
        options.mode = Mode::Translate;
        return options;
    }
    if (options.json)
        return invalid(QStringLiteral("--json goes with --translate."));
    // Outside --translate, --speak and --image, any positional argument is rejected, and the
    // message names the first one.
    if (!options.texts.isEmpty())
        return invalid(QStringLiteral("Unexpected argument '%1': a text to translate goes "
                                      "with --translate.")
                           .arg(options.texts.constFirst()));
    if (selection || screenArea) {
        options.mode = selection ? Mode::Selection : Mode::ScreenArea;
        return options;
    }
    // --to reaches this point only alongside --check-service, --history or no command at all, and
    // none of these takes it.
    if (!options.to.isEmpty())
        return invalid(QStringLiteral("--to goes with --selection, --screen-area or --translate."));
    if (checkService) {
        options.mode = Mode::CheckService;
        return options;
    }
    // With no command given, the main window opens.
    options.mode = history ? Mode::History : Mode::Window;
    return options;
}

bool mentionsQtOption(const QStringList &arguments)
{
    // The options QGuiApplication and QApplication take out of the command line.
    static const std::array qtOptions{
        "platform",
        "platformpluginpath",
        "platformtheme",
        "plugin",
        "qwindowgeometry",
        "qwindowicon",
        "qwindowtitle",
        "reverse",
        "session",
        "display",
        "geometry",
        "style",
        "stylesheet",
        "widgetcount",
        "name",
        "title",
        "visual",
        "sync",
        "nograb",
        "dograb",
        "qmljsdebugger",
    };
    // The program's name is skipped, and the scan stops at "--". Arguments after it are not
    // options.
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            break;
        QString name = argument;
        if (name.startsWith(QLatin1String("--")))
            name.remove(0, 2);
        else if (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        else
            continue;
        // One or two leading dashes and any "=value" are removed before the name is compared. For
        // example, "-style=fusion" gives "style" and returns true, while "text" has no dash and is
        // skipped.
        name = name.section(QLatin1Char('='), 0, 0);
        for (const char *qt : qtOptions)
            if (name == QLatin1String(qt))
                return true;
    }
    return false;
}

QString commandLineText(const char *name)
{
    for (const HelpText &text : HelpTexts)
        if (qstrcmp(text.name, name) == 0)
            return QString::fromUtf8(text.english);
    return {};
}

QStringList commandLineTexts()
{
    QStringList texts;
    for (const HelpText &text : HelpTexts)
        texts << QString::fromLatin1(text.name) + u'=' + QString::fromUtf8(text.english);
    return texts;
}

QString helpText(const std::function<QString(const char *name, const QString &english)> &local)
{
    // local receives the name and the English text and returns the text to show. Without local,
    // the English text is used.
    const Texts text = [&local](const char *name) {
        const QString english = englishText(name);
        return local ? local(name, english) : english;
    };
    Parser p(text);
    QString help = p.parser.helpText();
    // The usage line names the program as it was started, often a full path.
    const QString started = QCoreApplication::arguments().value(0);
    const QString usage = QStringLiteral("Usage: ");
    // The leading "Usage:" is replaced by the text in the current language. The program's start
    // path at the head of the rest becomes "tranzora", so "Usage: /some/dir/tranzora [options]"
    // turns into that text, then "tranzora [options]".
    if (help.startsWith(usage)) {
        const QString rest = help.mid(usage.size());
        help = text("strHelpUsage") + u' ' +
               (!started.isEmpty() && rest.startsWith(started)
                    ? QStringLiteral("tranzora") + rest.mid(started.size())
                    : rest);
    }
    // Qt writes its headings in English; they are replaced where they stand alone on a line.
    help.replace(QStringLiteral("\nOptions:\n"), u'\n' + text("strHelpOptions") + u'\n');
    help.replace(QStringLiteral("\nArguments:\n"), u'\n' + text("strHelpArguments") + u'\n');
    return help;
}

bool readsStandardInput(const Options &options)
{
    // Standard input is read when no text is given or the only text is "-". A "-" alongside
    // another text does not count.
    return options.texts.isEmpty() ||
           (options.texts.size() == 1 && options.texts.constFirst() == QLatin1String("-"));
}

} // namespace Launch
