// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/frm_Root.h"
#include "app/core/Error.h"
#include "localization/SMLFormLangRes.h"
#include "localization/SMLLangRes.h"
#include "localization/SMLMenuLangRes.h"
#include "localization/SMLMsgLangRes.h"
#include "ProgramFolder.h"

#include <functional>
#include <memory>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// A frame with one control of its own, which a window's localizer must leave alone.
class TfraFixture final : public TFrame
{
    Q_OBJECT
public:
    // Registers its label with the frame, not with the window. A localizer owned by the frame
    // therefore finds the label, and one owned by the window does not.
    explicit TfraFixture(QWidget *parent) : TFrame(parent)
    {
        setObjectName(u"fraInner"_s);
        setWindowTitle(u"Inner"_s);
        labInner = new QLabel(u"Inside"_s, this);
        labInner->setObjectName(u"labInner"_s);
        registerComponent(labInner);
    }
    QLabel *labInner;
};

class TdmFixture final : public TDataModule
{
    Q_OBJECT
public:
    // Has no components of its own. A localizer on it writes its messages under the section
    // [TdmFixture].
    TdmFixture() { setObjectName(u"dmFixture"_s); }
};

// A window with one component of each kind the localizers tell apart, registered in the
// order they are created, and the three localizers last, inactive.
class TfrmFixture final : public TfrmRoot
{
    Q_OBJECT
public:
    TfrmFixture()
    {
        setObjectName(u"frmFixture"_s);
        setWindowTitle(u"Fixture"_s);
        // The fonts test reads this property back when it checks the charset a pass sets.
        setProperty(FontCharsetProperty, DefaultCharset);
        // The add calls run in the same order in which the default keys appear in autoCreateWalk,
        // so moving one changes that list.
        labFrom = add(new QLabel(u"From"_s, this), "labFrom");
        labFrom->setToolTip(u"Source"_s);
        labEmpty = add(new QLabel(this), "labEmpty");
        ImgLoad = add(new QLabel(this), "ImgLoad");
        // Marks the label as an image control. From then on, only its hint counts as a text, not
        // its caption.
        ImgLoad->setProperty(ImageControlProperty, true);
        ImgLoad->setToolTip(u"Loading"_s);
        btnOk = add(new QPushButton(u"OK"_s, this), "btnOk");
        rgBox = add(new QGroupBox(u"Direction"_s, this), "rgBox");
        pages = add(new QTabWidget(this), "pages");
        // Created without a parent, and addTab then places it inside the tab widget.
        tsGeneral = add(new QWidget, "tsGeneral");
        pages->addTab(tsGeneral, u"General"_s);
        tabs = add(new QTabBar(this), "tabs");
        tabs->addTab(u"One"_s);
        tabs->addTab(u"Two"_s);
        cmbLang = add(new QComboBox(this), "cmbLang");
        cmbLang->addItems({u"English"_s, u"Vietnamese"_s});

        // Has two rows, and row 1 has an item only in column 0. That gives an item without
        // sub-items, which stops the sub-item numbering.
        lv = add(new QTableWidget(2, 2, this), "lv");
        lv->setToolTip(u"List"_s);
        lv->setHorizontalHeaderLabels({u"Name"_s, u"Size"_s});
        lv->setItem(0, 0, new QTableWidgetItem(u"file"_s));
        lv->setItem(0, 1, new QTableWidgetItem(u"1 KB"_s));
        lv->setItem(1, 0, new QTableWidgetItem(u"dir"_s)); // an item without sub-items
        // Depth-first, the nodes are numbered A 0, A1 1 and B 2, as the tv_ItemText keys show.
        tv = add(new QTreeWidget(this), "tv");
        tv->setToolTip(u"Tree"_s);
        auto *a = new QTreeWidgetItem(tv, {u"A"_s});
        new QTreeWidgetItem(a, {u"A1"_s});
        new QTreeWidgetItem(tv, {u"B"_s});
        // Header and grid each get a model with zero rows and two columns, so only the header
        // labels carry text.
        hdr = add(new QHeaderView(Qt::Horizontal, this), "hdr");
        hdr->setToolTip(u"Header"_s);
        hdr->setModel(headerModel({u"H0"_s, u"H1"_s}, hdr));
        grid = add(new QTableView(this), "grid");
        grid->setModel(headerModel({u"G0"_s, u"G1"_s}, grid));
        // A component with no text at all. No key is ever written for it.
        tmr = add(new QTimer(this), "tmr");

        // A popup with one item and one separator. They are registered as window components, yet
        // the form localizer writes no key for either.
        pmHelp = add(new QMenu(this), "pmHelp");
        pmHelp->setToolTip(u"Menu"_s);
        miAbout = add(pmHelp->addAction(u"About"_s), "miAbout");
        add(pmHelp->addSeparator(), "N1");
        fraInner = new TfraFixture(this);
        // The frame named itself in its constructor, so it is registered directly instead of
        // through add.
        registerComponent(fraInner);

        // The localizers come last, after every other component, so a pass sees the full list.
        smlFormLangRes1 = add(new TsmlFormLangRes(this), "smlFormLangRes1");
        smlMsgLangRes1 = add(new TsmlMsgLangRes(this), "smlMsgLangRes1");
        smlMenuLangRes1 = add(new TsmlMenuLangRes(this), "smlMenuLangRes1");
        // Ties the menu localizer to the popup. destroyedMenu relies on this when it deletes the
        // popup.
        smlMenuLangRes1->setMenu(pmHelp);
    }

    QLabel *labFrom, *labEmpty, *ImgLoad;
    QPushButton *btnOk;
    QGroupBox *rgBox;
    QTabWidget *pages;
    QWidget *tsGeneral;
    QTabBar *tabs;
    QComboBox *cmbLang;
    QTableWidget *lv;
    QTreeWidget *tv;
    QHeaderView *hdr;
    QTableView *grid;
    QTimer *tmr;
    QMenu *pmHelp;
    QAction *miAbout;
    TfraFixture *fraInner;
    TsmlFormLangRes *smlFormLangRes1;
    TsmlMsgLangRes *smlMsgLangRes1;
    TsmlMenuLangRes *smlMenuLangRes1;

private:
    // Localizers register themselves when they are created.
    template <typename T> T *add(T *component, const char *name)
    {
        component->setObjectName(QString::fromLatin1(name));
        // Skipping components that are already registered keeps each one listed only once in
        // Components().
        if (!Components().contains(component))
            registerComponent(component);
        return component;
    }

