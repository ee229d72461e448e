// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localization/SMLLangRes.h"

#include <QStringList>

// Localizes one window or frame: its font, its own texts and those of every component it
// owns directly, in the order the components were created. Menu items, timers and form
// localizers are passed over; an owner that is a data module gets no pass at all.
//
// Every change of a list starts one pass while active: a whole replacement, one added line
// or one removed line. Every Boolean setter starts one, also with the value it had.
class TsmlFormLangRes final : public TsmlLangRes
{
    Q_OBJECT
public:
    explicit TsmlFormLangRes(QObject *owner);

    const QStringList &StringProperties() const { return m_stringProperties; }
    void setStringProperties(const QStringList &names);
    void addStringProperty(const QString &name);
    // Removes the first line that equals name exactly; false, and no pass, when none does.
    bool removeStringProperty(const QString &name);

    const QStringList &StringsProperties() const { return m_stringsProperties; }
    void setStringsProperties(const QStringList &names);
    void addStringsProperty(const QString &name);
    bool removeStringsProperty(const QString &name);

    // Components whose name equals a line exactly, letter case included, are passed over.
    const QStringList &IgnoreControls() const { return m_ignoreControls; }
    void setIgnoreControls(const QStringList &names);
    void addIgnoreControl(const QString &name);
    bool removeIgnoreControl(const QString &name);

    // Passes over a StringProperties line that is exactly "Caption", for the window only.
    bool IgnoreFormCaption() const { return m_ignoreFormCaption; }
    void setIgnoreFormCaption(bool ignore);
    bool IncludeListViewItems() const { return m_includeListViewItems; }
    void setIncludeListViewItems(bool include);
    bool IncludeListViewHead() const { return m_includeListViewHead; }
    void setIncludeListViewHead(bool include);
    bool IncludeTreeViewItems() const { return m_includeTreeViewItems; }
    void setIncludeTreeViewItems(bool include);

    void ApplyLanguage() override;

private:
    void replaceList(QStringList *list, const QStringList &lines);
    void addLine(QStringList *list, const QString &line);
    bool removeLine(QStringList *list, const QString &line);
    void setFlag(bool *flag, bool value);
    void localizeComponent(QObject *component);

    QStringList m_stringProperties{QStringLiteral("Caption")};
    QStringList m_stringsProperties{QStringLiteral("Tabs"), QStringLiteral("Items")};
    QStringList m_ignoreControls;
    bool m_ignoreFormCaption = false;
    bool m_includeListViewItems = false;
    bool m_includeListViewHead = false;
    bool m_includeTreeViewItems = false;
};
