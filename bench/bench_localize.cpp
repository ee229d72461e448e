// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A full pass of the main window's three localizers, which read every entry from the language
// file when they need it, beside reading the same keys from one in-memory parse of that file
// (the floor). The pass must stay under a frame (16 ms).
#include "app/settings/AppPaths.h"
#include "app/frm_Main.h"
#include "app/settings/Settings.h"
#include "BenchSupport.h"
#include "localization/DisplayLanguage.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace {

TfrmMain *g_window = nullptr;

// The keys the pass reads, in its order: the section's keys as the shipped file lists them.
QStringList sectionKeys(const QByteArray &text, const QByteArray &section)
{
    QStringList keys;
    bool inside = false;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith('['))
            inside = line.trimmed() == '[' + section + ']';
        else if (inside && line.contains('='))
            keys << QString::fromUtf8(line.left(line.indexOf('=')));
    }
    return keys;
}

void localizerPass(benchmark::State &state)
{
    for (auto _ : state)
        g_window->ApplyLanguageFile();
}

void inMemoryFloor(benchmark::State &state)
{
    const QString path = AppPaths::executableFolder() + LanguageFile;
    const QString section = QStringLiteral("TfrmMain");
    QStringList keys;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        keys = sectionKeys(file.readAll(), section.toUtf8());
    }
    for (auto _ : state) {
        // One parse of the whole section into a table, then one look-up per key.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QHash<QString, QString> entries;
        bool inside = false;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith('[')) {
                inside = QString::fromUtf8(line.mid(1, line.size() - 2))
                             .compare(section, Qt::CaseInsensitive) == 0;
            } else if (const qsizetype eq = line.indexOf('='); inside && eq > 0) {
                entries.insert(QString::fromUtf8(line.left(eq).trimmed()).toLower(),
                               QString::fromUtf8(line.mid(eq + 1).trimmed()));
            }
        }
        for (const QString &key : std::as_const(keys))
            benchmark::DoNotOptimize(entries.value(key.toLower()));
    }
    state.counters["keys"] = double(keys.size());
}

} // namespace

BENCHMARK(localizerPass)->Unit(benchmark::kMillisecond);
BENCHMARK(inMemoryFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    ProgramFolder folder({QStringLiteral("Languages")});
    WriteIniString(AppPaths::executableFolder() + QLatin1String(SettingsFileName),
                   QStringLiteral("General"), QStringLiteral("DisplayLanguage"),
                   QStringLiteral("Vietnamese"));
    TfrmMain window;
    g_window = &window;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "Localizer pass (main window):", "localizerPass", "inMemoryFloor");
    benchmark::Shutdown();
    return 0;
}