    static QStandardItemModel *headerModel(const QStringList &labels, QObject *parent)
    {
        // The model has one column per label and no rows.
        auto *model = new QStandardItemModel(0, int(labels.size()), parent);
        model->setHorizontalHeaderLabels(labels);
        return model;
    }
};

using Step = std::function<void(TfrmFixture &)>;
using Reader = std::function<QString(TfrmFixture &)>;

// Relative to the program folder. langFile() joins it to that folder.
const QString LangName = u"Lang.lng"_s;

// Parent folders are created first, so nested names such as "Languages/English.lng" can be
// written. The result is true only if every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The lines of a file, without its line endings.
QStringList fileLines(const QString &path)
{
    // A missing file gives an empty list, which never equals an expected list that starts with a
    // section line.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // A final newline leaves one empty piece after the split, and it is dropped. For example,
    // "a\nb\n" gives {"a", "b"}.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList without(QStringList lines, const QStringList &dropped)
{
    for (const QString &line : dropped) {
        // Only the first equal line is removed. A line that is absent ends the whole run, so a
        // typo in expected data cannot pass unseen.
        if (!lines.removeOne(line))
            qFatal("no line %s to drop", qPrintable(line));
    }
    return lines;
}

QStringList insertedBefore(QStringList lines, const QString &before, const QStringList &added)
{
    // The added lines go into the place of the line given, in their order, and that line moves
    // down after them.
    const qsizetype at = lines.indexOf(before);
    for (qsizetype i = 0; i < added.size(); ++i)
        lines.insert(at + i, added.at(i));
    return lines;
}

// Returns the message of a thrown TzError, or an empty string when the call returns normally.
// Other exceptions pass through.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TzError &error) {
        return error.message();
    }
    return {};
}

} // namespace

// Registers the function types so they can serve as QTest data columns.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Reader)

class TestLocalizers final : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaults();
    void badOwner_data();
    void badOwner();
    void hasProperty_data();
    void hasProperty();

    void entries_data();
    void entries();
    void fonts_data();
    void fonts();
    void eachKind_data();
    void eachKind();
    void autoCreateWalk_data();
    void autoCreateWalk();
    void addBracketRoundTrip();
    void missingFaceRoundTrip();
    void langFileName_data();
    void langFileName();
    void passTriggers_data();
    void passTriggers();
    void laterPassKeepsEarlierWording();
    void failedWriteEndsPass();

    void frameOwner();
    void dataModuleOwner();

    void menuPass();
    void menuPassWritesKeys();
    void destroyedMenu();

    void messages_data();
    void messages();
    void messageAutoCreate_data();
    void messageAutoCreate();

private:
    QString langFile() const { return m_folder->filePath(LangName); }
    std::unique_ptr<ProgramFolder> m_folder;
};

void TestLocalizers::init()
{
    // init runs before every data row, so each row starts with a new, empty program folder.
    m_folder = std::make_unique<ProgramFolder>(QStringList());
    QVERIFY(m_folder->isValid());
}

void TestLocalizers::cleanup()
{
    m_folder.reset();
}

void TestLocalizers::defaults()
{
    TfrmFixture form;
    // Every expectation below holds for a localizer that nothing has set yet.
    const TsmlFormLangRes &res = *form.smlFormLangRes1;
    QCOMPARE(res.LangFileName(), u"DefLang.ini"_s);
    QCOMPARE(res.Active(), false);
    QCOMPARE(res.IgnoreEmptyString(), false);
    QCOMPARE(res.AutoCreateMode(), true);
    QCOMPARE(res.AddBracket(), false);
    QCOMPARE(res.StringProperties(), QStringList{u"Caption"_s});
    QCOMPARE(res.StringsProperties(), (QStringList{u"Tabs"_s, u"Items"_s}));
    QVERIFY(res.IgnoreControls().isEmpty());
    QCOMPARE(res.IgnoreFormCaption(), false);
    QCOMPARE(res.IncludeListViewItems(), false);
    QCOMPARE(res.IncludeListViewHead(), false);
    QCOMPARE(res.IncludeTreeViewItems(), false);
    QVERIFY(form.smlMsgLangRes1->MsgList().isEmpty());
    QCOMPARE(res.parent(), &form);
    // Each localizer is its owner's newest component when it is created.
    QCOMPARE(form.Components().mid(form.Components().size() - 3),
             (QList<QObject *>{form.smlFormLangRes1, form.smlMsgLangRes1, form.smlMenuLangRes1}));
}

void TestLocalizers::badOwner_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("none") << 0;
    QTest::newRow("plain object") << 1;
    QTest::newRow("widget that is no window") << 2;
    QTest::newRow("dialog that is no TfrmRoot") << 3;
}

void TestLocalizers::badOwner()
{
    QFETCH(int, kind);
    std::unique_ptr<QObject> owner;
    // Kind 0 leaves the owner null, so each constructor also gets a null owner.
    if (kind == 1)
        owner = std::make_unique<QObject>();
    else if (kind == 2)
        owner = std::make_unique<QWidget>();
    else if (kind == 3)
        owner = std::make_unique<QDialog>();

    const QString expected = u"Owner must be a Form or a DataModule!"_s;
    // The constructor throws, and the allocation is freed by the failed new.
    QCOMPARE(errorOf([&] { new TsmlFormLangRes(owner.get()); }), expected);
    QCOMPARE(errorOf([&] { new TsmlMsgLangRes(owner.get()); }), expected);
    QCOMPARE(errorOf([&] { new TsmlMenuLangRes(owner.get()); }), expected);
    // After the failed constructions, nothing may be left as a child of the owner.
    if (owner)
        QVERIFY(owner->children().isEmpty());
}

void TestLocalizers::hasProperty_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("has");
    const auto row = [](const char *component, const char *property, bool has) {
        QTest::addRow("%s %s", component, property)
            << QString::fromLatin1(component) << QString::fromLatin1(property) << has;
    };
    // Property names match in any letter case, but only whole names, as the "Captio" row shows.
    row("labFrom", "cAPTION", true);
    row("ImgLoad", "Caption", false);
    row("ImgLoad", "HINT", true);
    row("frmFixture", "Caption", true);
    row("frmFixture", "font", true);
    row("tsGeneral", "Caption", true);
    // The tab widget itself has no caption; only its pages do.
    row("pages", "Caption", false);
    row("tabs", "Tabs", true);
    row("tabs", "Items", false);
    row("cmbLang", "items", true);
    row("pmHelp", "Hint", false);
    row("pmHelp", "Font", false);
    row("miAbout", "Caption", true);
    row("tmr", "Hint", false);
    row("smlMsgLangRes1", "Caption", false);
    row("labFrom", "Captio", false);
}

