// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Translate command on the real window against a loopback fake service, beside a bare
// QNetworkAccessManager GET of the same URL from the same fake (the floor); and the escape
// fix-ups over growing results, which must grow linearly.
#include "BenchSupport.h"
#include "FakeService.h"
#include "ProgramFolder.h"

#include "app/HtmlPane.h"
#include "app/Settings.h"
#include "app/frm_Main.h"
#include "translation/Request.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>

namespace {

FakeService *g_service = nullptr;
TfrmMain *g_window = nullptr;

QString sampleText(int length)
{
    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    QString text;
    while (text.size() < length)
        text += sentence;
    return text.left(length);
}

void translateWindow(benchmark::State &state)
{
    const QString text = sampleText(static_cast<int>(state.range(0)));
    auto *source = g_window->findChild<HtmlPane *>(QStringLiteral("E1"));
    auto *result = g_window->findChild<HtmlPane *>(QStringLiteral("e2"));
    source->SetText(text);
    for (auto _ : state) {
        g_window->Translate();
        benchmark::DoNotOptimize(result->document());
    }
    if (result->GetText().isEmpty())
        state.SkipWithError("no translation arrived");
}

void bareGet(benchmark::State &state)
{
    const QString text = sampleText(static_cast<int>(state.range(0)));
    const QUrl url = Translation::translationUrl(Translation::serviceBase(g_service->baseUrl()),
                                                 Translation::encodeQueryValue(text),
                                                 QStringLiteral("en"), QStringLiteral("vi"));
    QNetworkAccessManager manager;
    for (auto _ : state) {
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}

// A result of the given size with one escape of the service every hundred characters.
void fixEscapes(benchmark::State &state)
{
    const auto size = static_cast<int>(state.range(0));
    QString text;
    while (text.size() < size)
        text += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit sed do "
                               "eiusmod tempor incididunt ut \\u003d labore. ");
    text.truncate(size);
    HtmlPane pane;
    for (auto _ : state) {
        state.PauseTiming();
        pane.SetText(text);
        state.ResumeTiming();
        fixEscapedEntities(pane);
    }
    state.SetComplexityN(size);
}

} // namespace

BENCHMARK(translateWindow)->Arg(5)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(bareGet)->Arg(5)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(fixEscapes)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The service answers from a thread of its own, as a real one answers from another
    // machine: the window's own work while it waits then overlaps the service's, not adds to it.
    QThread serviceThread;
    serviceThread.start();
    QObject serviceContext;
    serviceContext.moveToThread(&serviceThread);
    QMetaObject::invokeMethod(
        &serviceContext,
        [] {
            g_service = new FakeService;
            g_service->listen();
            g_service->setResponse(FakeService::Response::translation({QStringLiteral("Xin chào.")}));
        },
        Qt::BlockingQueuedConnection);
    FakeService &service = *g_service;

    ProgramFolder dir;
    TfrmMain window;
    g_window = &window;
    WriteIniString(SettingsFile, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   service.baseUrl());
    window.show();
    QCoreApplication::processEvents();

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "Translate, one word:", "translateWindow/5", "bareGet/5");
    printRatio(reporter, "Translate, 4,000 characters:", "translateWindow/4000",
               "bareGet/4000");
    benchmark::Shutdown();
    QMetaObject::invokeMethod(&serviceContext, [] { delete g_service; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    return 0;
}
