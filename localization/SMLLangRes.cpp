// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/SMLLangRes.h"

#include "app/core/Error.h"
#include "app/settings/AppPaths.h"
#include "localization/FontFace.h"
#include "localization/LangFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTreeWidget>

// Registering the same object twice appends it twice, and removeAll on destruction drops every
// copy. The lambda captures this, and m_removalContext keeps the connection from outliving the
// owner's list.
void ComponentOwner::registerComponent(QObject *component)
{
    m_components.append(component);
    QObject::connect(component, &QObject::destroyed, &m_removalContext,
                     [this, component] { m_components.removeAll(component); });
}

TForm::TForm(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

TFrame::TFrame(QWidget *parent) : QWidget(parent) {}

TDataModule::TDataModule(QObject *parent) : QObject(parent) {}

namespace {

// Font rows have no accessors. LocalizeStringProperty gives them the empty text and never sets
// them, and LocalizeFont handles fonts separately.
enum class PropertyKind
{
    Text,
    Strings,
    Font
};

// One row of the published-property table. Text rows fill text/setText, string-list rows
// the three line functions; the accessors may assume that applies() said yes.
struct PublishedProperty
{
    const char *name;
    PropertyKind kind;
    bool (*applies)(const QObject *);
    QString (*text)(const QObject *) = nullptr;
    void (*setText)(QObject *, const QString &) = nullptr;
    int (*lineCount)(const QObject *) = nullptr;
    QString (*line)(const QObject *, int) = nullptr;
    void (*setLine)(QObject *, int, const QString &) = nullptr;
};

template <typename T> bool is(const QObject *object)
{
    return qobject_cast<const T *>(object) != nullptr;
}

// These casts are unchecked: the table's lambdas call them only on objects for which applies()
// said yes.
template <typename T> const T *as(const QObject *object)
{
    return static_cast<const T *>(object);
}

template <typename T> T *as(QObject *object)
{
    return static_cast<T *>(object);
}

// A page of a QTabWidget sits in the tab widget's internal stack, not directly under it.
QTabWidget *tabWidgetOfPage(const QObject *object, int *index)
{
    // A page's parent is the tab widget's QStackedWidget, so the tab widget is the page's
    // grandparent. Any object that is not a widget with a parent yields null.
    auto *page = const_cast<QWidget *>(qobject_cast<const QWidget *>(object));
    if (!page || !page->parentWidget())
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
    if (!tabs)
        return nullptr;
    *index = tabs->indexOf(page);
    // A grandchild of a tab widget that is not one of its pages, such as a child of a corner
    // widget, gets -1 and therefore no tab widget.
    return *index >= 0 ? tabs : nullptr;
}

bool isImageControl(const QObject *object)
{
    // An unset property is an invalid QVariant, which reads as false.
    return object->property(ImageControlProperty).toBool();
}

bool isWindowOrFrame(const QObject *object)
{
    return is<TForm>(object) || is<TFrame>(object);
}

bool isVisualWidget(const QObject *object)
{
    return is<QWidget>(object) && !is<QMenu>(object);
}

// Row order decides the result: findProperty takes the first row whose name matches and whose
// applies() holds. For example, a TFrame that is a tab page hits the window-title row before the
// tab-page row, so its Caption is its window title and not the tab text.
const PublishedProperty PublishedProperties[] = {
    {.name = "Caption",
     .kind = PropertyKind::Text,
     .applies = is<QAction>,
     .text =
         [](const QObject *o) {
             // LocalizeMenuItem recognises separators by this "-".
             return as<QAction>(o)->isSeparator() ? QStringLiteral("-") : as<QAction>(o)->text();
         },
     .setText = [](QObject *o, const QString &t) { as<QAction>(o)->setText(t); }},
    {.name = "Caption",
     .kind = PropertyKind::Text,
     .applies = is<QAbstractButton>,
     .text = [](const QObject *o) { return as<QAbstractButton>(o)->text(); },
     .setText = [](QObject *o, const QString &t) { as<QAbstractButton>(o)->setText(t); }},
    {.name = "Caption",
     .kind = PropertyKind::Text,
     .applies = [](const QObject *o) { return is<QLabel>(o) && !isImageControl(o); },
     .text = [](const QObject *o) { return as<QLabel>(o)->text(); },
     .setText = [](QObject *o, const QString &t) { as<QLabel>(o)->setText(t); }},
    {.name = "Caption",
     .kind = PropertyKind::Text,
     .applies = is<QGroupBox>,
     .text = [](const QObject *o) { return as<QGroupBox>(o)->title(); },
     .setText = [](QObject *o, const QString &t) { as<QGroupBox>(o)->setTitle(t); }},
    {.name = "Caption",
     .kind = PropertyKind::Text,
     .applies = isWindowOrFrame,
     .text = [](const QObject *o) { return as<QWidget>(o)->windowTitle(); },
     .setText = [](QObject *o, const QString &t) { as<QWidget>(o)->setWindowTitle(t); }},
    {.name = "Caption",
     .kind = PropertyKind::Text,
     .applies =
         [](const QObject *o) {
             int index = -1;
             // Each accessor finds the tab widget again because the row stores no state; text and
             // setText assume the lookup succeeds.
             return tabWidgetOfPage(o, &index) != nullptr;
         },
     .text =
         [](const QObject *o) {
             int index = -1;
             return tabWidgetOfPage(o, &index)->tabText(index);
         },
     .setText =
         [](QObject *o, const QString &t) {
             int index = -1;
             tabWidgetOfPage(o, &index)->setTabText(index, t);
         }},
    {.name = "Hint",
     .kind = PropertyKind::Text,
     .applies = isVisualWidget,
     .text = [](const QObject *o) { return as<QWidget>(o)->toolTip(); },
     .setText = [](QObject *o, const QString &t) { as<QWidget>(o)->setToolTip(t); }},
    {.name = "Hint",
     .kind = PropertyKind::Text,
     .applies = is<QAction>,
     .text = [](const QObject *o) { return as<QAction>(o)->toolTip(); },
     .setText = [](QObject *o, const QString &t) { as<QAction>(o)->setToolTip(t); }},
    {.name = "Text",
     .kind = PropertyKind::Text,
     .applies = is<QLineEdit>,
     .text = [](const QObject *o) { return as<QLineEdit>(o)->text(); },
     .setText = [](QObject *o, const QString &t) { as<QLineEdit>(o)->setText(t); }},
    {.name = "Tabs",
     .kind = PropertyKind::Strings,
     .applies = is<QTabBar>,
     .lineCount = [](const QObject *o) { return as<QTabBar>(o)->count(); },
     .line = [](const QObject *o, int i) { return as<QTabBar>(o)->tabText(i); },
     .setLine = [](QObject *o, int i, const QString &t) { as<QTabBar>(o)->setTabText(i, t); }},
    {.name = "Items",
     .kind = PropertyKind::Strings,
     .applies = is<QComboBox>,
     .lineCount = [](const QObject *o) { return as<QComboBox>(o)->count(); },
     .line = [](const QObject *o, int i) { return as<QComboBox>(o)->itemText(i); },
     .setLine = [](QObject *o, int i, const QString &t) { as<QComboBox>(o)->setItemText(i, t); }},
    {.name = "Items",
     .kind = PropertyKind::Strings,
     .applies = is<QListWidget>,
     .lineCount = [](const QObject *o) { return as<QListWidget>(o)->count(); },
     .line = [](const QObject *o, int i) { return as<QListWidget>(o)->item(i)->text(); },
     .setLine = [](QObject *o, int i,
                   const QString &t) { as<QListWidget>(o)->item(i)->setText(t); }},
    {.name = "Font", .kind = PropertyKind::Font, .applies = isVisualWidget},
};

const PublishedProperty *findProperty(const QObject *component, const QString &name)
{
    // Names match without regard to letter case, so caption and CAPTION find the same rows.
    if (!component)
        return nullptr;
    for (const PublishedProperty &property : PublishedProperties) {
        if (name.compare(QLatin1String(property.name), Qt::CaseInsensitive) == 0 &&
            property.applies(component))
            return &property;
    }
    return nullptr;
}

// The classes an owner may have; anything else cannot hold a localizer.
QObject *checkedOwner(QObject *owner)
{
    // TForm, TFrame and TDataModule are the only ComponentOwner classes the constructor can
    // register with.
    if (!is<TForm>(owner) && !is<TFrame>(owner) && !is<TDataModule>(owner))
        throw TzError(QStringLiteral("Owner must be a Form or a DataModule!"));
    return owner;
}

QString indexed(const QString &prefix, int index)
{
    // For example, the prefix ListView1_ColumnCaption with index 2 gives
    // ListView1_ColumnCaption[2].
    return prefix + u'[' + QString::number(index) + u']';
}

void collectDepthFirst(QTreeWidgetItem *node, QList<QTreeWidgetItem *> *nodes)
{
    // Nodes are collected in preorder: top items A (with children B and C) and D are numbered A 0,
    // B 1, C 2, D 3.
    nodes->append(node);
    for (int i = 0; i < node->childCount(); ++i)
        collectDepthFirst(node->child(i), nodes);
}

QTableWidgetItem *cellForWriting(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *cell = table->item(row, column);
    // An empty cell has no item, so one is created to hold the translated text; setItem hands it
    // to the table.
    if (!cell) {
        cell = new QTableWidgetItem;
        table->setItem(row, column, cell);
    }
    return cell;
}

QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *cell = table->item(row, column);
    // An empty cell reads as the empty text.
    return cell ? cell->text() : QString();
}

} // namespace