void TestLocalizers::hasProperty()
{
    QFETCH(QString, component);
    QFETCH(QString, property);
    QFETCH(bool, has);
    TfrmFixture form;
    // findChild searches only below the window, so the window itself is matched by its own name.
    QObject *object = component == form.objectName() ? &form : form.findChild<QObject *>(component);
    QVERIFY(object);
    QCOMPARE(HasProperty(object, property), has);
}

void TestLocalizers::entries_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file at all
    QTest::addColumn<QString>("caption");

    const auto entry = [](const char *value) {
        // Written with CRLF line endings, while other rows use bare newlines. Both must be read
        // the same way.
        return "[TfrmFixture]\r\nlabFrom_Caption=" + QByteArray(value) + "\r\n";
    };
    QTest::newRow("plain") << entry("Von") << u"Von"_s;
    QTest::newRow("section and key in other letter case")
        << QByteArray("[tFRMfixture]\nLABFROM_caption=Von\n") << u"Von"_s;
    // Blanks around a value are trimmed. Quotes or an outer pair of angle brackets keep the blanks
    // inside them, and only one outer pair is removed.
    QTest::newRow("blanks around") << entry("   Von  ") << u"Von"_s;
    QTest::newRow("quotes keep blanks") << entry("\"  Von \"") << u"  Von "_s;
    QTest::newRow("brackets keep blanks") << entry("< Von >") << u" Von "_s;
    QTest::newRow("brackets alone empty the text") << entry("<>") << QString();
    QTest::newRow("brackets inside quotes") << entry("'<>'") << QString();
    QTest::newRow("single bracket") << entry("<") << u"<"_s;
    QTest::newRow("opening bracket only") << entry("<Von") << u"<Von"_s;
    QTest::newRow("one pair removed") << entry("<<Von>>") << u"<Von>"_s;
    QTest::newRow("UTF-8") << entry("Từ") << u"Từ"_s;
    // An empty or blank value counts as no entry, so the caption keeps its own text.
    QTest::newRow("empty value") << entry("") << u"From"_s;
    QTest::newRow("blank value") << entry("   ") << u"From"_s;
    QTest::newRow("key missing") << QByteArray("[TfrmFixture]\nlabTo_Caption=Nach\n") << u"From"_s;
    QTest::newRow("section missing")
        << QByteArray("[TfrmOther]\nlabFrom_Caption=Von\n") << u"From"_s;
    QTest::newRow("no file") << QByteArray() << u"From"_s;
}

void TestLocalizers::entries()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, caption);
    if (!file.isNull())
        QVERIFY(writeFile(langFile(), file));
    TfrmFixture form;
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    // With auto-create off the pass never writes, so the file exists afterwards only if the row
    // wrote one.
    res.setAutoCreateMode(false);
    res.setLangFileName(LangName);
    // Activating starts the pass that reads the file.
    res.setActive(true);
    QCOMPARE(form.labFrom->text(), caption);
    QCOMPARE(QFile::exists(langFile()), !file.isNull());
}

void TestLocalizers::fonts_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("charset");

    // The window starts as Tahoma 9 pt with the default character set (1).
    QTest::newRow("all three") << QByteArray("frmFixture_FontName=DejaVu Sans\n"
                                             "frmFixture_FontSize=12\n"
                                             "frmFixture_FontCharset=163\n")
                               << u"DejaVu Sans"_s << 12 << 163;
    QTest::newRow("other letter case, name in brackets")
        << QByteArray("FRMFIXTURE_fontname=<DejaVu Sans>\n") << u"DejaVu Sans"_s << 9 << 1;
    QTest::newRow("size 0 and charset -1 count as none")
        << QByteArray("frmFixture_FontSize=0\nfrmFixture_FontCharset=-1\n") << u"Tahoma"_s << 9
        << 1;
    // Sizes may be hex with 0x, 0X or $, so 0x0C is 12, 0X0e is 14 and $10 is 16. Sizes of 0 or
    // below leave the size as it was.
    QTest::newRow("0x size") << QByteArray("frmFixture_FontSize=0x0C\n") << u"Tahoma"_s << 12 << 1;
    QTest::newRow("0X size") << QByteArray("frmFixture_FontSize=0X0e\n") << u"Tahoma"_s << 14 << 1;
    QTest::newRow("$ size") << QByteArray("frmFixture_FontSize=$10\n") << u"Tahoma"_s << 16 << 1;
    QTest::newRow("signed size") << QByteArray("frmFixture_FontSize=+11\n") << u"Tahoma"_s << 11
                                 << 1;
    QTest::newRow("negative size")
        << QByteArray("frmFixture_FontSize=-12\n") << u"Tahoma"_s << 9 << 1;
    QTest::newRow("not numbers") << QByteArray("frmFixture_FontSize=big\n"
                                               "frmFixture_FontCharset=12a\n")
                                 << u"Tahoma"_s << 9 << 1;
    QTest::newRow("size in brackets is no number")
        << QByteArray("frmFixture_FontSize=<12>\n") << u"Tahoma"_s << 9 << 1;
    QTest::newRow("charset 0") << QByteArray("frmFixture_FontCharset=0\n") << u"Tahoma"_s << 9 << 0;
    // Only the low byte of the charset is kept. 0x1A3 gives 0xA3 (163), and -2 gives 0xFE.
    QTest::newRow("charset keeps its low eight bits")
        << QByteArray("frmFixture_FontCharset=0x1A3\n") << u"Tahoma"_s << 9 << 0xA3;
    QTest::newRow("charset -2") << QByteArray("frmFixture_FontCharset=-2\n") << u"Tahoma"_s << 9
                                << 0xFE;
}

void TestLocalizers::fonts()
{
    QFETCH(QByteArray, entries);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(int, charset);
    QVERIFY(writeFile(langFile(), "[TfrmFixture]\n" + entries));
    TfrmFixture form;
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    res.setAutoCreateMode(false);
    res.setLangFileName(LangName);
    res.setActive(true);
    QCOMPARE(form.font().family(), family);
    QCOMPARE(form.font().pointSize(), pointSize);
    const QVariant stored = form.property(FontCharsetProperty);
    // If the pass set no property, the default charset is compared.
    QCOMPARE(stored.isValid() ? stored.toInt() : DefaultCharset, charset);
}

