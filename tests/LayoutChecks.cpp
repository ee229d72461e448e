// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayoutChecks.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Room Qt's styles leave between a button's icon and its caption.
constexpr int IconSpacing = 4;
// Text is measured in fractions of a pixel: less than half a pixel over its room is rounding.
constexpr qreal Tolerance = 0.5;
// The ink of hinted glyphs comes in whole pixels, rounded outward: up to a pixel more than is
// drawn, and a glyph's anti-aliased edge cut off is not seen as a cut.
constexpr qreal InkTolerance = 1.5;

// A control is a visible widget of this window, not a window itself, that either has a name of its
// own or sits directly in a status bar; unnamed helper widgets are passed over.
bool isControl(const QWidget *widget, const QWidget *window)
{
    if (widget->isWindow() || !widget->isVisibleTo(window))
        return false;
    const QString name = widget->objectName();
    // Names beginning "qt_" are given by Qt to its own inner widgets, which the check leaves to
    // their owners.
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
        return true;
    return qobject_cast<const QStatusBar *>(widget->parentWidget()) != nullptr;
}

// Unnamed widgets are named by class, parent and, for labels, their text, so a report still points
// somewhere; the widget must have a parent.
QString nameOf(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const auto *label = qobject_cast<const QLabel *>(widget);
    return QStringLiteral("%1 in %2%3")
        .arg(QString::fromLatin1(widget->metaObject()->className()),
             widget->parentWidget()->objectName(),
             label ? QStringLiteral(" (\"%1\")").arg(label->text()) : QString());
}

QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QStyleOptionGroupBox groupBoxOption(const QGroupBox *box)
{
    // Filled in the way QGroupBox fills it when painting, so the style gives the same rectangles
    // as on screen.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    // The label and check box sub-controls are requested only when the box has them, since the
    // contents rectangle depends on them.
    if (!box->title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    return option;
}

// The part of container that its controls may take, in its own coordinates.
QRect roomIn(const QWidget *container)
{
    // Group boxes lose their frame and title to the style, so their controls get only the contents
    // rectangle.
    if (const auto *box = qobject_cast<const QGroupBox *>(container)) {
        const QStyleOptionGroupBox option = groupBoxOption(box);
        return box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                            QStyle::SC_GroupBoxContents, box);
    }
    return container->rect();
}

QString overrun(const QString &what, const QRectF &room, qreal over)
{
    return QStringLiteral("%1 does not fit its room of %2x%3 px: %4 px over")
        .arg(what)
        .arg(room.width())
        .arg(room.height())
        .arg(over, 0, 'f', 1);
}

// For a block of text measured by its advance (wrapped or rich text).
QString fits(const QString &what, const QSizeF &needed, const QRectF &room)
{
    // The worse of the two directions is reported. Needing 100.4x22 in a room of 100x20 gives 2 px
    // over, from the height.
    const qreal over = qMax(needed.width() - room.width(), needed.height() - room.height());
    return over > Tolerance ? overrun(what, room, over) : QString();
}

QString withoutMnemonic(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Drops each '&' and keeps the character after it: "Save && &Quit" shows as "Save & Quit";
        // a final lone '&' stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i; // "&&" shows one "&"
        text += caption[i];
    }
    return text;
}

// One line of a caption as a style draws it: its advance placed in room by the alignment (a
// centred line too wide for its room overhangs both sides), after lead pixels of icon and
// spacing that go with it; what the user sees cut is the glyphs' ink outside the room.
QString lineProblem(const QString &what, const QFont &font, const QString &text, const QRectF &room,
                    Qt::Alignment alignment, qreal lead = 0)
{
    const QFontMetricsF metrics(font);
    // The advance decides where the line is placed; the tight bounding box, taken from the pen
    // start, decides where ink lands.
    const qreal advance = metrics.horizontalAdvance(text);
    const QRectF ink = metrics.tightBoundingRect(text);
    // Centred in a room at 0 that is 100 px wide, with 20 px of icon and a 60 px advance, the icon
    // starts at 10 and the text at 30, ending at 90.
    qreal start = room.left();
    if (alignment & Qt::AlignHCenter)
        start += (room.width() - lead - advance) / 2;
    else if (alignment & Qt::AlignRight)
        start += room.width() - lead - advance;
    start += lead;
    // Positive when ink passes either edge; the larger overhang is the one measured.
    const qreal inkOver =
        std::max(room.left() - (start + ink.left()), start + ink.right() - room.right());
    // The font's full line height must fit the room's height, whatever glyphs the text uses.
    const qreal heightOver = metrics.height() - room.height();
    if (inkOver <= InkTolerance && heightOver <= Tolerance)
        return {};
    return overrun(what, room, std::max(inkOver, heightOver));
}

