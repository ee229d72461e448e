// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/Error.h"
#include "app/history/Folding.h"
#include "app/history/HistoryExport.h"
#include "app/history/HistoryFile.h"
#include "app/history/HistoryStore.h"
#include "app/settings/AppPaths.h"
#include "app/settings/HistoryOptions.h"
#include "app/settings/Settings.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

using namespace Qt::StringLiterals;
using History::Entry;
using History::ExportFormat;
using History::Store;

namespace {

// Fields of a CSV text as RFC 4180 reads them; sep is the separator, lines starting with "#"
// outside a field are skipped when comments is set (as Anki skips its header lines).
QList<QStringList> parseDelimited(const QString &text, QChar sep, bool comments)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    bool atRecordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (atRecordStart && comments && c == u'#') {
            i = text.indexOf(u'\n', i);
            if (i < 0)
                break;
            continue;
        }
        atRecordStart = false;
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            inQuotes = true;
        } else if (c == sep) {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            continue;
        } else if (c == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            atRecordStart = true;
        } else {
            field += c;
        }
    }
    if (!record.isEmpty() || !field.isEmpty())
        records << (record << field);
    return records;
}

QByteArray hashOf(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

// The schema version written in a database file, read without SQLite.
int userVersion(const QString &path)
{
    const QByteArray header = fileBytes(path).left(100);
    return header.size() < 100 ? -1 : qFromBigEndian<qint32>(header.constData() + 60);
}

} // namespace

// The history's store, its folding and search, its export, its settings, and what it does
// with a damaged, newer, shared or killed database.
class TestHistory final : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fold_data();
    void fold();
    void matchQuery_data();
    void matchQuery();

    void recordsOnceAndUpdates();
    void recordAfterALookup_data();
    void recordAfterALookup();
    void textsReadBackAsWritten_data();
    void textsReadBackAsWritten();
    void search_data();
    void search();
    void searchPagesNewestFirst();
    void touchMakesNewest();
    void removeAndStar();
    void clearLeavesNoText();
    void clearKeepsTheStarred();
    void reinstatePutsBack_data();
    void reinstatePutsBack();
    void reopenKeepsEntries();
    void newEntriesFoundAfterEverythingWent_data();
    void newEntriesFoundAfterEverythingWent();
    void engineKept_data();
    void engineKept();
    void logStaysSmallInABurst_data();
    void logStaysSmallInABurst();

    void exportQuotes_data();
    void exportQuotes();
    void exportHeadersAndSelection();

    void damagedFile_data();
    void damagedFile();
    void olderSchemaBroughtUpToDate_data();
    void olderSchemaBroughtUpToDate();
    void newerSchemaLeftAlone();
    void secondStoreIsRefused();
    void failedWriteKeepsTheFile();
    void killDuringBurstLosesNothingShown();

    void options_data();
    void options();
    void historyFileFollowsSettings();

    void arrivalLines_data();
    void arrivalLines();
    void inboxTakenInAtOpening_data();
    void inboxTakenInAtOpening();
    void inboxTakenInWhileOpen();
    void inboxKeptWhenTheStoreFails();

private:
    void rewriteClosedFile(const QStringList &statements);
    QString file() const { return m_dir->filePath(QLatin1String(History::FileName)); }
    void openStore();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
};

void TestHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<Store>();
}

void TestHistory::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

void TestHistory::openStore()
{
    const Store::Opening opening = m_store->open(file());
    QCOMPARE(opening.state, Store::State::Open);
    QVERIFY(opening.movedAside.isEmpty());
}

// ---- Folding ------------------------------------------------------------------------------

void TestHistory::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    // The five tone marks (grave, acute, hook, tilde, dot below) on every vowel, with and
    // without the vowels' own marks (breve, circumflex, horn), in both cases.
    QTest::newRow("a") << u"aàáảãạ AÀÁẢÃẠ"_s << u"aaaaaa aaaaaa"_s;
    QTest::newRow("ă") << u"ăằắẳẵặ ĂẰẮẲẴẶ"_s << u"aaaaaa aaaaaa"_s;
    QTest::newRow("â") << u"âầấẩẫậ ÂẦẤẨẪẬ"_s << u"aaaaaa aaaaaa"_s;
    QTest::newRow("e") << u"eèéẻẽẹ EÈÉẺẼẸ"_s << u"eeeeee eeeeee"_s;
    QTest::newRow("ê") << u"êềếểễệ ÊỀẾỂỄỆ"_s << u"eeeeee eeeeee"_s;
    QTest::newRow("i") << u"iìíỉĩị IÌÍỈĨỊ"_s << u"iiiiii iiiiii"_s;
    QTest::newRow("o") << u"oòóỏõọ OÒÓỎÕỌ"_s << u"oooooo oooooo"_s;
    QTest::newRow("ô") << u"ôồốổỗộ ÔỒỐỔỖỘ"_s << u"oooooo oooooo"_s;
    QTest::newRow("ơ") << u"ơờớởỡợ ƠỜỚỞỠỢ"_s << u"oooooo oooooo"_s;
    QTest::newRow("u") << u"uùúủũụ UÙÚỦŨỤ"_s << u"uuuuuu uuuuuu"_s;
    QTest::newRow("ư") << u"ưừứửữự ƯỪỨỬỮỰ"_s << u"uuuuuu uuuuuu"_s;
    QTest::newRow("y") << u"yỳýỷỹỵ YỲÝỶỸỴ"_s << u"yyyyyy yyyyyy"_s;
    QTest::newRow("đ Đ") << u"đường ĐƯỜNG Đà Nẵng"_s << u"duong duong da nang"_s;
    QTest::newRow("sentence") << u"Tiếng Việt có dấu, nhé!"_s << u"tieng viet co dau, nhe!"_s;
    QTest::newRow("ascii") << u"Hello, World 42"_s << u"hello, world 42"_s;
    // Decomposed input, the marks in either order, folds as the composed letters do.
    QTest::newRow("NFD") << u"Vie\u0323\u0302t"_s << u"viet"_s;
    QTest::newRow("NFD other order") << u"Vie\u0302\u0323t"_s << u"viet"_s;
    QTest::newRow("NFD đ") << u"\u0111u\u031bo\u031b\u0300ng"_s << u"duong"_s;
    QTest::newRow("other Latin") << u"Ñandú façade Ærø"_s << u"nandu facade ærø"_s;
    // Other scripts keep their letters and marks; only their case folds.
    QTest::newRow("Chinese") << u"中文翻译"_s << u"中文翻译"_s;
    QTest::newRow("Cyrillic") << u"Йод ПРИВЕТ"_s << u"йод привет"_s;
    QTest::newRow("Cyrillic NFD") << u"И\u0306од"_s << u"йод"_s;
    QTest::newRow("Greek") << u"Άλφα"_s << u"άλφα"_s;
    QTest::newRow("Japanese") << u"がぎ"_s << u"がぎ"_s;
    QTest::newRow("Japanese NFD") << u"か\u3099"_s << u"が"_s;
    QTest::newRow("Devanagari") << u"हिन्दी"_s << u"हिन्दी"_s;
    QTest::newRow("Thai") << u"ภาษาไทย"_s << u"ภาษาไทย"_s;
    QTest::newRow("beyond BMP") << u"😀 Việt 𠀀"_s << u"😀 viet 𠀀"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestHistory::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(History::fold(text), folded);
}

