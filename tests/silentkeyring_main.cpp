// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A Secret Service that never answers, like a locked keyring whose prompt nobody sees: on the
// session bus it owns the service's name and takes every call to any of its objects, without
// a reply or an error. Prints "READY" once it owns the name, and counts the calls it took on
// standard error as they come.
#include <cstdio>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace {

class Silent final : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        std::fprintf(stderr, "silentkeyring: took %s.%s on %s\n", qPrintable(message.interface()),
                     qPrintable(message.member()), qPrintable(message.path()));
        return true; // handled: QtDBus sends no reply of its own
    }

    QString introspect(const QString &) const override { return {}; }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Silent silent;
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fprintf(stderr, "silentkeyring: cannot take the Secret Service's name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