// One key in the file, with every kind switched on; what the component shows afterwards.
void TestLocalizers::eachKind_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const char *entry, Reader read, const QString &text) {
        QTest::newRow(name) << QByteArray(entry) << read << text;
    };
    row(
        "window hint", "frmFixture_Hint=Cửa sổ", [](TfrmFixture &f) { return f.toolTip(); },
        u"Cửa sổ"_s);
    row(
        "group box", "rgBox_Caption=Hướng", [](TfrmFixture &f) { return f.rgBox->title(); },
        u"Hướng"_s);
    row(
        "tab page", "tsGeneral_Caption=Chung", [](TfrmFixture &f) { return f.pages->tabText(0); },
        u"Chung"_s);
    row(
        "tab bar line", "tabs_Tabs[1]=Hai", [](TfrmFixture &f) { return f.tabs->tabText(1); },
        u"Hai"_s);
    row(
        "combo box item", "cmbLang_Items[0]=Anh",
        [](TfrmFixture &f) { return f.cmbLang->itemText(0); }, u"Anh"_s);
    row(
        "image control hint", "ImgLoad_Hint=Đang tải",
        [](TfrmFixture &f) { return f.ImgLoad->toolTip(); }, u"Đang tải"_s);
    row(
        "image control has no caption", "ImgLoad_Caption=x",
        [](TfrmFixture &f) { return f.ImgLoad->text(); }, QString());
    row(
        "header section", "hdr_SectionsText[1]=Cột",
        [](TfrmFixture &f) { return f.hdr->model()->headerData(1, Qt::Horizontal).toString(); },
        u"Cột"_s);
    row(
        "header has no hint here", "hdr_Hint=x", [](TfrmFixture &f) { return f.hdr->toolTip(); },
        u"Header"_s);
    row(
        "data grid column", "grid_ColumnsCaption[0]=Lưới",
        [](TfrmFixture &f) { return f.grid->model()->headerData(0, Qt::Horizontal).toString(); },
        u"Lưới"_s);
    row(
        "list view column", "lv_ColumnCaption[1]=Cỡ",
        [](TfrmFixture &f) { return f.lv->horizontalHeaderItem(1)->text(); }, u"Cỡ"_s);
    row(
        "list view item", "lv_ItemCaption[1]=thư mục",
        [](TfrmFixture &f) { return f.lv->item(1, 0)->text(); }, u"thư mục"_s);
    row(
        "list view sub-item", "lv_SubItem[0]Caption[0]=2 KB",
        [](TfrmFixture &f) { return f.lv->item(0, 1)->text(); }, u"2 KB"_s);
    row(
        "no sub-item past an item's last one", "lv_SubItem[1]Caption[0]=x",
        [](TfrmFixture &f) { return f.lv->item(1, 1) ? f.lv->item(1, 1)->text() : u"none"_s; },
        u"none"_s);
    row(
        "list view has no hint here", "lv_Hint=x", [](TfrmFixture &f) { return f.lv->toolTip(); },
        u"List"_s);
    row(
        "tree node, depth first", "tv_ItemText[2]=Bê",
        [](TfrmFixture &f) { return f.tv->topLevelItem(1)->text(0); }, u"Bê"_s);
    row(
        "tree view with its items has no hint", "tv_Hint=x",
        [](TfrmFixture &f) { return f.tv->toolTip(); }, u"Tree"_s);
    row(
        "menu item owned by the window", "miAbout_Caption=Về",
        [](TfrmFixture &f) { return f.miAbout->text(); }, u"About"_s);
    row(
        "popup menu", "pmHelp_Hint=x", [](TfrmFixture &f) { return f.pmHelp->toolTip(); },
        u"Menu"_s);
    row(
        "frame as one component", "fraInner_Caption=Trong",
        [](TfrmFixture &f) { return f.fraInner->windowTitle(); }, u"Trong"_s);
    row(
        "control inside a frame", "labInner_Caption=x",
        [](TfrmFixture &f) { return f.fraInner->labInner->text(); }, u"Inside"_s);
}

void TestLocalizers::eachKind()
{
    QFETCH(QByteArray, entry);
    QFETCH(Reader, read);
    QFETCH(QString, expected);
    QVERIFY(writeFile(langFile(), "[TfrmFixture]\n" + entry + '\n'));
    TfrmFixture form;
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    res.setAutoCreateMode(false);
    // Both Caption and Hint are switched on, so the rows also show which components ignore hints.
    res.setStringProperties({u"Caption"_s, u"Hint"_s});
    res.setIncludeListViewHead(true);
    res.setIncludeListViewItems(true);
    res.setIncludeTreeViewItems(true);
    res.setLangFileName(LangName);
    res.setActive(true);
    QCOMPARE(read(form), expected);
}