bool HasProperty(const QObject *component, const QString &name)
{
    return findProperty(component, name) != nullptr;
}

// The owner is checked before the QObject base exists, so a refused owner leaves nothing
// behind: no child, no list entry.
TsmlLangRes::TsmlLangRes(QObject *owner) : QObject(checkedOwner(owner))
{
    ComponentOwner *components = nullptr;
    // checkedOwner has already ruled out other classes, so exactly one branch sets its pointer and
    // components is never null here.
    if (auto *form = qobject_cast<TForm *>(owner)) {
        FOwnerForm = form;
        components = form;
    } else if (auto *frame = qobject_cast<TFrame *>(owner)) {
        FOwnerFrame = frame;
        components = frame;
    } else {
        FOwnerDataModule = qobject_cast<TDataModule *>(owner);
        components = FOwnerDataModule;
    }
    components->registerComponent(this);
}

QString TsmlLangRes::LangFileName() const
{
    // QFileInfo strips the folder, so after setLangFileName("lang/de.ini") this returns de.ini.
    return QFileInfo(FLangFileName).fileName();
}

void TsmlLangRes::setLangFileName(const QString &fileName)
{
    // Always relative to the program, also a full path: the windows store their file
    // names that way, and a stored name must not reach outside the program's folder.
    FLangFileName = AppPaths::executableFolder() + fileName;
    ApplyIfActive();
}

