// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Secrets.h"

// Stand-in until the keyring is wired: no keyring answers.
namespace Secrets {

std::optional<QString> readProxyPassword(const QString &)
{
    return std::nullopt;
}

bool writeProxyPassword(const QString &, const QString &)
{
    return false;
}

} // namespace Secrets
