// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The history at the sizes a user reaches: 10,000, 100,000 and 1,000,000 entries of English
// and Vietnamese sentences made up here from the languages' commonest words, each drawn as
// often as it is used (Zipf's law), with their diacritics. For each size it prints
// - the search as the user types, from a key press in the History window's search box to the
//   window painted, median and 95th percentile per query typed key by key, and over all; as
//   the time that passed, and as the processor time of the window's thread (which a machine
//   busy with other work leaves nearly as it is);
// - the opening of the History window, and before it the first opening of the database;
// and, on the smallest size, what keeping adds to a translation against the fake service (the
// ratio of the median translation with the history on to the median with it off).
//
// A size's history is made once, by keeping its entries one after another as a bulk import
// does, into <fixtures>/history-<entries>.sqlite, and reused by later runs: making the million
// takes minutes. The making prints its time and the largest write-ahead log seen meanwhile.
//
//   build/bin/bench_history [--sizes=10000,100000,1000000] [--fixtures=/tmp/tranzora-bench-history]
//
// With --count=<on|off>:<runs> it makes a history of 2,000 entries and only translates, for
// callgrind to count the instructions: bench/history_instructions.py.
#include "app/frm_Main.h"
#include "app/history/HistoryStore.h"
#include "app/historywindow/frm_History.h"
#include "app/historywindow/HistoryKeeper.h"
#include "app/panes/HtmlPane.h"
#include "app/settings/Settings.h"
#include "FakeService.h"
#include "localization/DisplayLanguage.h"
#include "ProgramFolder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <random>
#include <thread>

