// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/Decode.h"

#include <QTest>

// Table-driven test of DecodeTranslation. Each row gives the raw answer text, the translation
// expected back, and the error text expected back.
class TestDecode final : public QObject
{
    Q_OBJECT
private slots:
    // Builds the rows. The expected error is empty where decoding succeeds, and it is one of the
    // two Translation error texts where it fails.
    void decode_data();
    void decode();
};

void TestDecode::decode_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");

    // The error texts come from the Translation constants, so the rows compare against exactly
    // what the decoder reports. Only these two failure texts occur in this table.
    const QString parseFailed = QString::fromLatin1(Translation::ParseFailedText);
    const QString closed = QString::fromLatin1(Translation::ConnectionClosedText);

    // Each sentence's "trans" is appended as it stands. No separator is added and nothing is
    // trimmed, so "Xin chào. " followed by "Bạn khỏe không?" keeps the single blank between them.
    QTest::newRow("two sentences, trailing blank kept")
        << QStringLiteral(R"({"sentences":[{"trans":"Xin chào. "},{"trans":"Bạn khỏe không?"}]})")
        << QStringLiteral("Xin chào. Bạn khỏe không?") << QString();
    QTest::newRow("two sentences run together")
        << QStringLiteral(R"({"sentences":[{"trans":"Xin chào."},{"trans":"Bạn"}]})")
        << QStringLiteral("Xin chào.Bạn") << QString();
    // An empty array is a success with an empty result. A missing, null or non-array "sentences"
    // member is a parse failure instead.
    QTest::newRow("empty sentences")
        << QStringLiteral(R"({"sentences":[]})") << QString() << QString();
    // In the raw string the JSON holds the escapes backslash-r and backslash-n, which the decoder
    // turns into real CR and LF characters.
    QTest::newRow("escaped CR LF is a line break")
        << QStringLiteral(R"({"sentences":[{"trans":"one\r\ntwo"}]})")
        << QStringLiteral("one\r\ntwo") << QString();
    QTest::newRow("lone escaped LF and CR are line breaks")
        << QStringLiteral(R"({"sentences":[{"trans":"one\ntwo\rthree"}]})")
        << QStringLiteral("one\ntwo\rthree") << QString();
    // The JSON text C:\\r\nD reads as an escaped backslash, a plain r, an escaped LF, then D. The
    // result is C, colon, backslash, r, LF, D, so the r is not taken as part of an escape.
    QTest::newRow("escaped backslash before r, then an escaped LF")
        << QStringLiteral(R"({"sentences":[{"trans":"C:\\r\nD"}]})") << QStringLiteral("C:\\r\nD")
        << QString();
    QTest::newRow("markup characters are text")
        << QStringLiteral(
               R"({"sentences":[{"trans":"if a<b then "},{"trans":"use <script> & co"}]})")
        << QStringLiteral("if a<b then use <script> & co") << QString();
    QTest::newRow("other escapes decoded")
        << QStringLiteral(R"({"sentences":[{"trans":"a \"q\" \u00e9 \\ b"}]})")
        << QStringLiteral("a \"q\" é \\ b") << QString();
    QTest::newRow("U+FEFF starting the result is kept")
        << QStringLiteral("{\"sentences\":[{\"trans\":\"\uFEFFa\"},{\"trans\":\"\\ufeffb\"}]}")
        << QStringLiteral("\uFEFFa\uFEFFb") << QString();
    // Only this exact text maps to ConnectionClosedText. The next two rows show that a leading
    // blank or a different letter case makes it an ordinary parse failure.
    QTest::newRow("closed gracefully")
        << QStringLiteral("Connection Closed Gracefully.") << QString() << closed;
    QTest::newRow("closed gracefully, leading blank")
        << QStringLiteral(" Connection Closed Gracefully.") << QString() << parseFailed;
    QTest::newRow("closed gracefully, other case")
        << QStringLiteral("connection closed gracefully.") << QString() << parseFailed;
    QTest::newRow("empty answer") << QString() << QString() << parseFailed;
    QTest::newRow("client error text")
        << QStringLiteral("HTTP/1.1 404 Not Found") << QString() << parseFailed;
    // The top level must be an object. An array holding the same content fails.
    QTest::newRow("JSON array") << QStringLiteral(R"([{"trans":"x"}])") << QString() << parseFailed;
    QTest::newRow("object without sentences")
        << QStringLiteral(R"({"src":"en"})") << QString() << parseFailed;
    QTest::newRow("sentences not an array")
        << QStringLiteral(R"({"sentences":{"trans":"x"}})") << QString() << parseFailed;
    QTest::newRow("sentences null")
        << QStringLiteral(R"({"sentences":null})") << QString() << parseFailed;
    // Reading stops once the first complete object closes, so anything after it, even an
    // unbalanced brace, is never parsed.
    QTest::newRow("text after the object is ignored")
        << QStringLiteral(R"({"sentences":[{"trans":"x"}]} trailing garbage {)")
        << QStringLiteral("x") << QString();
    QTest::newRow("truncated JSON")
        << QStringLiteral(R"({"sentences":[{"trans":"x"})") << QString() << parseFailed;
    // A non-string "trans" contributes its JSON text: null gives "null", and 42 and true give "42"
    // and "true".
    QTest::newRow("null trans adds null") << QStringLiteral(R"({"sentences":[{"trans":null}]})")
                                          << QStringLiteral("null") << QString();
    QTest::newRow("number trans gives its digits")
        << QStringLiteral(R"({"sentences":[{"trans":42},{"trans":true}]})")
        << QStringLiteral("42true") << QString();
    // Elements that are not objects, or that lack "trans", are skipped without failing the whole
    // answer.
    QTest::newRow("elements without trans are passed over")
        << QStringLiteral(R"({"sentences":[{"trans":"a"},{"translit":"b"},7,{"trans":"c"}]})")
        << QStringLiteral("ac") << QString();
    QTest::newRow("array or object trans passed over")
        << QStringLiteral(
               R"({"sentences":[{"trans":"a"},{"trans":[1,"x"]},{"trans":{"t":"y"}},{"trans":"b"}]})")
        << QStringLiteral("ab") << QString();
    // Numbers are copied as written rather than reformatted: 1.50 stays 1.50 and -2e3 stays -2e3,
    // giving "1.50-2e3".
    QTest::newRow("a number trans as written")
        << QStringLiteral(R"({"sentences":[{"trans":1.50},{"trans":-2e3}]})")
        << QStringLiteral("1.50-2e3") << QString();
    // A repeated member is resolved to its last occurrence at both levels. The second "sentences"
    // array is the one read, and inside its element the "trans" value "c" replaces "b".
    QTest::newRow("the last of repeated members counts")
        << QStringLiteral(
               R"({"sentences":[{"trans":"a"}],"sentences":[{"trans":"b","trans":"c"}]})")
        << QStringLiteral("c") << QString();
    // Only a "trans" directly inside an element of "sentences" counts. The one nested in "x" and
    // the one at the top level are ignored.
    QTest::newRow("trans deeper than an element is not a sentence")
        << QStringLiteral(R"({"sentences":[{"x":{"trans":"no"},"trans":"yes"}],"trans":"no"})")
        << QStringLiteral("yes") << QString();
    // The reader stops at a nesting depth far beyond the service's (3) and never recurses.
    const auto nested = [](int depth) {
        // Builds an answer whose innermost array sits at nesting level depth. The outer object,
        // the array and the element take levels 1 to 3, and depth-3 brackets add the rest. For
        // example, depth 5 gives {"sentences":[{"trans":"x","deep":[[]]}]}.
        return QStringLiteral(R"({"sentences":[{"trans":"x","deep":)") + QString(depth - 3, u'[') +
               QString(depth - 3, u']') + QStringLiteral("}]}");
    };
    QTest::newRow("nesting at the depth limit")
        << nested(Translation::MaxAnswerDepth) << QStringLiteral("x") << QString();
    // Exceeding the limit fails the whole answer rather than skipping the too-deep member.
    // Contrast this with a shallow array "trans", which is merely passed over.
    QTest::newRow("nesting one beyond the depth limit")
        << nested(Translation::MaxAnswerDepth + 1) << QString() << parseFailed;
    QTest::newRow("trans nested 100,000 deep")
        << QStringLiteral(R"({"sentences":[{"trans":)") + QString(100'000, u'[') +
               QString(100'000, u']') + QStringLiteral("}]}")
        << QString() << parseFailed;
    // The 100,000 unclosed brackets lie after the answer object, so the depth limit is never
    // reached.
    QTest::newRow("deep nesting after the answer is not read")
        << QStringLiteral(R"({"sentences":[{"trans":"x"}]})") + QString(100'000, u'[')
        << QStringLiteral("x") << QString();
    // A number beyond the range of a double fails the whole answer. Other numbers are copied as
    // text.
    QTest::newRow("number too large")
        << QStringLiteral(R"({"sentences":[{"trans":1e999}]})") << QString() << parseFailed;
    // No HTML escaping is applied to the result.
    QTest::newRow("markup passes through unescaped")
        << QStringLiteral(R"({"sentences":[{"trans":"<b>x</b> & y"}]})")
        << QStringLiteral("<b>x</b> & y") << QString();
}

void TestDecode::decode()
{
    QFETCH(QString, answer);
    QFETCH(QString, result);
    QFETCH(QString, error);

    // The decoder receives only the answer text. Both the result and the error are compared for
    // every row.
    const TranslationOutcome outcome = DecodeTranslation(answer);
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.error, error);
}

QTEST_GUILESS_MAIN(TestDecode)
#include "tst_decode.moc"
