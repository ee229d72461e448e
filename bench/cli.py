#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Command-line benchmark: the starts that need no window of their own, against curl fetching
the same URL: `tranzora --translate` one word, and the hand-over of `--selection` and
`--history` to a window that runs.

All fetch or hand over from a portable copy of the program in a temporary folder, with no
display for the starts measured: its Tranzora.ini points ServiceURL at the loopback fake
service (build/bin/fakeservice), and curl fetches the very GET URL the program sends. The
hand-overs go to the copy's own window program, started first on the offscreen platform. The
starts run in the same run and alternating with curl. Prints a table: for each start and for
curl, one run's instruction count (perf where it counts them, else valgrind's callgrind, which
the noise of a shared machine does not move), the median wall time from process start to its
end and the median peak resident memory (GNU time's), and each start's
ratios to curl; the goal is 1.2 x curl in all three. --program runs another build of the
program (a copy of an older build, say) for a figure to compare with. Run it by hand:

    cmake --build build --target tranzora fakeservice
    /usr/bin/python3 bench/cli.py [--runs 30] [--warmup 3] [--text Hello]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

GOAL = 1.2
TIME = "/usr/bin/time"  # GNU time (Debian package time)
# What a window program needs beside it to start.
WINDOW_FILES = ("tranzora-window", "QuillorySys.DLL", "aero.she")


def parse_args():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", type=Path, default=here.parent / "build" / "bin",
                        help="folder with tranzora and fakeservice (default: build/bin)")
    parser.add_argument("--program", default="tranzora",
                        help="the executable in --bin-dir to start (default: tranzora; "
                             "tranzora-window does it all in the window program)")
    parser.add_argument("--runs", type=int, default=30, help="measured runs of each")
    parser.add_argument("--warmup", type=int, default=3, help="unmeasured runs of each first")
    parser.add_argument("--text", default="Hello", help="the text to translate")
    parser.add_argument("--no-instructions", action="store_true",
                        help="skip the instruction counts")
    return parser.parse_args()


def query_value(text):
    """The program's encoding of the text in the query (see translation/Request.cpp)."""
    kept = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*@._-$!'()")
    out = []
    for byte in text.encode():
        if byte in kept:
            out.append(chr(byte))
        elif byte == 0x20:
            out.append("+")
        else:
            out.append(f"%{byte:02X}")
    return "".join(out)


def measure(command, env, peak_file):
    """Wall seconds and peak resident KiB of one run; the run must end with status 0.

    The peak comes from GNU time, which starts the command itself: a child of this script
    would count the memory of the Python process it was forked from (ru_maxrss keeps the peak
    from before exec), and every start would weigh the same."""
    started = time.perf_counter()
    process = subprocess.Popen([TIME, "-f", "%M", "-o", str(peak_file), *command], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    _, status, _ = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode(errors="replace").strip()
    process.stderr.close()
    if process.returncode != 0:
        raise RuntimeError(f"{command[0]} ended with {process.returncode}: {error}")
    return seconds, int(peak_file.read_text().split()[-1])


def instructions(command, env):
    """User-space instructions of one run, and the tool that counted them, or None."""
    if shutil.which("perf"):
        answer = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u", "--", *command],
                                env=env, capture_output=True, text=True)
        for line in answer.stderr.splitlines():
            fields = line.split(",")
            if len(fields) > 2 and fields[2].startswith("instructions") and fields[0].isdigit():
                return int(fields[0]), "perf"
    if shutil.which("valgrind"):
        answer = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                 *command], env=env, capture_output=True, text=True)
        match = re.search(r"Collected\s*:\s*(\d+)", answer.stderr)
        if answer.returncode == 0 and match:
            return int(match.group(1)), "callgrind"
    return None


