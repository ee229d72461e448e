// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history's inbox, a line at a time: whatever a line holds (one cut short by a full disk,
// one another program wrote), reading it never fails in any other way than by giving nothing,
// and an arrival read from it is written again as a line that reads back as the same arrival.
#include "app/historyinbox/HistoryInbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<History::Arrival> arrival = History::decodeArrival(line);
    if (!arrival || !arrival->at.isValid())
        return 0;
    const std::optional<History::Arrival> again =
        History::decodeArrival(History::encodeArrival(*arrival).chopped(1));
    if (!again || !(*again == *arrival)) {
        std::fprintf(stderr, "an arrival does not read back as itself\n");
        std::abort();
    }
    return 0;
}
