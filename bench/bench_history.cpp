// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The history at the size a user reaches after years: 100,000 entries of English and
// Vietnamese sentences made up here. Prints
// - the search as the user types: from a key press in the History window's search box to the
//   list shown anew (the window painted), median and 95th percentile over several queries
//   typed key by key;
// - the opening of the History window, the first (which opens the database) and later ones;
// - what keeping adds to a translation against the fake service, as the ratio of the median
//   translation with the history on to the median with it off, both measured in turns;
// - the database's size on disk per entry.
//
//   build/bin/bench_history [entries]
//
// With --count=<on|off>:<runs> it makes a history (of 2,000 entries unless told) and only
// translates, for callgrind to count the instructions: bench/history_instructions.py.
#include "app/frm_Main.h"
#include "app/history/HistoryStore.h"
#include "app/historywindow/frm_History.h"
#include "app/historywindow/HistoryKeeper.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Settings.h"
#include "FakeService.h"
#include "ProgramFolder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <random>

namespace {

const char *const EnglishWords[] = {
    "the",       "a",       "quick",   "brown",    "fox",      "jumps",      "over",    "lazy",
    "dog",       "river",   "city",    "market",   "morning",  "evening",    "family",  "friend",
    "school",    "teacher", "student", "book",     "water",    "rice",       "coffee",  "street",
    "house",     "garden",  "weather", "today",    "tomorrow", "yesterday",  "happy",   "tired",
    "beautiful", "small",   "large",   "old",      "new",      "work",       "travel",  "learn",
    "speak",     "write",   "read",    "eat",      "drink",    "buy",        "sell",    "open",
    "close",     "hello",   "thank",   "you",      "please",   "where",      "when",    "how",
    "why",       "because", "and",     "but",      "with",     "without",    "before",  "after",
    "train",     "station", "airport", "hospital", "doctor",   "price",      "money",   "bank",
    "letter",    "message", "phone",   "computer", "language", "Vietnamese", "English", "country",
};

const char *const VietnameseWords[] = {
    "tôi",   "bạn",  "chúng", "ta",    "người", "đường", "phố", "thành", "nhà",   "trường", "học",
    "sinh",  "giáo", "viên",  "sách",  "nước",  "cơm",   "cà",  "phê",   "chợ",   "sáng",   "tối",
    "gia",   "đình", "bạn",   "bè",    "thời",  "tiết",  "hôm", "nay",   "mai",   "qua",    "vui",
    "mệt",   "đẹp",  "nhỏ",   "lớn",   "cũ",    "mới",   "làm", "việc",  "đi",    "du",     "lịch",
    "nói",   "viết", "đọc",   "ăn",    "uống",  "mua",   "bán", "mở",    "đóng",  "xin",    "chào",
    "cảm",   "ơn",   "ở",     "đâu",   "khi",   "nào",   "thế", "tại",   "sao",   "vì",     "và",
    "nhưng", "với",  "không", "trước", "sau",   "tàu",   "ga",  "sân",   "bay",   "bệnh",   "viện",
    "bác",   "sĩ",   "giá",   "tiền",  "ngân",  "hàng",  "thư", "điện",  "thoại", "máy",    "tính",
    "tiếng", "Việt", "Anh",   "đất",   "nước",  "sông",  "núi", "biển",  "trời",  "mưa",    "nắng",
};

template <size_t N> QString sentence(std::mt19937 &random, const char *const (&words)[N])
{
    std::uniform_int_distribution<int> length(5, 16);
    std::uniform_int_distribution<size_t> pick(0, N - 1);
    QStringList chosen;
    const int count = length(random);
    for (int i = 0; i < count; ++i)
        chosen << QString::fromUtf8(words[pick(random)]);
    QString text = chosen.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

struct Figures
{
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95), ms.back()};
}

