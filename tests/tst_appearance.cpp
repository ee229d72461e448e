// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/ProgramFont.h"
#include "app/base/Theme.h"
#include "app/frm_Main.h"
#include "app/settings/Settings.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_Options.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <functional>
#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

// The windows as a user sees them: every caption fits its control and reads well, in every
// display language, with a light and a dark palette, with the designed font and a 12 pt one;
// the main window keeps its designed layout at its designed size, grows, and keeps its place;
// the small buttons show the keyboard focus.
//
// Text is measured with each control's own font and its style's own idea of the room for the
// text (the style sheet's borders and paddings included). Contrast is measured in pictures of
// the windows: each text is drawn once and then taken away, and the pixels that change are the
// text's, the same pixels without it its background.

namespace {

// Qt's own description of a control, as its paint event builds it.
struct ButtonAccess : QPushButton
{
    using QPushButton::initStyleOption;
};
struct CheckBoxAccess : QCheckBox
{
    using QCheckBox::initStyleOption;
};
struct RadioButtonAccess : QRadioButton
{
    using QRadioButton::initStyleOption;
};
struct GroupBoxAccess : QGroupBox
{
    using QGroupBox::initStyleOption;
};
struct TabBarAccess : QTabBar
{
    using QTabBar::initStyleOption;
};
struct ComboBoxAccess : QComboBox
{
    using QComboBox::initStyleOption;
};

// (Named through the helper, which makes it public; called on the control itself.)
template <typename Option, typename Access, typename Widget> Option optionOf(const Widget *widget)
{
    Option option;
    void (Widget::*init)(Option *) const = &Access::initStyleOption;
    (widget->*init)(&option);
    return option;
}

// The palettes the windows are checked with: the style's own light one, and qt6ct's
// "darker" scheme, in QPalette's order of roles.
QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

// One row with the light palette and one with the dark, in the column "dark".
void addLightAndDarkRows()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

QPalette darkPalette()
{
    const char *active[] = {"#ffffff", "#424245", "#979797",  "#5e5c5b", "#302f2e", "#4a4947",
                            "#ffffff", "#ffffff", "#ffffff",  "#3d3d3d", "#222020", "#e7e4e0",
                            "#12608a", "#f9f9f9", "#0986d3",  "#a70b06", "#5c5b5a", "#ffffff",
                            "#3f3f36", "#ffffff", "#80ffffff"};
    QPalette palette;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QColor colour(QString::fromLatin1(active[role]));
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::ColorRole(role), colour);
    }
    for (auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return palette;
}

QString withoutMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// How a line of text is laid out: its advance, the height of its line (the tallest of the
// fonts it falls back to), and where its ink begins and ends below the line's top. Stacked
// Vietnamese marks and some Chinese glyphs reach beyond the line.
struct Line
{
    int advance = 0;
    qreal height = 0;
    qreal inkTop = 0;
    qreal inkBottom = 0;
};

Line lineOf(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    Line result{QFontMetrics(font).horizontalAdvance(text), line.height(), 0, line.height()};
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QRectF ink = run.rawFont().boundingRect(glyphs.at(i)).translated(positions.at(i));
            if (ink.isEmpty())
                continue;
            result.inkTop = std::min(result.inkTop, ink.top());
            result.inkBottom = std::max(result.inkBottom, ink.bottom());
        }
    }
    return result;
}

// Whether the line, centred in a room this high as the styles draw it, keeps its ink inside.
// Less than a pixel may stand out: a glyph's antialiased edge that overshoots its line (some
// Chinese glyphs of the fallback face do so by 0.8 px) loses nothing that shows.
bool inkFits(const Line &line, int roomHeight)
{
    const qreal top = (roomHeight - line.height) / 2;
    return top + line.inkTop > -1 && top + line.inkBottom < roomHeight + 1;
}

// One text on a control: where it is drawn and how to take it away and bring it back.
struct Caption
{
    QWidget *widget = nullptr;
    QString name;
    QString text;
    QRect room;                 // in the widget's coordinates: the room the style gives the text
    std::function<void()> hide; // empty: the text cannot be taken away; sampled instead
    std::function<void()> show;
    bool fits = true;  // typed text may scroll: only its contrast counts
    bool reads = true; // an entry of a closed drop-down list is not drawn: only its fit counts
};

