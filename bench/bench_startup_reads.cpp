// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The INI reads of a start: the display language's resolution, loadParams and the pass of the
// main window's three localizers over its language file, each as a fresh start makes them
// (no parsed copy of any file kept), for a settings file of a few lines (the floor) and for
// settings files with 1 MB and 50 MB of junk lines. The reads of the 1 MB file must stay under
// 50 ms. Also the same reads once the files' copies are kept, as every later read in a run
// finds them, and how often a start opens each file.
#include "app/frm_Main.h"
#include "app/settings/AppPaths.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "BenchSupport.h"
#include "localization/DisplayLanguage.h"
#include "localization/SMLFormLangRes.h"
#include "localization/SMLMenuLangRes.h"
#include "localization/SMLMsgLangRes.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <QFile>

namespace {

TfrmMain *g_window = nullptr;
QString g_small, g_junk1, g_junk50;

// The keys the program reads, around junk in the section it reads first: half of the junk
// lines are keys of their own, half are lines of no kind.
QByteArray settingsWithJunk(qint64 junkBytes)
{
    QByteArray text = "[General]\r\nDirection=1\r\n";
    text.reserve(junkBytes + 512);
    for (qint64 line = 0; text.size() < junkBytes; ++line) {
        if (line % 2)
            text += "Junk" + QByteArray::number(line) + "=some value that nothing reads\r\n";
        else
            text += "junk line " + QByteArray::number(line) +
                    " that is neither a key nor a section\r\n";
    }
    text += "AutoPaste=1\r\nAutoCopy=0\r\nDisplayLanguage=Vietnamese\r\n"
            "[Connection]\r\nNoProxy=1\r\nAddress=\r\nPort=\r\nUserName=\r\nPassword=\r\n";
    return text;
}

void startReads(const QString &settings)
{
    const QString languageFile = DisplayLanguage::resolve(settings);
    benchmark::DoNotOptimize(Settings::loadParams(settings));
    g_window->smlFormLangRes1->setLangFileName(languageFile);
    g_window->smlMsgLangRes1->setLangFileName(languageFile);
    g_window->smlMenuLangRes1->setLangFileName(languageFile);
}

void freshStart(benchmark::State &state, const QString *settings)
{
    for (auto _ : state) {
        IniFile::forgetParsedCopies();
        startReads(*settings);
    }
}

void copiesKept(benchmark::State &state, const QString *settings)
{
    startReads(*settings);
    for (auto _ : state)
        startReads(*settings);
}

} // namespace

BENCHMARK_CAPTURE(freshStart, small, &g_small)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freshStart, junk1MB, &g_junk1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freshStart, junk50MB, &g_junk50)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(copiesKept, small, &g_small)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copiesKept, junk50MB, &g_junk50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    ProgramFolder folder({QStringLiteral("Languages")});
    g_small = folder.filePath(QLatin1String(SettingsFileName));
    g_junk1 = folder.filePath(QStringLiteral("junk1.ini"));
    g_junk50 = folder.filePath(QStringLiteral("junk50.ini"));
    if (!writeBytes(g_small, settingsWithJunk(0)) ||
        !writeBytes(g_junk1, settingsWithJunk(1 << 20)) ||
        !writeBytes(g_junk50, settingsWithJunk(50 << 20))) {
        std::fprintf(stderr, "cannot write the settings files\n");
        return 1;
    }
    TfrmMain window;
    g_window = &window;
    const QString language = AppPaths::executableFolder() + LanguageFile;
    // Copies of files changed a moment ago serve one read only.
    for (const QString &file : {g_small, g_junk1, g_junk50, language})
        waitUntilOlderThan(file, 2 * IniFile::SettleTime);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "Start reads, 1 MB of junk:", "freshStart/junk1MB", "freshStart/small");
    printRatio(reporter, "Start reads, 50 MB of junk:", "freshStart/junk50MB/iterations:3",
               "freshStart/small");

    IniFile::forgetParsedCopies();
    const QList<int> opens = opensDuring({g_junk1, language}, [] { startReads(g_junk1); });
    if (opens.size() == 2)
        std::printf("Opens in one start: settings file %d, language file %d\n", opens[0], opens[1]);
    benchmark::Shutdown();
    return 0;
}
