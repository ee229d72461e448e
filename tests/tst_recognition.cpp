// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recognition/PictureFiles.h"
#include "app/recognition/Recognition.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

using Recognition::Language;

// Registers Recognition::Language with Qt's meta-type system, which QTest::addColumn<Language> and
// QFETCH need before the enum can travel in a data row.
Q_DECLARE_METATYPE(Recognition::Language)

// Texts rendered with Qt in the fonts the program ships with are read back by the engine;
// what the engine gives is tidied into the pane's lines; picture files are told by their
// contents; missing language data names its package.
class TestRecognition final : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each slot once for every row its _data slot adds, naming the row in any
    // failure; slots without a _data partner run once.
    void readsRenderedText_data();
    void readsRenderedText();
    void tidiesTheEngineText_data();
    void tidiesTheEngineText();
    void preparesDarkOnLight_data();
    void preparesDarkOnLight();
    void findsNoTextInAnEmptyPicture();
    void stopsWhenCancelled();
    void namesTheMissingPackage_data();
    void namesTheMissingPackage();
    void tellsPicturesByTheirContents_data();
    void tellsPicturesByTheirContents();
};

namespace {

// Three lines, so a result that merges or drops a line break loses characters under the edit
// distance; the sample is 44 + 1 + 40 + 1 + 46 = 132 UTF-16 units long.
const QString English = QStringLiteral("The quick brown fox jumps over the lazy dog.\n"
                                       "Pack my box with five dozen liquor jugs!\n"
                                       "Each line of the picture stays a line of text.");
// Precomposed letters with tone marks; a mark the engine drops or misplaces counts as one wrong
// character in the edit distance.
const QString Vietnamese = QStringLiteral("Tiếng Việt có sáu thanh điệu khác nhau.\n"
                                          "Hôm nay trời đẹp, chúng tôi đi dạo phố.\n"
                                          "Người học ngoại ngữ cần kiên nhẫn mỗi ngày.");
// A single line of Vietnamese with English words inside, read with Language::Vietnamese in its
// data rows.
const QString Mixed = QStringLiteral("Tôi gửi email cho team về deadline của project mới.");

// The text drawn as a screen shows it (96 dots per inch), with a margin of a line's height.
QImage render(const QString &text, const QString &family, int points, bool darkOnLight)
{
    QFont font(family);
    // Converts points to pixels at 96 dots per inch with integer division: 12 pt gives 16 px and 9
    // pt gives 12 px.
    font.setPixelSize(points * 96 / 72);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(u'\n');
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // A margin of one line height on each side keeps the glyphs clear of the picture's edges.
    const int margin = metrics.height();
    // The width is the widest line and the height is the number of lines times the line spacing,
    // each plus two margins.
    QImage image(width + 2 * margin, int(lines.size()) * metrics.lineSpacing() + 2 * margin,
                 QImage::Format_RGB32);
    // Light-on-dark pictures reverse the ground and ink shades, so the recognition path has to
    // handle both polarities.
    image.fill(darkOnLight ? QColor(250, 250, 245) : QColor(30, 32, 36));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(darkOnLight ? QColor(20, 20, 20) : QColor(235, 235, 235));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(margin, margin + i * metrics.lineSpacing() + metrics.ascent(), lines[i]);
    return image;
}

// Levenshtein distance kept in a single row of b.size() + 1 cells: after pass i, row[j] is the
// distance between the first i units of a and the first j units of b. For example, "cat" against
// "cut" gives 1. It counts UTF-16 units, so a character outside the BMP counts as two.
qsizetype editDistance(const QString &a, const QString &b)
{
    std::vector<qsizetype> row(size_t(b.size() + 1));
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Holds row[j - 1] from the previous pass, which is the substitution cell, before the loop
        // overwrites it.
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            // The three candidates are deletion, insertion, and substitution (free when the units
            // match).
            row[size_t(j)] = std::min(
                {above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

// A 40 by 20 picture with a one-pixel line of ink from x 10 to 29 at y 10; preparesDarkOnLight
// samples the ground at (2, 2) and the ink near (20, 10).
QImage dataPicture(QRgb ground, QRgb ink)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(ground);
    for (int x = 10; x < 30; ++x)
        image.setPixel(x, 10, ink);
    return image;
}

} // namespace

// Two texts times two families times four sizes times two polarities gives 32 rows; the mixed line
// adds 4 more.
void TestRecognition::readsRenderedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("darkOnLight");
    const struct
    {
        const char *name;
        QString text;
        Language language;
    } texts[] = {
        {"English", English, Language::English},
        {"Vietnamese", Vietnamese, Language::Vietnamese},
    };
    for (const auto &text : texts)
        for (const char *family : {"DejaVu Sans", "DejaVu Serif"})
            for (const int points : {9, 12, 16, 24})
                for (const bool darkOnLight : {true, false})
                    QTest::addRow("%s, %s %d pt, %s", text.name, family, points,
                                  darkOnLight ? "dark on light" : "light on dark")
                        << text.text << text.language << QString::fromLatin1(family) << points
                        << darkOnLight;
    // The mixed line is tried only dark on light and only at the two smallest sizes.
    for (const char *family : {"DejaVu Sans", "DejaVu Serif"})
        for (const int points : {9, 12})
            QTest::addRow("mixed line, %s %d pt", family, points)
                << Mixed << Language::Vietnamese << QString::fromLatin1(family) << points << true;
}

// At least 97 % of the characters right by edit distance, marks included, lines as lines.
void TestRecognition::readsRenderedText()
{
    QFETCH(QString, text);
    QFETCH(Language, language);
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(bool, darkOnLight);
    // The timer starts after rendering, so the logged milliseconds cover only the recognition.
    const QImage picture = render(text, family, points, darkOnLight);
    QElapsedTimer timer;
    timer.start();
    const Recognition::Outcome outcome = Recognition::recognize(picture, language);
    const qint64 ms = timer.elapsed();
    QCOMPARE(outcome.failure, Recognition::Failure::None);
    const qsizetype errors = editDistance(text, outcome.text);
    // The share of characters read right. For the 132-unit English sample, 3 errors give about
    // 97.7 % and pass, while 4 give about 96.97 % and fail. Errors above the text's length make
    // the share negative.
    const double right = 100.0 * double(text.size() - errors) / double(text.size());
    // Logs the picture size, error count, and time for every row, including rows that pass.
    qInfo("%4dx%-4d %3lld chars, %2lld wrong, %5.1f %% right, %4lld ms", picture.width(),
          picture.height(), static_cast<long long>(text.size()), static_cast<long long>(errors),
          right, static_cast<long long>(ms));
    if (right < 97.0)
        QFAIL(qPrintable(QStringLiteral("read %1").arg(outcome.text)));
}

void TestRecognition::tidiesTheEngineText_data()
{
    QTest::addColumn<QString>("engineText");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lines kept, blanks at their ends gone")
        << QStringLiteral("  first line \nsecond line\n\f") << Language::English
        << QStringLiteral("first line\nsecond line");
    QTest::newRow("one blank line between blocks")
        << QStringLiteral("\n\nblock one\n\n\n\nblock two\n\n") << Language::English
        << QStringLiteral("block one\n\nblock two");
    // For English, a lowercase letter after a hyphen at a line's end rejoins the divided word and
    // removes the hyphen and the break.
    QTest::newRow("English word divided at a line's end")
        << QStringLiteral("the recog-\nnition of text") << Language::English
        << QStringLiteral("the recognition of text");
    QTest::newRow("divided twice over three lines")
        << QStringLiteral("extra-\nordi-\nnary") << Language::English
        << QStringLiteral("extraordinary");
    QTest::newRow("capital after the hyphen keeps its line")
        << QStringLiteral("Anglo-\nSaxon") << Language::English << QStringLiteral("Anglo-\nSaxon");
    QTest::newRow("a dash alone keeps its line")
        << QStringLiteral("one thing -\nanother") << Language::English
        << QStringLiteral("one thing -\nanother");
    // The same hyphen and break stay for Vietnamese, whatever follows.
    QTest::newRow("Vietnamese lines never joined")
        << QStringLiteral("xin chào-\nbạn") << Language::Vietnamese
        << QStringLiteral("xin chào-\nbạn");
    QTest::newRow("decomposed marks composed (NFC)")
        << QString::fromUtf16(u"Vie\u0323\u0302t") << Language::Vietnamese
        << QString::fromUtf16(u"Vi\u1ec7t");
    // A lone CR and a CR LF both become LF.
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb\rc") << Language::English
                           << QStringLiteral("a\nb\nc");
}

void TestRecognition::tidiesTheEngineText()
{
    QFETCH(QString, engineText);
    QFETCH(Language, language);
    QFETCH(QString, expected);
    QCOMPARE(Recognition::tidied(engineText, language), expected);
}

void TestRecognition::preparesDarkOnLight_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("dark on light") << dataPicture(qRgb(255, 255, 255), qRgb(0, 0, 0)) << false;
    QTest::newRow("light on dark") << dataPicture(qRgb(0, 0, 0), qRgb(255, 255, 255)) << false;
    // Transparent grounds with different colors, including a white ground under white ink, check
    // that transparency and not the ground's color decides what comes out white.
    QTest::newRow("dark on transparent") << dataPicture(qRgba(0, 0, 0, 0), qRgb(0, 0, 0)) << false;
    QTest::newRow("light on transparent")
        << dataPicture(qRgba(255, 255, 255, 0), qRgb(255, 255, 255)) << false;
    QTest::newRow("scaled up") << dataPicture(qRgb(255, 255, 255), qRgb(0, 0, 0)) << true;
}