QString describe(const QWidget *widget, const QString &what = QString())
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    return what.isEmpty() ? name : name + u' ' + what;
}

// Every text of the window's visible controls: captions, titles, tabs, the combo box's entry,
// and a sample typed into the panes and edits.
QList<Caption> captionsOf(QWidget *window)
{
    QList<Caption> captions;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        QStyle *style = widget->style();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            const QString text = label->text();
            captions.append({label, describe(label), withoutMnemonic(text), label->contentsRect(),
                             [label] { label->setText(QString()); },
                             [label, text] { label->setText(text); }});
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            const auto option = optionOf<QStyleOptionButton, ButtonAccess>(button);
            QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            if (!button->icon().isNull())
                room.setLeft(room.left() + button->iconSize().width() + 4);
            const QString text = button->text();
            captions.append({button, describe(button), withoutMnemonic(text), room,
                             [button] { button->setText(QString()); },
                             [button, text] { button->setText(text); }});
        } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
            const auto option = optionOf<QStyleOptionButton, CheckBoxAccess>(check);
            const QString text = check->text();
            captions.append({check, describe(check), withoutMnemonic(text),
                             style->subElementRect(QStyle::SE_CheckBoxContents, &option, check),
                             [check] { check->setText(QString()); },
                             [check, text] { check->setText(text); }});
        } else if (auto *radio = qobject_cast<QRadioButton *>(widget)) {
            const auto option = optionOf<QStyleOptionButton, RadioButtonAccess>(radio);
            const QString text = radio->text();
            captions.append({radio, describe(radio), withoutMnemonic(text),
                             style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio),
                             [radio] { radio->setText(QString()); },
                             [radio, text] { radio->setText(text); }});
        } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            if (box->title().isEmpty())
                continue;
            const auto option = optionOf<QStyleOptionGroupBox, GroupBoxAccess>(box);
            const QString text = box->title();
            captions.append(
                {box, describe(box, QStringLiteral("title")), withoutMnemonic(text),
                 style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box),
                 [box] { box->setTitle(QString()); }, [box, text] { box->setTitle(text); }});
        } else if (auto *bar = qobject_cast<QTabBar *>(widget)) {
            // A tab without its text would be narrower: its text is sampled in place.
            for (int i = 0; i < bar->count(); ++i) {
                QStyleOptionTab option;
                void (QTabBar::*init)(QStyleOptionTab *, int) const =
                    &TabBarAccess::initStyleOption;
                (bar->*init)(&option, i);
                captions.append({bar,
                                 describe(bar, QStringLiteral("tab %1").arg(i)),
                                 withoutMnemonic(bar->tabText(i)),
                                 style->subElementRect(QStyle::SE_TabBarTabText, &option, bar),
                                 {},
                                 {}});
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            const auto option = optionOf<QStyleOptionComboBox, ComboBoxAccess>(combo);
            const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, combo);
            const int index = combo->currentIndex();
            for (int i = 0; i < combo->count(); ++i) {
                Caption entry{
                    combo, describe(combo, combo->itemText(i)), combo->itemText(i), field, {}, {}};
                if (i == index) {
                    entry.hide = [combo] { combo->setCurrentIndex(-1); };
                    entry.show = [combo, index] { combo->setCurrentIndex(index); };
                } else {
                    entry.reads = false;
                }
                captions.append(entry);
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            const QString typed = edit->text();
            edit->setText(QStringLiteral("proxy.example"));
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = 1;
            captions.append({edit, describe(edit), edit->displayText(),
                             style->subElementRect(QStyle::SE_LineEditContents, &option, edit),
                             [edit] { edit->clear(); }, [edit, typed] { edit->setText(typed); },
                             false});
        } else if (auto *pane = qobject_cast<QTextEdit *>(widget)) {
            const QString typed = pane->toPlainText();
            pane->setPlainText(QStringLiteral("Xin chào, Hello"));
            captions.append({pane, describe(pane), pane->toPlainText(),
                             pane->viewport()->geometry(), [pane] { pane->clear(); },
                             [pane, typed] { pane->setPlainText(typed); }, false});
        }
    }
    return captions;
}

