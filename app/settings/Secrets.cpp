// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/Secrets.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// Set during static initialisation by the keyring's library, when it is linked in; a constant
// initial value, so that no order of initialisation can overwrite it.
constinit const Secrets::Keyring *g_keyring = nullptr;

} // namespace

namespace Secrets {

bool sessionBusKnown()
{
    // With neither an address nor the per-user bus socket, the D-Bus libraries would try to
    // autolaunch a session bus through X11: a daemon of its own that outlives the program.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

void setKeyring(const Keyring *keyring)
{
    g_keyring = keyring;
}

bool hasKeyring()
{
    return g_keyring != nullptr;
}

bool reachable()
{
    return g_keyring && g_keyring->reachable();
}

std::optional<QString> readSecret(const QString &entry, const QString &settingsFile,
                                  Waiting waiting, bool *silent)
{
    if (silent)
        *silent = false;
    if (!g_keyring)
        return std::nullopt;
    return g_keyring->read(entry, settingsFile, waiting, silent);
}

void writeSecret(const QString &entry, const QString &settingsFile, const QString &secret,
                 QObject *context, std::function<void(bool stored)> done)
{
    if (!g_keyring) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    g_keyring->write(entry, settingsFile, secret, context, std::move(done));
}

} // namespace Secrets
