// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// "tranzora", the program's front (see app/launch/WindowProgram.h). It links Qt Core and Network
// alone: a start that translates on the command line, or hands its request to the window that
// runs, loads no widget, database, D-Bus or keyring library. Whatever it does not do itself,
// the window program beside it does, in this same process.
#include "app/core/Maker.h"
#include "app/launch/CommandLine.h"
#include "app/launch/CommandLineTranslation.h"
#include "app/launch/ProgramStart.h"
#include "app/launch/SingleInstance.h"
#include "app/launch/WindowProgram.h"
#include "app/settings/AppPaths.h"

#include <csignal>
#include <cstdio>
#include <QCoreApplication>
#include <vector>

namespace {} // namespace

int main(int argc, char *argv[])
{
    // As the window program does (app/base/ProcessSetup.h): a write past the file size limit
    // fails like a full disk. An ignored signal stays ignored in the window program.
    std::signal(SIGXFSZ, SIG_IGN);
    const Launch::Options options = Launch::parseCommandLine(Launch::rawArguments(argc, argv));
    // The arguments as given, for the window program: an application object may take some
    // out of argv.
    std::vector<char *> given(argv, argv + argc + 1);
    char **const started = given.data();
    switch (options.mode) {
    case Launch::Mode::Help: {
        QCoreApplication app(argc, argv);
        Launch::nameApplication();
        Launch::print(stdout, Launch::localHelpText());
        return Launch::ExitOk;
    }
    case Launch::Mode::Version:
        Launch::print(stdout,
                      QStringLiteral("tranzora %1\n").arg(QString::fromLatin1(Maker::Version)));
        return Launch::ExitOk;
    case Launch::Mode::Translate:
    case Launch::Mode::CheckService: {
        QCoreApplication app(argc, argv);
        Launch::nameApplication();
        // The keyring and the recognition of pictures are the window program's: it links the
        // libraries that reach them.
        if (!options.image.isEmpty() || Launch::asksKeyring(options, AppPaths::settingsFile()))
            return Launch::becomeWindowProgram(started);
        if (options.mode == Launch::Mode::CheckService)
            return Launch::runServiceCheck(stdout, stderr);
        return Launch::runCommandLineTranslation(options, stdin, stdout, stderr,
                                                 Launch::explainFailure);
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
            Launch::nameApplication();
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
