// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screen readers announce every window of the named class as a window (role Window), not
// as the dialog its Qt base class would make it. Call before the first window of the class
// is shown; calling again for the same class adds nothing.
void announceAsWindow(const char *className);
