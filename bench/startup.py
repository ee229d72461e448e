#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up benchmark: the program against two floors, a bare Widgets window
(bench_startup_floor) and minimal_full (bench_startup_minimal_full: a main window with two
text panes and a button, linking the network and printing modules and holding a network
manager).

Measures, for the three programs in the same run and in turn, the time from process start
to the main window shown and painted, and the resident memory once that first showing has
settled. Prints medians (min/max) and the ratios program/floor. Run it by hand:

    cmake -S . -B build -DTRANZORA_BENCHMARKS=ON
    cmake --build build --target tranzora bench_startup_floor bench_startup_minimal_full
    /usr/bin/python3 bench/startup.py [--runs 15] [--warmup 2] [--settle-ms 500] \
        [--instruction-runs 3]

Times and memory move with the load on the machine; instruction counts hardly do. So each
program also runs --instruction-runs times under valgrind's callgrind, stopped by SIGTERM at
the same first paint, and the median count of instructions it executed up to there is
printed beside the times (0 leaves this out; valgrind is the Debian package valgrind).

"Shown and painted" is taken from Qt's own logging, so neither program carries code for
it: with the category qt.widgets.painting at info level, the widget repaint manager logs
"Flushing <region> of <window>" just before it hands the first fully painted backing store
to the window system, and it only paints a window once the X server has exposed it. The
line carries a CLOCK_MONOTONIC stamp (%{time boot}, milliseconds), the clock of
time.monotonic() here, so the child's own clock dates the event and a busy parent cannot
delay it. The log costs the program a little more than the floor (one line per painted
widget: about 2% more instructions for the program), so the time ratio errs on the high side.

Pss depends on what else on the machine maps the same libraries; VmRSS is the steadier of
the two. Compare figures within one run only: these machines are noisy.

Both programs run under one Xvfb that this script starts and stops, each from its own copy
in a temporary folder (the program with its resource library, skin, languages and a
settings file), so nothing is written into the build tree.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

MARK = "@@"
# The first flush of a top-level window; "Flushing top level ..." is logged before painting
# has finished, so it is not the one.
FLUSH_RE = re.compile(r"^@@\s*(\d+)\.(\d{3}) qt\.widgets\.painting Flushing QRegion\(")

SETTINGS = """[General]
Direction=0
AutoPaste=0
AutoCopy=0
DisplayLanguage=English

[Connection]
NoProxy=1
"""

PROGRAM_FILES = ("tranzora", "tranzora-window", "QuillorySys.DLL", "aero.she")


class RunError(RuntimeError):
    pass


def parse_args():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", type=Path, default=here.parent / "build" / "bin",
                        help="folder with tranzora and bench_startup_floor (default: build/bin)")
    parser.add_argument("--runs", type=int, default=15, help="measured runs of each program")
    parser.add_argument("--warmup", type=int, default=2, help="unmeasured runs of each first")
    parser.add_argument("--settle-ms", type=int, default=500,
                        help="wait after the first paint before reading memory")
    parser.add_argument("--timeout", type=float, default=20.0,
                        help="seconds a program may take to paint before the run fails")
    parser.add_argument("--keep-going", action="store_true",
                        help="leave out a failed run instead of stopping")
    parser.add_argument("--instruction-runs", type=int, default=3,
                        help="runs of each program under callgrind to count instructions "
                             "to the first paint (0: none)")
    parser.add_argument("-v", "--verbose", action="store_true", help="print every run")
    return parser.parse_args()


def start_xvfb():
    """Starts Xvfb on a free display it picks itself; returns (process, display)."""
    if not shutil.which("Xvfb"):
        raise SystemExit("Xvfb is not installed (Debian package xvfb)")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number.isdigit():
        stop(xvfb)
        raise SystemExit("Xvfb did not start")
    return xvfb, ":" + number