// The faults of one caption's fit: too narrow or too low for its text with its font, or cut by
// a parent.
QStringList fitProblems(const Caption &caption)
{
    if (!caption.fits || caption.text.isEmpty())
        return {};
    QStringList problems;
    const Line line = lineOf(caption.widget->font(), caption.text);
    if (line.advance > caption.room.width() || !inkFits(line, caption.room.height()))
        problems << QStringLiteral("%1: \"%2\" needs %3 px wide, %4 high (ink %5..%6), has %7 x %8")
                        .arg(caption.name, caption.text)
                        .arg(line.advance)
                        .arg(line.height)
                        .arg(line.inkTop)
                        .arg(line.inkBottom)
                        .arg(caption.room.width())
                        .arg(caption.room.height());
    const QRect text = caption.room.intersected(caption.widget->rect());
    if (caption.room != text || !caption.widget->visibleRegion().contains(text))
        problems << QStringLiteral("%1: \"%2\" is cut by its control or a parent")
                        .arg(caption.name, caption.text);
    return problems;
}

// The strongest contrast between a text's pixels and the same pixels without it.
double contrastOfChange(const QImage &with, const QImage &without, const QRect &area, int *changed)
{
    double best = 0;
    *changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = with.pixel(x, y);
            const QRgb b = without.pixel(x, y);
            if (a == b)
                continue;
            ++*changed;
            best = std::max(best, Theme::contrastRatio(QColor(a), QColor(b)));
        }
    }
    return best;
}

// The strongest contrast between any pixel of the area and its most common colour, the
// background of a text that cannot be taken away.
double contrastInPlace(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            std::tie(background, most) = std::make_pair(it.key(), it.value());
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Theme::contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

QImage pictureOf(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Every fault of the window as it stands: captions that do not fit, texts that read below
// the WCAG AA contrast.
QStringList appearanceProblems(QWidget *window)
{
    QApplication::processEvents();
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus(); // a focus frame around a text would count as text
    QList<Caption> captions = captionsOf(window);
    QApplication::processEvents();
    QStringList problems;
    for (const Caption &caption : std::as_const(captions))
        problems << fitProblems(caption);

    const QImage with = pictureOf(window);
    for (const Caption &caption : std::as_const(captions))
        if (caption.hide)
            caption.hide();
    // Taken before any layout pass could move a thing.
    const QImage without = pictureOf(window);
    for (const Caption &caption : std::as_const(captions))
        if (caption.show)
            caption.show();
    QApplication::processEvents();

    for (const Caption &caption : std::as_const(captions)) {
        const QRect area =
            QRect(caption.widget->mapTo(window, caption.room.topLeft()), caption.room.size())
                .intersected(with.rect());
        if (area.isEmpty())
            continue;
        if (!caption.reads)
            continue;
        double contrast = 0;
        if (caption.hide) {
            int changed = 0;
            contrast = contrastOfChange(with, without, area, &changed);
            if (changed == 0) {
                problems << QStringLiteral("%1: its text is not drawn").arg(caption.name);
                continue;
            }
        } else {
            contrast = contrastInPlace(with, area);
        }
        if (contrast < Theme::TextContrast)
            problems
                << QStringLiteral("%1: contrast %2:1").arg(caption.name).arg(contrast, 0, 'f', 2);
    }
    return problems;
}

} // namespace

class TestAppearance final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyWindowFitsAndReads_data();
    void everyWindowFitsAndReads();
    void designedLayoutAtTheDesignedSize();
    void maximizedPanesTakeTheRoom();
    void paletteChangeWhileOpen();
    void accentFollowsTheWindow_data();
    void accentFollowsTheWindow();
    void controlsTakeTheWindowsFont_data();
    void controlsTakeTheWindowsFont();
    void indicatorsStandOut_data();
    void indicatorsStandOut();
    void focusRingOnTheSmallButtons_data();
    void focusRingOnTheSmallButtons();
    void placementRestored_data();
    void placementRestored();
    void placementSavedOnClose_data();
    void placementSavedOnClose();

private:
    void useLanguage(const QString &language, int pointSize = 9) const;
    QPalette useRowPalette() const;
    QString settingsPath() const { return m_dir->filePath(QLatin1String(SettingsFileName)); }
    template <typename T> T *child(QWidget *window, const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    std::unique_ptr<ProgramFolder> m_dir;
    QFont m_applicationFont;
};

void TestAppearance::initTestCase()
{
    setUpProgramFont();
    m_applicationFont = QApplication::font();
}

void TestAppearance::init()
{
    m_dir = std::make_unique<ProgramFolder>(QStringList{QStringLiteral("QuillorySys.DLL"),
                                                        QStringLiteral("Languages"),
                                                        QStringLiteral("aero.she")});
    QVERIFY(m_dir->isValid());
    QApplication::setPalette(lightPalette());
}

void TestAppearance::cleanup()
{
    QApplication::setFont(m_applicationFont); // drops the fonts for kinds of controls too
    QApplication::setPalette(lightPalette());
    m_dir.reset();
}

// The display language, and the font size each window of it asks for.
void TestAppearance::useLanguage(const QString &language, int pointSize) const
{
    QVERIFY(
        writeBytes(settingsPath(), "[General]\r\nDisplayLanguage=" + language.toUtf8() + "\r\n"));
    const QString file = m_dir->filePath(QStringLiteral("Languages/") + language + ".lng");
    QByteArray text = fileBytes(file);
    QVERIFY(text.contains("_FontSize=9"));
    text.replace("_FontSize=9", "_FontSize=" + QByteArray::number(pointSize));
    QVERIFY(writeBytes(file, text));
}

// The English texts and the palette of the row (its "dark" column), applied; returns it.
QPalette TestAppearance::useRowPalette() const
{
    QFETCH(bool, dark);
    useLanguage(QStringLiteral("English"));
    const QPalette palette = dark ? darkPalette() : lightPalette();
    QApplication::setPalette(palette);
    return palette;
}

void TestAppearance::everyWindowFitsAndReads_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("pointSize");
    for (const char *language : {"English", "Vietnamese", "Chinese-Simp", "Chinese-Trad"})
        for (bool dark : {false, true})
            for (int pointSize : {9, 12})
                QTest::addRow("%s, %s, %d pt", language, dark ? "dark" : "light", pointSize)
                    << QString::fromLatin1(language) << dark << pointSize;
}

