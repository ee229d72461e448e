// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// How soon speech is heard: the speaker button pressed on the real window over a text, until
// the first block of sound reaches the audio layer (an output that records in place of the
// sound device); beside it, the time to synthesize the whole text, which is what the first
// sound would wait for if the text were synthesized before playing.
#include "app/frm_Main.h"
#include "app/panes/HtmlPane.h"
#include "app/SpeechButtons.h"
#include "BenchSupport.h"
#include "ProgramFolder.h"
#include "speech/AudioOutput.h"
#include "speech/Engine.h"
#include "speech/Sentences.h"
#include "speech/Speaker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QToolButton>

namespace {

TfrmMain *g_window = nullptr;

QString sampleText(int length)
{
    const QString sentence = QStringLiteral(
        "The weather is lovely today, so we are going to the beach with our friends. ");
    QString text;
    while (text.size() < length)
        text += sentence;
    return text.left(length);
}

// Tells when the first block of sound arrives.
class FirstBlock final : public Speech::NullAudioOutput
{
public:
    void write(const QByteArray &pcm) override
    {
        if (!arrived) {
            arrived = true;
            if (loop)
                loop->quit();
        }
        NullAudioOutput::write(pcm);
    }
    static inline bool arrived = false;
    static inline QEventLoop *loop = nullptr;
};

void pressToFirstSound(benchmark::State &state)
{
    auto *pane = g_window->findChild<HtmlPane *>(QStringLiteral("E1"));
    auto *button = g_window->findChild<QToolButton *>(QStringLiteral("btnSpeak"));
    pane->SetText(sampleText(int(state.range(0))));
    for (auto _ : state) {
        QEventLoop loop;
        FirstBlock::arrived = false;
        FirstBlock::loop = &loop;
        QElapsedTimer clock;
        clock.start();
        button->click();
        if (!FirstBlock::arrived)
            loop.exec();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        FirstBlock::loop = nullptr;
        button->click(); // stops
    }
}

void synthesizeWhole(benchmark::State &state)
{
    const QString text = sampleText(int(state.range(0)));
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const Speech::Piece &piece : Speech::pieces(text))
            Speech::synthesize(piece.text, QStringLiteral("en"), Speech::NormalRate,
                               [&bytes](const QByteArray &pcm) {
                                   bytes += pcm.size();
                                   return true;
                               });
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

BENCHMARK(pressToFirstSound)->Arg(50)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(synthesizeWhole)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ProgramFolder dir;
    SpeechButtons::setOutputForTesting([] { return std::make_unique<FirstBlock>(); });
    TfrmMain window;
    window.show();
    g_window = &window;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "first sound of 4000 characters", "pressToFirstSound/4000/manual_time",
               "synthesizeWhole/4000/iterations:3");
    return 0;
}