// Auto-create mode on a missing file: the keys written show what a pass visits, in order.
void TestLocalizers::autoCreateWalk_data()
{
    QTest::addColumn<QStringList>("stringProperties");
    QTest::addColumn<bool>("ignoreEmpty");
    QTest::addColumn<bool>("ignoreFormCaption");
    QTest::addColumn<QStringList>("ignoreControls");
    QTest::addColumn<bool>("includeViews");
    QTest::addColumn<QStringList>("written");

    const QStringList caption{u"Caption"_s};
    // Keys that a pass writes with nothing changed, in component order. The lv, tv, ImgLoad, tmr
    // and menu components are absent here.
    const QStringList defaults{
        u"frmFixture_FontName=Tahoma"_s,
        u"frmFixture_FontSize=9"_s,
        u"frmFixture_FontCharset=1"_s,
        u"frmFixture_Caption=Fixture"_s,
        u"labFrom_Caption=From"_s,
        u"labEmpty_Caption="_s,
        u"btnOk_Caption=OK"_s,
        u"rgBox_Caption=Direction"_s,
        u"tsGeneral_Caption=General"_s,
        u"tabs_Tabs[0]=One"_s,
        u"tabs_Tabs[1]=Two"_s,
        u"cmbLang_Items[0]=English"_s,
        u"cmbLang_Items[1]=Vietnamese"_s,
        u"hdr_SectionsText[0]=H0"_s,
        u"hdr_SectionsText[1]=H1"_s,
        u"grid_ColumnsCaption[0]=G0"_s,
        u"grid_ColumnsCaption[1]=G1"_s,
        u"fraInner_Caption=Inner"_s,
    };
    QTest::newRow("defaults") << caption << false << false << QStringList() << false << defaults;
    QTest::newRow("empty texts ignored") << caption << true << false << QStringList() << false
                                         << without(defaults, {u"labEmpty_Caption="_s});
    QTest::newRow("list and tree views included")
        << caption << false << false << QStringList() << true
        << insertedBefore(defaults, u"hdr_SectionsText[0]=H0"_s,
                          {u"lv_ColumnCaption[0]=Name"_s, u"lv_ColumnCaption[1]=Size"_s,
                           u"lv_ItemCaption[0]=file"_s, u"lv_SubItem[0]Caption[0]=1 KB"_s,
                           u"lv_ItemCaption[1]=dir"_s, u"tv_ItemText[0]=A"_s,
                           u"tv_ItemText[1]=A1"_s, u"tv_ItemText[2]=B"_s});
    // BTNOK does not match btnOk. Naming the window itself does not drop its font or caption keys
    // either.
    QTest::newRow("ignored controls match in exact letter case")
        << caption << false << false
        << QStringList{u"labFrom"_s, u"BTNOK"_s, u"grid"_s, u"frmFixture"_s} << false
        << without(defaults, {u"labFrom_Caption=From"_s, u"grid_ColumnsCaption[0]=G0"_s,
                              u"grid_ColumnsCaption[1]=G1"_s});
    QTest::newRow("window caption ignored") << caption << false << true << QStringList() << false
                                            << without(defaults, {u"frmFixture_Caption=Fixture"_s});
    // With the property named in lower case, the keys are written as "_caption=" and the window
    // caption is still written, because only "Caption" spelled exactly is ignored.
    QTest::newRow("window caption ignored, but not in lower case")
        << QStringList{u"caption"_s} << false << true << QStringList() << false
        << QStringList(defaults).replaceInStrings(u"_Caption="_s, u"_caption="_s);
    // The empty caption of labEmpty and every empty hint are skipped. The hints of lv, hdr and
    // pmHelp are not written even though they are set.
    QTest::newRow("caption and hint, empty texts ignored")
        << QStringList{u"Caption"_s, u"Hint"_s} << true << false << QStringList() << false
        << QStringList{u"frmFixture_FontName=Tahoma"_s,
                       u"frmFixture_FontSize=9"_s,
                       u"frmFixture_FontCharset=1"_s,
                       u"frmFixture_Caption=Fixture"_s,
                       u"labFrom_Caption=From"_s,
                       u"labFrom_Hint=Source"_s,
                       u"ImgLoad_Hint=Loading"_s,
                       u"btnOk_Caption=OK"_s,
                       u"rgBox_Caption=Direction"_s,
                       u"tsGeneral_Caption=General"_s,
                       u"tabs_Tabs[0]=One"_s,
                       u"tabs_Tabs[1]=Two"_s,
                       u"cmbLang_Items[0]=English"_s,
                       u"cmbLang_Items[1]=Vietnamese"_s,
                       u"tv_Hint=Tree"_s,
                       u"hdr_SectionsText[0]=H0"_s,
                       u"hdr_SectionsText[1]=H1"_s,
                       u"grid_ColumnsCaption[0]=G0"_s,
                       u"grid_ColumnsCaption[1]=G1"_s,
                       u"fraInner_Caption=Inner"_s};
}

void TestLocalizers::autoCreateWalk()
{
    QFETCH(QStringList, stringProperties);
    QFETCH(bool, ignoreEmpty);
    QFETCH(bool, ignoreFormCaption);
    QFETCH(QStringList, ignoreControls);
    QFETCH(bool, includeViews);
    QFETCH(QStringList, written);
    TfrmFixture form;
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    res.setLangFileName(LangName);
    res.setStringProperties(stringProperties);
    res.setIgnoreEmptyString(ignoreEmpty);
    res.setIgnoreFormCaption(ignoreFormCaption);
    res.setIgnoreControls(ignoreControls);
    res.setIncludeListViewHead(includeViews);
    res.setIncludeListViewItems(includeViews);
    res.setIncludeTreeViewItems(includeViews);
    // Activation comes last, so one pass runs with all the row's settings. Auto-create is on by
    // default and there is no file, so every visited key is written.
    res.setActive(true);
    QCOMPARE(fileLines(langFile()), QStringList{u"[TfrmFixture]"_s} + written);
}

void TestLocalizers::addBracketRoundTrip()
{
    TfrmFixture form;
    form.labFrom->setText(u" From "_s);
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    res.setLangFileName(LangName);
    res.setAddBracket(true);
    res.setActive(true);
    const QStringList lines = fileLines(langFile());
    QVERIFY(lines.contains(u"labFrom_Caption=< From >"_s));
    // Text values are written inside angle brackets, so the blanks around " From " survive the
    // trip.
    QVERIFY(lines.contains(u"frmFixture_FontName=<Tahoma>"_s));
    QVERIFY(lines.contains(u"frmFixture_FontSize=9"_s)); // numbers never in brackets

    form.labFrom->setText(u"changed"_s);
    // Switching auto-create off starts a pass that reads the bracketed value back and replaces
    // "changed".
    res.setAutoCreateMode(false);
    QCOMPARE(form.labFrom->text(), u" From "_s);
    QCOMPARE(form.font().family(), u"Tahoma"_s);
}

// A face that is not installed shows as the face that stands in for it, and the language file
// written back names the face it named, not the stand-in.
void TestLocalizers::missingFaceRoundTrip()
{
    const QString missing = u"Tzr Missing Face"_s;
    // The unknown face resolves through this substitution. The guard removes it again when the
    // test ends.
    QFont::insertSubstitution(missing, u"DejaVu Sans"_s);
    const auto restore = qScopeGuard([&] { QFont::removeSubstitutions(missing); });
    QVERIFY(writeFile(langFile(), "[TfrmFixture]\nfrmFixture_FontName=" + missing.toUtf8() + "\n"));
    TfrmFixture form;
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    res.setAutoCreateMode(false);
    res.setLangFileName(LangName);
    res.setActive(true);
    QCOMPARE(form.font().family(), u"DejaVu Sans"_s);

    QVERIFY(QFile::remove(langFile()));
    // The file is gone, so the pass that this setter starts writes every key again from the
    // window's current state.
    res.setAutoCreateMode(true);
    QVERIFY(fileLines(langFile()).contains(u"frmFixture_FontName="_s + missing));
    QCOMPARE(form.font().family(), u"DejaVu Sans"_s);
}

void TestLocalizers::langFileName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("fileInFolder"); // where the pass finds its file

    QTest::newRow("bare name") << u"Lang.lng"_s << u"Lang.lng"_s << u"Lang.lng"_s;
    // Only the file name is kept, and the path is always joined to the program folder, even when
    // it starts with "/".
    QTest::newRow("dot-relative path")
        << u"./Languages/English.lng"_s << u"English.lng"_s << u"Languages/English.lng"_s;
    QTest::newRow("full path is still joined")
        << u"/Languages/Tiếng Việt.lng"_s << u"Tiếng Việt.lng"_s << u"Languages/Tiếng Việt.lng"_s;
}