// The ground comes out white and the ink black, whatever the picture's shades and
// transparency.
void TestRecognition::preparesDarkOnLight()
{
    QFETCH(QImage, picture);
    QFETCH(bool, scaled);
    // With scale 3, the 40 by 20 picture becomes 120 by 60. The ink sample lands at (60,
    // int(31.5)) = (60, 31), inside the scaled line's rows 30 to 32; without scaling it lands at
    // (20, 10).
    const double scale = scaled ? 3.0 : 1.0;
    const QImage grey = Recognition::prepared(picture, scale);
    QCOMPARE(grey.format(), QImage::Format_Grayscale8);
    QCOMPARE(grey.size(), picture.size() * scale);
    // The ground must come out pure white, 255.
    QCOMPARE(qGray(grey.pixel(2, 2)), 255);
    // The ink only has to be darker than 64, which leaves room for smoothing when the picture is
    // scaled.
    QVERIFY(qGray(grey.pixel(int(20 * scale), int(10 * scale + scale / 2))) < 64);
}

void TestRecognition::findsNoTextInAnEmptyPicture()
{
    // An all-white picture must give NoText with empty text, not an empty success.
    QImage blank(600, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const Recognition::Outcome outcome = Recognition::recognize(blank, Language::English);
    QCOMPARE(outcome.failure, Recognition::Failure::NoText);
    QVERIFY(outcome.text.isEmpty());
}

void TestRecognition::stopsWhenCancelled()
{
    // The flag is already set before the call, so recognize has to check it and report Cancelled.
    const std::atomic_bool cancel{true};
    const Recognition::Outcome outcome = Recognition::recognize(
        render(English, QStringLiteral("DejaVu Sans"), 12, true), Language::English, &cancel);
    QCOMPARE(outcome.failure, Recognition::Failure::Cancelled);
}

void TestRecognition::namesTheMissingPackage_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("missing");
    const QStringList none;
    const QStringList eng{QStringLiteral("eng")};
    const QStringList vie{QStringLiteral("vie")};
    // A missing package is reported per language file: Vietnamese needs both the vie and the eng
    // data, and they are listed in that order.
    QTest::newRow("English, none installed")
        << none << Language::English << QStringList{QStringLiteral("tesseract-ocr-eng")};
    QTest::newRow("Vietnamese, none installed")
        << none << Language::Vietnamese
        << QStringList{QStringLiteral("tesseract-ocr-vie"), QStringLiteral("tesseract-ocr-eng")};
    QTest::newRow("Vietnamese, English alone installed")
        << eng << Language::Vietnamese << QStringList{QStringLiteral("tesseract-ocr-vie")};
    QTest::newRow("Vietnamese, Vietnamese alone installed")
        << vie << Language::Vietnamese << QStringList{QStringLiteral("tesseract-ocr-eng")};
    QTest::newRow("English, English installed") << eng << Language::English << none;
}