void TsmlLangRes::setActive(bool active)
{
    // Turning Active off stores the flag and runs nothing; turning it on runs a pass at once, even
    // when it was already on.
    m_active = active;
    ApplyIfActive();
}

void TsmlLangRes::setIgnoreEmptyString(bool ignore)
{
    m_ignoreEmptyString = ignore;
    ApplyIfActive();
}

void TsmlLangRes::setAutoCreateMode(bool autoCreate)
{
    m_autoCreateMode = autoCreate;
    ApplyIfActive();
}

void TsmlLangRes::setAddBracket(bool addBracket)
{
    m_addBracket = addBracket;
}

void TsmlLangRes::ApplyIfActive()
{
    // passed is emitted only after ApplyLanguage returns; an exception thrown during the pass
    // leaves it unsent.
    if (!m_active)
        return;
    ApplyLanguage();
    emit passed();
}

QObject *TsmlLangRes::owner() const
{
    // The constructor sets exactly one of the three pointers.
    if (FOwnerForm)
        return FOwnerForm;
    if (FOwnerFrame)
        return FOwnerFrame;
    return FOwnerDataModule;
}

QString TsmlLangRes::section() const
{
    // metaObject gives the most derived class that declares Q_OBJECT. A window subclass without
    // the macro therefore uses its nearest such base, for example TForm, as its section.
    return QString::fromLatin1(owner()->metaObject()->className());
}

template <typename Set>
void TsmlLangRes::localizeEntry(const QString &key, const QString &currentText, Set set)
{
    // The three settings travel to the file rule together. set runs only when the rule yields a
    // value; otherwise the component's text stays as it is.
    const LangFile::EntryOptions options{m_autoCreateMode, m_ignoreEmptyString, m_addBracket};
    if (const std::optional<QString> value =
            LangFile::applyEntryRule(FLangFileName, section(), key, currentText, options))
        set(*value);
}