def stop(process, grace=5.0):
    """Ends a process of ours by its PID and reaps it (process 1 here reaps nothing)."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def prepare(work, bin_dir):
    """Copies the programs into their own folders under work; returns {name: executable}."""
    floors = {"floor": bin_dir / "bench_startup_floor",
              "minimal_full": bin_dir / "bench_startup_minimal_full"}
    for needed in [bin_dir / f for f in PROGRAM_FILES] + list(floors.values()):
        if not needed.exists():
            raise SystemExit(f"missing {needed}: build the targets tranzora, "
                             "bench_startup_floor and bench_startup_minimal_full first "
                             "(configured with -DTRANZORA_BENCHMARKS=ON)")
    program_dir = work / "tranzora"
    program_dir.mkdir()
    for name in PROGRAM_FILES:
        shutil.copy2(bin_dir / name, program_dir / name)
    for folder in ("Languages", "modules"):
        if (bin_dir / folder).is_dir():
            shutil.copytree(bin_dir / folder, program_dir / folder)
    (program_dir / "Tranzora.ini").write_text(SETTINGS)

    executables = {"tranzora": program_dir / "tranzora"}
    for name, source in floors.items():
        folder = work / name
        folder.mkdir()
        shutil.copy2(source, folder / source.name)
        executables[name] = folder / source.name
    return executables


def child_environment(work, display):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("QT_", "QML", "DBUS_", "XDG_RUNTIME_DIR", "LD_DEBUG"))}
    runtime = work / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env.update({
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        # A bus address that leads nowhere: no stray dbus-daemon is launched, and both
        # programs go without the accessibility bridge alike.
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + str(work / "no-session-bus"),
        "XDG_RUNTIME_DIR": str(runtime),
        "QT_LOGGING_RULES": "*.debug=false;qt.widgets.painting.info=true",
        "QT_MESSAGE_PATTERN": MARK + "%{time boot} %{category} %{message}",
    })
    return env


def read_memory(pid):
    """VmRSS and, where the kernel has smaps_rollup, Pss, both in KiB (None if absent)."""
    def field(path, key):
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith(key):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    return field(f"/proc/{pid}/status", "VmRSS:"), field(f"/proc/{pid}/smaps_rollup", "Pss:")


def run_once(executable, env, settle_ms, timeout, count_file=None):
    """One start: returns (ms to the first flush, VmRSS KiB, Pss KiB). With count_file, the
    program runs under callgrind, which writes its counts there when the program ends at the
    first flush; the time and memory then mean nothing."""
    flushed = threading.Event()
    stamp = []
    other = []

    command = [str(executable)]
    if count_file is not None:
        # tranzora becomes the window program (execv): the count follows it there, and the
        # counts written are the window program's, from its own start; the front's few
        # million before the exec are left out.
        command = ["valgrind", "--tool=callgrind", "--quiet", "--trace-children=yes",
                   f"--callgrind-out-file={count_file}"] + command
        settle_ms = 0
    start = time.monotonic()
    child = subprocess.Popen(command, cwd=executable.parent, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, errors="replace")

    def drain():
        # Keeps reading to the end, so a chatty child never blocks on a full pipe.
        for line in child.stderr:
            if not flushed.is_set():
                match = FLUSH_RE.match(line)
                if match:
                    stamp.append(int(match.group(1)) + int(match.group(2)) / 1000.0)
                    flushed.set()
            if " qt.widgets.painting " not in line and len(other) < 20:
                other.append(line.rstrip())

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    try:
        deadline = start + timeout
        while not flushed.wait(0.05):
            if child.poll() is not None or time.monotonic() > deadline:
                reader.join(1)
                code = child.poll()
                why = f"exited with {code}" if code is not None else f"no paint in {timeout} s"
                raise RunError(f"{executable.name}: {why}\n  " + "\n  ".join(other))
        elapsed_ms = (stamp[0] - start) * 1000.0
        time.sleep(max(0.0, stamp[0] + settle_ms / 1000.0 - time.monotonic()))
        if child.poll() is not None:
            raise RunError(f"{executable.name}: exited with {child.returncode} after painting")
        rss, pss = read_memory(child.pid)
    finally:
        # Under callgrind, SIGTERM ends the program where it is and the counts are written.
        stop(child, grace=60.0 if count_file is not None else 5.0)
        reader.join(5)
    return elapsed_ms, rss, pss


def count_instructions(executable, env, timeout, count_file):
    """Instructions the program executes to its first paint, counted by callgrind."""
    run_once(executable, env, 0, timeout, count_file)
    with open(count_file) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RunError(f"{executable.name}: callgrind wrote no totals")


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def main():
    args = parse_args()
    if args.runs < 1 or args.warmup < 0:
        raise SystemExit("--runs must be at least 1 and --warmup not negative")
    names = ("floor", "minimal_full", "tranzora")
    results = {name: {"ms": [], "rss": [], "pss": [], "ir": []} for name in names}
    if args.instruction_runs > 0 and not shutil.which("valgrind"):
        raise SystemExit("valgrind is not installed (Debian package valgrind); "
                         "or give --instruction-runs 0")
    failures = 0

    with tempfile.TemporaryDirectory(prefix="tranzora-startup-") as tmp:
        work = Path(tmp)
        executables = prepare(work, args.bin_dir.resolve())
        xvfb, display = start_xvfb()
        try:
            env = child_environment(work, display)
            total = args.warmup + args.runs
            for i in range(total):
                measured = i >= args.warmup
                # Rotate which program goes first, so none always follows another.
                order = names[i % len(names):] + names[:i % len(names)]
                for name in order:
                    try:
                        ms, rss, pss = run_once(executables[name], env, args.settle_ms,
                                                args.timeout)
                    except RunError as error:
                        if not args.keep_going:
                            raise SystemExit(f"run {i + 1} failed: {error}")
                        print(f"run {i + 1} failed, left out: {error}", file=sys.stderr)
                        failures += 1
                        continue
                    if args.verbose:
                        label = f"run {i + 1 - args.warmup}" if measured else "warm-up"
                        print(f"{label:>8} {name:>9}: {ms:7.1f} ms  VmRSS {rss} KiB  "
                              f"Pss {pss} KiB", flush=True)
                    if measured:
                        results[name]["ms"].append(ms)
                        results[name]["rss"].append(rss)
                        results[name]["pss"].append(pss)
            for i in range(args.instruction_runs):
                for name in names:
                    count_file = work / f"callgrind.{name}.{i}"
                    try:
                        ir = count_instructions(executables[name], env, args.timeout * 20,
                                                count_file)
                    except (RunError, OSError) as error:
                        if not args.keep_going:
                            raise SystemExit(f"counting run {i + 1} failed: {error}")
                        print(f"counting run {i + 1} failed, left out: {error}",
                              file=sys.stderr)
                        continue
                    if args.verbose:
                        print(f"count {i + 1} {name:>12}: {ir / 1e6:.1f} M instructions",
                              flush=True)
                    results[name]["ir"].append(ir)
        finally:
            stop(xvfb)

    print(f"Start-up to first paint and memory {args.settle_ms} ms later; "
          f"{args.runs} runs each after {args.warmup} warm-up runs, in turn, one Xvfb; "
          f"instructions from {args.instruction_runs} callgrind runs each"
          + (f"; {failures} failed runs left out" if failures else ""))
    rows = (("ms", "time to shown and painted", "ms", 1.0),
            ("ir", "instructions to first paint", "M", 1e6),
            ("rss", "VmRSS", "MiB", 1024.0),
            ("pss", "Pss", "MiB", 1024.0))
    print(f"{'':28}{'floor median (min-max)':>30}{'minimal_full median (min-max)':>32}"
          f"{'tranzora median (min-max)':>30}{'/floor':>8}{'/full':>7}")
    verdicts = []
    for key, title, unit, scale in rows:
        floor = summary(results["floor"][key])
        full = summary(results["minimal_full"][key])
        program = summary(results["tranzora"][key])
        if floor is None or full is None or program is None:
            print(f"{title:28}{'not available':>30}")
            continue

        def cell(s):
            return f"{s[0] / scale:.1f} ({s[1] / scale:.1f}-{s[2] / scale:.1f}) {unit}"

        ratio_floor = program[0] / floor[0]
        ratio_full = program[0] / full[0]
        print(f"{title:28}{cell(floor):>30}{cell(full):>32}{cell(program):>30}"
              f"{ratio_floor:>8.2f}{ratio_full:>7.2f}")
        if key != "pss":
            verdicts.append((title, ratio_full))
    print("Goal: tranzora within 1.3 x minimal_full in time and memory: " +
          ", ".join(f"{t} {'met' if r <= 1.3 else 'NOT met'}" for t, r in verdicts))

if __name__ == "__main__":
    main()