void TestAppearance::everyWindowFitsAndReads()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(int, pointSize);

    useLanguage(language, pointSize);
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
    QStringList problems;

    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.font().pointSize(), pointSize);
    problems << appearanceProblems(&main);

    TfrmOptions options(&main);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *pages = child<QTabWidget>(&options, "PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        problems << appearanceProblems(&options);
    }
    options.hide();

    TfrmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    problems << appearanceProblems(&about);

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// With the designed font and English captions everything fits the designed size, and every
// control stands where the form places it.
void TestAppearance::designedLayoutAtTheDesignedSize()
{
    useLanguage(QStringLiteral("English"));
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.size(), QSize(528, 545));
    QCOMPARE(main.minimumSize(), QSize(528, 545));

    const QList<std::pair<const char *, QRect>> places{
        {"E1", {8, 37, 478, 180}},         {"e2", {8, 245, 478, 180}},
        {"btnOpen", {491, 52, 25, 25}},    {"btnClear", {491, 82, 25, 25}},
        {"btnSave", {491, 112, 25, 25}},   {"btnCopy", {491, 142, 25, 25}},
        {"btnPaste", {491, 172, 25, 25}},  {"btnSwap", {491, 215, 25, 25}},
        {"btnClear2", {491, 260, 25, 25}}, {"btnSave2", {491, 290, 25, 25}},
        {"btnCopy2", {491, 320, 25, 25}},  {"btnPaste2", {491, 350, 25, 25}},
        {"btnPrint", {491, 380, 25, 25}},  {"rgDirection", {12, 429, 475, 48}},
        {"btnHelp", {13, 488, 88, 25}},    {"btnTranslate", {373, 488, 113, 25}},
        {"Bar", {0, 523, 528, 22}},
    };
    for (const auto &[name, place] : places)
        QVERIFY2(child<QWidget>(&main, name)->geometry() == place, name);
    QCOMPARE(child<QLabel>(&main, "labFrom")->pos(), QPoint(9, 17));
    QCOMPARE(child<QLabel>(&main, "labTo")->pos(), QPoint(9, 223));
    // Radio buttons as tall as their text needs (17 px would cut a larger font).
    QCOMPARE(child<QRadioButton>(&main, "rbEngToChn")->geometry().topLeft(), QPoint(27, 20));
    QCOMPARE(child<QRadioButton>(&main, "rbChnToEng")->geometry().topLeft(), QPoint(251, 20));
    QCOMPARE(child<QRadioButton>(&main, "rbEngToChn")->width(), 203);

    TfrmOptions options(&main);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QCOMPARE(options.size(), QSize(457, 283));
    QCOMPARE(child<QTabWidget>(&options, "PageControl1")->geometry(), QRect(8, 14, 438, 226));
    QCOMPARE(child<QPushButton>(&options, "btnDefault")->geometry(), QRect(12, 246, 75, 25));
    QCOMPARE(child<QPushButton>(&options, "btnOk")->geometry(), QRect(365, 246, 75, 25));
    options.hide();

    TfrmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), QSize(362, 190));
    QCOMPARE(child<QGroupBox>(&about, "GroupBox1")->geometry(), QRect(8, 8, 352, 145));
}

