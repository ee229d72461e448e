// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program is two executables in one folder. "tranzora" is the front: it links Qt Core and
// Network alone, and does what needs no window (--help, --version, --translate,
// --check-service, the hand-over of a request to the window that runs). Whatever needs more
// (a window, the keyring, an option only the window program knows) is done by
// "tranzora-window" beside it, which the front becomes: the same process, arguments and
// environment, so a launcher's activation token and startup id reach the window.
namespace Launch {

inline constexpr char WindowProgramName[] = "tranzora-window";

// The window program beside this executable (through its real path, /proc/self/exe, as the
// program finds its other files). Needs no application object.
QString windowProgram();

// Replaces this process with the window program, given argv as it is (argv[0] too). Returns
// only when that fails, with the status to end with after saying why on standard error.
int becomeWindowProgram(char *argv[]);

} // namespace Launch