void TestHistory::matchQuery_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("query");
    QTest::newRow("word") << u"viet"_s << u"\"viet\"*"_s;
    QTest::newRow("folded, blanks") << u"  Đường \t phố "_s << u"\"duong\"* \"pho\"*"_s;
    QTest::newRow("quotes doubled") << u"say \"hi\""_s << u"\"say\"* \"\"\"hi\"\"\"*"_s;
    QTest::newRow("punctuation alone") << u"?! -- \""_s << QString();
    QTest::newRow("nothing") << u"   "_s << QString();
    // The index parts words at control characters; a NUL in a quoted term ends SQLite's
    // reading of the query.
    QTest::newRow("NUL and controls part words")
        << u"a\u0000b\u0001c\u007Fd\u0085e"_s << u"\"a\"* \"b\"* \"c\"* \"d\"* \"e\"*"_s;
    QTest::newRow("NUL alone") << QString(QChar(0)) << QString();
    // As the texts kept have it; SQLite would read a lone surrogate and the quote as one.
    QTest::newRow("lone surrogate") << u"ab"_s + QChar(0xDE00) << u"\"ab\uFFFD\"*"_s;
    QTest::newRow("a letter beyond the BMP") << u"𝐀"_s << u"\"𝐀\"*"_s;
    QTest::newRow("emoji alone") << u"😀"_s << QString();
}

void TestHistory::matchQuery()
{
    QFETCH(QString, typed);
    QFETCH(QString, query);
    QCOMPARE(History::matchQuery(typed), query);
}

// ---- The store ----------------------------------------------------------------------------

void TestHistory::recordsOnceAndUpdates()
{
    openStore();
    const QDateTime first(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QDateTime later = first.addSecs(60);
    const qint64 id = m_store->record(u"Hello"_s, u"Xin chào"_s, 0, first);
    const qint64 other = m_store->record(u"Hello"_s, u"Chào"_s, 1, first); // the other direction
    QVERIFY(id != other);
    m_store->setStarred({id}, true);

    QCOMPARE(m_store->record(u"Hello"_s, u"Xin chào bạn"_s, 0, later), id);
    QCOMPARE(m_store->count(), 2);
    const std::optional<Entry> entry = m_store->find(u"Hello"_s, 0);
    QVERIFY(entry);
    QCOMPARE(entry->id, id);
    QCOMPARE(entry->result, u"Xin chào bạn"_s);
    QCOMPARE(entry->usedAt, later);
    QVERIFY(entry->starred);
    // Exactly the same text: another case or a blank more is another text.
    QVERIFY(!m_store->find(u"hello"_s, 0));
    QVERIFY(!m_store->find(u"Hello "_s, 0));
    // A direction other than 0 is Vietnamese to English.
    QCOMPARE(m_store->find(u"Hello"_s, 2)->id, other);

    // The search finds the entry by its new result only, and once.
    QCOMPARE(m_store->search(u"ban"_s, false, 10).size(), 1);
    m_store->record(u"Hello"_s, u"Chào anh"_s, 0);
    QVERIFY(m_store->search(u"ban"_s, false, 10).isEmpty());
    QCOMPARE(m_store->search(u"anh"_s, false, 10).size(), 1);
    QCOMPARE(m_store->search(u"hello"_s, false, 10).size(), 2);

    // The same translation once more, after the other direction: used later, the newest,
    // still starred, and found once by its words.
    const QDateTime again = later.addSecs(60);
    m_store->record(u"Hello"_s, u"Chào"_s, 1, later);
    QCOMPARE(m_store->record(u"Hello"_s, u"Chào anh"_s, 0, again), id);
    const std::optional<Entry> reused = m_store->find(u"Hello"_s, 0);
    QCOMPARE(reused->result, u"Chào anh"_s);
    QCOMPARE(reused->usedAt, again);
    QVERIFY(reused->starred);
    QVERIFY(reused->recency > m_store->find(u"Hello"_s, 1)->recency);
    QCOMPARE(m_store->count(), 2);
    QCOMPARE(m_store->search(u"anh"_s, false, 10).size(), 1);
    QCOMPARE(m_store->search(u"  "_s, false, 10).first().id, id);
}

// record() goes by what the last lookup of its text found, unless something was written since.
void TestHistory::recordAfterALookup_data()
{
    // Steps: "record <text> <result> <direction>", "expect <text> <direction>",
    // "find <text> <direction>", "remove <text> <direction>", "clear"; words joined by '|'.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<qint64>("count");   // entries at the end
    QTest::addColumn<QString>("result"); // of "a" from English at the end; none: no entry
    QTest::newRow("expected as new")
        << QStringList{u"expect|a|0"_s, u"record|a|x|0"_s} << 1ll << u"x"_s;
    QTest::newRow("found missing")
        << QStringList{u"find|a|0"_s, u"record|a|x|0"_s} << 1ll << u"x"_s;
    QTest::newRow("expected as kept")
        << QStringList{u"record|a|x|0"_s, u"expect|a|0"_s, u"record|a|y|0"_s} << 1ll << u"y"_s;
    QTest::newRow("recorded after the lookup")
        << QStringList{u"expect|a|0"_s, u"record|a|x|0"_s, u"record|a|y|0"_s} << 1ll << u"y"_s;
    QTest::newRow("found as kept")
        << QStringList{u"record|a|x|0"_s, u"find|a|0"_s, u"record|a|y|0"_s} << 1ll << u"y"_s;
    QTest::newRow("found, then recorded")
        << QStringList{u"find|a|0"_s, u"record|a|x|0"_s, u"record|a|y|0"_s} << 1ll << u"y"_s;
    QTest::newRow("removed after the lookup")
        << QStringList{u"record|a|x|0"_s, u"expect|a|0"_s, u"remove|a|0"_s, u"record|a|y|0"_s}
        << 1ll << u"y"_s;
    QTest::newRow("cleared after the lookup")
        << QStringList{u"record|a|x|0"_s, u"expect|a|0"_s, u"clear"_s, u"record|a|y|0"_s} << 1ll
        << u"y"_s;
    QTest::newRow("the other direction looked up")
        << QStringList{u"record|a|x|0"_s, u"expect|a|1"_s, u"record|a|y|0"_s} << 1ll << u"y"_s;
    QTest::newRow("another text looked up")
        << QStringList{u"record|a|x|0"_s, u"expect|b|0"_s, u"record|a|y|0"_s} << 1ll << u"y"_s;
    QTest::newRow("a lookup of nothing open")
        << QStringList{u"close"_s, u"expect|a|0"_s, u"open"_s, u"record|a|x|0"_s} << 1ll << u"x"_s;
}

void TestHistory::recordAfterALookup()
{
    QFETCH(QStringList, steps);
    openStore();
    for (const QString &step : std::as_const(steps)) {
        const QStringList w = step.split(u'|');
        if (w[0] == u"record")
            m_store->record(w[1], w[2], w[3].toInt());
        else if (w[0] == u"expect")
            m_store->expect(w[1], w[2].toInt());
        else if (w[0] == u"find")
            m_store->find(w[1], w[2].toInt());
        else if (w[0] == u"remove")
            m_store->remove({m_store->find(w[1], w[2].toInt())->id});
        else if (w[0] == u"clear")
            m_store->clear();
        else if (w[0] == u"close")
            m_store->close();
        else if (w[0] == u"open")
            openStore();
    }
    QTEST(m_store->count(), "count");
    QTEST(m_store->find(u"a"_s, 0)->result, "result");
}

void TestHistory::textsReadBackAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept"); // none: the text as it is
    QTest::newRow("Vietnamese") << u"Tiếng Việt có dấu: ơ ư đ Đ"_s << QString();
    QTest::newRow("decomposed") << u"Vie\u0323\u0302t"_s << QString();
    QTest::newRow("emoji") << u"👍🏽 🇻🇳"_s << QString();
    QTest::newRow("NUL inside") << u"a"_s + QChar(0) + u"b"_s << QString();
    QTest::newRow("long") << QString(5000, u'ă') << QString();
    QTest::newRow("null, as empty") << QString() << u""_s;
    // As the request sends them.
    QTest::newRow("lone high surrogate") << u"a"_s + QChar(0xD83D) + u"b"_s << u"a\uFFFDb"_s;
    QTest::newRow("lone low surrogate last") << u"a"_s + QChar(0xDC00) << u"a\uFFFD"_s;
    QTest::newRow("lone high surrogate last") << u"a"_s + QChar(0xD83D) << u"a\uFFFD"_s;
    QTest::newRow("lone high surrogate before a pair")
        << u"a"_s + QChar(0xD83D) + u"👍"_s << u"a\uFFFD👍"_s;
    QTest::newRow("lone surrogate amid a longer text")
        << u"một hai"_s + QChar(0xDBFF) + u"ba bốn năm"_s << u"một hai\uFFFDba bốn năm"_s;
}

