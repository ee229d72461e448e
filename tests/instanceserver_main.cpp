// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The running program's end of the hand-over as a process of its own, for the tests that
// starve it of file descriptors:
//
//   instanceserver PATH LIMIT [SPARE]
//
// lowers its descriptor limit to LIMIT and listens at PATH; with SPARE it then keeps every
// free descriptor but SPARE for itself. It prints "listening <n>" once it listens and
// "request <n>" for each request it takes, n being the descriptors it holds at that moment.
// A connection may wait an hour for its request here, rather than seconds: the descriptors
// that idle connections hold are then freed by the server's limit on them alone.
#include "app/launch/SingleInstance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <QCoreApplication>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Counted without opening anything: /proc/self/fd would need a descriptor of its own.
int openDescriptors()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    int count = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur; ++fd)
        if (::fcntl(int(fd), F_GETFD) != -1)
            ++count;
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: instanceserver PATH LIMIT [SPARE]\n");
        return 2;
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(std::atoi(argv[2]));
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    QCoreApplication app(argc, argv);
    Launch::InstanceServer server;
    server.setRequestWait(std::chrono::hours(1));
    if (server.listen(QString::fromLocal8Bit(argv[1])) !=
        Launch::InstanceServer::Listen::Listening) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 2;
    }
    if (argc > 3) {
        std::vector<int> taken;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
        for (int spare = std::atoi(argv[3]); spare > 0 && !taken.empty(); --spare) {
            ::close(taken.back());
            taken.pop_back();
        }
    }
    QObject::connect(&server, &Launch::InstanceServer::requestReceived, [] {
        std::printf("request %d\n", openDescriptors());
        std::fflush(stdout);
    });
    std::printf("listening %d\n", openDescriptors());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
