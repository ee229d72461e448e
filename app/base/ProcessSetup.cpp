// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/ProcessSetup.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

void ignoreFileSizeLimitSignal()
{
#ifdef Q_OS_UNIX
    // Ignored, the signal leaves the write to fail with EFBIG, which the writer reports.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
