// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/QtTranslations.h"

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
    // in the translations of modules it never loads.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_") + locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    g_installed = translator;
    return true;
}