// A text and its translation come back as they were written, also after the file was closed,
// and the same text written again is found as kept.
void TestHistory::textsReadBackAsWritten()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    if (kept.isNull())
        kept = text;
    openStore();
    m_store->expect(text, 1);
    m_store->record(text, text + u" (dịch)"_s, 1);
    m_store->close();
    openStore();
    const std::optional<Entry> entry = m_store->find(text, 1);
    QVERIFY(entry);
    QCOMPARE(entry->source, kept);
    QCOMPARE(entry->result, kept + u" (dịch)"_s);
    m_store->expect(text, 1);
    m_store->record(text, u"again"_s, 1);
    m_store->record(text, u"and again"_s, 1);
    QCOMPARE(m_store->count(), 1);
    QCOMPARE(m_store->find(text, 1)->result, u"and again"_s);
}

void TestHistory::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("starredOnly");
    QTest::addColumn<QStringList>("found"); // sources, newest first

    QTest::newRow("diacritics ignored") << u"viet"_s << false << QStringList{u"Tiếng Việt"_s};
    QTest::newRow("đ as d") << u"duong"_s << false << QStringList{u"đường phố"_s};
    QTest::newRow("typed with marks") << u"ĐƯỜNG"_s << false << QStringList{u"đường phố"_s};
    QTest::newRow("prefix as typed") << u"đư"_s << false << QStringList{u"đường phố"_s};
    QTest::newRow("case ignored") << u"HELLO"_s << false
                                  << QStringList{u"hello again"_s, u"Hello world"_s};
    QTest::newRow("in the translation")
        << u"xin"_s << false << QStringList{u"hello again"_s, u"Hello world"_s};
    QTest::newRow("every word, either text")
        << u"world xin"_s << false << QStringList{u"Hello world"_s};
    QTest::newRow("starred only") << u"hello"_s << true << QStringList{u"Hello world"_s};
    QTest::newRow("all starred") << QString() << true << QStringList{u"Hello world"_s};
    QTest::newRow("nothing typed: all")
        << u"  "_s << false
        << QStringList{u"hello again"_s, u"đường phố"_s, u"Tiếng Việt"_s, u"Hello world"_s};
    QTest::newRow("no match") << u"zebra"_s << false << QStringList();
    QTest::newRow("a NUL between words")
        << u"hello\u0000wor"_s << false << QStringList{u"Hello world"_s};
    QTest::newRow("punctuation") << u"\"*)("_s << false
                                 << QStringList{u"hello again"_s, u"đường phố"_s, u"Tiếng Việt"_s,
                                                u"Hello world"_s};
}

void TestHistory::search()
{
    QFETCH(QString, typed);
    QFETCH(bool, starredOnly);
    QFETCH(QStringList, found);
    openStore();
    const qint64 hello = m_store->record(u"Hello world"_s, u"Xin chào thế giới"_s, 0);
    m_store->record(u"Tiếng Việt"_s, u"Vietnamese language"_s, 1);
    m_store->record(u"đường phố"_s, u"street"_s, 1);
    m_store->record(u"hello again"_s, u"lại xin chào"_s, 0);
    m_store->setStarred({hello}, true);

    QStringList sources;
    for (const Entry &entry : m_store->search(typed, starredOnly, 100))
        sources << entry.source;
    QCOMPARE(sources, found);
}

void TestHistory::searchPagesNewestFirst()
{
    openStore();
    constexpr int Entries = 250;
    for (int i = 0; i < Entries; ++i)
        m_store->record(u"câu số %1"_s.arg(i), u"sentence %1"_s.arg(i), 1);
    for (const QString &typed : {QString(), u"cau"_s}) {
        QStringList seen;
        qint64 before = 0;
        for (;;) {
            const QList<Entry> page = m_store->search(typed, false, 100, before);
            if (page.isEmpty())
                break;
            for (const Entry &entry : page)
                seen << entry.source;
            before = page.last().recency;
        }
        QCOMPARE(seen.size(), Entries);
        QCOMPARE(seen.first(), u"câu số 249"_s);
        QCOMPARE(seen.last(), u"câu số 0"_s);
    }
    // A list shows texts cut short; the entry itself is whole.
    const QString longText = QString(History::PreviewLength + 50, u'x');
    const qint64 id = m_store->record(longText, u"y"_s, 0);
    QCOMPARE(m_store->search(QString(), false, 1).first().source.size(), History::PreviewLength);
    QCOMPARE(m_store->entry(id)->source, longText);
}

void TestHistory::touchMakesNewest()
{
    openStore();
    const qint64 old = m_store->record(u"first"_s, u"một"_s, 0);
    m_store->record(u"second"_s, u"hai"_s, 0);
    m_store->touch(old);
    QCOMPARE(m_store->search(QString(), false, 1).first().id, old);
    // The index follows it to its new place.
    QCOMPARE(m_store->search(u"một"_s, false, 10).size(), 1);
    QCOMPARE(m_store->search(u"một"_s, false, 10).first().id, old);
}

