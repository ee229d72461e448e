// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/frm_Root.h"

#include "app/base/Theme.h"
#include "localization/FontFace.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>

// The icons live in a static library; nothing else would pull them into the program.
// (Outside any namespace: the macro declares the resource's global init function.)
static void initResources()
{
    Q_INIT_RESOURCE(icons);
}

TfrmRoot::TfrmRoot(QWidget *parent, Qt::WindowFlags flags) : TForm(parent, flags)
{
    static const bool resourcesReady = (initResources(), true);
    Q_UNUSED(resourcesReady);
    // Tahoma at a height of 12 pixels is 9 points at 96 dots per inch; where Tahoma is
    // missing, the face that stands in for it (setUpProgramFont).
    QFont face(QStringLiteral("Tahoma"));
    face.setPointSize(9);
    setFont(face);
    FontFace::setFace(this, QStringLiteral("Tahoma"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setProperty(FontCharsetProperty, 0); // the ANSI character set
}

void TfrmRoot::FormCreate(QObject *)
{
    // A panel of another colour than the dialog face paints its own background, instead of
    // showing its parent's through.
    const QColor face = palette().color(QPalette::Window);
    for (QObject *component : Components()) {
        auto *panel = qobject_cast<QFrame *>(component);
        if (panel && panel->metaObject() == &QFrame::staticMetaObject &&
            panel->palette().color(QPalette::Window) != face)
            panel->setAutoFillBackground(true);
    }
}

void TfrmRoot::registerComponents(const QStringList &namesInCreationOrder)
{
    for (const QString &name : namesInCreationOrder) {
        QObject *component = findChild<QObject *>(name);
        Q_ASSERT_X(component, "TfrmRoot", qPrintable(name));
        if (component)
            registerComponent(component);
    }
}

bool TfrmRoot::event(QEvent *event)
{
    // Polished before its controls: they take its font before they are measured and shown.
    if (event->type() == QEvent::Polish) {
        takeWindowFont();
        applyAccentColour();
    }
    return TForm::event(event);
}

void TfrmRoot::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyAccentColour();
    TForm::changeEvent(event);
}

void TfrmRoot::settleLayout()
{
    // Parents first: a layout places its children, and theirs then fill the places.
    QList<QWidget *> widgets{this};
    widgets += findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (QLayout *layout = widget->layout(); layout && (widget == this || !widget->isWindow())) {
            layout->invalidate();
            layout->activate();
        }
    }
}

// A control made while a style sheet is in force starts with the application's font rather
// than its window's, and a desktop theme's fonts for kinds of controls (labels, buttons, the
// status bar) win over a font that a control only inherits. Setting the window's font anew
// hands it down to every control as the window's own; set twice, since setting the font a
// window already has does nothing.
void TfrmRoot::takeWindowFont()
{
    const QFont own = font();
    setFont(QFont());
    setFont(own);
}

void TfrmRoot::applyAccentColour()
{
    const QString sheet = QStringLiteral("color: %1;").arg(Theme::accentColour(palette()).name());
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->property(AccentProperty).toBool() && label->styleSheet() != sheet)
            label->setStyleSheet(sheet);
    }
}

void TfrmRoot::showEvent(QShowEvent *event)
{
    // A window that was given a place before its first showing keeps it.
    if (!m_placed && !parentWidget() && !testAttribute(Qt::WA_Moved)) {
        m_placed = true;
        if (const QScreen *screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    TForm::showEvent(event);
}
