// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Skin.h"

#include "app/base/Theme.h"
#include "app/settings/AppPaths.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPalette>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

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
    // The drop-down arrow is a picture: a light one on a dark field. The base style frames
    // check boxes and radio buttons a shade off the window's colour, too faint to find them
    // by (and lost on a dark window): they get marks of their own, light or dark.
    const bool dark = Theme::isDark(palette.color(QPalette::Active, QPalette::Base));
    if (dark)
        rules +=
            QStringLiteral("QComboBox::down-arrow { image: url(:/icons/combo-arrow-light.png); }\n"
                           "QComboBox::down-arrow:disabled { image: "
                           "url(:/icons/combo-arrow-light-disabled.png); }\n");
    const QString tone = dark ? QStringLiteral("dark") : QStringLiteral("light");
    rules += QStringLiteral(
                 "QCheckBox::indicator:unchecked { image: url(:/icons/check-%1-off.png); }\n"
                 "QCheckBox::indicator:checked { image: url(:/icons/check-%1-on.png); }\n"
                 "QRadioButton::indicator:unchecked { image: url(:/icons/radio-%1-off.png); }\n"
                 "QRadioButton::indicator:checked { image: url(:/icons/radio-%1-on.png); }\n")
                 .arg(tone);
    return rules;
}

} // namespace Skin
