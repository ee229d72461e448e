#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The front program (tranzora) loads Qt Core and Network and the system's libraries, nothing
of the window's: no widgets or GUI, no database, no D-Bus, no keyring. Its command line and
its hand-over to a running window pay for no other library's loading and relocation.

Reads the NEEDED entries of the executable (readelf -d) and the whole set of libraries the
loader maps for it (ldd), and fails on any library of the window's side.

    check_front_links.py build/bin/tranzora
"""

import re
import subprocess
import sys

# Libraries that only the window program may load.
FORBIDDEN = re.compile(r"Qt6(Widgets|Gui|Sql|DBus|PrintSupport|OpenGL|XcbQpa)|keychain|"
                       r"libdbus-1|libxcb|libX11|libGL\.|libEGL|libOpenGL|libsqlite3")
QT_ALLOWED = {"libQt6Core.so.6", "libQt6Network.so.6"}


def needed(program):
    output = subprocess.run(["readelf", "-d", program], check=True, capture_output=True,
                            text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output)


def loaded(program):
    output = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    return [line.split()[0] for line in output.splitlines() if line.strip()]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    faults = []
    direct = needed(program)
    for name in direct:
        if name.startswith("libQt") and name not in QT_ALLOWED:
            faults.append(f"{program} links {name}")
        elif FORBIDDEN.search(name):
            faults.append(f"{program} links {name}")
    for name in loaded(program):
        if FORBIDDEN.search(name):
            faults.append(f"{program} loads {name}")
    print("NEEDED: " + ", ".join(direct))
    if faults:
        print("\n".join(faults))
        return 1
    print("the front loads Qt Core and Network, and no library of the window's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
