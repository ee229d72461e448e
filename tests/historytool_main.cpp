// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A history file made or written to from outside the program, for its tests:
//
//   historytool burst FILE   keeps translations one after another until it is killed, and
//                            prints "<n> <id>" for each once it is kept: a test kills it in
//                            the middle and checks that every printed one is in the file
//   historytool fill FILE    keeps the translations read from standard input, one a line:
//                            direction (0 or 1), source, translation and starred (0 or 1),
//                            separated by tabs, oldest first
#include "app/history/HistoryStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int burst(History::Store &store)
{
    for (qint64 n = 0;; ++n) {
        const QString number = QString::number(n);
        const qint64 id = store.record(QStringLiteral("burst ") + number,
                                       QStringLiteral("loạt ") + number, 0);
        std::printf("%lld %lld\n", static_cast<long long>(n), static_cast<long long>(id));
        std::fflush(stdout);
    }
}

int fill(History::Store &store)
{
    QTextStream input(stdin);
    QDateTime time = QDateTime::currentDateTimeUtc().addDays(-2);
    while (!input.atEnd()) {
        const QStringList fields = input.readLine().split(QLatin1Char('\t'));
        if (fields.size() != 4)
            continue;
        time = time.addSecs(37 * 60);
        const qint64 id = store.record(fields[1], fields[2], fields[0].toInt(), time);
        if (fields[3] == QLatin1String("1"))
            store.setStarred({id}, true);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    History::Store store;
    if (store.open(arguments[2]).state != History::Store::State::Open)
        return 1;
    if (arguments[1] == QLatin1String("burst"))
        return burst(store);
    if (arguments[1] == QLatin1String("fill"))
        return fill(store);
    return 2;
}
