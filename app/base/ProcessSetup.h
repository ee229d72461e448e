// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program sets up for its own process before anything else runs.

// A write past the file size limit (ulimit -f) must fail like a full disk, with an error the
// save reports, instead of ending the program and taking the panes' texts with it.
void ignoreFileSizeLimitSignal();