def start_window(portable, env, runtime):
    """The copy's window program on the offscreen platform, once it listens for starts."""
    window_env = dict(env, QT_QPA_PLATFORM="offscreen", QT_LOGGING_RULES="qt.qpa.*=false")
    window = subprocess.Popen([str(portable / "tranzora-window")], env=window_env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    end = time.monotonic() + 60
    while not list(runtime.glob("tranzora-*")):
        if window.poll() is not None or time.monotonic() > end:
            window.kill()
            sys.exit("the window program did not come up to take the hand-overs")
        time.sleep(0.1)
    return window


def ratio_text(value, floor):
    ratio = value / floor
    return f"{ratio:5.2f}{'' if ratio <= GOAL else '!'}"


def main():
    args = parse_args()
    bin_dir = args.bin_dir.resolve()
    for name in (args.program, "fakeservice", *WINDOW_FILES):
        if not (bin_dir / name).is_file():
            sys.exit(f"{bin_dir / name} is missing; build it first")
    for tool in ("curl", TIME):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (scripts/install-deps.sh)")

    work = Path(tempfile.mkdtemp(prefix="tranzora-bench-cli-"))
    service = None
    window = None
    try:
        service = subprocess.Popen([str(bin_dir / "fakeservice")], stdout=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL)
        line = service.stdout.readline().decode().strip()
        port = int(line.split()[1])

        portable = work / "portable"
        portable.mkdir()
        for name in {args.program, "tranzora", *WINDOW_FILES}:
            if (bin_dir / name).is_file():
                shutil.copy2(bin_dir / name, portable / name)
        for folder in ("Languages", "modules"):
            if (bin_dir / folder).is_dir():
                shutil.copytree(bin_dir / folder, portable / folder)
        (portable / "Tranzora.ini").write_text(
            f"[General]\r\nDirection=0\r\n[Connection]\r\nNoProxy=1\r\n"
            f"ServiceURL=http://127.0.0.1:{port}\r\n")
        home = work / "home"
        home.mkdir(mode=0o700)
        runtime = home / "runtime"
        runtime.mkdir(mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")
               and not key.lower().endswith("_proxy")}
        env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_DATA_HOME=str(home / ".local/share"), XDG_RUNTIME_DIR=str(runtime),
                   LANG="C.UTF-8",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/tranzora-bench-bus")

        url = (f"http://127.0.0.1:{port}/translate_a/single?client=gtx&sl=en&tl=vi&dt=t&dj=1"
               f"&ie=UTF-8&oe=UTF-8&q={query_value(args.text)}")
        program = str(portable / args.program)
        curl = ["curl", "--silent", "--show-error", "--fail", "--noproxy", "*", url]
        check = subprocess.run([program, "--translate", args.text], env=env,
                               capture_output=True, text=True)
        if check.returncode != 0:
            sys.exit(f"{args.program} --translate failed ({check.returncode}): {check.stderr}")
        print(f"{args.program} --translate {args.text!r} -> {check.stdout.strip()!r}")
        print(f"curl {urllib.parse.urlsplit(url).path}?...&q={query_value(args.text)}")

        starts = {
            f"--translate {args.text}": [program, "--translate", args.text],
            "--selection hand-over": [program, "--selection"],
            "--history hand-over": [program, "--history"],
        }
        window = start_window(portable, env, runtime)
        commands = dict(starts, curl=curl)

        for _ in range(args.warmup):
            for command in commands.values():
                measure(command, env, work / "peak")
        times = {name: [] for name in commands}
        memory = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():
                seconds, kib = measure(command, env, work / "peak")
                times[name].append(seconds)
                memory[name].append(kib)
        counted = {}
        if not args.no_instructions:
            counted = {name: instructions(command, env) for name, command in commands.items()}
            if not all(counted.values()):
                print("(no instruction counts: neither perf nor valgrind counts here)")
                counted = {}

        tool = f" ({next(iter(counted.values()))[1]})" if counted else ""
        print(f"\n{args.program}, {args.runs} runs each, alternating with curl; medians; "
              f"ratio to curl, '!' above the goal of {GOAL} x")
        print(f"{'start':24} {'instructions' + tool:>24} {'ratio':>6} {'time':>9} {'ratio':>6} "
              f"{'peak RSS':>10} {'ratio':>6}")
        floor_time = statistics.median(times["curl"])
        floor_rss = statistics.median(memory["curl"])
        for name in commands:
            count = f"{counted[name][0] / 1e6:.1f} M" if counted else "-"
            median_time = statistics.median(times[name])
            median_rss = statistics.median(memory[name])
            ratios = ("", "", "") if name == "curl" else (
                ratio_text(counted[name][0], counted["curl"][0]) if counted else "-",
                ratio_text(median_time, floor_time), ratio_text(median_rss, floor_rss))
            print(f"{name:24} {count:>24} {ratios[0]:>6} {median_time * 1000:6.1f} ms "
                  f"{ratios[1]:>6} {median_rss / 1024:6.1f} MiB {ratios[2]:>6}")
    finally:
        for process in (window, service):
            if process:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
