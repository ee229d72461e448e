// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Reading the text of a 1000x300 screen area of ordinary text (eight lines of 11 pt DejaVu
// Sans as a screen shows it), English and Vietnamese, with the engine loaded; and the first
// recognition of a run, which loads the language data. The area is meant to read in under a
// second.
//
//   build/bin/bench_recognition [--benchmark_repetitions=5]
#include "app/recognition/Recognition.h"

#include <benchmark/benchmark.h>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace {

QImage area(const QString &text)
{
    QImage image(1000, 300, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11 * 96 / 72);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const QFontMetrics metrics(font);
    int y = 16 + metrics.ascent();
    for (const QString &line : text.split(u'\n')) {
        painter.drawText(16, y, line);
        y += metrics.lineSpacing() + 16;
    }
    return image;
}

const QString English = QStringLiteral(
    "The meeting starts at nine in the morning and should end before lunch time.\n"
    "Please bring the printed report, your notes and a list of open questions.\n"
    "We will go through the results of the last quarter one department at a time.\n"
    "After that, each team presents its plans for the coming months in ten minutes.\n"
    "Questions are welcome at any point, but keep them short so that we stay on time.\n"
    "The slides will be shared with everyone once the meeting has ended today.\n"
    "If you cannot come, send a short summary of your work to the whole group.\n"
    "Thank you all for your help in preparing this meeting over the last weeks.");
const QString Vietnamese =
    QStringLiteral("Cuộc họp bắt đầu lúc chín giờ sáng và sẽ kết thúc trước giờ ăn trưa.\n"
                   "Xin hãy mang theo bản báo cáo đã in, ghi chú và danh sách các câu hỏi.\n"
                   "Chúng ta sẽ xem lại kết quả của quý vừa qua theo từng phòng ban một.\n"
                   "Sau đó, mỗi nhóm trình bày kế hoạch cho những tháng tới trong mười phút.\n"
                   "Các câu hỏi luôn được hoan nghênh, nhưng hãy ngắn gọn để giữ đúng giờ.\n"
                   "Các trang trình chiếu sẽ được gửi cho mọi người sau khi cuộc họp kết thúc.\n"
                   "Nếu không thể đến, hãy gửi bản tóm tắt công việc của bạn cho cả nhóm.\n"
                   "Cảm ơn mọi người đã giúp chuẩn bị cho cuộc họp này trong mấy tuần qua.");

void recognize(benchmark::State &state, const QString &text, Recognition::Language language)
{
    const QImage picture = area(text);
    Recognition::recognize(picture, language); // the language data loaded
    for (auto _ : state) {
        const Recognition::Outcome outcome = Recognition::recognize(picture, language);
        if (outcome.failure != Recognition::Failure::None)
            state.SkipWithError("nothing read");
        benchmark::DoNotOptimize(outcome.text);
    }
}

void englishArea(benchmark::State &state)
{
    recognize(state, English, Recognition::Language::English);
}

void vietnameseArea(benchmark::State &state)
{
    recognize(state, Vietnamese, Recognition::Language::Vietnamese);
}

// The first recognition after the other language's: the engine starts again with its data.
void englishAreaWithLoading(benchmark::State &state)
{
    const QImage picture = area(English);
    const QImage other = area(Vietnamese);
    for (auto _ : state) {
        state.PauseTiming();
        Recognition::recognize(other, Recognition::Language::Vietnamese);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Recognition::recognize(picture, Recognition::Language::English));
    }
}

} // namespace

BENCHMARK(englishArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(vietnameseArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(englishAreaWithLoading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the fonts of the renders
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
