// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Icons.h"
#include "app/base/ProcessSetup.h"
#include "app/base/ProgramFont.h"
#include "app/CommandLineSpeech.h"
#include "app/core/Maker.h"
#include "app/frm_Main.h"
#include "app/launch/CommandLine.h"
#include "app/launch/CommandLineTranslation.h"
#include "app/launch/FailureMessages.h"
#include "app/launch/ProgramStart.h"
#include "app/launch/SingleInstance.h"
#include "app/PictureCommandLine.h"
#include "app/settings/AppPaths.h"
#include "app/WindowRequests.h"

#include <cstdio>
#include <functional>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

namespace {

// Runs `then` once, as soon as the event loop is back after the window's first paint.
void afterFirstPaint(QWidget &window, std::function<void()> then)
{
    class Watcher final : public QObject
    {
    public:
        Watcher(QObject *parent, std::function<void()> then)
            : QObject(parent), m_then(std::move(then))
        {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && m_then) {
                QTimer::singleShot(0, parent(), std::exchange(m_then, nullptr));
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> m_then;
    };
    window.installEventFilter(new Watcher(&window, std::move(then)));
}

bool opensWindow(Launch::Mode mode)
{
    return mode == Launch::Mode::Window || mode == Launch::Mode::Selection ||
           mode == Launch::Mode::History || mode == Launch::Mode::ScreenArea;
}

// Everything but a window, in the application object that exists.
int runWithoutWindow(const Launch::Options &options)
{
    switch (options.mode) {
    case Launch::Mode::Help:
        Launch::print(stdout, Launch::localHelpText());
        return Launch::ExitOk;
    case Launch::Mode::Version:
        Launch::print(stdout,
                      QStringLiteral("tranzora %1\n").arg(QString::fromLatin1(Maker::Version)));
        return Launch::ExitOk;
    case Launch::Mode::Translate:
        if (!options.image.isEmpty())
            return runPictureCommand(options, stdout, stderr, Launch::explainFailure);
        return Launch::runCommandLineTranslation(options, stdin, stdout, stderr,
                                                 Launch::explainFailure);
    case Launch::Mode::CheckService:
        return Launch::runServiceCheck(stdout, stderr);
    case Launch::Mode::Speak:
        return runCommandLineSpeech(options, stdin, stderr);
    default:
        Launch::print(stderr, QStringLiteral("tranzora: %1\n\n").arg(options.error) +
                                  Launch::localHelpText());
        return Launch::ExitUsage;
    }
}

// What the launcher gave this start to bring a window forward; read before QApplication,
// which takes them out of the environment.
const QString ActivationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
const QString StartupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");

Launch::WindowRequest requestOf(const Launch::Options &options)
{
    Launch::WindowRequest request;
    request.selection = options.mode == Launch::Mode::Selection;
    request.history = options.mode == Launch::Mode::History;
    request.screenArea = options.mode == Launch::Mode::ScreenArea;
    request.to = options.to;
    request.activationToken = ActivationToken;
    request.startupId = StartupId;
    return request;
}

// A program already running on the same settings file takes the request, before this one
// opens the display or builds a window.
bool handedOver(int &argc, char *argv[], const Launch::WindowRequest &request)
{
    QCoreApplication probe(argc, argv);
    Launch::nameApplication();
    return Launch::handOver(Launch::serverPath(AppPaths::settingsFile()), request);
}

// No application display name: the platform would append it to every window's title ("Options
// — Tranzora"), and each window shows its own title alone. Qt names the program by its
// application name where it needs one.
void setUpLook()
{
    QApplication::setDesktopFileName(QString::fromLatin1(Maker::DesktopId));
    setUpProgramFont();
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeLimitSignal();
    const QStringList arguments = Launch::rawArguments(argc, argv);
    Launch::Options options = Launch::parseCommandLine(arguments);
    // Qt's own options ("-style", "-platform") are known only once QApplication took them.
    const bool qtOptions =
        options.mode == Launch::Mode::Invalid && Launch::mentionsQtOption(arguments);
    const bool window = opensWindow(options.mode);
    if (!window && !qtOptions) {
        // --translate, --speak, --help, --version and bad arguments: no display, no widget.
        QCoreApplication app(argc, argv);
        Launch::nameApplication();
        return runWithoutWindow(options);
    }
    if (!qtOptions && handedOver(argc, argv, requestOf(options)))
        return Launch::ExitOk;

    QApplication app(argc, argv);
    Launch::nameApplication();
    if (qtOptions) {
        options = Launch::parseCommandLine(QCoreApplication::arguments());
        if (!opensWindow(options.mode))
            return runWithoutWindow(options);
    }
    const Launch::WindowRequest request = requestOf(options);

    Launch::InstanceServer server;
    QString noSocket;
    const QString serverPath = Launch::serverPath(AppPaths::settingsFile(), &noSocket);
    switch (server.listen(serverPath)) {
    case Launch::InstanceServer::Listen::Listening:
        break;
    case Launch::InstanceServer::Listen::TakenByOther:
        // Started at the same moment as another: that one is the program. Should it not
        // answer, this one runs on as a window of its own.
        if (Launch::handOver(serverPath, request))
            return Launch::ExitOk;
        break;
    case Launch::InstanceServer::Listen::Failed:
        // Never a socket in a folder that other users share: without a folder of the user's
        // alone, the program runs as one of its own.
        qWarning("tranzora: later starts cannot reach this window (%s)",
                 qPrintable(serverPath.isEmpty()
                                ? noSocket
                                : serverPath + QStringLiteral(": ") + server.errorString()));
        break;
    }

    setUpLook();
    TfrmMain mainWindow;
    mainWindow.show();
    // Title bar and task bar sizes. The 128 and 256 px renditions are left out: decoding
    // them and handing them to the window system cost about a tenth of the start-up's
    // instructions. The icon follows the window's first paint, so it never delays it.
    afterFirstPaint(mainWindow, [] {
        QApplication::setWindowIcon(loadIcon("tranzora", {48, 64}));
    });
    auto *requests = new WindowRequests(mainWindow);
    QObject::connect(&server, &Launch::InstanceServer::requestReceived, requests,
                     &WindowRequests::handle);
    if (request.selection || request.history || request.screenArea)
        QTimer::singleShot(0, requests, [requests, request] { requests->handle(request); });
    return QApplication::exec();
}