void TsmlLangRes::LocalizeFont(QWidget *target)
{
    if (!HasProperty(target, QStringLiteral("Font")))
        return;
    const QString name = target->objectName();
    const QString sectionName = section();

    // The face name is written even when empty: a window always has a face.
    const LangFile::EntryOptions faceOptions{m_autoCreateMode, false, m_addBracket};
    if (const std::optional<QString> face =
            LangFile::applyEntryRule(FLangFileName, sectionName, name + QStringLiteral("_FontName"),
                                     FontFace::requested(target), faceOptions))
        FontFace::setFace(target, *face);
    QFont font = target->font();

    // Qt has no negative point sizes, so a negative value leaves the size as it is.
    const QString sizeKey = name + QStringLiteral("_FontSize");
    // Zero is the fallback value. A positive size is applied. Zero with AutoCreateMode writes the
    // current point size, which Qt reports as -1 for a font sized in pixels.
    const int size = LangFile::readNumber(FLangFileName, sectionName, sizeKey, 0);
    if (size > 0) {
        font.setPointSize(size);
        target->setFont(font);
    } else if (size == 0 && m_autoCreateMode) {
        LangFile::writeNumber(FLangFileName, sectionName, sizeKey, font.pointSize());
    }

    const QString charsetKey = name + QStringLiteral("_FontCharset");
    // -1 marks an absent value. The & 0xFF mask keeps the set within 0..255, so a stored 257
    // becomes 1.
    const int charset = LangFile::readNumber(FLangFileName, sectionName, charsetKey, -1);
    if (charset != -1) {
        target->setProperty(FontCharsetProperty, charset & 0xFF);
    } else if (m_autoCreateMode) {
        // When the property is unset, DefaultCharset, which is 1, is written.
        const QVariant current = target->property(FontCharsetProperty);
        LangFile::writeNumber(FLangFileName, sectionName, charsetKey,
                              current.isValid() ? current.toInt() & 0xFF : DefaultCharset);
    }
}

void TsmlLangRes::LocalizeStringProperty(QObject *component, const QString &propName)
{
    // The key is the objectName, an underscore and the property name as the caller spelled it, for
    // example Button1_Caption. Its letter case is that of propName, not of the table.
    const PublishedProperty *property = findProperty(component, propName);
    if (!property)
        return;
    const QString key = component->objectName() + u'_' + propName;
    if (property->kind != PropertyKind::Text) {
        // For non-text rows the entry rule still runs for the key with the empty text, but there
        // is no setter, so nothing is set.
        localizeEntry(key, QString(), [](const QString &) {});
        return;
    }
    localizeEntry(key, property->text(component),
                  [&](const QString &text) { property->setText(component, text); });
}

void TsmlLangRes::LocalizeStringsProperty(QObject *component, const QString &propName)
{
    const PublishedProperty *property = findProperty(component, propName);
    // A list property on a component with no lines, such as an empty QComboBox, produces no keys.
    if (!property || property->kind != PropertyKind::Strings)
        return;
    const QString prefix = component->objectName() + u'_' + propName;
    const int count = property->lineCount(component);
    for (int i = 0; i < count; ++i) {
        // Keys run ComboBox1_Items[0], ComboBox1_Items[1] and so on in row order, so reordering
        // the items changes which text each key gets.
        localizeEntry(indexed(prefix, i), property->line(component, i),
                      [&](const QString &text) { property->setLine(component, i, text); });
    }
}

void TsmlLangRes::LocalizeHeaderSections(QHeaderView *header)
{
    QAbstractItemModel *model = header->model();
    // A header without a model has no sections to read or write.
    if (!model)
        return;
    const QString prefix = header->objectName() + QStringLiteral("_SectionsText");
    const Qt::Orientation orientation = header->orientation();
    const int count = header->count();
    for (int i = 0; i < count; ++i) {
        // Header data is read and written with the display role and the header's own orientation,
        // so a vertical header names rows.
        localizeEntry(indexed(prefix, i), model->headerData(i, orientation).toString(),
                      [&](const QString &text) { model->setHeaderData(i, orientation, text); });
    }
}