// Maximized, the panes share the height and take the width; the small buttons stay beside
// their panes and the language labels above theirs.
void TestAppearance::maximizedPanesTakeTheRoom()
{
    useLanguage(QStringLiteral("English"));
    TfrmMain main;
    main.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_VERIFY(main.width() > 528 && main.height() > 545);
    const QSize extra = main.size() - QSize(528, 545);
    const auto *E1 = child<QWidget>(&main, "E1");
    const auto *e2 = child<QWidget>(&main, "e2");
    QTRY_COMPARE(E1->width(), 478 + extra.width());
    QCOMPARE(E1->height() + e2->height(), 360 + extra.height());
    QVERIFY(std::abs(E1->height() - e2->height()) <= 1);
    QCOMPARE(child<QWidget>(&main, "btnOpen")->y(), E1->y() + 15);
    QCOMPARE(child<QWidget>(&main, "btnClear2")->y(), e2->y() + 15);
    QCOMPARE(child<QWidget>(&main, "btnSwap")->geometry().bottom(), e2->y() - 6);
    QCOMPARE(child<QWidget>(&main, "labTo")->y(), E1->geometry().bottom() + 7);
    QCOMPARE(child<QWidget>(&main, "btnOpen")->x(), E1->geometry().right() + 6);
    QCOMPARE(child<QWidget>(&main, "btnTranslate")->geometry().right(), E1->geometry().right());
}

// Skin and accent follow a palette that changes while the windows are open.
void TestAppearance::paletteChangeWhileOpen()
{
    useLanguage(QStringLiteral("Vietnamese"));
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    for (const QPalette &palette : {darkPalette(), lightPalette(), darkPalette()}) {
        QApplication::setPalette(palette);
        const QStringList problems = appearanceProblems(&main);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QCOMPARE(child<QLabel>(&main, "labFrom")->palette().color(QPalette::WindowText),
                 Theme::accentColour(palette));
    }
}

void TestAppearance::accentFollowsTheWindow_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("accent");

    const QColor maroon(0x80, 0x00, 0x00);
    const QColor rose(0xf0, 0xa0, 0xa0);
    QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black) << maroon;
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black) << maroon;
    QTest::newRow("qt6ct darker") << QColor(0x22, 0x20, 0x20) << QColor(Qt::white) << rose;
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << rose;
    // Neither reads on a middle grey: the window's own text colour does.
    QTest::newRow("middle grey") << QColor(0x80, 0x80, 0x80) << QColor(Qt::black)
                                 << QColor(Qt::black);
}

void TestAppearance::accentFollowsTheWindow()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(QColor, accent);

    QPalette palette = lightPalette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    QCOMPARE(Theme::accentColour(palette), accent);
    QVERIFY(Theme::contrastRatio(accent, window) >= Theme::TextContrast);
    // The ring around a focused button stands out from the window as well.
    QVERIFY(Theme::contrastRatio(Theme::focusRingColour(palette), window) >=
            Theme::IndicatorContrast);
}

void TestAppearance::controlsTakeTheWindowsFont_data()
{
    QTest::addColumn<int>("desktop"); // the application's font size, as a desktop sets it
    QTest::addColumn<int>("window");  // the language file's

    QTest::newRow("larger desktop font") << 12 << 9;
    QTest::newRow("larger window font") << 9 << 12;
}

