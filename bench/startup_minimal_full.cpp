// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The second floor of the start-up benchmark (bench/startup.py): a main window with two text
// panes and a button that links the network and printing modules as the program does and
// holds a network manager. It costs what any program of this kind pays for its libraries and
// window; the program's start-up is measured against this as well as against the bare floor.
#include <QApplication>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Holds the network manager as the program's client does; nothing is sent.
    QNetworkAccessManager network;
    // Keeps the printing module linked without touching a printer.
    volatile auto printerInfo = &QPrinterInfo::availablePrinterNames;
    Q_UNUSED(printerInfo);

    QMainWindow window;
    window.setObjectName(QStringLiteral("minimalFullWindow"));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QTextEdit(central));
    layout->addWidget(new QTextEdit(central));
    layout->addWidget(new QPushButton(QStringLiteral("&Translate"), central));
    window.setCentralWidget(central);
    window.resize(528, 545);
    window.show();
    return QApplication::exec();
}
