// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The proxy password lives in the desktop's keyring (the Secret Service), never in the clear
// on disk, wherever a keyring answers. Entries are kept per settings file, so portable copies
// of the program keep theirs apart.
namespace Secrets {

// The stored password; nothing when no keyring answers or it holds none for this file.
std::optional<QString> readProxyPassword(const QString &settingsFile);
// Stores the password (an empty one removes the entry); false when no keyring answers.
bool writeProxyPassword(const QString &settingsFile, const QString &password);

} // namespace Secrets