void TestRecognition::namesTheMissingPackage()
{
    QFETCH(QStringList, installed);
    QFETCH(Language, language);
    QFETCH(QStringList, missing);
    // A data folder of the test's own, holding the installed languages' files.
    const QString system = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/");
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // Each installed language is a symbolic link to the system's data file, so these rows need
    // those files installed on the machine.
    for (const QString &code : installed)
        QVERIFY(QFile::link(system + code + QStringLiteral(".traineddata"),
                            data.filePath(code + QStringLiteral(".traineddata"))));
    // TESSDATA_PREFIX points the engine at the temporary folder, so only the linked languages
    // count as installed.
    qputenv("TESSDATA_PREFIX", data.path().toLocal8Bit());
    // The scope guard unsets the variable on every exit, including an early return from a failed
    // QVERIFY, so later rows and tests see the system data again.
    const auto restore = qScopeGuard([] { qunsetenv("TESSDATA_PREFIX"); });
    const Recognition::Outcome outcome =
        Recognition::recognize(render(English, QStringLiteral("DejaVu Sans"), 16, true), language);
    QCOMPARE(outcome.missingPackages, missing);
    // MissingLanguage is expected exactly when at least one package is named, and None otherwise.
    QCOMPARE(outcome.failure, missing.isEmpty() ? Recognition::Failure::None
                                                : Recognition::Failure::MissingLanguage);
}

