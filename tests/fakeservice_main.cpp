// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The fake translation service as a process of its own, for tests that run the whole
// program: it listens on 127.0.0.1, prints "PORT <n>" on its first line, appends each request
// head (and body) to the log file given as its argument, and answers every translation with
// "Bản dịch: " and the text it was sent. With --delays=MS[,MS...] it waits that many
// milliseconds before answering the first request, the second and so on; the last delay
// holds for every request after. With --today it refuses clients as the real service does
// now (gtx with 429 and its "Sorry" page); --today=403 and --today=redirect refuse with a 403
// page or a redirect to the page instead, --today=all refuses every client, and
// --today=first:N only the first N requests.
#include "FakeService.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <QCoreApplication>
#include <QFile>
#include <QUrlQuery>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString logName;
    QList<int> delays;
    std::optional<FakeService::Today> today;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument == QLatin1String("--today") ||
            argument.startsWith(QLatin1String("--today="))) {
            today.emplace();
            const QString how = argument.section(u'=', 1);
            if (how == QLatin1String("403"))
                today->how = FakeService::Refusal::Html403;
            else if (how == QLatin1String("redirect"))
                today->how = FakeService::Refusal::SorryRedirect;
            else if (how == QLatin1String("all"))
                today->refuseAll = true;
            else if (how.startsWith(QLatin1String("first:")))
                today->refuseFirst = how.mid(6).toInt();
        } else if (argument.startsWith(QLatin1String("--delays="))) {
            for (const QString &delay : argument.mid(9).split(u','))
                delays.append(delay.toInt());
        } else {
            logName = argument;
        }
    }

    FakeService service;
    if (!service.listen())
        return 1;
    // Every request is logged, refused ones too: the log shows which clients were asked.
    QObject::connect(&service, &FakeService::requestReceived, &service, [&logName, &service] {
        if (logName.isEmpty())
            return;
        QFile log(logName);
        const FakeService::Request &request = service.requests().constLast();
        if (log.open(QIODevice::Append))
            log.write(request.head + request.body + "\n");
    });
    const auto answer = [&delays, &service](const FakeService::Request &request) {
        const FakeService::Response answer =
            FakeService::Response::translation({QStringLiteral("Bản dịch: ") + request.sentText()});
        if (delays.isEmpty())
            return answer;
        const qsizetype index = std::min(service.requests().size(), delays.size()) - 1;
        return FakeService::Response::late(delays.at(index), answer);
    };
    if (today)
        service.setToday(*today, answer);
    else
        service.setHandler(answer);
    std::printf("PORT %u\n", static_cast<unsigned>(service.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