void TestHistory::removeAndStar()
{
    openStore();
    const qint64 a = m_store->record(u"apple"_s, u"quả táo"_s, 0);
    const qint64 b = m_store->record(u"apple pie"_s, u"bánh táo"_s, 0);
    const qint64 c = m_store->record(u"banana"_s, u"quả chuối"_s, 0);
    m_store->setStarred({a, c}, true);
    QCOMPARE(m_store->count(true), 2);
    m_store->setStarred({c}, false);
    QCOMPARE(m_store->count(true), 1);

    QSignalSpy changed(m_store.get(), &Store::changed);
    m_store->remove({a, b});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_store->count(), 1);
    QCOMPARE(m_store->count(true), 0);
    QVERIFY(m_store->search(u"tao"_s, false, 10).isEmpty());
    QVERIFY(!m_store->find(u"apple"_s, 0));
    // The removed text can come back as a new entry.
    m_store->record(u"apple"_s, u"táo"_s, 0);
    QCOMPARE(m_store->search(u"tao"_s, false, 10).size(), 1);
}

void TestHistory::clearLeavesNoText()
{
    openStore();
    const QString secret = u"Mật khẩu bí mật 7c2f"_s;
    for (int i = 0; i < 50; ++i)
        m_store->record(secret + QString::number(i), u"secret password"_s, 1);
    m_store->clear();
    QCOMPARE(m_store->count(), 0);
    QVERIFY(m_store->search(u"mat"_s, false, 10).isEmpty());
    m_store->close();
    for (const QString &name : entriesOf(m_dir->path())) {
        const QByteArray bytes = fileBytes(m_dir->filePath(name));
        QVERIFY2(!bytes.contains(u"7c2f"_s.toUtf8()), qPrintable(name));
        QVERIFY2(!bytes.contains("secret password"), qPrintable(name));
    }
}

// The phrasebook stays, found by its words; nothing of the rest stays in the files.
void TestHistory::clearKeepsTheStarred()
{
    openStore();
    const qint64 kept = m_store->record(u"Con mèo"_s, u"The cat"_s, 1);
    for (int i = 0; i < 20; ++i)
        m_store->record(u"bí mật 7c2f "_s + QString::number(i), u"secret password"_s, 1);
    const qint64 after = m_store->record(u"Con chó"_s, u"The dog"_s, 1);
    m_store->setStarred({kept, after}, true);
    m_store->clear(true);
    QCOMPARE(m_store->count(), 2);
    QCOMPARE(m_store->count(true), 2);
    QCOMPARE(m_store->search(u"con"_s, false, 10).size(), 2);
    QCOMPARE(m_store->search(u"meo"_s, false, 10).value(0).id, kept);
    QVERIFY(m_store->search(u"mat"_s, false, 10).isEmpty());
    // A translation after it is found too, and the phrasebook still after a reopening.
    m_store->record(u"bí mật mới"_s, u"new secret"_s, 1);
    QCOMPARE(m_store->search(u"mat"_s, false, 10).size(), 1);
    m_store->close();
    for (const QString &name : entriesOf(m_dir->path()))
        QVERIFY2(!fileBytes(m_dir->filePath(name)).contains(u"7c2f"_s.toUtf8()), qPrintable(name));
    openStore();
    QCOMPARE(m_store->search(u"cho"_s, true, 10).value(0).id, after);
}

void TestHistory::reinstatePutsBack_data()
{
    QTest::addColumn<QStringList>("removed"); // of a, b, c, d (newest last); b has a star
    QTest::addColumn<bool>("keptAgain");      // b translated again before the undo

    QTest::newRow("one in the middle") << QStringList{u"b"_s} << false;
    QTest::newRow("the newest and the oldest") << QStringList{u"d"_s, u"a"_s} << false;
    QTest::newRow("all") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << false;
    QTest::newRow("one kept again meanwhile") << QStringList{u"b"_s, u"c"_s} << true;
}

// Entries removed and put back are where they were: the same ids, order, times, engines and
// stars, and found by their words.
void TestHistory::reinstatePutsBack()
{
    QFETCH(QStringList, removed);
    QFETCH(bool, keptAgain);
    openStore();
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    QHash<QString, qint64> ids;
    int minutes = 0;
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        ids[name] = m_store->record(u"chữ "_s + name.repeated(3), u"word "_s + name, 1,
                                    at.addSecs(60 * minutes++), u"libretranslate"_s);
    m_store->setStarred({ids[u"b"_s]}, true);
    const QList<Entry> before = m_store->search(QString(), false, 10);

    QList<Entry> whole;
    QList<qint64> toRemove;
    for (const QString &name : removed) {
        whole << *m_store->entry(ids[name]);
        toRemove << ids[name];
    }
    m_store->remove(toRemove);
    if (keptAgain)
        m_store->record(u"chữ bbb"_s, u"word b again"_s, 1);
    QCOMPARE(m_store->reinstate(whole), removed.size() - (keptAgain ? 1 : 0));

    const QList<Entry> after = m_store->search(QString(), false, 10);
    QCOMPARE(after.size(), before.size());
    if (!keptAgain) {
        for (qsizetype i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].id, before[i].id);
            QCOMPARE(after[i].usedAt, before[i].usedAt);
            QCOMPARE(after[i].starred, before[i].starred);
            QCOMPARE(after[i].engine, before[i].engine);
            QCOMPARE(after[i].recency, before[i].recency);
        }
    } else {
        // The text kept again stays as it is now, with its star back.
        const std::optional<Entry> b = m_store->find(u"chữ bbb"_s, 1);
        QVERIFY(b);
        QCOMPARE(b->result, u"word b again"_s);
        QVERIFY(b->starred);
    }
    for (const QString &name : removed)
        QCOMPARE(m_store->search(name.repeated(3), false, 10).size(), 1);
    // A translation after it is the newest, and the words are found after a reopening.
    const qint64 next = m_store->record(u"chữ e"_s, u"word e"_s, 1);
    QCOMPARE(m_store->search(QString(), false, 1).value(0).id, next);
    m_store->close();
    openStore();
    QCOMPARE(m_store->search(u"word"_s, false, 10).size(), 5);
}

void TestHistory::reopenKeepsEntries()
{
    openStore();
    m_store->record(u"keep me"_s, u"giữ tôi"_s, 0);
    m_store->close();
    QCOMPARE(userVersion(file()), History::SchemaVersion);
    openStore();
    QCOMPARE(m_store->count(), 1);
    QCOMPARE(m_store->search(u"giu"_s, false, 10).size(), 1);
}

void TestHistory::newEntriesFoundAfterEverythingWent_data()
{
    QTest::addColumn<bool>("cleared"); // else removed one by one
    QTest::newRow("cleared") << true;
    QTest::newRow("removed") << false;
}

// The newest entries are those the search index still has to take: once every entry went,
// the next ones must still count as new to it, also after the file was opened anew.
void TestHistory::newEntriesFoundAfterEverythingWent()
{
    QFETCH(bool, cleared);
    openStore();
    const qint64 a = m_store->record(u"alpha"_s, u"một"_s, 0);
    const qint64 b = m_store->record(u"beta"_s, u"hai"_s, 0);
    QCOMPARE(m_store->search(u"alpha"_s, false, 10).size(), 1);
    if (cleared)
        m_store->clear();
    else
        m_store->remove({a, b});
    m_store->close();
    openStore();
    m_store->record(u"gamma"_s, u"ba"_s, 0);
    QCOMPARE(m_store->search(u"gamma"_s, false, 10).size(), 1);
    m_store->close();
    openStore();
    m_store->record(u"delta"_s, u"bốn"_s, 0);
    QCOMPARE(m_store->search(u"bon"_s, false, 10).size(), 1);
    QCOMPARE(m_store->search(u"gamma"_s, false, 10).size(), 1);
}

