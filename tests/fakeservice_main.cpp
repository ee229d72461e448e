// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The fake translation service as a process of its own, for tests that run the whole
// program: it listens on 127.0.0.1, prints "PORT <n>" on its first line, appends each request
// head (and body) to the log file given as its argument, and answers every translation with
// "Bản dịch: " and the text it was sent. With --delays=MS[,MS...] it waits that many
// milliseconds before answering the first request, the second and so on; the last delay
// holds for every request after.
#include "FakeService.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString logName;
    QList<int> delays;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--delays="))) {
            for (const QString &delay : argument.mid(9).split(u','))
                delays.append(delay.toInt());
        } else {
            logName = argument;
        }
    }

    FakeService service;
    if (!service.listen())
        return 1;
    service.setHandler([&logName, &delays, &service](const FakeService::Request &request) {
        if (!logName.isEmpty()) {
            QFile log(logName);
            if (log.open(QIODevice::Append))
                log.write(request.head + request.body + "\n");
        }
        const FakeService::Response answer =
            FakeService::Response::translation({QStringLiteral("Bản dịch: ") + request.sentText()});
        if (delays.isEmpty())
            return answer;
        const qsizetype index = std::min(service.requests().size(), delays.size()) - 1;
        return FakeService::Response::late(delays.at(index), answer);
    });
    std::printf("PORT %u\n", static_cast<unsigned>(service.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
