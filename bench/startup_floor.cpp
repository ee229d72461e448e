// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The floor for the start-up benchmark (bench/startup.py): the least a Qt Widgets program
// with a window like the main one costs to show and paint, two text panes in a window of
// the main window's size. It deliberately does nothing else, so whatever the real program
// spends beyond this is its own.
#include <QApplication>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setObjectName(QStringLiteral("floorWindow"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QTextEdit(&window));
    layout->addWidget(new QTextEdit(&window));
    window.setFixedSize(528, 545);
    window.show();
    return QApplication::exec();
}