void TestHistory::logStaysSmallInABurst_data()
{
    QTest::addColumn<QString>("write"); // each write of the burst
    QTest::newRow("new translations") << u"new"_s;
    QTest::newRow("the same texts translated anew") << u"again"_s;
    QTest::newRow("stars switched") << u"star"_s;
}

// Writes one after another with no pause between them, as a bulk import makes them: the
// write-ahead log is emptied whenever it passes its limit, and the search index keeps up.
void TestHistory::logStaysSmallInABurst()
{
    QFETCH(QString, write);
    openStore();
    // Texts of a few hundred characters, so that each write adds several pages to the log.
    const QString words = u" đường phố người Việt sân bay train station tomorrow"_s.repeated(8);
    QList<qint64> ids;
    for (int i = 0; i < 50; ++i)
        ids << m_store->record(u"Câu %1"_s.arg(i) + words, u"Sentence %1"_s.arg(i) + words, 1);
    const QString log = file() + u"-wal"_s;
    qint64 largest = 0;
    int emptied = 0;
    qint64 previous = QFileInfo(log).size();
    int n = 0;
    for (; n < 40'000 && emptied < 2; ++n) {
        if (write == u"new"_s)
            m_store->record(u"Câu mới %1"_s.arg(n) + words, u"New sentence %1"_s.arg(n) + words, 1);
        else if (write == u"again"_s)
            m_store->record(u"Câu %1"_s.arg(n % 50) + words, u"Bản dịch %1"_s.arg(n) + words, 1);
        else
            m_store->setStarred({ids.at(n % 50)}, n % 2 == 0);
        const qint64 size = QFileInfo(log).size();
        largest = std::max(largest, size);
        if (size < previous)
            ++emptied;
        previous = size;
    }
    QVERIFY2(emptied == 2, qPrintable(u"%1 writes, log at most %2 bytes"_s.arg(n).arg(largest)));
    // Beyond the limit by one write and one step of the index at most.
    QVERIFY2(largest <= History::LogLimitBytes + 8 * 1024 * 1024,
             qPrintable(QString::number(largest)));
    QCOMPARE(m_store->count(), write == u"new"_s ? 50 + n : 50);
    // The even ones of the fifty were starred last, the odd ones unstarred.
    QCOMPARE(m_store->count(true), write == u"star"_s ? 25 : 0);
    if (write == u"new"_s)
        QCOMPARE(m_store->search(u"cau moi %1"_s.arg(n - 1), false, 10).size(), 1);
    if (write == u"again"_s)
        QCOMPARE(m_store->search(u"ban dich %1"_s.arg(n - 1), false, 10).size(), 1);
}

// ---- Export -------------------------------------------------------------------------------

void TestHistory::exportQuotes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("csvSource");  // the source's field as written in CSV
    QTest::addColumn<QString>("ankiSource"); // and in Anki's format

    QTest::newRow("plain") << u"Hello"_s << u"Xin chào"_s << u"Hello"_s << u"Hello"_s;
    QTest::newRow("comma") << u"one, two"_s << u"một, hai"_s << u"\"one, two\""_s << u"one, two"_s;
    QTest::newRow("quotes") << u"say \"hi\""_s << u"nói \"chào\""_s << u"\"say \"\"hi\"\"\""_s
                            << u"\"say \"\"hi\"\"\""_s;
    QTest::newRow("CR LF") << u"line one\r\nline two"_s << u"dòng một\r\ndòng hai"_s
                           << u"\"line one\r\nline two\""_s << u"\"line one\nline two\""_s;
    QTest::newRow("LF") << u"a\nb"_s << u"c\nd"_s << u"\"a\r\nb\""_s << u"\"a\nb\""_s;
    QTest::newRow("tab") << u"a\tb"_s << u"c\td"_s << u"\"a\tb\""_s << u"\"a\tb\""_s;
    QTest::newRow("hash first") << u"#tag"_s << u"#thẻ"_s << u"#tag"_s << u"\"#tag\""_s;
    QTest::newRow("blank around") << u" x "_s << u"y"_s << u"\" x \""_s << u" x "_s;
    QTest::newRow("markup stays text")
        << u"<b>&amp;</b>"_s << u"<i>"_s << u"<b>&amp;</b>"_s << u"<b>&amp;</b>"_s;
}

void TestHistory::exportQuotes()
{
    QFETCH(QString, source);
    QFETCH(QString, result);
    QFETCH(QString, csvSource);
    QFETCH(QString, ankiSource);
    Entry entry;
    entry.direction = 1;
    entry.source = source;
    entry.result = result;
    entry.usedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    entry.starred = true;

    const QString csv = QString::fromUtf8(History::exportRecord(ExportFormat::Csv, entry));
    QVERIFY(csv.startsWith(u"vi,en,"_s + csvSource + u','));
    QVERIFY(csv.endsWith(u",2026-03-04T05:06:07Z,1\r\n"_s));
    // Line breaks inside a field are CR LF in CSV, LF in Anki's format.
    const auto lines = [](QString text, const QString &lineBreak) {
        return text.replace(u"\r\n"_s, u"\n"_s).replace(u"\n"_s, lineBreak);
    };
    QCOMPARE(parseDelimited(csv, u',', false),
             (QList<QStringList>{{u"vi"_s, u"en"_s, lines(source, u"\r\n"_s),
                                  lines(result, u"\r\n"_s), u"2026-03-04T05:06:07Z"_s, u"1"_s}}));

    const QString anki = QString::fromUtf8(History::exportRecord(ExportFormat::Anki, entry));
    QVERIFY(anki.startsWith(ankiSource + u'\t'));
    QVERIFY(anki.endsWith(u"\ttranzora\n"_s));
    QVERIFY(!anki.contains(u'\r'));
    const QString whole = QString::fromUtf8(History::exportHeader(ExportFormat::Anki)) + anki;
    QCOMPARE(parseDelimited(whole, u'\t', true),
             (QList<QStringList>{{lines(source, u"\n"_s), lines(result, u"\n"_s), u"tranzora"_s}}));
}