void TestRecognition::tellsPicturesByTheirContents_data()
{
    QTest::addColumn<QByteArray>("format"); // what to write; empty for text
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("picture");
    QTest::newRow("PNG") << QByteArray("png") << QStringLiteral("a.png") << true;
    QTest::newRow("PNG named as text") << QByteArray("png") << QStringLiteral("a.txt") << true;
    QTest::newRow("JPEG") << QByteArray("jpeg") << QStringLiteral("a.jpg") << true;
    QTest::newRow("BMP") << QByteArray("bmp") << QStringLiteral("a.bmp") << true;
    QTest::newRow("TIFF") << QByteArray("tiff") << QStringLiteral("a.tif") << true;
    QTest::newRow("WebP") << QByteArray("webp") << QStringLiteral("a.webp") << true;
    QTest::newRow("text named as PNG") << QByteArray() << QStringLiteral("b.png") << false;
    // Qt writes PPM, yet the program must not take it as a picture, so only some formats are
    // accepted.
    QTest::newRow("a picture in another format")
        << QByteArray("ppm") << QStringLiteral("c.ppm") << false;
}

void TestRecognition::tellsPicturesByTheirContents()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, fileName);
    QFETCH(bool, picture);
    // WebP and TIFF writers come from optional plugins; a build without them skips the row instead
    // of failing it.
    if (!format.isEmpty() && !QImageWriter::supportedImageFormats().contains(format))
        QSKIP("This Qt writes no such pictures (qt6-image-formats-plugins)");
    QTemporaryDir folder;
    const QString path = folder.filePath(fileName);
    if (format.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Plain text, not a picture.\n");
    } else {
        // The format is passed explicitly, so a PNG written under a .txt name is still a PNG by
        // its contents.
        QVERIFY(render(QStringLiteral("Hi"), QStringLiteral("DejaVu Sans"), 12, true)
                    .save(path, format.constData()));
    }
    // isPicture and read must agree on each row, and read must leave the error empty even when it
    // gives no picture.
    QCOMPARE(PictureFiles::isPicture(path), picture);
    QString error;
    const std::optional<QImage> read = PictureFiles::read(path, &error);
    QCOMPARE(read.has_value(), picture);
    QVERIFY(error.isEmpty());
}

// QTEST_MAIN builds a GUI application object, which QFont, QFontMetrics, and QPainter text drawing
// need.
QTEST_MAIN(TestRecognition)
#include "tst_recognition.moc"