QString labelProblem(const QLabel *label)
{
    const QString text = label->text();
    // Empty labels and those showing a movie or pixmap have no text drawn to measure.
    if (text.isEmpty() || label->movie() || !label->pixmap().isNull())
        return {};
    const int margin = label->margin();
    // The margin narrows every side; the indent is taken from the width only.
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label->indent() > 0)
        room.setWidth(room.width() - label->indent());
    const QString what = QStringLiteral("the text \"%1\"").arg(text);

    // Auto-format labels count as rich when Qt would render them as rich text.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        // Without its default margin the document measures only the text, as the label draws it.
        document.setDocumentMargin(0);
        document.setDefaultFont(label->font());
        document.setHtml(text);
        // Wrapped rich text is laid out at the room's width, so overflow then shows as extra
        // height or an overlong word.
        if (label->wordWrap())
            document.setTextWidth(room.width());
        return fits(what, QSizeF(document.idealWidth(), document.size().height()), room);
    }
    // A label draws "&" as a mnemonic only when it names another control.
    const bool mnemonic = label->buddy() != nullptr;
    // Wrapped or multi-line plain text is measured as a whole block by its advance, not by its
    // ink.
    if (label->wordWrap() || text.contains(u'\n')) {
        const QFontMetricsF metrics(label->font());
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) |
                          (mnemonic ? Qt::TextShowMnemonic : 0);
        return fits(what, metrics.boundingRect(room, flags, text).size(), room);
    }
    // Mnemonic '&' characters are only removed for labels that have a buddy, since only those draw
    // them as underlines.
    return lineProblem(what, label->font(), mnemonic ? withoutMnemonic(text) : text, room,
                       label->alignment());
}

QString buttonProblem(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return {};
    // Icon-only tool buttons draw no caption, so their text is not measured.
    if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
    }
    // The option mirrors what the button passes to its style, so the contents rectangle is the one
    // used when painting.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    const QString what = QStringLiteral("the caption \"%1\"").arg(option.text);
    const QString text = withoutMnemonic(option.text);
    // An icon shifts the caption by its width plus the spacing Qt's styles leave.
    const qreal lead = option.icon.isNull() ? 0 : option.iconSize.width() + IconSpacing;
    QStyle *style = button->style();
    // Check boxes and radio buttons draw their caption left-aligned in their contents rectangle,
    // after the indicator.
    if (qobject_cast<const QCheckBox *>(button))
        return lineProblem(what, button->font(), text,
                           style->subElementRect(QStyle::SE_CheckBoxContents, &option, button),
                           Qt::AlignLeft, lead);
    if (qobject_cast<const QRadioButton *>(button))
        return lineProblem(what, button->font(), text,
                           style->subElementRect(QStyle::SE_RadioButtonContents, &option, button),
                           Qt::AlignLeft, lead);
    // Flat, menu, auto-default and default buttons can get different margins from the style, so
    // these features must be set before asking for the rectangle.
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
    }
    // Push and tool buttons centre their icon and caption together.
    return lineProblem(what, button->font(), text,
                       style->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                       Qt::AlignHCenter, lead);
}

QString groupBoxProblem(const QGroupBox *box)
{
    if (box->title().isEmpty())
        return {};
    const QStyleOptionGroupBox option = groupBoxOption(box);
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QString what = QStringLiteral("the title \"%1\"").arg(box->title());
    // A title placed partly outside the box is reported as such, and its text is not measured
    // further.
    if (!box->rect().contains(label))
        return QStringLiteral("%1 %2 reaches outside the box %3")
            .arg(what, describe(label), describe(box->rect()));
    return lineProblem(what, box->font(), withoutMnemonic(box->title()), label, Qt::AlignLeft);
}

