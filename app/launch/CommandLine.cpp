// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/CommandLine.h"

#include "translation/Engines.h"
#include "translation/Request.h"

#include <array>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption selection{QStringLiteral("selection"),
                                 QStringLiteral("Translate the text selected in any program in the "
                                                "window: the primary selection, or the clipboard "
                                                "where there is none.")};
    QCommandLineOption screenArea{
        QStringLiteral("screen-area"),
        QStringLiteral("Translate the text in an area of the screen, dragged over a still "
                       "picture of it, in the window.")};
    QCommandLineOption image{QStringLiteral("image"),
                             QStringLiteral("With --translate: translate the text read in the "
                                            "picture <file> (PNG, JPEG, BMP, TIFF or WebP), "
                                            "recognized offline."),
                             QStringLiteral("file")};
    QCommandLineOption recognizeOnly{
        QStringLiteral("recognize-only"),
        QStringLiteral("With --image: print the text read in the picture, untranslated.")};
    QCommandLineOption history{QStringLiteral("history"),
                               QStringLiteral("Open the History window, with the translations "
                                              "kept, in front of the main window.")};
    QCommandLineOption translate{
        QStringLiteral("translate"),
        QStringLiteral("Translate TEXT, or standard input, without a "
                       "window; the translation goes to standard output.")};
    QCommandLineOption checkService{
        QStringLiteral("check-service"),
        QStringLiteral("Ask the translation service for one short word under each name the "
                       "program may use, and print for each the answer's status, the time "
                       "and whether it answers, is blocked or failed.")};
    QCommandLineOption to{QStringLiteral("to"),
                          QStringLiteral("Translate into <language>: en or vi. Without it, the "
                                         "window's direction holds."),
                          QStringLiteral("language")};
    QCommandLineOption maxLength{
        QStringLiteral("max-length"),
        QStringLiteral("With --translate: take a text of up to <characters> characters (the "
                       "window takes 100000). A long text goes to the service in many "
                       "requests."),
        QStringLiteral("characters")};
    QCommandLineOption engine{
        QStringLiteral("engine"),
        QStringLiteral("With --translate: translate with <engine> for this run: web (the web "
                       "service), libretranslate or openai (the server set in the settings' "
                       "[Engine] section)."),
        QStringLiteral("engine")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("With --translate: print source, translation, sl and "
                                           "tl as one JSON object.")};
    QCommandLineOption help;
    QCommandLineOption version;

    Parser() : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        parser.setApplicationDescription(
            QStringLiteral("Translates between English and Vietnamese. Without options, opens "
                           "the window, or brings forward the one already open."));
        parser.addOptions(
            {selection, history, translate, checkService, to, maxLength, engine, json});
        parser.addOptions({screenArea, image, recognizeOnly});
        parser.addPositionalArgument(
            QStringLiteral("text"),
            QStringLiteral("With --translate: the text to translate; standard input when it is "
                           "missing or \"-\"."),
            QStringLiteral("[text...]"));
    }
};

} // namespace

namespace Launch {

Options parseCommandLine(const QStringList &arguments)
{
    Parser p;
    Options options;
    const auto invalid = [&options](const QString &why) {
        options.mode = Mode::Invalid;
        options.error = why;
        return options;
    };
    if (!p.parser.parse(arguments))
        return invalid(p.parser.errorText());
    const auto only = [](Mode mode) {
        Options alone;
        alone.mode = mode;
        return alone;
    };
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all")))
        return only(Mode::Help);
    if (p.parser.isSet(p.version))
        return only(Mode::Version);

    const bool translate = p.parser.isSet(p.translate);
    const bool selection = p.parser.isSet(p.selection);
    const bool history = p.parser.isSet(p.history);
    const bool checkService = p.parser.isSet(p.checkService);
    const bool screenArea = p.parser.isSet(p.screenArea);
    options.json = p.parser.isSet(p.json);
    options.texts = p.parser.positionalArguments();
    if (p.parser.isSet(p.to)) {
        const QStringList values = p.parser.values(p.to);
        if (values.size() > 1)
            return invalid(QStringLiteral("--to is given more than once."));
        options.to = values.constFirst();
        if (options.to != QLatin1String("en") && options.to != QLatin1String("vi"))
            return invalid(QStringLiteral("--to takes en or vi, not '%1'.").arg(options.to));
    }

    if (int(translate) + int(selection) + int(history) + int(checkService) > 1)
        return invalid(QStringLiteral(
            "--selection, --history, --translate and --check-service exclude each other."));
    if (screenArea && int(translate) + int(selection) + int(history) + int(checkService) > 0)
        return invalid(QStringLiteral("--screen-area goes with no other command."));
    options.maxLength = Translation::MaxSourceLength;
    if (p.parser.isSet(p.maxLength)) {
        if (!translate)
            return invalid(QStringLiteral("--max-length goes with --translate."));
        bool number = false;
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
        options.engine = p.parser.value(p.engine).trimmed().toLower();
        if (!Translation::engineKindNamed(options.engine))
            return invalid(QStringLiteral("--engine takes web, libretranslate or openai, not '%1'.")
                               .arg(p.parser.value(p.engine)));
    }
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
        options.mode = Mode::Translate;
        return options;
    }
    if (options.recognizeOnly)
        return invalid(QStringLiteral("--recognize-only goes with --image."));
    if (translate) {
        options.mode = Mode::Translate;
        return options;
    }
    if (options.json)
        return invalid(QStringLiteral("--json goes with --translate."));
    if (!options.texts.isEmpty())
        return invalid(QStringLiteral("Unexpected argument '%1': a text to translate goes "
                                      "with --translate.")
                           .arg(options.texts.constFirst()));
    if (selection || screenArea) {
        options.mode = selection ? Mode::Selection : Mode::ScreenArea;
        return options;
    }
    if (!options.to.isEmpty())
        return invalid(QStringLiteral("--to goes with --selection, --screen-area or --translate."));
    if (checkService) {
        options.mode = Mode::CheckService;
        return options;
    }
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
        name = name.section(QLatin1Char('='), 0, 0);
        for (const char *qt : qtOptions)
            if (name == QLatin1String(qt))
                return true;
    }
    return false;
}

QString helpText()
{
    Parser p;
    QString text = p.parser.helpText();
    // The usage line names the program as it was started, often a full path.
    const QString started = QCoreApplication::arguments().value(0);
    const QString usage = QStringLiteral("Usage: ");
    if (!started.isEmpty() && text.startsWith(usage + started))
        text.replace(usage.size(), started.size(), QStringLiteral("tranzora"));
    return text;
}

bool readsStandardInput(const Options &options)
{
    return options.texts.isEmpty() ||
           (options.texts.size() == 1 && options.texts.constFirst() == QLatin1String("-"));
}

} // namespace Launch