void TestLocalizers::langFileName()
{
    QFETCH(QString, given);
    QFETCH(QString, readBack);
    QFETCH(QString, fileInFolder);
    QVERIFY(writeFile(m_folder->filePath(fileInFolder), "[TfrmFixture]\nlabFrom_Caption=Von\n"));
    TfrmFixture form;
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    res.setAutoCreateMode(false);
    // Activated before the name is set, so the pass that reads the file is the one the name change
    // starts.
    res.setActive(true);
    res.setLangFileName(given);
    QCOMPARE(res.LangFileName(), readBack);
    QCOMPARE(form.labFrom->text(), u"Von"_s);
}

// Every localizer starts active on a file that has one message; the step changes one
// setting, and the passes each localizer runs are counted.
void TestLocalizers::passTriggers_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("formPasses");
    QTest::addColumn<int>("msgPasses");
    QTest::addColumn<int>("menuPasses");

    const auto row = [](const char *name, Step step, int form, int msg, int menu) {
        QTest::newRow(name) << step << form << msg << menu;
    };
    row(
        "AddBracket",
        [](TfrmFixture &f) {
            // Bracketing changes only how values are written, so it starts no pass.
            f.smlFormLangRes1->setAddBracket(true);
            f.smlMsgLangRes1->setAddBracket(true);
            f.smlMenuLangRes1->setAddBracket(true);
        },
        0, 0, 0);
    row(
        "IgnoreEmptyString, same value",
        [](TfrmFixture &f) { f.smlFormLangRes1->setIgnoreEmptyString(false); }, 1, 0, 0);
    row(
        "AutoCreateMode, same value",
        [](TfrmFixture &f) { f.smlMsgLangRes1->setAutoCreateMode(false); }, 0, 1, 0);
    row(
        "LangFileName", [](TfrmFixture &f) { f.smlMenuLangRes1->setLangFileName(LangName); }, 0, 0,
        1);
    row(
        "Active again", [](TfrmFixture &f) { f.smlFormLangRes1->setActive(true); }, 1, 0, 0);
    row(
        "Active false, then other settings",
        [](TfrmFixture &f) {
            // While a localizer is inactive, its settings change without any pass.
            f.smlFormLangRes1->setActive(false);
            f.smlFormLangRes1->setIgnoreEmptyString(true);
            f.smlFormLangRes1->addIgnoreControl(u"labFrom"_s);
            f.smlMsgLangRes1->setActive(false);
            f.smlMsgLangRes1->setMsgList({u"strA=A"_s});
        },
        0, 0, 0);
    row(
        "IgnoreControls line added",
        [](TfrmFixture &f) { f.smlFormLangRes1->addIgnoreControl(u"labFrom"_s); }, 1, 0, 0);
    row(
        "IgnoreControls line removed",
        [](TfrmFixture &f) { QVERIFY(f.smlFormLangRes1->removeIgnoreControl(u"labX"_s)); }, 1, 0,
        0);
    row(
        "IgnoreControls line not there",
        [](TfrmFixture &f) { QVERIFY(!f.smlFormLangRes1->removeIgnoreControl(u"LABX"_s)); }, 0, 0,
        0);
    row(
        "IgnoreControls replaced",
        [](TfrmFixture &f) {
            f.smlFormLangRes1->setIgnoreControls({u"labFrom"_s, u"btnOk"_s, u"rgBox"_s});
        },
        1, 0, 0);
    row(
        "StringProperties replaced by the same lines",
        [](TfrmFixture &f) { f.smlFormLangRes1->setStringProperties({u"Caption"_s}); }, 1, 0, 0);
    row(
        "StringsProperties line added",
        [](TfrmFixture &f) { f.smlFormLangRes1->addStringsProperty(u"Lines"_s); }, 1, 0, 0);
    row(
        "IgnoreFormCaption, same value",
        [](TfrmFixture &f) { f.smlFormLangRes1->setIgnoreFormCaption(false); }, 1, 0, 0);
    row(
        "IncludeListViewItems",
        [](TfrmFixture &f) { f.smlFormLangRes1->setIncludeListViewItems(true); }, 1, 0, 0);
    row(
        "IncludeListViewHead",
        [](TfrmFixture &f) { f.smlFormLangRes1->setIncludeListViewHead(true); }, 1, 0, 0);
    row(
        "IncludeTreeViewItems",
        [](TfrmFixture &f) { f.smlFormLangRes1->setIncludeTreeViewItems(true); }, 1, 0, 0);
    // The pass rewrites the strEnglish line; its own change starts no further pass.
    row(
        "MsgList replaced",
        [](TfrmFixture &f) {
            f.smlMsgLangRes1->setMsgList({u"strEnglish=English"_s, u"strOther=Other"_s});
        },
        0, 1, 0);
    row(
        "message added", [](TfrmFixture &f) { f.smlMsgLangRes1->addMsg(u"strOther=Other"_s); }, 0,
        1, 0);
    row(
        "message removed",
        [](TfrmFixture &f) { QVERIFY(f.smlMsgLangRes1->removeMsg(u"STRENGLISH"_s)); }, 0, 1, 0);
    row(
        "Menu set", [](TfrmFixture &f) { f.smlMenuLangRes1->setMenu(f.pmHelp); }, 0, 0, 1);
    row(
        "Menu set to none", [](TfrmFixture &f) { f.smlMenuLangRes1->setMenu(nullptr); }, 0, 0, 1);
}

void TestLocalizers::passTriggers()
{
    QFETCH(Step, step);
    QFETCH(int, formPasses);
    QFETCH(int, msgPasses);
    QFETCH(int, menuPasses);
    QVERIFY(writeFile(langFile(), "[TfrmFixture]\nstrEnglish=Anh\n"));
    TfrmFixture form;
    // labX is put in the list first, so the removal row has a line to remove.
    form.smlFormLangRes1->setIgnoreControls({u"labX"_s});
    form.smlMsgLangRes1->setMsgList({u"strEnglish=English"_s});
    for (TsmlLangRes *res : std::initializer_list<TsmlLangRes *>{
             form.smlFormLangRes1, form.smlMsgLangRes1, form.smlMenuLangRes1}) {
        res->setAutoCreateMode(false);
        res->setLangFileName(LangName);
        res->setActive(true);
    }
    // Confirms that the message localizer read the file before the spies start.
    QCOMPARE(form.smlMsgLangRes1->GetMsg(u"strEnglish"_s), u"Anh"_s);

    // The spies are made after setup, so they count only the passes that the step starts.
    QSignalSpy formSpy(form.smlFormLangRes1, &TsmlLangRes::passed);
    QSignalSpy msgSpy(form.smlMsgLangRes1, &TsmlLangRes::passed);
    QSignalSpy menuSpy(form.smlMenuLangRes1, &TsmlLangRes::passed);
    step(form);
    QCOMPARE(formSpy.size(), formPasses);
    QCOMPARE(msgSpy.size(), msgPasses);
    QCOMPARE(menuSpy.size(), menuPasses);
}

