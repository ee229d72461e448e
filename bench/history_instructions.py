#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Instructions per translation with the history on and off, counted by callgrind.

The times of bench_history move with the load on the machine; instruction counts hardly do.
This runs bench_history --count=<on|off>:<runs> under valgrind's callgrind, collecting only
each translation on the window's thread (the fake service answers from a thread of its own
and is left out), and prints the instructions per translation and their ratio. What the
history does while the answer is awaited counts too, though it costs the user no time.

    cmake -S . -B build -DTRANZORA_BENCHMARKS=ON
    cmake --build build --target bench_history
    /usr/bin/python3 bench/history_instructions.py [--runs 20]
"""

import argparse
import tempfile
from pathlib import Path

from translate_instructions import count


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", type=Path, default=here.parent / "build" / "bin")
    parser.add_argument("--runs", type=int, default=20, help="translations counted each way")
    args = parser.parse_args()
    binary = args.bin_dir / "bench_history"
    with tempfile.TemporaryDirectory(prefix="tranzora-count-") as work:
        on = count(binary, "on", args.runs, work, collect="*countedRun*")
        off = count(binary, "off", args.runs, work, collect="*countedRun*")
    print(f"Instructions per translation on the window's thread, {args.runs} counted each way")
    print(f"  history on {on / 1e6:.3f} M, off {off / 1e6:.3f} M, ratio {on / off:.3f}")


if __name__ == "__main__":
    main()