void TestHistory::exportHeadersAndSelection()
{
    openStore();
    const qint64 a = m_store->record(u"apple"_s, u"táo"_s, 0);
    m_store->record(u"pear"_s, u"lê"_s, 0);
    m_store->setStarred({a}, true);

    const QString csvFile = m_dir->filePath(u"all.csv"_s);
    QCOMPARE(History::exportEntries(*m_store, false, ExportFormat::Csv, csvFile), 2);
    // UTF-8's byte order mark, for spreadsheet programs to read the Vietnamese letters.
    const QByteArray csvBytes = fileBytes(csvFile);
    QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"
                                "From,"));
    const QList<QStringList> csv = parseDelimited(QString::fromUtf8(csvBytes.mid(3)), u',', false);
    QCOMPARE(csv.size(), 3);
    QCOMPARE(csv[0], (QStringList{u"From"_s, u"To"_s, u"Source"_s, u"Translation"_s, u"Time"_s,
                                  u"Starred"_s}));
    QCOMPARE(csv[1][2], u"pear"_s); // newest first
    QCOMPARE(csv[2][2], u"apple"_s);

    const QString ankiFile = m_dir->filePath(u"phrasebook.txt"_s);
    QCOMPARE(History::exportEntries(*m_store, true, ExportFormat::Anki, ankiFile), 1);
    QCOMPARE(fileBytes(ankiFile),
             "#separator:tab\n#html:false\n#tags column:3\napple\tt\xc3\xa1o\ttranzora\n"_ba);

    // A file that cannot be written says why, and nothing is left half-written.
    QVERIFY_THROWS_EXCEPTION(TzError, History::exportEntries(*m_store, false, ExportFormat::Csv,
                                                             m_dir->filePath(u"no/such/x.csv"_s)));
}

// The engine that gave each translation: kept with it, replaced when the text is translated
// again by another engine, and the same wherever the entry is read.
void TestHistory::engineKept_data()
{
    // Each step records "Hello" from English: "<engine>|<result>"; engine "-": none given.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("engine"); // of the entry at the end

    QTest::newRow("none given") << QStringList{u"-|Xin chào"_s} << u"web"_s;
    QTest::newRow("empty") << QStringList{u"|Xin chào"_s} << u"web"_s;
    QTest::newRow("web service") << QStringList{u"web|Xin chào"_s} << u"web"_s;
    QTest::newRow("LibreTranslate")
        << QStringList{u"libretranslate|Xin chào"_s} << u"libretranslate"_s;
    QTest::newRow("chat server") << QStringList{u"openai:llama3.2|Chào bạn"_s}
                                 << u"openai:llama3.2"_s;
    QTest::newRow("same result, another engine")
        << QStringList{u"web|Xin chào"_s, u"libretranslate|Xin chào"_s} << u"libretranslate"_s;
    QTest::newRow("another result, another engine")
        << QStringList{u"libretranslate|Xin chào"_s, u"openai:qwen2.5:7b|Chào bạn"_s}
        << u"openai:qwen2.5:7b"_s;
    QTest::newRow("back to the web service")
        << QStringList{u"openai:llama3.2|Chào bạn"_s, u"-|Xin chào"_s} << u"web"_s;
    QTest::newRow("back to the web service, same result")
        << QStringList{u"openai:llama3.2|Xin chào"_s, u"-|Xin chào"_s} << u"web"_s;
}

void TestHistory::engineKept()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, engine);
    openStore();
    m_store->record(u"Bye"_s, u"Tạm biệt"_s, 0, {}, u"libretranslate"_s); // another entry
    qint64 id = 0;
    QString result;
    for (const QString &step : std::as_const(steps)) {
        const QStringList parts = step.split(u'|');
        result = parts.at(1);
        id = parts.at(0) == u"-"_s ? m_store->record(u"Hello"_s, result, 0)
                                   : m_store->record(u"Hello"_s, result, 0, {}, parts.at(0));
    }
    const auto check = [&] {
        QCOMPARE(m_store->count(), 2);
        const std::optional<Entry> found = m_store->find(u"Hello"_s, 0);
        QVERIFY(found);
        QCOMPARE(found->id, id);
        QCOMPARE(found->result, result);
        QCOMPARE(found->engine, engine);
        QCOMPARE(m_store->entry(id)->engine, engine);
        const QList<Entry> listed = m_store->search(u"hello"_s, false, 10);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().engine, engine);
        QStringList all;
        m_store->forEach(false, [&all](const Entry &e) { all << e.engine; });
        QCOMPARE(all, (QStringList{engine, u"libretranslate"_s}));
        QCOMPARE(m_store->find(u"Bye"_s, 0)->engine, u"libretranslate"_s);
    };
    check();
    // A use of the entry from the history keeps its engine.
    m_store->touch(id);
    check();
    m_store->close();
    openStore();
    check();
}

// ---- Damage, newer schema, sharing, failures, kills ---------------------------------------

void TestHistory::damagedFile_data()
{
    QTest::addColumn<bool>("databaseHeader");
    QTest::newRow("not a database") << false;
    QTest::newRow("damaged database") << true;
}

void TestHistory::damagedFile()
{
    QFETCH(bool, databaseHeader);
    QByteArray bytes;
    if (databaseHeader) {
        openStore();
        for (int i = 0; i < 20; ++i)
            m_store->record(u"text %1"_s.arg(i), u"văn bản %1"_s.arg(i), 0);
        m_store->close();
        bytes = fileBytes(file());
        QVERIFY(bytes.size() > 4096);
        // The schema's page, after the file header, overwritten.
        for (int i = 100; i < 4096; ++i)
            bytes[i] = char(0xA5 ^ (i * 7));
    } else {
        bytes = "These are notes, not a database.\n"_ba.repeated(50);
    }
    QVERIFY(writeBytes(file(), bytes));

    const Store::Opening opening = m_store->open(file());
    QCOMPARE(opening.state, Store::State::Open);
    QVERIFY(opening.movedAside.startsWith(file() + u".broken-"_s));
    QCOMPARE(fileBytes(opening.movedAside), bytes);
    QCOMPARE(m_store->count(), 0);
    m_store->record(u"new"_s, u"mới"_s, 0);
    QCOMPARE(m_store->search(u"moi"_s, false, 10).size(), 1);
    m_store->close();
    // Once moved aside, it stays aside: the next opening is a plain one.
    openStore();
    QCOMPARE(m_store->count(), 1);
}

void TestHistory::olderSchemaBroughtUpToDate_data()
{
    // The statements that take a file of this program back to the schema of an older one.
    // Before 3, the entries were counted each time and the search index had indexes of
    // prefixes of up to three characters only: the entries wait to be indexed anew.
    const QStringList before3 = {
        u"DROP TRIGGER entries_counted_in"_s,
        u"DROP TRIGGER entries_counted_out"_s,
        u"DROP TRIGGER entries_star_counted"_s,
        u"DROP TABLE entry_counts"_s,
        u"DROP TABLE history_index"_s,
        u"CREATE VIRTUAL TABLE history_index USING fts5 (source, result, content='',"
        " columnsize=0, prefix='1 2 3', tokenize=\"unicode61 remove_diacritics 0 categories"
        " 'L* N* Co M*'\")"_s,
        u"UPDATE entries SET indexed_as = NULL"_s,
        u"UPDATE index_state SET up_to = 0"_s,
    };
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("version");
    // The first kept no engine.
    QTest::newRow("1") << before3 + QStringList{u"ALTER TABLE entries DROP COLUMN engine"_s,
                                                u"PRAGMA user_version = 1"_s}
                       << 1;
    QTest::newRow("2") << before3 + QStringList{u"PRAGMA user_version = 2"_s} << 2;
}