void TestLocalizers::laterPassKeepsEarlierWording()
{
    QVERIFY(writeFile(langFile(), "[TfrmFixture]\nlabFrom_Caption=Von\nstrEnglish=Englisch\n"));
    QVERIFY(writeFile(m_folder->filePath(u"Other.lng"_s), "[TfrmFixture]\nbtnOk_Caption=Gut\n"));
    TfrmFixture form;
    TsmlFormLangRes &formRes = *form.smlFormLangRes1;
    TsmlMsgLangRes &msgRes = *form.smlMsgLangRes1;
    msgRes.setMsgList({u"strEnglish=English"_s});
    for (TsmlLangRes *res : std::initializer_list<TsmlLangRes *>{&formRes, &msgRes}) {
        res->setAutoCreateMode(false);
        res->setLangFileName(LangName);
        res->setActive(true);
        // The second pass reads Other.lng. Keys missing from it leave what the first pass set,
        // because auto-create is off.
        res->setLangFileName(u"Other.lng"_s);
    }
    QCOMPARE(form.labFrom->text(), u"Von"_s);
    QCOMPARE(form.btnOk->text(), u"Gut"_s);
    QCOMPARE(msgRes.GetMsg(u"strEnglish"_s), u"Englisch"_s);

    // Switching off undoes nothing either.
    formRes.setActive(false);
    QCOMPARE(form.labFrom->text(), u"Von"_s);
}

void TestLocalizers::failedWriteEndsPass()
{
    // Readable, but no file can replace it: the atomic write's temporary name, the file's
    // name and a suffix, is longer than a folder entry may be.
    const QString name = QString(246, u'L') + u".lng"_s;
    const QString path = m_folder->filePath(name);
    // Holds every key that comes before labEmpty_Caption, plus btnOk_Caption, which comes after
    // it.
    QVERIFY(writeFile(path, "[TfrmFixture]\n"
                            "frmFixture_FontName=Tahoma\n"
                            "frmFixture_FontSize=9\n"
                            "frmFixture_FontCharset=1\n"
                            "frmFixture_Caption=Fenster\n"
                            "labFrom_Caption=Von\n"
                            "btnOk_Caption=Gut\n"));
    TfrmFixture form;
    TsmlFormLangRes &res = *form.smlFormLangRes1;
    res.setLangFileName(name);
    // labEmpty_Caption is the first key missing, so its write is the one that fails.
    QCOMPARE(errorOf([&] { res.setActive(true); }), u"Unable to write to "_s + path);
    // Keys read before the failing write are applied, and btnOk keeps "OK" although the file holds
    // "Gut". The pass stops at the failure.
    QCOMPARE(form.windowTitle(), u"Fenster"_s);
    QCOMPARE(form.labFrom->text(), u"Von"_s);
    QCOMPARE(form.btnOk->text(), u"OK"_s);

    // The message localizer fails the same way.
    TsmlMsgLangRes &msgRes = *form.smlMsgLangRes1;
    msgRes.setLangFileName(name);
    msgRes.setMsgList({u"strA=A"_s});
    QCOMPARE(errorOf([&] { msgRes.setActive(true); }), u"Unable to write to "_s + path);
}

void TestLocalizers::frameOwner()
{
    TfrmFixture form;
    // The section takes its name from the frame's class, the keys from the frame and its own
    // components, and the font keys from the frame's name.
    TsmlFormLangRes res(form.fraInner);
    res.setLangFileName(LangName);
    res.setActive(true);
    QCOMPARE(fileLines(langFile()),
             (QStringList{u"[TfraFixture]"_s, u"fraInner_FontName=Tahoma"_s,
                          u"fraInner_FontSize=9"_s, u"fraInner_FontCharset=1"_s,
                          u"fraInner_Caption=Inner"_s, u"labInner_Caption=Inside"_s}));
}

void TestLocalizers::dataModuleOwner()
{
    TdmFixture module;
    // Parented to the module, which deletes it.
    auto *formRes = new TsmlFormLangRes(&module);
    QSignalSpy passes(formRes, &TsmlLangRes::passed);
    formRes->setLangFileName(LangName);
    formRes->setActive(true);
    // The form localizer on a data module runs its pass but finds nothing to write, so no file
    // appears.
    QCOMPARE(passes.size(), 1);
    QVERIFY(!QFile::exists(langFile()));

    // Other localizers on a data module read and write its section.
    auto *msgRes = new TsmlMsgLangRes(&module);
    msgRes->setLangFileName(LangName);
    msgRes->setMsgList({u"strA=A"_s});
    msgRes->setActive(true);
    QCOMPARE(fileLines(langFile()), (QStringList{u"[TdmFixture]"_s, u"strA=A"_s}));
    // Both localizers registered with the module, in the order they were made.
    QCOMPARE(module.Components(), (QList<QObject *>{formRes, msgRes}));
}

namespace {

// File > Open, a separator, Sub > Deep; a separator that has a sub-menu; an unnamed item.
struct MenuFixture
{
    explicit MenuFixture(QWidget *parent) : menu(new QMenu(parent))
    {
        QMenu *file = menu->addMenu(u"File"_s);
        file->menuAction()->setObjectName(u"miFile"_s);
        open = file->addAction(u"Open"_s);
        open->setObjectName(u"miOpen"_s);
        file->addSeparator()->setObjectName(u"N3"_s);
        QMenu *sub = file->addMenu(u"Sub"_s);
        sub->menuAction()->setObjectName(u"miSub"_s);
        deep = sub->addAction(u"Deep"_s);
        deep->setObjectName(u"miDeep"_s);

        separator = menu->addSeparator();
        separator->setObjectName(u"N1"_s);
        // A menu placed under a separator. No pass visits its items.
        auto *beneath = new QMenu(menu);
        under = beneath->addAction(u"Under"_s);
        under->setObjectName(u"miUnder"_s);
        separator->setMenu(beneath);

        // Has no object name, so its key is just "_Caption".
        nameless = menu->addAction(u"Nameless"_s);
    }
    QMenu *menu;
    QAction *open, *deep, *separator, *under, *nameless;
};

} // namespace

