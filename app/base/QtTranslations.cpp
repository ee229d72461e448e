// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/QtTranslations.h"

#include "app/settings/AppPaths.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

// Owned by the application object, so it goes with it.
QPointer<QTranslator> g_installed;

// The locale suffix of Qt's translation files for each shipped display language.
QString qtLocaleFor(const QString &displayLanguage)
{
    if (displayLanguage == QLatin1String("Vietnamese"))
        return QStringLiteral("vi");
    if (displayLanguage == QLatin1String("Chinese-Simp"))
        return QStringLiteral("zh_CN");
    if (displayLanguage == QLatin1String("Chinese-Trad"))
        return QStringLiteral("zh_TW");
    return {};
}

} // namespace

bool applyQtTranslations(const QString &displayLanguage)
{
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
    }
    const QString locale = qtLocaleFor(displayLanguage);
    if (locale.isEmpty())
        return false;
    // Everything the program shows of Qt comes from qtbase; the "qt_" catalogue would pull
    // in the translations of modules it never loads. Where Qt ships none for the language,
    // the program's own, beside it, serves.
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString name = QStringLiteral("qtbase_") + locale;
    const bool loaded =
        translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        translator->load(name, AppPaths::executableFolder() + QStringLiteral("translations"));
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    g_installed = translator;
    return true;
}

QLocale displayLocale(const QString &displayLanguage)
{
    if (displayLanguage == QLatin1String("Vietnamese"))
        return QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    if (displayLanguage == QLatin1String("Chinese-Simp"))
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    if (displayLanguage == QLatin1String("Chinese-Trad"))
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::English)
        return system;
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
