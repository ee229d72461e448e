// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

// Qt's own texts (the file and print dialogs' buttons, the panes' context menus) in the
// display language, from the translations Qt installs (Debian: qt6-translations-l10n), or,
// for a language Qt ships none for (Vietnamese), from the program's own "qtbase_<locale>.qm"
// in the folder "translations" beside the executable.
//
// displayLanguage is a language file's name: "English", "Vietnamese", "Chinese-Simp",
// "Chinese-Trad". The translation installed by an earlier call is removed first, so
// switching the display language never stacks two. English, a name Qt has no locale for
// here, or a translation that is not installed leaves Qt's texts in English. Returns
// whether a translation was installed.
bool applyQtTranslations(const QString &displayLanguage);

// The locale that dates and numbers are written in for a display language (a language file's
// name, as above): the system's own for English when it is an English one, else that of the
// United States.
QLocale displayLocale(const QString &displayLanguage);