void TestLocalizers::menuPass()
{
    QVERIFY(writeFile(langFile(), "[TfrmFixture]\n"
                                  "miFile_Caption=Tệp\n"
                                  "miOpen_Caption=Mở\n"
                                  "N3_Caption=x\n"
                                  "miDeep_Caption=Sâu\n"
                                  "N1_Caption=x\n"
                                  "miUnder_Caption=Dưới\n"
                                  "_Caption=Không tên\n"));
    TfrmFixture form;
    MenuFixture items(&form);
    TsmlMenuLangRes &res = *form.smlMenuLangRes1;
    res.setAutoCreateMode(false);
    res.setLangFileName(LangName);
    // Replaces the popup with the test menu before the pass.
    res.setMenu(items.menu);
    res.setActive(true);
    QCOMPARE(items.menu->actions().first()->text(), u"Tệp"_s);
    QCOMPARE(items.open->text(), u"Mở"_s);
    QCOMPARE(items.deep->text(), u"Sâu"_s);
    // The separator stays a separator with no text, even though the file has a caption for it.
    QVERIFY(items.separator->isSeparator());
    QCOMPARE(items.separator->text(), QString());
    // The item under the separator is not translated.
    QCOMPARE(items.under->text(), u"Under"_s);
    QCOMPARE(items.nameless->text(), u"Không tên"_s);
}

void TestLocalizers::menuPassWritesKeys()
{
    TfrmFixture form;
    MenuFixture items(&form);
    TsmlMenuLangRes &res = *form.smlMenuLangRes1;
    res.setLangFileName(LangName);
    res.setMenu(items.menu);
    res.setActive(true);
    QCOMPARE(
        fileLines(langFile()),
        (QStringList{u"[TfrmFixture]"_s, u"miFile_Caption=File"_s, u"miOpen_Caption=Open"_s,
                     u"miSub_Caption=Sub"_s, u"miDeep_Caption=Deep"_s, u"_Caption=Nameless"_s}));
}

void TestLocalizers::destroyedMenu()
{
    TfrmFixture form;
    TsmlMenuLangRes &res = *form.smlMenuLangRes1;
    QCOMPARE(res.Menu(), form.pmHelp);
    res.setLangFileName(LangName);
    QSignalSpy passes(&res, &TsmlLangRes::passed);

    // Deleting the popup clears the localizer's menu and removes the popup from the window's
    // components, without starting a pass.
    delete form.pmHelp;
    QCOMPARE(res.Menu(), nullptr);
    QVERIFY(!form.Components().contains(form.pmHelp));
    QCOMPARE(passes.size(), 0);

    // A pass with no menu runs once and writes nothing, so no file is made.
    res.setActive(true);
    QCOMPARE(passes.size(), 1);
    QVERIFY(!QFile::exists(langFile()));
}

void TestLocalizers::messages_data()
{
    QTest::addColumn<QStringList>("msgList");
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    const QStringList english{u"strEnglish=English"_s};
    // Everything after the first "=" is the default text.
    QTest::newRow("default holding =")
        << QStringList{u"strHint=a=b"_s} << QByteArray() << u"strHint"_s << u"a=b"_s;
    // Message names match in any letter case. Brackets are removed but the blank inside them is
    // kept.
    QTest::newRow("bracketed wording, name in capitals")
        << english << QByteArray("strEnglish=<Tiếng Anh >") << u"STRENGLISH"_s << u"Tiếng Anh "_s;
    QTest::newRow("key in other letter case")
        << english << QByteArray("STRenglish=Anh") << u"strEnglish"_s << u"Anh"_s;
    QTest::newRow("wording holding =")
        << english << QByteArray("strEnglish=Anh=Mỹ") << u"strEnglish"_s << u"Anh=Mỹ"_s;
    QTest::newRow("file lacks the key")
        << english << QByteArray("strOther=x") << u"strEnglish"_s << u"English"_s;
    // A name missing from the list gives an empty message.
    QTest::newRow("name not in the list")
        << english << QByteArray("strOther=x") << u"strOther"_s << QString();
    // Of two lines with the same name in any letter case, the first one wins.
    QTest::newRow("first line of a name")
        << QStringList{u"strA=one"_s, u"STRA=two"_s} << QByteArray() << u"stra"_s << u"one"_s;
    // A line without "=" is a name with no default, and the file still supplies its text.
    QTest::newRow("line without =")
        << QStringList{u"strBare"_s} << QByteArray("strBare=x") << u"strBare"_s << u"x"_s;
}

void TestLocalizers::messages()
{
    QFETCH(QStringList, msgList);
    QFETCH(QByteArray, entries);
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Even an empty entries value leaves a file holding only the section line.
    QVERIFY(writeFile(langFile(), "[TfrmFixture]\n" + entries + '\n'));
    TfrmFixture form;
    TsmlMsgLangRes &res = *form.smlMsgLangRes1;
    res.setAutoCreateMode(false);
    res.setLangFileName(LangName);
    res.setMsgList(msgList);
    res.setActive(true);
    QCOMPARE(res.GetMsg(name), message);
}

void TestLocalizers::messageAutoCreate_data()
{
    QTest::addColumn<QStringList>("msgList");
    QTest::addColumn<bool>("ignoreEmpty");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("msgListAfter");

    // strEmpty has an empty default, which ignoreEmpty decides whether to write.
    const QStringList list{u"strHint=a=b"_s, u"strEmpty="_s};
    QTest::newRow("empty defaults written")
        << list << false << QStringList{u"strHint=a=b"_s, u"strEmpty="_s} << list;
    QTest::newRow("empty defaults ignored")
        << list << true << QStringList{u"strHint=a=b"_s} << list;
    // Each lookup reads the file: the second line finds what the first one wrote.
    QTest::newRow("pass sees its own writes")
        << QStringList{u"strA=One"_s, u"strA=Two"_s} << false << QStringList{u"strA=One"_s}
        << QStringList{u"strA=One"_s, u"strA=One"_s};
}

void TestLocalizers::messageAutoCreate()
{
    QFETCH(QStringList, msgList);
    QFETCH(bool, ignoreEmpty);
    QFETCH(QStringList, written);
    QFETCH(QStringList, msgListAfter);
    TfrmFixture form;
    TsmlMsgLangRes &res = *form.smlMsgLangRes1;
    res.setLangFileName(LangName);
    res.setIgnoreEmptyString(ignoreEmpty);
    res.setMsgList(msgList);
    res.setActive(true);
    QCOMPARE(fileLines(langFile()), QStringList{u"[TfrmFixture]"_s} + written);
    // The pass rewrites each list line with the text it found, so the second strA line becomes
    // strA=One.
    QCOMPARE(QStringList(res.MsgList()), msgListAfter);
}

QTEST_MAIN(TestLocalizers)
#include "tst_localizers.moc"
