// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/frm_Root.h"

#include <QFrame>
#include <QGuiApplication>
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
    // Tahoma at a height of 12 pixels is 9 points at 96 dots per inch; fontconfig
    // substitutes a face with the same coverage where Tahoma is missing.
    QFont face(QStringLiteral("Tahoma"));
    face.setPointSize(9);
    setFont(face);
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

void TfrmRoot::showEvent(QShowEvent *event)
{
    if (!m_placed && !parentWidget()) {
        m_placed = true;
        if (const QScreen *screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    TForm::showEvent(event);
}
