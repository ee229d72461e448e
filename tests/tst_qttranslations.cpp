// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

// Qt's own texts follow the display language: from Qt's translations, or from the program's
// own where Qt ships none (Vietnamese).
class TestQtTranslations final : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void followsDisplayLanguage_data();
    void followsDisplayLanguage();
    void vietnameseReachesWhatTheProgramShows_data();
    void vietnameseReachesWhatTheProgramShows();
    void ownTranslationsMatchQtsTexts_data();
    void ownTranslationsMatchQtsTexts();
};

namespace {

bool qtShips(const QString &locale)
{
    return !locale.isEmpty() &&
           QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_") + locale + QStringLiteral(".qm"));
}

QString openButton()
{
    return QCoreApplication::translate("QFileDialog", "&Open");
}

struct Message
{
    QString context;
    QString source;
    QString translation;
};

QList<Message> readTs(const QString &path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"message")
            message = {context, {}, {}};
        else if (xml.name() == u"source")
            message.source = xml.readElementText();
        else if (xml.name() == u"translation")
            messages.append({context, message.source, xml.readElementText()});
    }
    return messages;
}

// The texts compiled into the Qt libraries the program loads its dialogs and menus from.
const QByteArray &qtLibraries()
{
    static const QByteArray bytes = [] {
        QByteArray all;
        const QDir libraries(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
        for (const char *name :
             {"libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6PrintSupport.so.6"}) {
            QFile library(libraries.filePath(QString::fromLatin1(name)));
            if (library.open(QIODevice::ReadOnly))
                all += library.readAll();
        }
        return all;
    }();
    return bytes;
}

// "%1", "%2": each must come through a translation as often as it stands in the source.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QStringList found;
    for (auto match = marker.globalMatch(text); match.hasNext();)
        found << match.next().captured();
    found.sort();
    return found;
}

// An access letter is an "&" that is not doubled.
int accessLetters(const QString &text)
{
    return int(QString(text).remove(QStringLiteral("&&")).count(u'&'));
}

} // namespace

void TestQtTranslations::cleanup()
{
    applyQtTranslations(QStringLiteral("English"));
}

void TestQtTranslations::followsDisplayLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("locale");   // of Qt's translation file; empty: none is looked for
    QTest::addColumn<QString>("expected"); // the file dialog's Open button; empty: not English

    QTest::newRow("English") << QStringLiteral("English") << QString() << QStringLiteral("&Open");
    // Qt ships no Vietnamese; the program's own translation serves.
    QTest::newRow("Vietnamese") << QStringLiteral("Vietnamese") << QString()
                                << QStringLiteral("&Mở");
    QTest::newRow("Chinese-Simp") << QStringLiteral("Chinese-Simp") << QStringLiteral("zh_CN")
                                  << QStringLiteral("打开(&O)");
    QTest::newRow("Chinese-Trad") << QStringLiteral("Chinese-Trad") << QStringLiteral("zh_TW")
                                  << QStringLiteral("開啟(&O)");
    QTest::newRow("language of a user's own file")
        << QStringLiteral("Klingon") << QString() << QStringLiteral("&Open");
}

void TestQtTranslations::followsDisplayLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, locale);
    QFETCH(QString, expected);

    // Another language first, so that a translation left installed would show.
    const QString before = language == QLatin1String("Chinese-Trad")
                               ? QStringLiteral("Chinese-Simp")
                               : QStringLiteral("Chinese-Trad");
    applyQtTranslations(before);

    if (language == QLatin1String("Vietnamese")) {
        QVERIFY(applyQtTranslations(language));
        QCOMPARE(openButton(), expected);
        return;
    }
    const bool shipped = qtShips(locale);
    QCOMPARE(applyQtTranslations(language), shipped);
    if (!shipped)
        QCOMPARE(openButton(), QStringLiteral("&Open"));
    else if (expected.isEmpty())
        QVERIFY2(openButton() != QLatin1String("&Open"), qPrintable(openButton()));
    else
        QCOMPARE(openButton(), expected);
}

// What a user of the Vietnamese display language meets of Qt: the panes' and the edits'
// context menus, the Open and Save dialogs with their messages, the print preview.
void TestQtTranslations::vietnameseReachesWhatTheProgramShows_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *context, const char *source, const char *expected) {
        QTest::addRow("%s %s", context, source)
            << QString::fromLatin1(context) << QString::fromLatin1(source)
            << QString::fromUtf8(expected);
    };
    row("QWidgetTextControl", "&Copy", "&Sao chép");
    row("QWidgetTextControl", "Select All", "Chọn tất cả");
    row("QLineEdit", "&Paste", "&Dán");
    row("QFileDialog", "Save As", "Lưu thành");
    row("QFileDialog", "Files of type:", "Kiểu tệp:");
    row("QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
        "%1\nKhông tìm thấy tệp.\nHãy kiểm tra lại tên tệp đã nhập.");
    row("QFileSystemModel", "Date Modified", "Ngày sửa đổi");
    row("QPlatformTheme", "Cancel", "Hủy");
    row("QPrintPreviewDialog", "Print Preview", "Xem trước khi in");
    row("QPrintPreviewDialog", "Zoom in", "Phóng to");
}

void TestQtTranslations::vietnameseReachesWhatTheProgramShows()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);

    QVERIFY(applyQtTranslations(QStringLiteral("Vietnamese")));
    QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), expected);
}

// Qt finds a translation only under its own context and source text, to the letter: each
// source of the program's translations must be a text that Qt 6 carries, and each
// translation keeps the source's placeholders and its access letter.
void TestQtTranslations::ownTranslationsMatchQtsTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");

    const QDir folder(qEnvironmentVariable("TRANZORA_SOURCE_DIR") +
                      QStringLiteral("/resources/translations"));
    const QStringList files = folder.entryList({QStringLiteral("*.ts")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        const QList<Message> messages = readTs(folder.filePath(file));
        QVERIFY2(messages.size() > 50, qPrintable(file));
        for (const Message &m : messages)
            QTest::addRow("%s %s %s", qPrintable(file), qPrintable(m.context), qPrintable(m.source))
                << m.context << m.source << m.translation;
    }
}

void TestQtTranslations::ownTranslationsMatchQtsTexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);

    QVERIFY(!qtLibraries().isEmpty());
    QVERIFY2(qtLibraries().contains(context.toUtf8()), "no such context in Qt");
    QVERIFY2(qtLibraries().contains(source.toUtf8()), "no such text in Qt");
    QVERIFY(!translation.isEmpty());
    QCOMPARE(placeholders(translation), placeholders(source));
    QCOMPARE(accessLetters(translation), accessLetters(source));
}

QTEST_GUILESS_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
