// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <QString>

// The selection as a start of the program reads it on a Wayland desktop, to hand it to the
// running window. A Wayland compositor gives the selection only to the window with the
// keyboard, and the running window may have to stay behind another one: the start asks
// `wl-paste` (wl-clipboard), which takes the selection as a client of its own, instead.
namespace Launch {

// Whether this start runs on a Wayland desktop: WAYLAND_DISPLAY names its compositor.
bool onWayland();

// The primary selection, or the clipboard where the compositor has no primary selection,
// as text. Empty when wl-paste says that nothing (or nothing textual) is selected. Nothing
// when it cannot tell: wl-paste is missing, fails otherwise, or gives no answer within
// `wait` for each of its runs (then the window reads the selection itself).
std::optional<QString> readWaylandSelection(std::chrono::milliseconds wait);

} // namespace Launch
