// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QString>
#include <utility>

class QObject;

// The proxy password and the engine's API key live in the desktop's keyring (the Secret
// Service), never in the clear on disk, wherever a keyring answers. Each secret has an entry of
// its own, kept per settings file, so portable copies of the program keep theirs apart.
namespace Secrets {

// The names of the entries.
inline constexpr char ProxyPassword[] = "proxy-password";
inline constexpr char EngineApiKey[] = "engine-api-key";

// Whether a keyring may be asked at all: a session bus is there, and the user has not declined
// the keyring's prompt in this run.
bool reachable();

// How long a read waits for the keyring's answer. D-Bus gives up on a silent keyring only
// after 25 s per call; a window must not look frozen that long. A locked keyring whose prompt
// the user is still typing into counts as silent: the next read asks again.
inline constexpr std::chrono::seconds ReadWait{5};

// How a read waits: in a local event loop that lets the windows paint but drops no input
// and takes none (WithoutInput), or one that passes every event on (AllEvents), for a window
// that holds its input back itself while it waits (see BusyInput) and may be closed
// meanwhile.
enum class Waiting
{
    WithoutInput,
    AllEvents,
};

// The stored secret of the entry; nothing when no keyring answers within ReadWait (then
// *silent, when given, is set) or it holds none for this file.
std::optional<QString> readSecret(const QString &entry, const QString &settingsFile,
                                  Waiting waiting = Waiting::WithoutInput, bool *silent = nullptr);
inline std::optional<QString> readProxyPassword(const QString &settingsFile,
                                                Waiting waiting = Waiting::WithoutInput,
                                                bool *silent = nullptr)
{
    return readSecret(QLatin1String(ProxyPassword), settingsFile, waiting, silent);
}

// How long a write waits for the keyring's answer. A locked keyring may ask the user for its
// password first; a keyring that is slower than this counts as one that did not answer.
inline constexpr std::chrono::seconds WriteWait{5};

// Hands the secret to the keyring (an empty one removes the entry) and returns at once,
// while the event loop runs on. done runs once, in context's thread: true when the keyring
// stored it, false when it refused, when it gave no answer within WriteWait (an answer after
// that is not looked at), or at once when no keyring is reachable. Nothing runs once context
// is gone.
void writeSecret(const QString &entry, const QString &settingsFile, const QString &secret,
                 QObject *context, std::function<void(bool stored)> done);
inline void writeProxyPassword(const QString &settingsFile, const QString &password,
                               QObject *context, std::function<void(bool stored)> done)
{
    writeSecret(QLatin1String(ProxyPassword), settingsFile, password, context, std::move(done));
}

// Whether a session bus is to be had at all: an address in the environment, or the user's bus
// socket in the runtime folder. Without one, no keyring can answer.
bool sessionBusKnown();

// The keyring that answers the calls above. Linking the desktop keyring's library (app/secrets,
// tz_secrets) into a program puts its own in place before main(); a program without it reaches
// no keyring, as a desktop without one.
struct Keyring
{
    bool (*reachable)();
    std::optional<QString> (*read)(const QString &entry, const QString &settingsFile,
                                   Waiting waiting, bool *silent);
    void (*write)(const QString &entry, const QString &settingsFile, const QString &secret,
                  QObject *context, std::function<void(bool stored)> done);
};
void setKeyring(const Keyring *keyring);
// Whether a keyring's library was linked in.
bool hasKeyring();

} // namespace Secrets
