// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QString>

class QObject;

// The proxy password lives in the desktop's keyring (the Secret Service), never in the clear
// on disk, wherever a keyring answers. Entries are kept per settings file, so portable copies
// of the program keep theirs apart.
namespace Secrets {

// Whether a keyring may be asked at all: a session bus is there, and the user has not declined
// the keyring's prompt in this run.
bool reachable();

// The stored password; nothing when no keyring answers or it holds none for this file.
std::optional<QString> readProxyPassword(const QString &settingsFile);

// How long a write waits for the keyring's answer. A locked keyring may ask the user for its
// password first; a keyring that is slower than this counts as one that did not answer.
inline constexpr std::chrono::seconds WriteWait{5};

// Hands the password to the keyring (an empty one removes the entry) and returns at once,
// while the event loop runs on. done runs once, in context's thread: true when the keyring
// stored it, false when it refused, when it gave no answer within WriteWait (an answer after
// that is not looked at), or at once when no keyring is reachable. Nothing runs once context
// is gone.
void writeProxyPassword(const QString &settingsFile, const QString &password, QObject *context,
                        std::function<void(bool stored)> done);

} // namespace Secrets
