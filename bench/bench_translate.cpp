// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Translate command on the real window against a loopback fake service, beside a bare
// QNetworkAccessManager GET of the same URL from the same fake (the floor); long texts that
// go in pieces, beside as many bare POSTs of the same pieces; a result shown in the result
// pane, beside a bare QTextEdit of the same size showing the same document; the escape
// fix-ups over growing results, which must grow linearly; and the guess of a text's language,
// which reads a sample of bounded length. The fake answers each request with its own text, as
// the real service answers with a text of about the question's length.
#include "app/frm_Main.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Settings.h"
#include "BenchSupport.h"
#include "FakeService.h"
#include "ProgramFolder.h"
#include "translation/Request.h"
#include "translation/SourceLanguage.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {

FakeService *g_service = nullptr;
TfrmMain *g_window = nullptr;
std::atomic<int> g_requests = 0; // counted on the service's thread

// The replies and other objects a run leaves to deleteLater: without an event loop around
// the runs nothing would delete them, and memory would grow with the runs.
void deleteLeftovers()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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
        deleteLeftovers();
    }
    if (result->GetText().isEmpty())
        state.SkipWithError("no translation arrived");
}

// The same requests the command sends for a text: one GET when it fits, else its pieces
// posted one after another.
struct BareRequests
{
    explicit BareRequests(const QString &text)
    {
        const QUrl base = Translation::serviceBase(g_service->baseUrl());
        const QUrl getUrl = Translation::translationUrl(base, Translation::encodeQueryValue(text),
                                                        QStringLiteral("en"), QStringLiteral("vi"));
        get = Translation::fitsInGet(getUrl);
        if (!get)
            for (const QString &piece : Translation::splitForPost(text))
                bodies.append(Translation::postBody(piece));
        request = QNetworkRequest(
            get ? getUrl : Translation::postUrl(base, QStringLiteral("en"), QStringLiteral("vi")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
    }

    // Sends them from the manager, each awaited before the next.
    void send(QNetworkAccessManager &manager) const
    {
        const auto wait = [](QNetworkReply *reply) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            benchmark::DoNotOptimize(reply->readAll());
            delete reply;
        };
        if (get)
            wait(manager.get(request));
        for (const QByteArray &body : bodies)
            wait(manager.post(request, body));
    }

    bool get = false;
    QList<QByteArray> bodies;
    QNetworkRequest request;
};

// The floor: the requests from a bare manager.
void bareRequests(benchmark::State &state, const QString &text)
{
    const BareRequests requests(text);
    QNetworkAccessManager manager;
    g_requests = 0;
    for (auto _ : state)
        requests.send(manager);
    state.counters["requests"] = benchmark::Counter(g_requests, benchmark::Counter::kAvgIterations);
}

void bareShort(benchmark::State &state)
{
    bareRequests(state, sampleText(static_cast<int>(state.range(0))));
}

QString vietnameseText(int length)
{
    const QString sentence =
        QStringLiteral("Con cáo nâu nhanh nhẹn nhảy qua con chó lười biếng bên bờ sông. ");
    QString text;
    while (text.size() < length)
        text += sentence;
    return text.left(length);
}

void translateLong(benchmark::State &state, const QString &text)
{
    auto *source = g_window->findChild<HtmlPane *>(QStringLiteral("E1"));
    auto *result = g_window->findChild<HtmlPane *>(QStringLiteral("e2"));
    source->SetText(text);
    g_requests = 0;
    for (auto _ : state) {
        g_window->Translate();
        benchmark::DoNotOptimize(result->document());
        deleteLeftovers();
    }
    state.counters["requests"] = benchmark::Counter(g_requests, benchmark::Counter::kAvgIterations);
    if (result->GetText().isEmpty())
        state.SkipWithError("no translation arrived");
}

QString textOf(const QString &language, int length)
{
    return language == u"vi" ? vietnameseText(length) : sampleText(length);
}

// A result shown in the result pane as Translate shows it, and painted.
void showInPane(HtmlPane &pane, const QString &text)
{
    pane.BeginUpdate();
    pane.execFontName(QStringLiteral("Tahoma"));
    pane.SetSource(resultDocument(text));
    pane.EndUpdate();
    pane.viewport()->repaint();
}

// The floor: a bare QTextEdit in a window of its own, as large as the result pane and with
// its font, showing the same document and painted.
struct BareEdit
{
    BareEdit()
    {
        const HtmlPane *pane = g_window->findChild<HtmlPane *>(QStringLiteral("e2"));
        edit.setFont(pane->font());
        edit.resize(pane->size());
        edit.show();
        // Painted only once the window system has shown it, as the result pane has been.
        while (!edit.windowHandle() || !edit.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    void show(const QString &html)
    {
        edit.setHtml(html);
        edit.viewport()->repaint();
    }
    QTextEdit edit;
};

// The very document the result pane gets.
QString documentOf(const QString &text)
{
    return resultDocument(text);
}

// Each run starts from an empty pane, as Translate empties it before it asks.
void showResult(benchmark::State &state, const QString &language)
{
    const QString text = textOf(language, static_cast<int>(state.range(0)));
    auto *pane = g_window->findChild<HtmlPane *>(QStringLiteral("e2"));
    for (auto _ : state) {
        state.PauseTiming();
        pane->SetSource(QString());
        state.ResumeTiming();
        showInPane(*pane, text);
    }
}

void bareShow(benchmark::State &state, const QString &language)
{
    const QString html = documentOf(textOf(language, static_cast<int>(state.range(0))));
    BareEdit bare;
    for (auto _ : state) {
        state.PauseTiming();
        bare.edit.setHtml(QString());
        state.ResumeTiming();
        bare.show(html);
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

// What Translate adds to every run for the status bar's word on the text's language: it
// reads no more than the sample however long the text is.
void sourceLanguage(benchmark::State &state, const QString &sentence)
{
    QString text;
    while (text.size() < state.range(0))
        text += sentence;
    for (auto _ : state)
        benchmark::DoNotOptimize(Translation::sourceLanguageOf(text));
}

// For counting instructions: runs the case `runs` times inside a function of its own, so that
// callgrind can collect just that function on this thread (--toggle-collect=*countedRuns*),
// leaving out the start-up and the fake service's thread. See bench/translate_instructions.py.
[[gnu::noinline]] void countedRuns(const std::function<void()> &once, int runs)
{
    for (int i = 0; i < runs; ++i) {
        once();
        deleteLeftovers();
    }
}

int countOnly(const QString &which, int runs)
{
    const QStringList parts = which.split(u'/');
    const int length = parts.value(1).toInt();
    if (parts.size() != 2 || length <= 0)
        return 2;
    const QString text = sampleText(length);
    // show/<length> and bareshow/<length> show English; showvi/ and bareshowvi/ Vietnamese.
    const QString language = parts[0].endsWith(u"vi") ? QStringLiteral("vi") : QString();
    const QString shown = textOf(language, length);
    std::function<void()> once;
    QNetworkAccessManager manager;
    auto *pane = g_window->findChild<HtmlPane *>(QStringLiteral("e2"));
    std::unique_ptr<BareEdit> bare;
    if (parts[0].startsWith(u"show")) {
        once = [pane, shown] {
            pane->SetSource(QString());
            showInPane(*pane, shown);
        };
        once();
    } else if (parts[0].startsWith(u"bareshow")) {
        bare = std::make_unique<BareEdit>();
        once = [&bare, html = documentOf(shown)] {
            bare->edit.setHtml(QString());
            bare->show(html);
        };
        once();
    } else if (parts[0] == u"translate") {
        g_window->findChild<HtmlPane *>(QStringLiteral("E1"))->SetText(text);
        g_window->Translate(); // the first run loads what later runs reuse
        once = [] { g_window->Translate(); };
    } else if (parts[0] == u"bare") {
        const BareRequests requests(text);
        once = [&manager, requests] { requests.send(manager); };
        once();
    } else {
        return 2;
    }
    countedRuns(once, runs);
    std::printf("counted %d runs of %s\n", runs, qPrintable(which));
    return 0;
}

qint64 residentKiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// --memory=<runs>: Translate pressed again and again on the real window, each time from the
// application's own event loop as a click comes, with a text of a few hundred characters;
// prints the resident memory as it goes, which stays flat when nothing is kept per run.
int memoryRuns(int runs)
{
    auto *source = g_window->findChild<HtmlPane *>(QStringLiteral("E1"));
    source->SetText(sampleText(300));
    std::printf("%8s %14s\n", "runs", "resident KiB");
    int done = 0;
    const auto report = [&done] {
        // The fake service keeps every request it was sent; that is the test's memory, not
        // the window's.
        QMetaObject::invokeMethod(
            g_service, [] { g_service->clearRequests(); }, Qt::BlockingQueuedConnection);
        std::printf("%8d %14lld\n", done, residentKiB());
    };
    report();
    std::function<void()> next = [&] {
        g_window->Translate();
        ++done;
        if (done == 1 || done % (std::max(1, runs / 10)) == 0 || done == runs)
            report();
        if (done < runs)
            QTimer::singleShot(0, g_window, next);
        else
            QCoreApplication::quit();
    };
    QTimer::singleShot(0, g_window, next);
    QCoreApplication::exec();
    return 0;
}

} // namespace

BENCHMARK(translateWindow)->Arg(5)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(bareShort)->Arg(5)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(translateLong, english50000, sampleText(50'000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareRequests, english50000, sampleText(50'000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(translateLong, vietnamese20000, vietnameseText(20'000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareRequests, vietnamese20000, vietnameseText(20'000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showResult, english, QString())
    ->Arg(1)
    ->Arg(4000)
    ->Arg(25'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareShow, english, QString())
    ->Arg(1)
    ->Arg(4000)
    ->Arg(25'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(showResult, vietnamese, QStringLiteral("vi"))
    ->Arg(1)
    ->Arg(4000)
    ->Arg(25'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareShow, vietnamese, QStringLiteral("vi"))
    ->Arg(1)
    ->Arg(4000)
    ->Arg(25'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sourceLanguage, english, QStringLiteral("The river rose overnight. "))
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sourceLanguage, vietnamese, QStringLiteral("Người lái đò đợi đến sáng. "))
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);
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
    // Repetitions of all benchmarks in random order, so that the command and its floor see
    // the same moments of a busy machine; the ratios are of the medians. Flags given on the
    // command line come after these and win.
    std::vector<char *> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=15";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregatesOnly});
    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    argc = benchArgc;
    argv = args.data();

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
            g_service->setHandler([](const FakeService::Request &request) {
                ++g_requests;
                return FakeService::Response::translation({request.sentText()});
            });
        },
        Qt::BlockingQueuedConnection);
    FakeService &service = *g_service;

    ProgramFolder dir;
    TfrmMain window;
    g_window = &window;
    WriteIniString(SettingsFile, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   service.baseUrl());
    // Every run of the same text goes to the service: none is answered from the history.
    WriteIniString(SettingsFile, QStringLiteral("History"), QStringLiteral("AnswerFromHistory"),
                   QStringLiteral("0"));
    window.show();
    QCoreApplication::processEvents();

    // --count=<translate|bare>/<length>:<runs> runs one case for counting, no benchmark;
    // --memory=<runs> prints the memory over that many translations.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--memory=")) {
            const int code = memoryRuns(std::max(1, arg.mid(9).toInt()));
            QMetaObject::invokeMethod(
                &serviceContext, [] { delete g_service; }, Qt::BlockingQueuedConnection);
            serviceThread.quit();
            serviceThread.wait();
            return code;
        }
        if (arg.startsWith(u"--count=")) {
            const QStringList asked = arg.mid(8).split(u':');
            const int code = countOnly(asked.value(0), std::max(1, asked.value(1).toInt()));
            QMetaObject::invokeMethod(
                &serviceContext, [] { delete g_service; }, Qt::BlockingQueuedConnection);
            serviceThread.quit();
            serviceThread.wait();
            return code;
        }
    }

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "Translate, one word:", "translateWindow/5", "bareShort/5");
    printRatio(reporter, "Translate, 4,000 characters:", "translateWindow/4000", "bareShort/4000");
    std::printf("English, 50,000 characters:   %lld requests\n",
                static_cast<long long>(Translation::splitForPost(sampleText(50'000)).size()));
    printRatio(reporter, "Translate, 50,000 English:", "translateLong/english50000",
               "bareRequests/english50000");
    std::printf("Vietnamese, 20,000 characters: %lld requests\n",
                static_cast<long long>(Translation::splitForPost(vietnameseText(20'000)).size()));
    printRatio(reporter, "Translate, 20,000 Vietnamese:", "translateLong/vietnamese20000",
               "bareRequests/vietnamese20000");
    for (const char *language : {"english", "vietnamese"})
        for (const char *length : {"1", "4000", "25000"}) {
            const QByteArray what = QByteArray("Show, ") + language + ", " + length + ":";
            const QByteArray shown = QByteArray("showResult/") + language + "/" + length;
            const QByteArray bare = QByteArray("bareShow/") + language + "/" + length;
            printRatio(reporter, what.constData(), shown.constData(), bare.constData());
        }
    benchmark::Shutdown();
    QMetaObject::invokeMethod(
        &serviceContext, [] { delete g_service; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    return 0;
}
