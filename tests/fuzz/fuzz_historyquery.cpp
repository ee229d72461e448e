// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history's search: whatever is typed, the query built from it is one the database takes
// (no SQL error reaches the user), and an entry is found by its own text, typed in full.
//
// Input: byte 0 chooses how the rest becomes text: as UTF-8 (invalid sequences as U+FFFD),
// or each byte as one of a few dozen characters that the query syntax or the folding treat
// apart (quotes, operators, NUL and other controls, marks, đ, blanks, other scripts).
#include "app/history/HistoryStore.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

namespace {

constexpr std::array<char16_t, 40> alphabet = {
    u'a',   u'b',   u'e',   u' ',   u'"',   u'*',   u'(',   u')',   u'-',   u'^',
    u':',   u'+',   u'.',   u'\t',  u'\n',  0x0000, 0x0001, 0x007F, 0x0085, 0x00A0,
    0x0111, 0x0110, 0x1EC7, 0x0301, 0x0323, 0x0065, 0x4E2D, 0x6587, 0xE000, 0xFFFD,
    0x0E01, 0x0E31, 0x200B, 0x200D, 0xD83D, 0xDE00, u'N',   u'O',   u'R',   u'1'};

QString textOf(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    if (data[0] % 2 == 0)
        return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString text;
    for (size_t i = 1; i < size; ++i)
        text += QChar(alphabet[data[i] % alphabet.size()]);
    return text;
}

struct Fixture
{
    Fixture()
    {
        if (!folder.isValid() ||
            store.open(folder.filePath(QStringLiteral("History.sqlite"))).state !=
                History::Store::State::Open) {
            std::fprintf(stderr, "cannot open a history in %s\n", qPrintable(folder.path()));
            std::abort();
        }
    }
    QTemporaryDir folder;
    History::Store store;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_historyquery";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture fixture;
    if (size > 4096)
        return 0;

    const QString text = textOf(data, size);
    History::Store &store = fixture.store;
    try {
        store.clear();
        const qint64 id = store.record(text, QStringLiteral("x"), 0);
        bool found = false;
        for (const History::Entry &entry : store.search(text, false, 10))
            found = found || entry.id == id;
        if (!found) {
            QString units;
            for (const QChar c : text)
                units += QString::number(c.unicode(), 16) + u' ';
            std::fprintf(stderr, "not found by its own text: %s\n", qPrintable(units));
            std::abort();
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the search failed: %s\n", error.what());
        std::abort();
    }
    return 0;
}
