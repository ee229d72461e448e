// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Keeps translations in the history file given, one after another, until it is killed, and
// prints "<n> <id>" for each once it is kept: the test kills it in the middle and checks
// that every printed one is in the file.
#include "app/history/HistoryStore.h"

#include <cstdio>
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    History::Store store;
    if (store.open(QString::fromLocal8Bit(argv[1])).state != History::Store::State::Open)
        return 1;
    for (qint64 n = 0;; ++n) {
        const QString number = QString::number(n);
        const qint64 id =
            store.record(QStringLiteral("burst ") + number, QStringLiteral("loạt ") + number, 0);
        std::printf("%lld %lld\n", static_cast<long long>(n), static_cast<long long>(id));
        std::fflush(stdout);
    }
}
