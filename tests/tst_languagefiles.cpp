// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frm_Main.h"
#include "app/historywindow/frm_History.h"
#include "app/launch/CommandLine.h"
#include "app/settings/Settings.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_Options.h"
#include "localization/SMLLangRes.h"
#include "ProgramFolder.h"

#include <functional>
#include <memory>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

// The shipped language files: English is what the windows' own design texts give when their
// localizers write every key they read, and every other language has each of those keys.
//
// After changing a window, regenerate English with
//   TRANZORA_UPDATE_ENGLISH=1 build/bin/tst_languagefiles
// and add the new keys' wording to the other languages.
class TestLanguageFiles final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void englishIsTheDesignTexts();
    void everyLanguageHasEveryKey_data();
    void everyLanguageHasEveryKey();
    void commandLineTexts_data();
    void commandLineTexts();

private:
    QByteArray m_generated;
};

namespace {

using Sections = QMap<QString, QMap<QString, QString>>; // lower-case names

Sections parse(const QByteArray &text)
{
    Sections sections;
    QString section;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            sections[section];
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !section.isEmpty()) {
            sections[section].insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
        }
    }
    return sections;
}

// The windows whose localizers the program runs, each built fresh; the dialogs open over the
// main window they are given.
QList<std::function<std::unique_ptr<TfrmRoot>(TfrmMain &)>> windows()
{
    return {
        [](TfrmMain &) { return std::make_unique<TfrmMain>(); },
        [](TfrmMain &main) { return std::make_unique<TfrmOptions>(&main); },
        [](TfrmMain &) { return std::make_unique<TfrmAbout>(); },
        [](TfrmMain &main) { return std::make_unique<TfrmHistory>(nullptr, LanguageFile, &main); },
    };
}

// Every key each window's localizers read, written with the window's design texts.
QByteArray designTexts()
{
    ProgramFolder folder{QStringList()}; // no language files: the windows keep their design texts
    const QString target = QStringLiteral("English.lng");
    TfrmMain mainWindow;
    for (const auto &make : windows()) {
        const std::unique_ptr<TfrmRoot> window = make(mainWindow);
        for (QObject *component : window->Components()) {
            auto *localizer = qobject_cast<TsmlLangRes *>(component);
            if (!localizer)
                continue;
            localizer->setLangFileName(target);
            localizer->setIgnoreEmptyString(false); // empty texts too: the list is complete
            localizer->setAutoCreateMode(true);
        }
    }
    QFile file(folder.filePath(target));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sections of a language file that no window writes (its "Language" section, with the
// language's own name), as they stand in the file.
QByteArray sectionsBesides(const QByteArray &text, const Sections &windows)
{
    QByteArray kept;
    bool keep = false;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']'))
            keep = !windows.contains(
                QString::fromUtf8(trimmed.mid(1, trimmed.size() - 2)).trimmed().toLower());
        if (keep)
            kept += line + '\n';
    }
    return kept;
}

QString shippedFolder()
{
    return qEnvironmentVariable("TRANZORA_SOURCE_DIR") + QStringLiteral("/resources/Languages/");
}

} // namespace

void TestLanguageFiles::initTestCase()
{
    m_generated = designTexts();
    QVERIFY(!m_generated.isEmpty());
}

void TestLanguageFiles::englishIsTheDesignTexts()
{
    const QString path = shippedFolder() + QStringLiteral("English.lng");
    if (qEnvironmentVariableIsSet("TRANZORA_UPDATE_ENGLISH")) {
        QByteArray own;
        if (QFile old(path); old.open(QIODevice::ReadOnly))
            own = sectionsBesides(old.readAll(), parse(m_generated));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(own + m_generated);
    }
    QFile shipped(path);
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const Sections expected = parse(m_generated);
    const Sections actual = parse(shipped.readAll());
    // The windows' sections are as the windows write them; sections of other windows may
    // follow.
    for (auto section = expected.begin(); section != expected.end(); ++section)
        QCOMPARE(actual.value(section.key()), section.value());
}

void TestLanguageFiles::everyLanguageHasEveryKey_data()
{
    QTest::addColumn<QString>("file");
    const QStringList files =
        QDir(shippedFolder()).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 4);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << file;
}

void TestLanguageFiles::everyLanguageHasEveryKey()
{
    QFETCH(QString, file);
    QFile shipped(shippedFolder() + file);
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QByteArray bytes = shipped.readAll();
    QVERIFY2(QString::fromUtf8(bytes).toUtf8() == bytes, "the file is not UTF-8");
    const Sections language = parse(bytes);

    const Sections design = parse(m_generated);
    QStringList missing;
    for (auto section = design.begin(); section != design.end(); ++section)
        for (auto key = section->begin(); key != section->end(); ++key) {
            const auto entries = language.value(section.key());
            // A text the design has must have a wording; an empty one may stay empty.
            if (!entries.contains(key.key()) || (!key->isEmpty() && entries[key.key()].isEmpty()))
                missing << section.key() + u'/' + key.key();
        }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    // The Options dialog lists the language by the name it gives itself.
    QVERIFY(!language.value(QStringLiteral("language")).value(QStringLiteral("name")).isEmpty());
}

// The command line's texts are no window's: English holds their wording in the code, and every
// language has each of them.
void TestLanguageFiles::commandLineTexts_data()
{
    everyLanguageHasEveryKey_data();
}

void TestLanguageFiles::commandLineTexts()
{
    QFETCH(QString, file);
    QFile shipped(shippedFolder() + file);
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QMap<QString, QString> texts =
        parse(shipped.readAll()).value(QString::fromLatin1(Launch::CommandLineSection).toLower());
    const bool english = file == QLatin1String("English.lng");
    QStringList missing;
    for (const QString &entry : Launch::commandLineTexts()) {
        const QString name = entry.section(u'=', 0, 0);
        const QString wording = texts.value(name.toLower());
        if (wording.isEmpty())
            missing << name;
        else if (english)
            QCOMPARE(wording, entry.section(u'=', 1));
        // A text with a place for a value keeps it in every language.
        QCOMPARE(wording.contains(QStringLiteral("%1")), entry.contains(QStringLiteral("%1")));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
}

QTEST_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