// A file of an older schema opens brought up to date: the entries of one that kept no engine
// came from the web service, and new ones keep their engines; the entries are counted and
// found by the words they hold.
void TestHistory::olderSchemaBroughtUpToDate()
{
    QFETCH(QStringList, statements);
    QFETCH(int, version);
    openStore();
    const qint64 hello = m_store->record(u"Hello"_s, u"Xin chào"_s, 0);
    m_store->record(u"Thank you"_s, u"Cảm ơn"_s, 0);
    m_store->setStarred({hello}, true);
    m_store->close();
    rewriteClosedFile(statements);
    QCOMPARE(userVersion(file()), version);

    openStore();
    QCOMPARE(m_store->count(), 2);
    QCOMPARE(m_store->count(true), 1);
    const std::optional<Entry> entry = m_store->find(u"Hello"_s, 0);
    QVERIFY(entry);
    QCOMPARE(entry->id, hello);
    QCOMPARE(entry->result, u"Xin chào"_s);
    QCOMPARE(entry->engine, u"web"_s);
    QVERIFY(entry->starred);
    QCOMPARE(m_store->search(u"cam on"_s, false, 10).value(0).engine, u"web"_s);
    QCOMPARE(m_store->search(u"than"_s, false, 10).value(0).source, u"Thank you"_s);
    QCOMPARE(m_store->search(u"hello"_s, true, 10).value(0).id, hello);
    m_store->record(u"Thank you"_s, u"Cảm ơn bạn"_s, 0, {}, u"openai:llama3.2"_s);
    QCOMPARE(m_store->find(u"Thank you"_s, 0)->engine, u"openai:llama3.2"_s);
    m_store->close();
    QCOMPARE(userVersion(file()), History::SchemaVersion);
}

// Runs the statements on the closed history file behind the store's back, the write-ahead log
// folded in and removed, as another program would leave the file.
void TestHistory::rewriteClosedFile(const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"behind"_s);
        db.setDatabaseName(file());
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString &statement :
             statements + QStringList{u"PRAGMA wal_checkpoint(TRUNCATE)"_s})
            QVERIFY2(query.exec(statement), qPrintable(statement));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"behind"_s);
    QFile::remove(file() + u"-wal"_s);
    QFile::remove(file() + u"-shm"_s);
}

void TestHistory::newerSchemaLeftAlone()
{
    openStore();
    m_store->record(u"from the future"_s, u"từ tương lai"_s, 0);
    m_store->close();
    rewriteClosedFile({u"PRAGMA user_version = %1"_s.arg(History::SchemaVersion + 1)});
    const QByteArray hash = hashOf(file());
    const QDateTime modified = QFileInfo(file()).lastModified();
    const QStringList before = entriesOf(m_dir->path());

    QCOMPARE(m_store->open(file()).state, Store::State::NewerSchema);
    QVERIFY(!m_store->isOpen());
    QCOMPARE(hashOf(file()), hash);
    QCOMPARE(QFileInfo(file()).lastModified(), modified);
    QCOMPARE(entriesOf(m_dir->path()), before);
}

void TestHistory::secondStoreIsRefused()
{
    openStore();
    Store second;
    QCOMPARE(second.open(file()).state, Store::State::InUse);
    QVERIFY(!second.isOpen());
    m_store->close();
    QCOMPARE(second.open(file()).state, Store::State::Open);
}

void TestHistory::failedWriteKeepsTheFile()
{
    openStore();
    m_store->record(u"before"_s, u"trước"_s, 0);
    const QString big = QString(200'000, u'x');
    bool threw = false;
    const bool limited = underFileSizeLimit(QFileInfo(file()).size() + 8192, [&] {
        try {
            m_store->record(big, big, 0);
        } catch (const TzError &) {
            threw = true;
        }
    });
    if (!limited)
        QSKIP("no file size limit on this system");
    QVERIFY(threw);
    QVERIFY(m_store->isOpen());
    QCOMPARE(m_store->count(), 1);
    m_store->record(u"after"_s, u"sau"_s, 0);
    m_store->close();
    openStore();
    QCOMPARE(m_store->count(), 2);
}

// A helper process keeps translations one after another and prints each one's id once it is
// kept; killed with SIGKILL in the middle, it may lose only the one under way.
void TestHistory::killDuringBurstLosesNothingShown()
{
    const QString helper = qEnvironmentVariable("TRANZORA_BIN_DIR") + u"/historytool"_s;
    QVERIFY2(QFileInfo::exists(helper), qPrintable(helper));
    QProcess burst;
    burst.start(helper, {u"burst"_s, file()});
    QVERIFY(burst.waitForStarted());
    QStringList lines;
    QByteArray pending;
    QDeadlineTimer deadline(60'000);
    while (lines.size() < 300 && !deadline.hasExpired() && burst.state() == QProcess::Running) {
        burst.waitForReadyRead(1000);
        pending += burst.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    }
    QCOMPARE(burst.state(), QProcess::Running);
    burst.kill(); // SIGKILL
    QVERIFY(burst.waitForFinished(10'000));
    QCOMPARE(burst.exitStatus(), QProcess::CrashExit);
    pending += burst.readAllStandardOutput();
    for (const QByteArray &line : pending.split('\n'))
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    QVERIFY(lines.size() >= 300);

    // The lock the helper left is taken over: its process is gone.
    openStore();
    for (const QString &line : std::as_const(lines)) {
        const QStringList parts = line.split(u' ');
        QCOMPARE(parts.size(), 2);
        const std::optional<Entry> entry = m_store->find(u"burst "_s + parts[0], 0);
        QVERIFY2(entry, qPrintable(line));
        QCOMPARE(entry->id, parts[1].toLongLong());
        QCOMPARE(entry->result, u"loạt "_s + parts[0]);
    }
    QVERIFY(m_store->count() >= lines.size());
    // Entries kept just before the kill wait for the search index: they are found too.
    QVERIFY(m_store->search(u"loat"_s, false, 1'000'000).size() >= lines.size());
    m_store->close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
        db.setDatabaseName(file());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(u"PRAGMA integrity_check"_s) && query.next());
        QCOMPARE(query.value(0).toString(), u"ok"_s);
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"check"_s);
}

// ---- Settings -----------------------------------------------------------------------------

void TestHistory::options_data()
{
    QTest::addColumn<QString>("keep"); // null: no key
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("keeps");
    QTest::addColumn<bool>("answers");
    QTest::newRow("no keys: both on") << QString() << QString() << true << true;
    QTest::newRow("off") << u"0"_s << u"0"_s << false << false;
    QTest::newRow("on") << u"1"_s << u"0x1"_s << true << true;
    QTest::newRow("empty or no number: on") << u""_s << u"no"_s << true << true;
}

void TestHistory::options()
{
    QFETCH(QString, keep);
    QFETCH(QString, answer);
    QFETCH(bool, keeps);
    QFETCH(bool, answers);
    const QString settings = m_dir->filePath(u"Tranzora.ini"_s);
    if (!keep.isNull())
        WriteIniString(settings, u"History"_s, u"Keep"_s, keep);
    if (!answer.isNull())
        WriteIniString(settings, u"History"_s, u"AnswerFromHistory"_s, answer);
    const History::Options options = History::loadOptions(settings);
    QCOMPARE(options.keep, keeps);
    QCOMPARE(options.answerFromHistory, answers);

    History::saveOptions(settings, {!keeps, !answers});
    QCOMPARE(ReadIniString(settings, u"History"_s, u"Keep"_s), keeps ? u"0"_s : u"1"_s);
    QCOMPARE(History::loadOptions(settings).answerFromHistory, !answers);
}

void TestHistory::historyFileFollowsSettings()
{
    AppPaths::setExecutableFolderForTesting(m_dir->path());
    const auto restore = qScopeGuard([] { AppPaths::setExecutableFolderForTesting({}); });
    // Beside a portable copy's settings, which sit beside the program.
    QCOMPARE(History::historyFile(m_dir->filePath(u"Tranzora.ini"_s)),
             QDir(m_dir->path()).filePath(u"History.sqlite"_s));
    // Settings elsewhere (an installed copy's configuration folder): the user's data folder.
    QCOMPARE(History::historyFile(u"/home/someone/.config/Tranzora/Tranzora.ini"_s),
             QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                 .filePath(u"History.sqlite"_s));
}

// ---- The inbox of translations made without the history at hand --------------------------

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

void TestHistory::arrivalLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("arrival"); // else the line is no arrival
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("engine");

    const History::Arrival hello{u"Hello\r\n\"world\""_s, u"Xin chào"_s, 0, u"web"_s,
                                 QDateTime::fromMSecsSinceEpoch(1765600000123, Qt::UTC)};
    QTest::newRow("as written") << History::encodeArrival(hello) << true << hello.source << 0
                                << u"web"_s;
    QTest::newRow("chat server, into English")
        << History::encodeArrival({u"Chào"_s, u"Hi"_s, 1, u"openai:llama3.2"_s, hello.at}) << true
        << u"Chào"_s << 1 << u"openai:llama3.2"_s;
    QTest::newRow("no engine: the web service")
        << QByteArray(R"({"source":"a","result":"b","direction":0,"at":1})") << true << u"a"_s << 0
        << u"web"_s;
    QTest::newRow("direction other than 0") << QByteArray(R"({"source":"a","result":"b",
        "direction":7,"at":1})") << true << u"a"_s
                                            << 1 << u"web"_s;
    QTest::newRow("cut short") << History::encodeArrival(hello).left(30) << false << QString() << 0
                               << QString();
    QTest::newRow("no source") << QByteArray(R"({"result":"b","direction":0,"at":1})") << false
                               << QString() << 0 << QString();
    QTest::newRow("empty source") << QByteArray(R"({"source":"","result":"b","direction":0,
        "at":1})") << false << QString()
                                  << 0 << QString();
    QTest::newRow("time as text") << QByteArray(R"({"source":"a","result":"b","direction":0,
        "at":"1"})") << false << QString()
                                  << 0 << QString();
    QTest::newRow("not an object") << QByteArray("[1,2]") << false << QString() << 0 << QString();
}