double elapsedMs(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

qint64 sizeOnDisk(const QString &file)
{
    qint64 total = 0;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        total += QFileInfo(file + suffix).size();
    return total;
}

// The history file of the given size, made once in the program folder.
double makeHistory(const QString &file, int entries, qint64 *textBytes)
{
    History::Store store;
    if (store.open(file).state != History::Store::State::Open)
        qFatal("cannot create %s", qPrintable(file));
    std::mt19937 random(20260101);
    QDateTime time = QDateTime::currentDateTimeUtc().addDays(-3 * 365);
    QElapsedTimer timer;
    timer.start();
    *textBytes = 0;
    for (int i = 0; i < entries; ++i) {
        const bool english = i % 2 == 0;
        const QString source =
            english ? sentence(random, EnglishWords) : sentence(random, VietnameseWords);
        const QString result =
            english ? sentence(random, VietnameseWords) : sentence(random, EnglishWords);
        *textBytes += source.toUtf8().size() + result.toUtf8().size();
        time = time.addSecs(900);
        store.record(source, result, english ? 0 : 1, time);
        if (i % 97 == 0)
            store.setStarred({store.find(source, english ? 0 : 1)->id}, true);
        // A pause now and then, in which the search index takes what came before.
        if (i % 20 == 19)
            store.search(QStringLiteral("pause"), false, 1);
    }
    return elapsedMs(timer);
}

// Types each query key by key into the search box and clears it again with Backspace, timing
// every key press up to the window painted.
std::vector<double> typeQueries(TfrmHistory &history, const QStringList &queries,
                                std::vector<double> *firstKeys)
{
    auto *search = history.findChild<QLineEdit *>(QStringLiteral("edtSearch"));
    std::vector<double> times;
    QElapsedTimer timer;
    for (const QString &query : queries) {
        for (qsizetype i = 0; i < query.size(); ++i) {
            timer.start();
            // Any character, as a keyboard layout or an input method gives it.
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, query.mid(i, 1),
                                Qt::NoModifier);
            history.repaint();
            const double ms = elapsedMs(timer);
            times.push_back(ms);
            if (i == 0 && firstKeys)
                firstKeys->push_back(ms);
        }
        for (qsizetype i = 0; i < query.size(); ++i) {
            timer.start();
            QTest::keyClick(search, Qt::Key_Backspace);
            history.repaint();
            times.push_back(elapsedMs(timer));
        }
    }
    return times;
}

