// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// "tranzora", the program's front (see app/launch/WindowProgram.h). It links Qt Core and Network
// alone: a start that translates on the command line, or hands its request to the window that
// runs, loads no widget, database, D-Bus or keyring library. Whatever it does not do itself,
// the window program beside it does, in this same process.
#include "app/core/Maker.h"
#include "app/FailureMessages.h"
#include "app/launch/CommandLine.h"
#include "app/launch/CommandLineTranslation.h"
#include "app/launch/SingleInstance.h"
#include "app/launch/WindowProgram.h"
#include "app/settings/AppPaths.h"

#include <csignal>
#include <cstdio>
#include <QCoreApplication>
#include <vector>

namespace {

// As the window program names itself: the name places the settings of an installed copy.
void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tranzora"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Maker::Version));
}

QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The main window's explanation of a failed translation, for the command line to give.
Launch::Explanation explainFailure(const TranslationOutcome &outcome)
{
    const QString name = FailureMessages::nameOf(outcome.failure);
    if (name.isEmpty())
        return {};
    const QString prefix = name + QLatin1Char('=');
    for (const QString &entry : FailureMessages::defaults())
        if (entry.startsWith(prefix))
            return {name, entry.mid(prefix.size())};
    return {name, QString()};
}

} // namespace

int main(int argc, char *argv[])
{
    // As the window program does (app/base/ProcessSetup.h): a write past the file size limit
    // fails like a full disk. An ignored signal stays ignored in the window program.
    std::signal(SIGXFSZ, SIG_IGN);
    const Launch::Options options = Launch::parseCommandLine(rawArguments(argc, argv));
    // The arguments as given, for the window program: an application object may take some
    // out of argv.
    std::vector<char *> given(argv, argv + argc + 1);
    char **const started = given.data();
    switch (options.mode) {
    case Launch::Mode::Help: {
        QCoreApplication app(argc, argv);
        nameApplication();
        print(stdout, Launch::localHelpText());
        return Launch::ExitOk;
    }
    case Launch::Mode::Version:
        print(stdout, QStringLiteral("tranzora %1\n").arg(QString::fromLatin1(Maker::Version)));
        return Launch::ExitOk;
    case Launch::Mode::Translate:
    case Launch::Mode::CheckService: {
        QCoreApplication app(argc, argv);
        nameApplication();
        // The keyring and the recognition of pictures are the window program's: it links the
        // libraries that reach them.
        if (!options.image.isEmpty() || Launch::asksKeyring(options, AppPaths::settingsFile()))
            return Launch::becomeWindowProgram(started);
        if (options.mode == Launch::Mode::CheckService)
            return Launch::runServiceCheck(stdout, stderr);
        return Launch::runCommandLineTranslation(options, stdin, stdout, stderr, explainFailure);
    }
    case Launch::Mode::Window:
    case Launch::Mode::Selection:
    case Launch::Mode::History: {
        // A program already running on the same settings file takes the request; else this
        // start becomes the window.
        Launch::WindowRequest request;
        request.selection = options.mode == Launch::Mode::Selection;
        request.history = options.mode == Launch::Mode::History;
        request.to = options.to;
        request.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
        request.startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
        bool handedOver = false;
        {
            QCoreApplication probe(argc, argv);
            nameApplication();
            handedOver = Launch::handOver(Launch::serverPath(AppPaths::settingsFile()), request);
        }
        if (handedOver)
            return Launch::ExitOk;
        return Launch::becomeWindowProgram(started);
    }
    default:
        // Qt's own options of a graphical application, and whatever else the window program
        // makes of its command line: usage errors are told there, as before.
        return Launch::becomeWindowProgram(started);
    }
}