QString tabsProblem(const QTabWidget *tabs)
{
    const QTabBar *bar = tabs->tabBar();
    QStringList found;
    // The tab bar must lie within its tab widget; its tabs are checked either way.
    if (!tabs->rect().contains(bar->geometry()))
        found << QStringLiteral("the tab bar %1 reaches outside %2")
                     .arg(describe(bar->geometry()), describe(tabs->rect()));
    for (int i = 0; i < bar->count(); ++i) {
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = bar->tabRect(i);
        option.text = bar->tabText(i);
        option.icon = bar->tabIcon(i);
        option.iconSize = bar->iconSize();
        option.shape = bar->shape();
        option.documentMode = bar->documentMode();
        const QString what = QStringLiteral("the tab \"%1\"").arg(option.text);
        // A tab rectangle outside the bar is reported instead of measuring its text, since its
        // room would mean nothing.
        if (!bar->rect().contains(option.rect)) {
            found << QStringLiteral("%1 %2 reaches outside the tab bar %3")
                         .arg(what, describe(option.rect), describe(bar->rect()));
            continue;
        }
        // The style's text rectangle already leaves out the tab's icon and buttons, so no lead is
        // passed.
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        const QString problem =
            lineProblem(what, bar->font(), withoutMnemonic(option.text), room, Qt::AlignHCenter);
        if (!problem.isEmpty())
            found << problem;
    }
    return found.join(QLatin1String("; "));
}

QString comboProblem(const QComboBox *combo)
{
    QStringList found;
    // Each entry is measured as if it were the current one, so a long entry shows even when
    // another is selected.
    for (int i = 0; i < combo->count(); ++i) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        option.currentText = combo->itemText(i);
        option.currentIcon = combo->itemIcon(i);
        option.iconSize = combo->iconSize();
        // The style draws the entry one pixel in from either side of the field.
        const QRect room =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .adjusted(1, 0, -1, 0);
        // An icon beside the entry takes its width plus the spacing from the text's room.
        const qreal lead = option.currentIcon.isNull() ? 0 : option.iconSize.width() + IconSpacing;
        const QString problem =
            lineProblem(QStringLiteral("the entry \"%1\"").arg(option.currentText), combo->font(),
                        option.currentText, room, Qt::AlignLeft, lead);
        if (!problem.isEmpty())
            found << problem;
    }
    return found.join(QLatin1String("; "));
}

} // namespace

namespace LayoutChecks {

// The first matching type wins; any other widget has no text to measure and gives an empty string.
QString textProblem(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return labelProblem(label);
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return buttonProblem(button);
    if (const auto *box = qobject_cast<const QGroupBox *>(control))
        return groupBoxProblem(box);
    if (const auto *tabs = qobject_cast<const QTabWidget *>(control))
        return tabsProblem(tabs);
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return comboProblem(combo);
    return {};
}

// Each control is checked against the room of its nearest control ancestor, or the window, and for
// text that does not fit; then every pair of controls sharing a container is checked for overlap.
QStringList problems(const QWidget *window)
{
    QStringList found;
    // The controls of each container, with their rectangles in its coordinates.
    QMap<const QWidget *, QList<QPair<const QWidget *, QRect>>> byContainer;
    // findChildren is recursive, so controls nested in unnamed widgets are still reached.
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!isControl(widget, window))
            continue;
        const QWidget *container = widget->parentWidget();
        // Unnamed widgets in between are skipped, so a control's container is the nearest named
        // ancestor, or the window.
        while (container != window && !isControl(container, window))
            container = container->parentWidget();
        // Mapped into the container's coordinates, through any unnamed widgets between them.
        const QRect rect(widget->mapTo(container, QPoint(0, 0)), widget->size());
        byContainer[container].append({widget, rect});

        // Containment is in the container's room: for a group box that excludes its frame and
        // title.
        const QRect room = roomIn(container);
        if (!room.contains(rect))
            found << QStringLiteral("%1 %2 reaches outside %3 %4")
                         .arg(nameOf(widget), describe(rect),
                              container == window ? QStringLiteral("the window")
                                                  : nameOf(container),
                              describe(room));
        // A control's own text is checked even when its rectangle already failed.
        const QString text = textProblem(widget);
        if (!text.isEmpty())
            found << nameOf(widget) + QLatin1String(": ") + text;
    }
    // Only controls of the same container are compared; rectangles that merely touch at an edge do
    // not intersect and are not reported.
    for (const auto &siblings : std::as_const(byContainer))
        for (qsizetype i = 0; i < siblings.size(); ++i)
            for (qsizetype j = i + 1; j < siblings.size(); ++j)
                if (siblings[i].second.intersects(siblings[j].second))
                    found << QStringLiteral("%1 %2 overlaps %3 %4")
                                 .arg(nameOf(siblings[i].first), describe(siblings[i].second),
                                      nameOf(siblings[j].first), describe(siblings[j].second));
    return found;
}

} // namespace LayoutChecks