// A control takes the font of its window (the language file's), never the desktop's around
// it, also in a dialog made after the skin is in place; a font of its own only adds to it.
void TestAppearance::controlsTakeTheWindowsFont()
{
    QFETCH(int, desktop);
    QFETCH(int, window);

    useLanguage(QStringLiteral("English"), window);
    // As a desktop theme (qt6ct) sets it: for kinds of controls from the start, for the
    // application once the first window is up.
    const QFont desktopFont(QStringLiteral("DejaVu Sans"), desktop);
    for (const char *kind : {"QLabel", "QPushButton", "QCheckBox", "QRadioButton", "QStatusBar",
                             "QToolButton", "QComboBox", "QGroupBox", "QTabBar"})
        QApplication::setFont(desktopFont, kind);
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QApplication::setFont(desktopFont);
    TfrmOptions options(&main);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    TfrmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    const QStringList ownSize{QStringLiteral("labProduct"), QStringLiteral("labVer")};
    for (QWidget *form : std::initializer_list<QWidget *>{&main, &options, &about}) {
        QCOMPARE(form->font().pointSize(), window);
        for (const QWidget *control : form->findChildren<QWidget *>()) {
            if (control->isWindow() || control->objectName().startsWith(QLatin1String("qt_")) ||
                ownSize.contains(control->objectName()))
                continue;
            QVERIFY2(control->font().pointSize() == window,
                     qPrintable(describe(control) +
                                QStringLiteral(" has %1 pt").arg(control->font().pointSize())));
            QCOMPARE(control->font().family(), form->font().family());
        }
    }
    QVERIFY(child<QLabel>(&main, "labFrom")->font().bold());
    QVERIFY(child<QGroupBox>(&main, "rgDirection")->font().bold());
    QVERIFY(!child<QRadioButton>(&main, "rbEngToChn")->font().bold());
    QVERIFY(child<QLabel>(&about, "labVer")->font().bold());
    QCOMPARE(child<QLabel>(&about, "labProduct")->font().pointSize(), 12);
}

void TestAppearance::indicatorsStandOut_data()
{
    addLightAndDarkRows();
}

// Check boxes and radio buttons, checked or not, show a mark that stands out from the window.
void TestAppearance::indicatorsStandOut()
{
    const QPalette palette = useRowPalette();
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TfrmOptions options(&main);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    child<QCheckBox>(&options, "chkAutoCopy")->setChecked(true);

    const QColor window = palette.color(QPalette::Window);
    QStringList faults;
    const auto check = [&](QAbstractButton *button, QStyle::SubElement element,
                           const QStyleOptionButton &option) {
        QWidget *form = button->window();
        const QRect mark = button->style()->subElementRect(element, &option, button);
        const QImage picture =
            pictureOf(form).copy(QRect(button->mapTo(form, mark.topLeft()), mark.size()));
        double best = 1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                best = std::max(best, Theme::contrastRatio(QColor(picture.pixel(x, y)), window));
        if (best < Theme::IndicatorContrast)
            faults << QStringLiteral("%1: %2:1").arg(describe(button)).arg(best, 0, 'f', 2);
    };
    for (const char *name : {"rbEngToChn", "rbChnToEng"}) {
        auto *radio = child<QRadioButton>(&main, name);
        check(radio, QStyle::SE_RadioButtonIndicator,
              optionOf<QStyleOptionButton, RadioButtonAccess>(radio));
    }
    for (const char *name : {"chkAutoPaste", "chkAutoCopy"}) {
        auto *box = child<QCheckBox>(&options, name);
        check(box, QStyle::SE_CheckBoxIndicator, optionOf<QStyleOptionButton, CheckBoxAccess>(box));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void TestAppearance::focusRingOnTheSmallButtons_data()
{
    addLightAndDarkRows();
}

// Tab from Translate reaches the first small button, which then wears a ring that stands
// out from the window.
void TestAppearance::focusRingOnTheSmallButtons()
{
    const QPalette palette = useRowPalette();
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto *button = child<QToolButton>(&main, "btnOpen");
    const QRect area(button->mapTo(&main, QPoint()), button->size());

    const QImage without = pictureOf(&main).copy(area);
    child<QPushButton>(&main, "btnTranslate")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());
    const QImage with = pictureOf(&main).copy(area);

    // The ring runs along the button's edges, past the rounded corners, in a colour that
    // stands out from the window.
    const QColor window = palette.color(QPalette::Window);
    QStringList faults;
    const int last = area.width() - 1;
    for (int along = 4; along <= last - 4; ++along) {
        for (const QPoint &edge :
             {QPoint(along, 0), QPoint(along, last), QPoint(0, along), QPoint(last, along)}) {
            const QColor shown(with.pixel(edge));
            if (with.pixel(edge) == without.pixel(edge) ||
                Theme::contrastRatio(shown, window) < Theme::IndicatorContrast)
                faults
                    << QStringLiteral("(%1,%2) %3").arg(edge.x()).arg(edge.y()).arg(shown.name());
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u' ')));
}

