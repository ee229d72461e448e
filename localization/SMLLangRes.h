// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class QAction;
class QHeaderView;
class QTableView;
class QTableWidget;
class QTreeWidget;

// The components an owner holds, in the order they were created. A component leaves the
// list when it is destroyed, so the list never holds a dangling pointer while the owner
// lives. Windows (TForm), frames and data modules keep one; the localizers walk it and
// add themselves to it.
class ComponentOwner
{
public:
    const QList<QObject *> &Components() const { return m_components; }
    void registerComponent(QObject *component);

protected:
    ComponentOwner() = default;
    ~ComponentOwner() = default;

private:
    QList<QObject *> m_components;
    // Context of the removal connections. An owner names its QObject base first, so this
    // base goes before that one deletes the children: the connections are cut by then and
    // never reach a list that is gone.
    QObject m_removalContext;
};

// A window that owns its components: the base of every window of the program. The
// localizers know windows by this class alone, so they depend on no window of the program.
class TForm : public QDialog, public ComponentOwner
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
};

// A reusable panel with components of its own. On a window it is one component; the
// controls inside it belong to the frame.
class TFrame : public QWidget, public ComponentOwner
{
    Q_OBJECT
public:
    explicit TFrame(QWidget *parent = nullptr);
};

// A non-visual owner of components.
class TDataModule : public QObject, public ComponentOwner
{
    Q_OBJECT
public:
    explicit TDataModule(QObject *parent = nullptr);
};

// Dynamic properties that stand in for what Qt widgets lack. A QLabel with
// ImageControlProperty set to true is an image control: it has a Hint and no Caption. A
// window's font character set (0..255) lives in FontCharsetProperty; unset means 1, the
// default character set.
inline constexpr char ImageControlProperty[] = "imageControl";
inline constexpr char FontCharsetProperty[] = "FontCharset";
inline constexpr int DefaultCharset = 1;

// Published properties, by the names language files use. Names match without regard to
// letter case; the first kind in this list that a component is decides.
//
//   Caption  text     QAction (a separator reads "-"), QAbstractButton, QLabel unless an
//                     image control, QGroupBox (title), TForm and TFrame (window title),
//                     a page of a QTabWidget (its tab's text)
//   Hint     text     every QWidget except a QMenu (tool tip); QAction (tool tip)
//   Text     text     QLineEdit
//   Tabs     strings  QTabBar (tab texts)
//   Items    strings  QComboBox, QListWidget (item texts)
//   Font     font     every QWidget except a QMenu
//
// A QMenu stands for a popup menu, a non-visual component: it has no properties, and its
// items are QActions. A QTimer or a data module has none either.
bool HasProperty(const QObject *component, const QString &name);

// The base of the localizers: the language file, the settings common to all of them, when
// a pass runs, and the operations that localize one kind of text. The section of every
// entry is the owner's class name; keys start with the component's objectName.
class TsmlLangRes : public QObject
{
    Q_OBJECT
public:
    // The owner must be a window (TForm), a TFrame or a TDataModule; anything else
    // throws TzError "Owner must be a Form or a DataModule!" and nothing is created. The
    // localizer becomes a child of its owner and the owner's newest component.
    explicit TsmlLangRes(QObject *owner);

    // Only the file-name part of the stored path.
    QString LangFileName() const;
    // Stores the executable's folder followed by fileName, joined as they stand.
    void setLangFileName(const QString &fileName);
    bool Active() const { return m_active; }
    void setActive(bool active);
    bool IgnoreEmptyString() const { return m_ignoreEmptyString; }
    void setIgnoreEmptyString(bool ignore);
    bool AutoCreateMode() const { return m_autoCreateMode; }
    void setAutoCreateMode(bool autoCreate);
    bool AddBracket() const { return m_addBracket; }
    // Starts no pass: it only matters for what a later pass writes.
    void setAddBracket(bool addBracket);

    // Every setting that starts a pass goes through here.
    void ApplyIfActive();
    // One localization pass, run to its end inside the call.
    virtual void ApplyLanguage() = 0;

    // Each applies the entry rule to every text of its kind; see LangFile::applyEntryRule.
    void LocalizeFont(QWidget *target);
    // A property the component lacks is passed over; one that is not a text reads as the
    // empty text and is never set.
    void LocalizeStringProperty(QObject *component, const QString &propName);
    // Passed over unless the property holds a string list with lines in it.
    void LocalizeStringsProperty(QObject *component, const QString &propName);
    void LocalizeHeaderSections(QHeaderView *header);
    void LocalizeListViewColumns(QTableWidget *listView);
    // Item i is row i: its caption is cell (i, 0), its sub-item j cell (i, j + 1), up to
    // the row's last cell that holds an item.
    void LocalizeListViewItems(QTableWidget *listView);
    // Nodes are counted depth first, each before its children; the text is column 0.
    void LocalizeTreeViewItems(QTreeWidget *treeView);
    // Column titles through the grid's model.
    void LocalizeDBGridColumns(QTableView *grid);
    // Separators, and everything beneath them, are left alone.
    void LocalizeMenuItem(QAction *item);
    // The decoded value, or the empty text when the file has none and defaultText stands.
    QString LocalizeMsg(const QString &key, const QString &defaultText);
    QString DecodeValue(const QString &text) const;
    QString EncodeValue(const QString &text) const;

signals:
    // After each pass that ApplyIfActive started and that ran to its end.
    void passed();

protected:
    TForm *FOwnerForm = nullptr;
    TDataModule *FOwnerDataModule = nullptr;
    TFrame *FOwnerFrame = nullptr;

private:
    template <typename Set>
    void localizeEntry(const QString &key, const QString &currentText, Set set);
    QObject *owner() const;
    QString section() const;

    bool m_active = false;
    // The initial bare name is taken as it stands, relative to the current folder; every
    // window sets its own file before its localizers' first pass.
    QString FLangFileName = QStringLiteral("DefLang.ini");
    bool m_ignoreEmptyString = false;
    bool m_autoCreateMode = true;
    bool m_addBracket = false;
};
