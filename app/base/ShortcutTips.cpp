// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/ShortcutTips.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QStringList>
#include <QToolTip>

namespace {

// The keys' text is kept on the button as a dynamic property, so tipOf reads the keys of the
// moment each time the tip shows, and an empty value means the button names no keys.
constexpr char KeysProperty[] = "shortcutTipKeys";

// Shows the tips of the buttons it watches.
class TipFilter final : public QObject
{
public:
    using QObject::QObject;

    // Any event other than a button's tool-tip request passes on untouched (false). A handled
    // request returns true, which keeps Qt from showing the button's plain tip as well.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || event->type() != QEvent::ToolTip)
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           ShortcutTips::tipOf(button), button);
        return true;
    }
};

} // namespace

namespace ShortcutTips {

QString keysText(const QList<QKeySequence> &keys)
{
    QStringList names;
    for (const QKeySequence &key : keys)
        names << key.toString(QKeySequence::NativeText);
    return names.join(QStringLiteral(", "));
}

QString tipOf(const QAbstractButton *button)
{
    QString tip = button->toolTip();
    if (tip.isEmpty()) {
        tip = button->text();
        // Drops each "&" not followed by another, so "&Open" gives "Open" and "Save && Quit" gives
        // "Save & Quit".
        tip.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    }
    const QString keys = button->property(KeysProperty).toString();
    if (keys.isEmpty())
        return tip;
    // A tip "Open" with keys "Ctrl+O" gives "Open (Ctrl+O)". A button with neither tip nor caption
    // shows only the keys.
    return tip.isEmpty() ? keys : tip + QStringLiteral(" (") + keys + u')';
}

void name(QAbstractButton *button, const QList<QKeySequence> &keys)
{
    button->setProperty(KeysProperty, keysText(keys));
    // Only a filter among the direct children counts, so a second call replaces the keys without
    // installing a second filter.
    if (!button->findChild<TipFilter *>(QString(), Qt::FindDirectChildrenOnly))
        button->installEventFilter(new TipFilter(button));
}

} // namespace ShortcutTips
