#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Instructions per Translate beside a bare request of the same text, and per result shown
beside a bare QTextEdit showing the same document, counted by callgrind.

Times of bench_translate move with the load on the machine; instruction counts hardly do.
This runs bench_translate --count=<case>:<runs> under valgrind's callgrind, collecting only
the function that repeats the case on the window's thread (the fake service answers from a
thread of its own and is left out, as a real service's work would be), and prints the
instructions per run and the ratio Translate / bare request; then the same for a result of
each length in English and Vietnamese shown in the result pane (the fake echoes the text, so
a result is as long as its question) against a bare QTextEdit of the pane's size:

    cmake -S . -B build -DTRANZORA_BENCHMARKS=ON
    cmake --build build --target bench_translate
    /usr/bin/python3 bench/translate_instructions.py [--runs 10] [--lengths 5 4000]
        [--shown 1 4000 25000]
"""

import argparse
import os
import subprocess
import tempfile
from pathlib import Path


def count(binary, case, runs, work, collect="*countedRuns*"):
    """Instructions per run of `binary --count=<case>:<runs>` in the functions named collect."""
    out = Path(work) / ("callgrind." + case.replace("/", "-"))
    runtime = Path(work) / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(runtime))
    subprocess.run(["valgrind", "--tool=callgrind", "--quiet", "--collect-atstart=no",
                    f"--toggle-collect={collect}", f"--callgrind-out-file={out}",
                    str(binary), f"--count={case}:{runs}"],
                   check=True, env=env, stdout=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1]) / runs
    raise SystemExit(f"callgrind wrote no totals for {case}")


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", type=Path, default=here.parent / "build" / "bin")
    parser.add_argument("--runs", type=int, default=10, help="runs of each case counted")
    parser.add_argument("--lengths", type=int, nargs="+", default=[5, 4000],
                        help="text lengths (a long one goes in POSTs, as the program sends it)")
    parser.add_argument("--shown", type=int, nargs="+", default=[1, 4000, 25000],
                        help="lengths of the results shown")
    args = parser.parse_args()
    binary = args.bin_dir / "bench_translate"
    print(f"Instructions per run on the window's thread, {args.runs} runs counted each")
    print(f"{'length':>8}{'Translate':>16}{'bare request':>16}{'ratio':>8}")
    with tempfile.TemporaryDirectory(prefix="tranzora-count-") as work:
        for length in args.lengths:
            translate = count(binary, f"translate/{length}", args.runs, work)
            bare = count(binary, f"bare/{length}", args.runs, work)
            print(f"{length:>8}{translate / 1e6:>14.2f} M{bare / 1e6:>14.2f} M"
                  f"{translate / bare:>8.2f}", flush=True)
        print(f"\n{'shown':>12}{'result pane':>16}{'bare QTextEdit':>16}{'ratio':>8}")
        for language, suffix in (("English", ""), ("Vietnamese", "vi")):
            for length in args.shown:
                pane = count(binary, f"show{suffix}/{length}", args.runs, work)
                bare = count(binary, f"bareshow{suffix}/{length}", args.runs, work)
                print(f"{language[:2]} {length:>9}{pane / 1e6:>14.2f} M{bare / 1e6:>14.2f} M"
                      f"{pane / bare:>8.2f}", flush=True)


if __name__ == "__main__":
    main()
