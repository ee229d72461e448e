// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Applies the style sheet `fileName` (beside the executable when relative) to the
// application. A missing or unreadable file leaves the standard look and reports nothing.
// The password is accepted for the sake of the call's shape and not used. Returns whether
// a style sheet was applied.
int SkinH_AttachEx(const char *fileName, const char *password);
