// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMap>
#include <QString>

#include <cstdio>

// Console output as usual, and each run's real time per iteration (in the benchmark's own
// unit; the callers use milliseconds) kept by name, so that a
// benchmark can print how a figure compares with its floor measured in the same run.
class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[QString::fromStdString(run.benchmark_name())] =
                    run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    QMap<QString, double> times;
};

inline void printRatio(const RecordingReporter &reporter, const char *what, const char *name,
                       const char *floor)
{
    const double a = reporter.times.value(QString::fromLatin1(name));
    const double b = reporter.times.value(QString::fromLatin1(floor));
    if (a > 0 && b > 0)
        std::printf("%-36s %10.3f ms   floor %10.3f ms   ratio %.2f\n", what, a, b, a / b);
}
