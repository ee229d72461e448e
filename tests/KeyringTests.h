// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// For tests that run_with_keyring.py starts against a keyring of their own: why that keyring
// is missing, when it is. CI installs everything a keyring needs, so there a keyring that did
// not start is a fault to see (fail), not a reason to test less.
struct KeyringAbsence
{
    QString reason; // empty: the keyring is there
    bool fail = false;
};

inline KeyringAbsence keyringAbsence(const QString &kind)
{
    const QString reason = qEnvironmentVariable("TRANZORA_TEST_KEYRING_SKIP");
    if (reason.isEmpty())
        return {};
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        return {QStringLiteral("CI=true, and the %1 keyring could not be started: %2")
                    .arg(kind, reason),
                true};
    return {QStringLiteral("No %1 keyring could be started: %2").arg(kind, reason), false};
}

// In initTestCase(): skips, or fails under CI, when the keyring is missing.
#define REQUIRE_TEST_KEYRING(kind)                                                                 \
    do {                                                                                           \
        const KeyringAbsence absence = keyringAbsence(QStringLiteral(kind));                       \
        if (absence.fail)                                                                          \
            QFAIL(qPrintable(absence.reason));                                                     \
        if (!absence.reason.isEmpty())                                                             \
            QSKIP(qPrintable(absence.reason));                                                     \
    } while (false)