void TestAppearance::placementRestored_data()
{
    QTest::addColumn<QByteArray>("window"); // the "Window" section's keys
    QTest::addColumn<QRect>("expected");    // null: the designed size, centred
    QTest::addColumn<bool>("maximized");
    // A window as large as the screen may be moved by its frame; only its size counts then.

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto centred = [&available](QSize size) {
        QRect place(QPoint(), size);
        place.moveCenter(available.center());
        return place;
    };
    QTest::newRow("nothing stored") << QByteArray() << QRect() << false;
    QTest::newRow("on the screen") << QByteArray("Left=30\r\nTop=40\r\nWidth=600\r\nHeight=560\r\n")
                                   << QRect(30, 40, 600, 560) << false;
    QTest::newRow("off every screen")
        << QByteArray("Left=5000\r\nTop=4000\r\nWidth=600\r\nHeight=560\r\n")
        << centred(QSize(600, 560)) << false;
    QTest::newRow("above the screen")
        << QByteArray("Left=30\r\nTop=-900\r\nWidth=600\r\nHeight=560\r\n")
        << centred(QSize(600, 560)) << false;
    QTest::newRow("larger than the screen")
        << QByteArray("Left=0\r\nTop=0\r\nWidth=3000\r\nHeight=2000\r\n")
        << QRect(available.topLeft(), available.size()) << false;
    QTest::newRow("smaller than the content")
        << QByteArray("Left=10\r\nTop=10\r\nWidth=100\r\nHeight=100\r\n") << QRect(10, 10, 528, 545)
        << false;
    QTest::newRow("maximized")
        << QByteArray("Left=30\r\nTop=40\r\nWidth=600\r\nHeight=560\r\nMaximized=1\r\n")
        << QRect(30, 40, 600, 560) << true;
}

void TestAppearance::placementRestored()
{
    QFETCH(QByteArray, window);
    QFETCH(QRect, expected);
    QFETCH(bool, maximized);

    QVERIFY(writeBytes(settingsPath(),
                       "[General]\r\nDisplayLanguage=English\r\n[Window]\r\n" + window));
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    if (maximized) {
        QTRY_VERIFY(main.isMaximized());
        QCOMPARE(main.normalGeometry(), expected);
        return;
    }
    QVERIFY(!main.isMaximized());
    if (expected.isNull()) {
        QCOMPARE(main.size(), QSize(528, 545));
        const QPoint offset = main.frameGeometry().center() -
                              QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY(offset.manhattanLength() <= 2);
    } else if (expected.size() == QGuiApplication::primaryScreen()->availableGeometry().size()) {
        QCOMPARE(main.size(), expected.size());
    } else {
        QCOMPARE(main.geometry(), expected);
    }
}

void TestAppearance::placementSavedOnClose_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximized") << true;
}

// Closed, the window writes where it stood in its normal state, and whether it was
// maximized; the next window opens there.
void TestAppearance::placementSavedOnClose()
{
    QFETCH(bool, maximized);

    const QRect place(40, 30, 640, 570);
    {
        TfrmMain main;
        main.setGeometry(place);
        if (maximized)
            main.showMaximized();
        else
            main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTRY_COMPARE(main.isMaximized(), maximized);
        QVERIFY(main.close());
    }
    const QString section = QStringLiteral("Window");
    QCOMPARE(ReadIniInteger(settingsPath(), section, QStringLiteral("Left")), place.x());
    QCOMPARE(ReadIniInteger(settingsPath(), section, QStringLiteral("Top")), place.y());
    QCOMPARE(ReadIniInteger(settingsPath(), section, QStringLiteral("Width")), place.width());
    QCOMPARE(ReadIniInteger(settingsPath(), section, QStringLiteral("Height")), place.height());
    QCOMPARE(ReadIniBool(settingsPath(), section, QStringLiteral("Maximized")), maximized);

    TfrmMain next;
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QTRY_COMPARE(next.isMaximized(), maximized);
    QCOMPARE(next.normalGeometry(), place);
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
