// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QPalette;

// Applies the style sheet `fileName` (beside the executable when relative) to the
// application. A missing or unreadable file leaves the standard look and reports nothing.
// The password is accepted for the sake of the call's shape and not used. Returns whether
// a style sheet was applied.
//
// The sheet names its colours by palette role, so it follows the desktop's palette, light or
// dark; a few rules that need a colour worked out from the palette are added to it, and the
// whole is applied again whenever the application's palette changes. Fonts and palettes set
// on a window reach its controls also under the sheet.
int SkinH_AttachEx(const char *fileName, const char *password);

namespace Skin {
// The rules added to the sheet for this palette.
QString paletteRules(const QPalette &palette);
} // namespace Skin
