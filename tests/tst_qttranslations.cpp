// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/QtTranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTest>

// Qt's own texts follow the display language where Qt ships a translation.
class TestQtTranslations final : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void followsDisplayLanguage_data();
    void followsDisplayLanguage();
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
    QTest::newRow("Vietnamese") << QStringLiteral("Vietnamese") << QStringLiteral("vi")
                                << QString();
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

    const bool shipped = qtShips(locale);
    QCOMPARE(applyQtTranslations(language), shipped);
    if (!shipped)
        QCOMPARE(openButton(), QStringLiteral("&Open"));
    else if (expected.isEmpty())
        QVERIFY2(openButton() != QLatin1String("&Open"), qPrintable(openButton()));
    else
        QCOMPARE(openButton(), expected);
}

QTEST_GUILESS_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
