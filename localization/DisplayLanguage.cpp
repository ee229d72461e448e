// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/DisplayLanguage.h"

#include "app/settings/AppPaths.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>

namespace {

std::function<QString(LocaleItem)> g_localeAnswer;

// The three-letter language names of the system's locale service for the locales a user of
// this program is likely to have; others take the ISO code and the territory's first letter.
QString abbreviatedLanguageName(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
        switch (locale.territory()) {
        case QLocale::Taiwan:
        case QLocale::HongKong:
        case QLocale::Macao:
            return QStringLiteral("CHT");
        case QLocale::China:
        case QLocale::Singapore:
            return QStringLiteral("CHS");
        default:
            // Traditional script without a territory that says so still reads as traditional.
            return locale.script() == QLocale::TraditionalHanScript ? QStringLiteral("CHT")
                                                                    : QStringLiteral("CHS");
        }
    case QLocale::English:
        return locale.territory() == QLocale::UnitedKingdom ? QStringLiteral("ENG")
                                                            : QStringLiteral("ENU");
    case QLocale::Vietnamese:
        return QStringLiteral("VIT");
    case QLocale::C:
        return QStringLiteral("ENU");
    default: {
        const QString language = QLocale::languageToCode(locale.language()).toUpper();
        const QString territory = QLocale::territoryToCode(locale.territory()).left(1).toUpper();
        return (language + territory).left(3);
    }
    }
}

} // namespace

QString SystemLocaleInfo(LocaleItem item)
{
    if (g_localeAnswer)
        return g_localeAnswer(item);
    switch (item) {
    case LocaleItem::AbbreviatedLanguageName:
        return abbreviatedLanguageName(QLocale::system());
    }
    return {};
}

void setSystemLocaleInfoForTesting(std::function<QString(LocaleItem)> answer)
{
    g_localeAnswer = std::move(answer);
}

namespace DisplayLanguage {

QString relativeFileFor(const QString &name)
{
    return QStringLiteral("./Languages/") + name + QStringLiteral(".lng");
}

bool isLanguageName(const QString &name)
{
    // The name is put between "./Languages/" and ".lng": anything that leads out of that
    // folder or into another one would load a file from elsewhere.
    return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QStringLiteral("..")) && !name.contains(QChar(u'\0')) &&
           !name.contains(u'\n') && !name.contains(u'\r');
}

QString resolve(const QString &settingsFile)
{
    const Settings::Key &key = Settings::Keys::DisplayLanguage;
    // Rewriting a file that cannot be read would lose it, so nothing is written back to one;
    // the start says once that it cannot be read.
    const bool writeBack = !IniFile::isUnreadable(settingsFile);
    QString name = Settings::readText(settingsFile, key);
    if (name.isEmpty()) {
        const QString code = SystemLocaleInfo(LocaleItem::AbbreviatedLanguageName);
        if (code == QLatin1String("CHS"))
            name = QStringLiteral("Chinese-Simp");
        else if (code == QLatin1String("CHT"))
            name = QStringLiteral("Chinese-Trad");
        else
            name = QStringLiteral("English");
        if (writeBack)
            Settings::writeText(settingsFile, key, name);
    }
    // The localizers read beside the executable, so that is where the file must be; the
    // current folder is wherever the program happened to be started from.
    if (isLanguageName(name) &&
        QFileInfo::exists(AppPaths::executableFolder() + relativeFileFor(name)))
        return relativeFileFor(name);
    if (writeBack)
        Settings::writeText(settingsFile, key, QStringLiteral("English"));
    return relativeFileFor(QStringLiteral("English"));
}

QStringList list()
{
    QStringList names;
    QDirIterator entries(AppPaths::executableFolder() + QStringLiteral("Languages"),
                         {QStringLiteral("*.lng")},
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (const QString name = entries.fileInfo().completeBaseName(); isLanguageName(name))
            names << name;
    }
    return names;
}

} // namespace DisplayLanguage
