// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/SMLFormLangRes.h"


#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

// The base constructor checks the owner and appends this localizer to the owner's components. The
// lists start with Caption for single texts and with Tabs and Items for string lists, and every
// flag starts off.
TsmlFormLangRes::TsmlFormLangRes(QObject *owner) : TsmlLangRes(owner) {}

void TsmlFormLangRes::setStringProperties(const QStringList &names)
{
    replaceList(&m_stringProperties, names);
}

void TsmlFormLangRes::addStringProperty(const QString &name)
{
    addLine(&m_stringProperties, name);
}

bool TsmlFormLangRes::removeStringProperty(const QString &name)
{
    return removeLine(&m_stringProperties, name);
}

void TsmlFormLangRes::setStringsProperties(const QStringList &names)
{
    replaceList(&m_stringsProperties, names);
}

void TsmlFormLangRes::addStringsProperty(const QString &name)
{
    addLine(&m_stringsProperties, name);
}

bool TsmlFormLangRes::removeStringsProperty(const QString &name)
{
    return removeLine(&m_stringsProperties, name);
}

void TsmlFormLangRes::setIgnoreControls(const QStringList &names)
{
    replaceList(&m_ignoreControls, names);
}

void TsmlFormLangRes::addIgnoreControl(const QString &name)
{
    addLine(&m_ignoreControls, name);
}

bool TsmlFormLangRes::removeIgnoreControl(const QString &name)
{
    return removeLine(&m_ignoreControls, name);
}

void TsmlFormLangRes::setIgnoreFormCaption(bool ignore)
{
    setFlag(&m_ignoreFormCaption, ignore);
}

void TsmlFormLangRes::setIncludeListViewItems(bool include)
{
    setFlag(&m_includeListViewItems, include);
}

void TsmlFormLangRes::setIncludeListViewHead(bool include)
{
    setFlag(&m_includeListViewHead, include);
}

void TsmlFormLangRes::setIncludeTreeViewItems(bool include)
{
    setFlag(&m_includeTreeViewItems, include);
}

// These four helpers are the only writers of the lists and flags, so each accepted change reaches
// ApplyIfActive exactly once.
void TsmlFormLangRes::replaceList(QStringList *list, const QStringList &lines)
{
    *list = lines;
    ApplyIfActive();
}

void TsmlFormLangRes::addLine(QStringList *list, const QString &line)
{
    list->append(line);
    ApplyIfActive();
}

bool TsmlFormLangRes::removeLine(QStringList *list, const QString &line)
{
    // This is an exact, case-sensitive match on the first occurrence only: with Items listed
    // twice, one call removes one copy and the other copy still applies.
    const qsizetype index = list->indexOf(line);
    if (index < 0)
        return false;
    list->removeAt(index);
    ApplyIfActive();
    return true;
}

void TsmlFormLangRes::setFlag(bool *flag, bool value)
{
    *flag = value;
    ApplyIfActive();
}

void TsmlFormLangRes::ApplyLanguage()
{
    // An owner that is a data module leaves both pointers null, so the pass touches nothing. The
    // casts give the conditional operator a single type.
    QWidget *root = FOwnerForm ? static_cast<QWidget *>(FOwnerForm) : FOwnerFrame;
    if (!root)
        return;
    const ComponentOwner *owner =
        FOwnerForm ? static_cast<ComponentOwner *>(FOwnerForm) : FOwnerFrame;

    LocalizeFont(root);
    const QString caption = QStringLiteral("Caption");
    for (const QString &property : std::as_const(m_stringProperties)) {
        // The comparison is exact and case-sensitive, so a list line spelled caption still
        // localizes the window's title, because findProperty ignores letter case.
        if (m_ignoreFormCaption && property == caption)
            continue;
        // Names the window does not publish, such as Items on a TForm, are passed over.
        if (HasProperty(root, property))
            LocalizeStringProperty(root, property);
    }
    for (const QString &property : std::as_const(m_stringsProperties)) {
        if (HasProperty(root, property))
            LocalizeStringsProperty(root, property);
    }

    // A copy: the components present when the walk starts are the ones visited.
    const QList<QObject *> components = owner->Components();
    // This localizer is itself in the list, because the base constructor registered it;
    // localizeComponent skips it.
    for (QObject *component : components)
        localizeComponent(component);
}

void TsmlFormLangRes::localizeComponent(QObject *component)
{
    // QActions have Caption and Hint rows in the property table, so without this check menu items
    // would also be localized here.
    if (qobject_cast<TsmlFormLangRes *>(component) || qobject_cast<QTimer *>(component) ||
        qobject_cast<QAction *>(component))
        return;
    if (m_ignoreControls.contains(component->objectName(), Qt::CaseSensitive))
        return;

    // QTableWidget derives from QTableView, so it must be tested before the grid case. It returns
    // even with both switches off, so this walk never localizes its Hint or Font.
    if (auto *listView = qobject_cast<QTableWidget *>(component)) {
        if (m_includeListViewHead)
            LocalizeListViewColumns(listView);
        if (m_includeListViewItems)
            LocalizeListViewItems(listView);
        return;
    }
    // With tree items switched off, a tree widget falls through to the generic properties below.
    if (auto *treeView = qobject_cast<QTreeWidget *>(component);
        treeView && m_includeTreeViewItems) {
        LocalizeTreeViewItems(treeView);
        return;
    }
    if (auto *header = qobject_cast<QHeaderView *>(component)) {
        LocalizeHeaderSections(header);
        return;
    }
    if (auto *grid = qobject_cast<QTableView *>(component)) {
        LocalizeDBGridColumns(grid);
        return;
    }
    // Every other component gets each listed property it publishes; a registered QTabBar, for
    // example, gets its Tabs lines here.
    for (const QString &property : std::as_const(m_stringProperties)) {
        if (HasProperty(component, property))
            LocalizeStringProperty(component, property);
    }
    for (const QString &property : std::as_const(m_stringsProperties)) {
        if (HasProperty(component, property))
            LocalizeStringsProperty(component, property);
    }
}