void TestHistory::arrivalLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, arrival);
    const std::optional<History::Arrival> decoded = History::decodeArrival(line);
    QCOMPARE(decoded.has_value(), arrival);
    if (!arrival)
        return;
    QTEST(decoded->source, "source");
    QTEST(decoded->direction, "direction");
    QTEST(decoded->engine, "engine");
    QCOMPARE(History::decodeArrival(History::encodeArrival(*decoded)), decoded);
}

void TestHistory::inboxTakenInAtOpening_data()
{
    QTest::addColumn<QByteArrayList>("lines"); // "-": a line that is no arrival
    QTest::addColumn<QStringList>("kept");     // "source|result|engine", newest first

    const auto line = [](const char *source, const char *result, const char *engine) {
        return History::encodeArrival({QString::fromUtf8(source), QString::fromUtf8(result), 0,
                                       QString::fromUtf8(engine), QDateTime::currentDateTimeUtc()});
    };
    QTest::newRow("none") << QByteArrayList{} << QStringList{u"kept before|trước|web"_s};
    QTest::newRow("two, in order")
        << QByteArrayList{line("one", "một", "web"), line("two", "hai", "libretranslate")}
        << QStringList{u"two|hai|libretranslate"_s, u"one|một|web"_s, u"kept before|trước|web"_s};
    QTest::newRow("the same text again updates its entry")
        << QByteArrayList{line("kept before", "lúc trước", "openai:m")}
        << QStringList{u"kept before|lúc trước|openai:m"_s};
    QTest::newRow("a damaged line is passed over")
        << QByteArrayList{line("one", "một", "web"), "{\"source\":", line("two", "hai", "web")}
        << QStringList{u"two|hai|web"_s, u"one|một|web"_s, u"kept before|trước|web"_s};
}

// What --translate delivered while no store had the file is in the history once one opens
// it, and the inbox is empty after.
void TestHistory::inboxTakenInAtOpening()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QStringList, kept);
    openStore();
    m_store->record(u"kept before"_s, u"trước"_s, 0);
    m_store->close();
    QVERIFY(writeBytes(History::inboxFile(file()), lines.join('\n') + "\n"));
    openStore();
    QStringList all;
    m_store->forEach(
        false, [&all](const Entry &e) { all << e.source + u'|' + e.result + u'|' + e.engine; });
    QCOMPARE(all, kept);
    QCOMPARE(QFileInfo(History::inboxFile(file())).size(), 0);
}

// A translation delivered while the store is open (a window runs) comes in without a reopening,
// and the store says it changed.
void TestHistory::inboxTakenInWhileOpen()
{
    openStore();
    QSignalSpy changed(m_store.get(), &Store::changed);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1765600000000, Qt::UTC);
    QVERIFY(History::deliver(file(), {u"Good morning"_s, u"Chào buổi sáng"_s, 0, u"web"_s, at}));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->find(u"Good morning"_s, 0).has_value(), 30000);
    QCOMPARE(m_store->find(u"Good morning"_s, 0)->usedAt, at);
    QVERIFY(!changed.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(History::inboxFile(file())).size(), 0, 30000);
    // And again, into an inbox that was emptied.
    QVERIFY(History::deliver(file(), {u"Good night"_s, u"Chúc ngủ ngon"_s, 0, u"web"_s, at}));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->find(u"Good night"_s, 0).has_value(), 30000);
    QCOMPARE(m_store->count(), 2);
}

// Arrivals that could not be kept stay in the inbox for the next time.
void TestHistory::inboxKeptWhenTheStoreFails()
{
    const QString inbox = History::inboxFile(file());
    QVERIFY(History::deliver(file(),
                             {u"one"_s, u"một"_s, 0, u"web"_s, QDateTime::currentDateTimeUtc()}));
    const QByteArray delivered = readBytes(inbox);
    QVERIFY_THROWS_EXCEPTION(TzError, History::collect(file(), [](const History::Arrival &) {
                                 throw TzError(u"full disk"_s);
                             }));
    QCOMPARE(readBytes(inbox), delivered);
    openStore();
    QVERIFY(m_store->find(u"one"_s, 0));
    QCOMPARE(readBytes(inbox), QByteArray());
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
