// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/SourceLanguage.h"

#include <QTest>

using Translation::Language;

// Registers Language with Qt's meta-type system so that it can serve as a QTest data column and be
// read back by QFETCH.
Q_DECLARE_METATYPE(Translation::Language)

// The language a text is plainly written in, or no verdict.
class TestSourceLanguage final : public QObject
{
    Q_OBJECT
private slots:
    void languageOf_data();
    void languageOf();
    void onlyTheSampleIsRead();
};

void TestSourceLanguage::languageOf_data()
{
    QTest::addColumn<QString>("text");
    // Each row pairs a text with the single verdict expected from both sourceLanguageOf and
    // directionOf.
    QTest::addColumn<Language>("language");

    // Vietnamese, with its marks
    QTest::newRow("a sentence with marks")
        << QStringLiteral("Tôi đang học tiếng Anh mỗi ngày") << Language::Vietnamese;
    QTest::newRow("stacked marks only") << QStringLiteral("ế ở ờ") << Language::Vietnamese;
    QTest::newRow("upper case") << QStringLiteral("ĐƯỢC RỒI") << Language::Vietnamese;
    QTest::newRow("decomposed as some keyboards type it")
        << QStringLiteral("Vie\u0323\u0302t Nam") << Language::Vietnamese;
    QTest::newRow("a loanword among many Vietnamese words")
        << QStringLiteral("Tôi gửi email cho bạn ấy vào buổi sáng hôm qua rồi")
        << Language::Vietnamese;
    QTest::newRow("lines and punctuation")
        << QStringLiteral("Xin chào!\r\nBạn khỏe không?") << Language::Vietnamese;
    // Vietnamese, without marks
    QTest::newRow("without marks")
        << QStringLiteral("Toi dang hoc tieng Anh moi ngay") << Language::Vietnamese;
    QTest::newRow("without marks, a greeting")
        << QStringLiteral("Xin chao cac ban") << Language::Vietnamese;
    // Four unmarked words (the greeting above) give Vietnamese, but these two give no verdict, so
    // text without marks needs more than two words of evidence.
    QTest::newRow("without marks, too short to tell")
        << QStringLiteral("Xin chao") << Language::Unknown;

    // English
    QTest::newRow("a sentence") << QStringLiteral("I am learning English every day")
                                << Language::English;
    QTest::newRow("one word") << QStringLiteral("Hello") << Language::English;
    QTest::newRow("contractions and a number")
        << QStringLiteral("It's 5 o'clock, isn't it?") << Language::English;
    QTest::newRow("words Vietnamese also spells, with others")
        << QStringLiteral("The man can go to the market") << Language::English;
    // One marked letter among many English words is enough to withdraw the English verdict. The
    // loanword among Vietnamese words above does not withdraw the Vietnamese one.
    QTest::newRow("an accented loanword makes English mixed")
        << QStringLiteral("We met at the café near the station") << Language::Unknown;

    // No verdict
    QTest::newRow("mixed") << QStringLiteral("Hello bạn, how are you hôm nay?")
                           << Language::Unknown;
    QTest::newRow("Vietnamese names in English")
        << QStringLiteral("We had pho near Hoàn Kiếm Lake in Hà Nội with friends")
        << Language::Unknown;
    QTest::newRow("a marked loanword alone") << QStringLiteral("café") << Language::Unknown;
    QTest::newRow("numbers only") << QStringLiteral("12 345,67 - 8.9%") << Language::Unknown;
    QTest::newRow("code") << QStringLiteral("int main() { return 0; }") << Language::Unknown;
    QTest::newRow("code of names")
        << QStringLiteral("result = parser.parseValue(raw_text)") << Language::Unknown;
    QTest::newRow("a template") << QStringLiteral("std::vector<int> values;") << Language::Unknown;
    QTest::newRow("empty") << QString() << Language::Unknown;
    QTest::newRow("blanks") << QStringLiteral(" \r\n\t") << Language::Unknown;
    QTest::newRow("another script") << QStringLiteral("你好，世界") << Language::Unknown;
    // These are two words that Vietnamese also spells. On their own they settle nothing, unlike
    // the longer English sentence above.
    QTest::newRow("two Vietnamese-shaped English words")
        << QStringLiteral("I can") << Language::Unknown;
}

void TestSourceLanguage::languageOf()
{
    QFETCH(QString, text);
    QFETCH(Language, language);
    // Both functions are checked on the same row, so their verdicts must agree.
    QCOMPARE(Translation::sourceLanguageOf(text), language);
    // If there is no verdict, there is no direction. English maps to direction 0 and Vietnamese to
    // 1, which matches the settings' Direction value used elsewhere.
    const std::optional<int> direction = Translation::directionOf(text);
    QCOMPARE(direction.has_value(), language != Language::Unknown);
    if (direction)
        QCOMPARE(*direction, language == Language::English ? 0 : 1);
}

// A long text is judged by its start: Vietnamese after SampleLength characters of English
// changes nothing.
void TestSourceLanguage::onlyTheSampleIsRead()
{
    QString text;
    // The 26-character sentence is appended until the text reaches at least SampleLength
    // characters. The text may overrun by up to 25 characters, but the whole sample is still
    // English.
    while (text.size() < Translation::SampleLength)
        text += QStringLiteral("The river rose overnight. ");
    // The 2000 Vietnamese repeats far outweigh the English. An English verdict therefore shows
    // that nothing past the sample was read.
    QCOMPARE(Translation::sourceLanguageOf(text + QStringLiteral("Người lái đò. ").repeated(2000)),
             Language::English);
}

// The GUI-less main creates only a core application, because no widget is involved.
QTEST_GUILESS_MAIN(TestSourceLanguage)
#include "tst_sourcelanguage.moc"