namespace {

// The commonest words of English text, commonest first (names keep their capitals).
const char *const EnglishWords[] = {
    "the",       "of",          "and",       "to",         "a",          "in",         "is",
    "you",       "that",        "it",        "he",         "was",        "for",        "on",
    "are",       "as",          "with",      "his",        "they",       "I",          "at",
    "be",        "this",        "have",      "from",       "or",         "one",        "had",
    "by",        "word",        "but",       "not",        "what",       "all",        "were",
    "we",        "when",        "your",      "can",        "said",       "there",      "use",
    "an",        "each",        "which",     "she",        "do",         "how",        "their",
    "if",        "will",        "up",        "other",      "about",      "out",        "many",
    "then",      "them",        "these",     "so",         "some",       "her",        "would",
    "make",      "like",        "him",       "into",       "time",       "has",        "look",
    "two",       "more",        "write",     "go",         "see",        "number",     "no",
    "way",       "could",       "people",    "my",         "than",       "first",      "water",
    "been",      "call",        "who",       "oil",        "its",        "now",        "find",
    "long",      "down",        "day",       "did",        "get",        "come",       "made",
    "may",       "part",        "over",      "new",        "sound",      "take",       "only",
    "little",    "work",        "know",      "place",      "year",       "live",       "me",
    "back",      "give",        "most",      "very",       "after",      "thing",      "our",
    "just",      "name",        "good",      "sentence",   "man",        "think",      "say",
    "great",     "where",       "help",      "through",    "much",       "before",     "line",
    "right",     "too",         "mean",      "old",        "any",        "same",       "tell",
    "boy",       "follow",      "came",      "want",       "show",       "also",       "around",
    "form",      "three",       "small",     "set",        "put",        "end",        "does",
    "another",   "well",        "large",     "must",       "big",        "even",       "such",
    "because",   "turn",        "here",      "why",        "ask",        "went",       "men",
    "read",      "need",        "land",      "different",  "home",       "us",         "move",
    "try",       "kind",        "hand",      "picture",    "again",      "change",     "off",
    "play",      "spell",       "air",       "away",       "animal",     "house",      "point",
    "page",      "letter",      "mother",    "answer",     "found",      "study",      "still",
    "learn",     "should",      "Vietnam",   "world",      "high",       "every",      "near",
    "add",       "food",        "between",   "own",        "below",      "country",    "plant",
    "last",      "school",      "father",    "keep",       "tree",       "never",      "start",
    "city",      "earth",       "eye",       "light",      "thought",    "head",       "under",
    "story",     "saw",         "left",      "few",        "while",      "along",      "might",
    "close",     "something",   "seem",      "next",       "hard",       "open",       "example",
    "begin",     "life",        "always",    "those",      "both",       "paper",      "together",
    "got",       "group",       "often",     "run",        "important",  "until",      "children",
    "side",      "feet",        "car",       "mile",       "night",      "walk",       "white",
    "sea",       "began",       "grow",      "took",       "river",      "four",       "carry",
    "state",     "once",        "book",      "hear",       "stop",       "without",    "second",
    "late",      "miss",        "idea",      "enough",     "eat",        "face",       "watch",
    "far",       "Vietnamese",  "really",    "almost",     "let",        "above",      "girl",
    "sometimes", "mountain",    "cut",       "young",      "talk",       "soon",       "list",
    "song",      "family",      "leave",     "body",       "music",      "color",      "stand",
    "sun",       "question",    "fish",      "area",       "mark",       "dog",        "horse",
    "birds",     "problem",     "complete",  "room",       "knew",       "since",      "ever",
    "piece",     "told",        "usually",   "friends",    "easy",       "heard",      "order",
    "red",       "door",        "sure",      "become",     "top",        "ship",       "across",
    "today",     "during",      "short",     "better",     "best",       "however",    "low",
    "hours",     "black",       "products",  "happened",   "whole",      "measure",    "remember",
    "early",     "waves",       "reached",   "listen",     "wind",       "rock",       "space",
    "covered",   "fast",        "several",   "hold",       "himself",    "toward",     "five",
    "step",      "morning",     "passed",    "true",       "hundred",    "against",    "pattern",
    "table",     "north",       "slowly",    "money",      "map",        "farm",       "pulled",
    "draw",      "voice",       "seen",      "cold",       "cried",      "plan",       "notice",
    "south",     "sing",        "war",       "ground",     "fall",       "king",       "town",
    "unit",      "figure",      "certain",   "field",      "travel",     "wood",       "fire",
    "upon",      "done",        "English",   "road",       "half",       "ten",        "fly",
    "gave",      "box",         "finally",   "wait",       "correct",    "oh",         "quickly",
    "person",    "became",      "shown",     "minutes",    "strong",     "verb",       "stars",
    "front",     "feel",        "fact",      "inches",     "street",     "decided",    "contain",
    "course",    "surface",     "produce",   "building",   "ocean",      "class",      "note",
    "nothing",   "rest",        "carefully", "scientists", "inside",     "wheels",     "stay",
    "green",     "known",       "island",    "week",       "less",       "machine",    "base",
    "ago",       "stood",       "plane",     "system",     "behind",     "ran",        "round",
    "boat",      "game",        "force",     "brought",    "understand", "warm",       "common",
    "bring",     "explain",     "dry",       "though",     "language",   "shape",      "deep",
    "thousands", "yes",         "clear",     "equation",   "yet",        "government", "filled",
    "heat",      "full",        "hot",       "check",      "object",     "rule",       "among",
    "noun",      "power",       "cannot",    "able",       "six",        "size",       "dark",
    "ball",      "material",    "special",   "heavy",      "fine",       "pair",       "circle",
    "include",   "built",       "hello",     "thank",      "please",     "tomorrow",   "yesterday",
    "train",     "station",     "airport",   "hospital",   "doctor",     "price",      "bank",
    "phone",     "computer",    "coffee",    "rice",       "market",     "weather",    "hotel",
    "ticket",    "Hanoi",       "Saigon",    "restaurant", "breakfast",  "dinner",     "teacher",
    "student",   "university",  "meeting",   "office",     "email",      "address",    "beautiful",
    "tired",     "hungry",      "expensive", "cheap",      "delicious",  "welcome",    "sorry",
    "excuse",    "information",
};

// The commonest syllables of Vietnamese text, commonest first.
const char *const VietnameseWords[] = {
    "của",    "và",     "các",   "có",    "được",   "trong",  "là",     "cho",   "những",  "với",
    "không",  "người",  "này",   "một",   "đã",     "để",     "năm",    "khi",   "đến",    "về",
    "nhiều",  "ra",     "từ",    "ở",     "cũng",   "phải",   "công",   "đó",    "tại",    "theo",
    "sẽ",     "làm",    "như",   "nhưng", "nhà",    "đi",     "lại",    "việc",  "còn",    "thì",
    "ông",    "mới",    "chỉ",   "hơn",   "sau",    "nói",    "vào",    "Việt",  "đồng",   "thể",
    "rất",    "anh",    "chúng", "nước",  "tôi",    "bị",     "hội",    "nhất",  "ngày",   "hiện",
    "trên",   "lên",    "Nam",   "mà",    "hai",    "nên",    "trường", "thành", "động",   "đang",
    "gia",    "cô",     "học",   "bạn",   "con",    "thời",   "quốc",   "định",  "chính",  "tư",
    "phát",   "đầu",    "tế",    "quan",  "điều",   "biết",   "xã",     "đây",   "thế",    "vì",
    "cả",     "dân",    "sự",    "hàng",  "đất",    "hoạt",   "cao",    "tiếng", "bà",     "trước",
    "năng",   "em",     "sinh",  "gì",    "qua",    "ngoài",  "tình",   "mình",  "nay",    "đời",
    "nào",    "thấy",   "tin",   "tiền",  "trung",  "lớn",    "giá",    "nhiên", "cùng",   "Hà",
    "Nội",    "phố",    "đường", "muốn",  "xe",     "thường", "ăn",     "uống",  "chợ",    "mua",
    "bán",    "xin",    "chào",  "cảm",   "ơn",     "hôm",    "mai",    "qua",   "sáng",   "tối",
    "trưa",   "chiều",  "sớm",   "muộn",  "giờ",    "phút",   "tuần",   "tháng", "ga",     "tàu",
    "sân",    "bay",    "bệnh",  "viện",  "bác",    "sĩ",     "khách",  "sạn",   "vé",     "cơm",
    "phở",    "bún",    "cà",    "phê",   "trà",    "bánh",   "mì",     "thịt",  "gà",     "cá",
    "rau",    "trái",   "cây",   "ngon",  "đẹp",    "xấu",    "vui",    "buồn",  "mệt",    "đói",
    "khát",   "nóng",   "lạnh",  "mưa",   "nắng",   "gió",    "trời",   "biển",  "sông",   "núi",
    "hồ",     "cầu",    "chùa",  "thư",   "điện",   "thoại",  "máy",    "tính",  "mạng",   "bàn",
    "ghế",    "cửa",    "sổ",    "phòng", "giường", "sách",   "vở",     "bút",   "giáo",   "viên",
    "lớp",    "bài",    "tập",   "thi",   "đại",    "gặp",    "họp",    "văn",   "ngân",   "địa",
    "chỉ",    "Sài",    "Gòn",   "Huế",   "Đà",     "Nẵng",   "xa",     "gần",   "nhanh",  "chậm",
    "mở",     "đóng",   "hỏi",   "trả",   "lời",    "hiểu",   "nghĩ",   "nhớ",   "quên",   "yêu",
    "thích",  "ghét",   "sợ",    "chờ",   "đợi",    "giúp",   "đỡ",     "tìm",   "thương", "nghiệp",
    "chuyện", "nguyễn", "trần",  "lê",    "phạm",   "hoàng",  "huỳnh",  "võ",    "đặng",   "bùi",
    "đỗ",     "hồ",     "ngô",   "dương", "lý",     "khỏe",   "gia",    "đình",  "bố",     "mẹ",
    "vợ",     "chồng",  "ông",   "cháu",  "bè",     "ơi",     "nhé",    "ạ",     "vâng",   "dạ",
    "lắm",    "quá",    "hết",   "xong",  "rồi",    "chưa",   "bao",    "giờ",   "đâu",    "sao",
    "ai",     "nhiêu",  "mấy",   "ngủ",   "dậy",    "tắm",    "giặt",   "nấu",   "rửa",    "chơi",
    "xem",    "nghe",   "đọc",   "viết",  "chạy",   "bơi",    "múa",    "hát",   "cười",   "khóc",
    "nghiên", "cứu",
};

// Words drawn by Zipf's law: the word of rank r (from 1) as often as 1 / (r + 2.7).
class WordSource
{
public:
    template <size_t N> explicit WordSource(const char *const (&words)[N])
    {
        std::vector<double> weights;
        for (size_t i = 0; i < N; ++i) {
            m_words << QString::fromUtf8(words[i]);
            weights.push_back(1.0 / (static_cast<double>(i) + 1 + 2.7));
        }
        m_pick = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }
    const QString &operator()(std::mt19937 &random) { return m_words.at(m_pick(random)); }

private:
    QStringList m_words;
    std::discrete_distribution<size_t> m_pick;
};

// A text of the given number of words: sentences of five to eighteen words, each begun with
// a capital, a comma now and then, ended with a full stop (or a question mark).
QString textOf(std::mt19937 &random, WordSource &words, int count)
{
    std::uniform_int_distribution<int> sentenceLength(5, 18);
    std::uniform_int_distribution<int> percent(0, 99);
    QString text;
    int left = count;
    while (left > 0) {
        const int n = std::min(left, sentenceLength(random));
        left -= n;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        for (int i = 0; i < n; ++i) {
            QString word = words(random);
            if (i == 0)
                word[0] = word[0].toUpper();
            text += word;
            if (i + 1 < n)
                text += percent(random) < 8 ? QLatin1String(", ") : QLatin1String(" ");
        }
        text += percent(random) < 10 ? QLatin1Char('?') : QLatin1Char('.');
    }
    return text;
}

// The entries of a made-up history, the same ones each run: texts of one word to a few
// sentences (most of a phrase or one sentence), half of them English to Vietnamese; the
// Vietnamese side has a third more words (syllables) than the English one.
class HistoryTexts
{
public:
    struct Translation
    {
        QString source, result;
        int direction = 0;
    };
    Translation next()
    {
        // Lengths in English words: a median of 8, some of 40 and more.
        const int english = std::clamp(static_cast<int>(std::lround(m_length(m_random))), 1, 120);
        const int vietnamese = std::max(1, english * 4 / 3);
        const bool fromEnglish = m_direction(m_random) == 0;
        QString en = textOf(m_random, m_english, english);
        QString vi = textOf(m_random, m_vietnamese, vietnamese);
        if (fromEnglish)
            return {std::move(en), std::move(vi), 0};
        return {std::move(vi), std::move(en), 1};
    }

private:
    std::mt19937 m_random{20260101};
    std::lognormal_distribution<double> m_length{std::log(8.0), 0.8};
    std::uniform_int_distribution<int> m_direction{0, 1};
    WordSource m_english{EnglishWords};
    WordSource m_vietnamese{VietnameseWords};
};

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

// The processor time of this thread, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The time each key press took, passed and of the processor.
struct KeyTimes
{
    std::vector<double> passed, processor;
    void append(const KeyTimes &other)
    {
        passed.insert(passed.end(), other.passed.begin(), other.passed.end());
        processor.insert(processor.end(), other.processor.begin(), other.processor.end());
    }
};

qint64 sizeOnDisk(const QString &file)
{
    qint64 total = 0;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        total += QFileInfo(file + suffix).size();
    return total;
}

// The history of the given size, kept one entry after another with no pause between them,
// as a bulk import keeps them, the store closed at the end. Prints the time it took and the
// largest write-ahead log seen meanwhile, looked at every 20 ms.
void makeHistory(const QString &file, int entries)
{
    QFile::remove(file);
    History::Store store;
    if (store.open(file).state != History::Store::State::Open)
        qFatal("cannot create %s", qPrintable(file));
    std::atomic<bool> done = false;
    std::atomic<qint64> largestLog = 0;
    std::thread watcher([&] {
        const QString log = file + QLatin1String("-wal");
        while (!done) {
            largestLog = std::max(largestLog.load(), QFileInfo(log).size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    HistoryTexts texts;
    QDateTime time = QDateTime::currentDateTimeUtc().addDays(-3 * 365);
    QElapsedTimer timer;
    timer.start();
    qint64 textBytes = 0;
    for (int i = 0; i < entries; ++i) {
        const HistoryTexts::Translation t = texts.next();
        textBytes += t.source.toUtf8().size() + t.result.toUtf8().size();
        time = time.addSecs(60);
        const qint64 id = store.record(t.source, t.result, t.direction, time);
        if (i % 97 == 0)
            store.setStarred({id}, true);
        if (i % 100'000 == 99'999) {
            std::printf("    %d kept, %.0f s\n", i + 1, elapsedMs(timer) / 1000);
            std::fflush(stdout);
        }
    }
    const double keptMs = elapsedMs(timer);
    const qint64 logAfterBulk = QFileInfo(file + QLatin1String("-wal")).size();
    store.close();
    const double closedMs = elapsedMs(timer);
    done = true;
    watcher.join();
    std::printf("  made: kept one by one in %.1f s (%.3f ms each), closed (indexed) in %.1f s;\n"
                "    write-ahead log after the bulk %.1f MB, largest seen %.1f MB; file %.1f MB"
                " (texts alone: %.0f bytes of UTF-8 per entry)\n",
                keptMs / 1000, keptMs / entries, (closedMs - keptMs) / 1000, logAfterBulk / 1e6,
                largestLog.load() / 1e6, sizeOnDisk(file) / 1e6, double(textBytes) / entries);
    std::fflush(stdout);
}

// Types each query key by key into the search box and clears it again with Backspace, timing
// every key press up to the window painted.
KeyTimes typeQuery(TfrmHistory &history, const QString &query)
{
    auto *search = history.findChild<QLineEdit *>(QStringLiteral("edtSearch"));
    KeyTimes times;
    QElapsedTimer timer;
    const auto press = [&](const std::function<void()> &key) {
        timer.start();
        const double processor = threadMs();
        key();
        history.repaint();
        times.processor.push_back(threadMs() - processor);
        times.passed.push_back(elapsedMs(timer));
    };
    for (qsizetype i = 0; i < query.size(); ++i)
        press([&] {
            // Any character, as a keyboard layout or an input method gives it.
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, query.mid(i, 1),
                                Qt::NoModifier);
        });
    for (qsizetype i = 0; i < query.size(); ++i)
        press([&] { QTest::keyClick(search, Qt::Key_Backspace); });
    return times;
}

// Shows the History window, as the main window does, up to its first painting.
TfrmHistory *openWindow(History::Store &store, const QString &languageFile, QWidget *parent)
{
    auto *history = new TfrmHistory(&store, languageFile, parent);
    history->show();
    if (!history->windowHandle()->isExposed() && !QTest::qWaitForWindowExposed(history))
        qFatal("the History window did not show");
    history->repaint();
    return history;
}

void closeWindow(TfrmHistory *history)
{
    history->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The search and the window's opening on the history in the file.
void measureWindow(const QString &file, int entries, const QString &languageFile, QWidget &parent)
{
    QElapsedTimer opened;
    opened.start();
    History::Store store;
    const History::Store::Opening opening = store.open(file);
    if (opening.state != History::Store::State::Open)
        qFatal("cannot open %s", qPrintable(file));
    const double storeOpening = elapsedMs(opened);
    // Whatever an older file needs done before its first search (none when it is up to
    // date), outside the figures.
    opened.start();
    store.search(QStringLiteral("x"), false, 1);
    const double firstSearch = elapsedMs(opened);

    KeyTimes openings;
    for (int i = 0; i < 16; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double processor = threadMs();
        TfrmHistory *history = openWindow(store, languageFile, &parent);
        openings.processor.push_back(threadMs() - processor);
        openings.passed.push_back(elapsedMs(timer));
        closeWindow(history);
    }
    const double firstOpening = openings.passed.front();
    openings.passed.erase(openings.passed.begin());
    openings.processor.erase(openings.processor.begin());
    const Figures opening_ = figuresOf(openings.passed);
    const Figures openingProcessor = figuresOf(openings.processor);

    TfrmHistory *history = openWindow(store, languageFile, &parent);
    history->activateWindow();
    typeQuery(*history, QStringLiteral("warm up"));
    const QStringList queries = {
        QStringLiteral("viet"),          QStringLiteral("nguoi"),   QStringLiteral("duong pho"),
        QStringLiteral("the weather"),   QStringLiteral("hello"),   QStringLiteral("cam on"),
        QStringLiteral("train station"), QStringLiteral("sân bay"), QStringLiteral("tomorrow"),
        QStringLiteral("xin chao ban"),  QStringLiteral("zzz"),     QStringLiteral("computer la"),
    };
    constexpr int Rounds = 5;
    std::printf("\nHistory of %d entries (%s)\n", entries, qPrintable(QFileInfo(file).fileName()));
    std::printf("  search as you type, key press to window painted (each query typed key by key"
                " and erased, %d times):\n",
                Rounds);
    std::printf("    %-16s %-36s %s\n", "", "time passed", "processor time");
    const auto line = [](const QString &what, const KeyTimes &times) {
        const Figures passed = figuresOf(times.passed);
        const Figures processor = figuresOf(times.processor);
        std::printf("    %-16s p50 %6.2f  p95 %6.2f  max %6.2f   p50 %6.2f  p95 %6.2f  max %6.2f"
                    " ms\n",
                    qPrintable(what), passed.median, passed.p95, passed.max, processor.median,
                    processor.p95, processor.max);
    };
    KeyTimes all;
    for (const QString &query : queries) {
        KeyTimes times;
        for (int round = 0; round < Rounds; ++round)
            times.append(typeQuery(*history, query));
        all.append(times);
        line(QLatin1Char('"') + query + QLatin1Char('"'), times);
    }
    line(QStringLiteral("all"), all);
    std::printf("    (%zu key presses; goal: p95 under 8 ms)\n", all.passed.size());
    closeWindow(history);
    std::printf("  opening the History window: first %.1f ms, then p50 %.1f ms, p95 %.1f ms;"
                " processor time p50 %.1f ms, p95 %.1f ms (goal: under 25 ms)\n"
                "    and before, at the first use in a run, opening the database: %.1f ms; its"
                " first search %.1f ms\n",
                firstOpening, opening_.median, opening_.p95, openingProcessor.median,
                openingProcessor.p95, storeOpening, firstSearch);
    std::fflush(stdout);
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
    // on a history of 2,000 entries.
    struct Count
    {
        bool keep;
        int runs;
    };
    std::optional<Count> count;
    QList<int> sizes = {10'000, 100'000, 1'000'000};
    QString fixtures = QStringLiteral("/tmp/tranzora-bench-history");
    for (const QString &arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u"--count=")) {
            const QStringList asked = arg.mid(8).split(u':');
            count = Count{asked.value(0) == u"on", std::max(1, asked.value(1).toInt())};
        } else if (arg.startsWith(u"--sizes=")) {
            sizes.clear();
            for (const QString &size : arg.mid(8).split(u',', Qt::SkipEmptyParts))
                sizes << std::max(1, size.toInt());
        } else if (arg.startsWith(u"--fixtures=")) {
            fixtures = arg.mid(11);
        } else {
            qFatal("usage: bench_history [--sizes=N,...] [--fixtures=DIR] [--count=on|off:RUNS]");
        }
    }
    if (sizes.isEmpty())
        qFatal("no sizes");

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

    ProgramFolder dir({QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages")});
    const QString file = QDir(dir.path()).filePath(QLatin1String(History::FileName));
    const QString settings = dir.filePath(QLatin1String(SettingsFileName));
    WriteIniString(settings, QStringLiteral("Connection"), QStringLiteral("ServiceURL"),
                   service->baseUrl());
    // Every text below is new, so every translation goes to the service either way.
    WriteIniString(settings, QStringLiteral("History"), QStringLiteral("AnswerFromHistory"),
                   QStringLiteral("0"));

    // The histories of the sizes asked for, each made once.
    QDir().mkpath(fixtures);
    const auto fixture = [&](int entries) {
        const QString path =
            QDir(fixtures).filePath(QStringLiteral("history-%1.sqlite").arg(entries));
        if (!QFileInfo::exists(path)) {
            std::printf("Making a history of %d entries in %s...\n", entries, qPrintable(path));
            std::fflush(stdout);
            makeHistory(path, entries);
        }
        return path;
    };
    if (count) {
        std::printf("Making a history of 2000 entries...\n");
        makeHistory(file, 2'000);
    } else {
        for (const int entries : std::as_const(sizes))
            fixture(entries);
        // The translations below are kept in a copy of the smallest.
        const QString smallest = fixture(*std::min_element(sizes.cbegin(), sizes.cend()));
        if (!QFile::copy(smallest, file))
            qFatal("cannot copy %s", qPrintable(smallest));
    }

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

    // ---- Searching and opening the window, at each size ------------------------------------
    const QString languageFile = DisplayLanguage::resolve(settings);
    for (const int entries : std::as_const(sizes))
        measureWindow(fixture(entries), entries, languageFile, window);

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
    std::printf("\nTranslation against the fake service, history of %d entries: history on median"
                " %.3f ms, off %.3f ms, ratio %.3f (goal: 1.1 or less)\n",
                *std::min_element(sizes.cbegin(), sizes.cend()), withHistory.median,
                withoutHistory.median, withHistory.median / withoutHistory.median);
    std::printf("  and in the pause after it, the search index takes it in %.3f ms (median)\n",
                indexed.median);

    finish();
    return 0;
}