void TsmlLangRes::LocalizeListViewColumns(QTableWidget *listView)
{
    const QString prefix = listView->objectName() + QStringLiteral("_ColumnCaption");
    const int count = listView->columnCount();
    for (int i = 0; i < count; ++i) {
        QTableWidgetItem *column = listView->horizontalHeaderItem(i);
        // A column without a header item reads as empty. When the rule yields a value, a header
        // item is created for it and owned by the table.
        localizeEntry(indexed(prefix, i), column ? column->text() : QString(),
                      [&](const QString &text) {
                          if (column)
                              column->setText(text);
                          else
                              listView->setHorizontalHeaderItem(i, new QTableWidgetItem(text));
                      });
    }
}

void TsmlLangRes::LocalizeListViewItems(QTableWidget *listView)
{
    const QString name = listView->objectName();
    const int count = listView->rowCount();
    const int columns = listView->columnCount();
    for (int i = 0; i < count; ++i) {
        localizeEntry(indexed(name + QStringLiteral("_ItemCaption"), i), cellText(listView, i, 0),
                      [&](const QString &text) { cellForWriting(listView, i, 0)->setText(text); });
        // Trailing empty cells are trimmed. With 4 columns and items only in cells 0 to 2,
        // subItems drops from 3 to 2 and the keys cover cells 1 and 2. Gaps before the last filled
        // cell are kept and read as empty.
        int subItems = columns - 1;
        while (subItems > 0 && !listView->item(i, subItems))
            --subItems;
        const QString subPrefix =
            indexed(name + QStringLiteral("_SubItem"), i) + QStringLiteral("Caption");
        for (int j = 0; j < subItems; ++j) {
            localizeEntry(
                indexed(subPrefix, j), cellText(listView, i, j + 1),
                [&](const QString &text) { cellForWriting(listView, i, j + 1)->setText(text); });
        }
    }
}

void TsmlLangRes::LocalizeTreeViewItems(QTreeWidget *treeView)
{
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < treeView->topLevelItemCount(); ++i)
        collectDepthFirst(treeView->topLevelItem(i), &nodes);
    const QString prefix = treeView->objectName() + QStringLiteral("_ItemText");
    // The index counts all nodes of the tree, not a node's place among its siblings, so inserting
    // a node shifts the key of every later node.
    for (int i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem *node = nodes.at(i);
        localizeEntry(indexed(prefix, i), node->text(0),
                      [node](const QString &text) { node->setText(0, text); });
    }
}

void TsmlLangRes::LocalizeDBGridColumns(QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    const QString prefix = grid->objectName() + QStringLiteral("_ColumnsCaption");
    // Only the model's top-level columns are covered. The index is the model's logical column, not
    // the visual position after a user moves columns.
    const int count = model->columnCount();
    for (int i = 0; i < count; ++i) {
        localizeEntry(indexed(prefix, i), model->headerData(i, Qt::Horizontal).toString(),
                      [&](const QString &text) { model->setHeaderData(i, Qt::Horizontal, text); });
    }
}

void TsmlLangRes::LocalizeMenuItem(QAction *item)
{
    const QString caption = QStringLiteral("Caption");
    // The Caption row for QAction always matches an action, so this lookup is not null. Any action
    // whose text is exactly "-" is skipped just like a separator.
    if (findProperty(item, caption)->text(item) == u'-')
        return;
    LocalizeStringProperty(item, caption);
    // Submenu actions are localized recursively, each with its own objectName as the key prefix.
    if (const QMenu *subMenu = item->menu()) {
        const QList<QAction *> subItems = subMenu->actions();
        for (QAction *subItem : subItems)
            LocalizeMenuItem(subItem);
    }
}

QString TsmlLangRes::LocalizeMsg(const QString &key, const QString &defaultText)
{
    QString result;
    // result stays empty when the rule yields no value.
    localizeEntry(key, defaultText, [&result](const QString &text) { result = text; });
    return result;
}

QString TsmlLangRes::DecodeValue(const QString &text) const
{
    return LangFile::decodeValue(text);
}

QString TsmlLangRes::EncodeValue(const QString &text) const
{
    // Encoding follows the current AddBracket setting.
    return LangFile::encodeValue(text, m_addBracket);
}
