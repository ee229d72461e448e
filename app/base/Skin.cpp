// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Skin.h"

#include "app/base/Icons.h"
#include "app/base/Theme.h"
#include "app/settings/AppPaths.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyleOption>

namespace {

// Draws the marks of check boxes and radio buttons from our own pictures, light or dark by
// the field they are drawn on: the base style frames them a shade off the window's colour,
// too faint to find them by, and lost on a dark window. A sheet rule ("image: url(...)")
// could name the pictures too, but then Qt guesses each file's format by asking every
// image-format plugin in turn, which loads them all, with libtiff and libwebp, before the
// first window shows.
class MarkStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const char *kind = element == PE_IndicatorCheckBox      ? "check"
                           : element == PE_IndicatorRadioButton ? "radio"
                                                                : nullptr;
        // A partly checked box keeps the base style's mark, which says so.
        if (!kind || !option || !(option->state & (State_On | State_Off))) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool dark = Theme::isDark(option->palette.color(QPalette::Active, QPalette::Base));
        const QString name = QStringLiteral("%1-%2-%3")
                                 .arg(QLatin1String(kind), dark ? u"dark" : u"light",
                                      option->state & State_On ? u"on" : u"off");
        auto mark = m_marks.constFind(name);
        if (mark == m_marks.cend())
            mark = m_marks.insert(name, loadIcon(name.toLatin1().constData()));
        mark->paint(painter, option->rect);
    }

    // The pictures' size, in device-independent pixels.
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return MarkSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

private:
    static constexpr int MarkSize = 13;
    mutable QHash<QString, QIcon> m_marks;
};

// Holds the sheet as read and applies it again, with its palette rules worked out anew,
// when the application's palette changes: a style sheet resolves "palette(...)" once, when
// it is applied, and keeps the widgets from taking a new palette on their own.
class AttachedSkin final : public QObject
{
public:
    explicit AttachedSkin(QObject *parent) : QObject(parent) {}

    void attach(const QString &sheet)
    {
        m_sheet = sheet;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A sheet that someone else has put in the skin's place since is left alone.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_applying &&
            qApp->styleSheet() == m_applied)
            apply();
        return false;
    }

private:
    void apply()
    {
        // Applying a sheet can announce a palette change of its own.
        const QScopedValueRollback applying(m_applying, true);
        m_applied = m_sheet + Skin::paletteRules(QGuiApplication::palette());
        qApp->setStyleSheet(m_applied);
    }

    QString m_sheet;
    QString m_applied;
    bool m_applying = false;
};

AttachedSkin *attachedSkin()
{
    static QPointer<AttachedSkin> skin;
    if (!skin) {
        skin = new AttachedSkin(qApp);
        qApp->installEventFilter(skin);
    }
    return skin;
}

} // namespace

int SkinH_AttachEx(const char *fileName, const char *)
{
    const QString name = QString::fromLocal8Bit(fileName);
    QFile sheet(AppPaths::executableFolder() + name);
    if (name.isEmpty() || !sheet.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = sheet.readAll();
    if (text.isEmpty())
        return 0;
    // Without this a sheet cuts a window's controls off from the window's font: a control
    // created under a sheet takes the application's font, and a font the language file gives
    // the window would not reach it.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    if (!dynamic_cast<MarkStyle *>(QApplication::style()))
        QApplication::setStyle(new MarkStyle(QApplication::style()->name()));
    attachedSkin()->attach(QString::fromUtf8(text));
    return 1;
}

namespace Skin {

QString paletteRules(const QPalette &palette)
{
    const QString ring = Theme::focusRingColour(palette).name();
    QString rules = QStringLiteral("\n/* Worked out from the palette */\n"
                                   "QToolButton:focus, QPushButton:focus { border-color: %1; }\n")
                        .arg(ring);
    // The drop-down arrow is a picture: a light one on a dark field. (The marks of check
    // boxes and radio buttons are drawn by the style, MarkStyle.)
    if (Theme::isDark(palette.color(QPalette::Active, QPalette::Base)))
        rules +=
            QStringLiteral("QComboBox::down-arrow { image: url(:/icons/combo-arrow-light.png); }\n"
                           "QComboBox::down-arrow:disabled { image: "
                           "url(:/icons/combo-arrow-light-disabled.png); }\n");
    return rules;
}

} // namespace Skin
