// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMap>
#include <QSet>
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
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // With repetitions, the median of them stands for the benchmark.
            if (run.run_type == Run::RT_Iteration && !medians.contains(runName(run)))
                times[runName(run)] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[runName(run)] = run.GetAdjustedRealTime();
                medians.insert(runName(run));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    QMap<QString, double> times;

private:
    static QString runName(const Run &run) { return QString::fromStdString(run.run_name.str()); }
    QSet<QString> medians;
};

inline void printRatio(const RecordingReporter &reporter, const char *what, const char *name,
                       const char *floor)
{
    const double a = reporter.times.value(QString::fromLatin1(name));
    const double b = reporter.times.value(QString::fromLatin1(floor));
    if (a > 0 && b > 0)
        std::printf("%-36s %10.3f ms   floor %10.3f ms   ratio %.2f\n", what, a, b, a / b);
}