// For counting instructions: one translation in a function of its own, so that callgrind can
// collect just that (--toggle-collect=*countedRun*) on this thread, leaving out the start-up,
// the history's making and the fake service's thread.
[[gnu::noinline]] void countedRun(QPushButton *translate)
{
    translate->click();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    // --count=<on|off>:<runs> counts instructions instead (see bench/history_instructions.py),
    // by default on a smaller history.
    struct Count
    {
        bool keep;
        int runs;
    };
    std::optional<Count> count;
    int entries = 0;
    for (const QString &arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u"--count=")) {
            const QStringList asked = arg.mid(8).split(u':');
            count = Count{asked.value(0) == u"on", std::max(1, asked.value(1).toInt())};
        } else {
            entries = std::max(1, arg.toInt());
        }
    }
    if (entries == 0)
        entries = count ? 2'000 : 100'000;

    // The service answers from a thread of its own, as a real one answers from elsewhere.
    QThread serviceThread;
    serviceThread.start();
    QObject serviceContext;
    serviceContext.moveToThread(&serviceThread);
    FakeService *service = nullptr;
    QMetaObject::invokeMethod(
        &serviceContext,
        [&service] {
            service = new FakeService;
            service->listen();
            service->setResponse(FakeService::Response::translation({QStringLiteral("Xin chào.")}));
        },
        Qt::BlockingQueuedConnection);

    ProgramFolder dir;
    const QString file = QDir(dir.path()).filePath(QLatin1String(History::FileName));
    qint64 textBytes = 0;
    std::printf("Making a history of %d entries...\n", entries);
    std::fflush(stdout);
    const double madeMs = makeHistory(file, entries, &textBytes);
    const qint64 bytes = sizeOnDisk(file);
    std::printf("  kept one by one in %.1f s (%.2f ms each)\n", madeMs / 1000, madeMs / entries);

    const QString settings = dir.filePath(QLatin1String(SettingsFileName));
    WriteIniString(settings, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   service->baseUrl());
    // Every text below is new, so every translation goes to the service either way.
    WriteIniString(settings, QStringLiteral("History"), QStringLiteral("AnswerFromHistory"),
                   QStringLiteral("0"));
    TfrmMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the main window did not show");

    // A translation of a new text, with the history on or off, then (with it on) what the
    // pause after it does: the search index takes the translation.
    auto *source = window.findChild<HtmlPane *>(QStringLiteral("E1"));
    auto *translate = window.findChild<QPushButton *>(QStringLiteral("btnTranslate"));
    auto *keeper = window.findChild<HistoryKeeper *>();
    std::vector<double> kept, notKept, indexing;
    int n = 0;
    bool counting = false;
    const auto translateOne = [&](bool keep) {
        WriteIniString(settings, QStringLiteral("History"), QStringLiteral("Keep"),
                       keep ? QStringLiteral("1") : QStringLiteral("0"));
        window.LoadSettings();
        source->SetText(
            QStringLiteral("Sentence number %1 of the benchmark, new each time.").arg(++n));
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        if (counting)
            countedRun(translate);
        else
            translate->click();
        const double ms = elapsedMs(timer);
        if (keep) {
            timer.start();
            keeper->store()->search(QStringLiteral("index"), false, 1);
            indexing.push_back(elapsedMs(timer));
        }
        return ms;
    };
    const auto finish = [&] {
        window.close();
        QMetaObject::invokeMethod(
            &serviceContext, [&service] { delete service; }, Qt::BlockingQueuedConnection);
        serviceThread.quit();
        serviceThread.wait();
    };
    if (count) {
        for (int i = 0; i < 5; ++i) // the first ones load what later ones reuse
            translateOne(count->keep);
        counting = true;
        for (int i = 0; i < count->runs; ++i)
            translateOne(count->keep);
        std::printf("counted %d translations with the history %s\n", count->runs,
                    count->keep ? "on" : "off");
        finish();
        return 0;
    }

    // ---- Opening the History window --------------------------------------------------------
    QElapsedTimer opened;
    opened.start();
    if (!window.findChild<HistoryKeeper *>()->store())
        qFatal("the history did not open");
    const double storeOpening = elapsedMs(opened);
    std::vector<double> openings;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.showHistory();
        auto *history = window.findChild<TfrmHistory *>();
        if (!QTest::qWaitForWindowExposed(history))
            qFatal("the History window did not show");
        history->repaint();
        openings.push_back(elapsedMs(timer));
        if (i < 14) {
            history->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double firstOpening = openings.front();
    openings.erase(openings.begin());
    const Figures opening = figuresOf(openings);

    // ---- Searching as the user types -------------------------------------------------------
    auto *history = window.findChild<TfrmHistory *>();
    history->activateWindow();
    const QStringList queries = {
        QStringLiteral("viet"),          QStringLiteral("duong pho"), QStringLiteral("nguoi"),
        QStringLiteral("the quick"),     QStringLiteral("hello"),     QStringLiteral("cam on"),
        QStringLiteral("train station"), QStringLiteral("sân bay"),   QStringLiteral("tomorrow"),
        QStringLiteral("xin chao ban"),  QStringLiteral("zzz"),       QStringLiteral("computer la"),
    };
    typeQueries(*history, {QStringLiteral("warm up")}, nullptr);
    std::vector<double> firstKeys;
    const Figures typing = figuresOf(typeQueries(*history, queries, &firstKeys));
    const Figures firstKey = figuresOf(firstKeys);
    history->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // ---- What keeping adds to a translation ------------------------------------------------
    // One translation with the history on, one with it off, and so on: both meet the machine
    // in the same state.
    for (int i = 0; i < 40; ++i) // warm-up
        translateOne(i % 2 == 0);
    indexing.clear();
    for (int i = 0; i < 300; ++i) {
        kept.push_back(translateOne(true));
        notKept.push_back(translateOne(false));
    }
    const Figures indexed = figuresOf(indexing);
    const Figures withHistory = figuresOf(kept);
    const Figures withoutHistory = figuresOf(notKept);

    std::printf("\nHistory of %d entries (English and Vietnamese sentences)\n", entries);
    std::printf("  search as you type, key press to list painted: median %.2f ms, p95 %.2f ms, "
                "max %.2f ms (%lld keys; goal: under 16 ms)\n",
                typing.median, typing.p95, typing.max,
                static_cast<long long>(queries.join(QString()).size() * 2));
    std::printf("    first key of a query (one letter):           median %.2f ms, p95 %.2f ms\n",
                firstKey.median, firstKey.p95);
    std::printf("  opening the History window: first %.1f ms, then median %.1f ms, p95 %.1f ms "
                "(and before, at the first use in a run, opening the database: %.1f ms)\n",
                firstOpening, opening.median, opening.p95, storeOpening);
    std::printf("  translation against the fake service: history on median %.3f ms, off %.3f ms,"
                " ratio %.3f (goal: 1.1 or less)\n",
                withHistory.median, withoutHistory.median,
                withHistory.median / withoutHistory.median);
    std::printf("    and in the pause after it, the search index takes it in %.3f ms (median)\n",
                indexed.median);
    std::printf("  size on disk: %.1f MB, %.0f bytes per entry (texts alone: %.0f bytes of "
                "UTF-8 per entry)\n",
                bytes / 1e6, double(bytes) / entries, double(textBytes) / entries);

    finish();
    return 0;
}
