#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Command-line benchmark: `tranzora --translate` against curl fetching the same URL.

Both fetch one translation from the loopback fake service (build/bin/fakeservice), in the
same run and alternating, with no display: the program from a portable copy in a temporary
folder whose Tranzora.ini points ServiceURL at the fake, curl the very GET URL the program
sends. Prints, for each, the median (min/max) wall time from process start to its end and
the peak resident memory (ru_maxrss of the ended child), and the ratios program/curl; the
goal is a time within 3 x curl's. Then, where perf counts instructions, or else under
valgrind's callgrind, one run's instruction count of each, which the noise of a shared
machine does not move. Run it by hand:

    cmake --build build --target tranzora fakeservice
    /usr/bin/python3 bench/cli.py [--runs 30] [--warmup 3] [--text "Hello world"]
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

GOAL = 3.0


def parse_args():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", type=Path, default=here.parent / "build" / "bin",
                        help="folder with tranzora and fakeservice (default: build/bin)")
    parser.add_argument("--runs", type=int, default=30, help="measured runs of each")
    parser.add_argument("--warmup", type=int, default=3, help="unmeasured runs of each first")
    parser.add_argument("--text", default="Hello world", help="the text to translate")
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


def measure(command, env):
    """Wall seconds and peak resident KiB of one run; the run must end with status 0."""
    started = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode(errors="replace").strip()
    process.stderr.close()
    if process.returncode != 0:
        raise RuntimeError(f"{command[0]} ended with {process.returncode}: {error}")
    return seconds, usage.ru_maxrss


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


def summary(values, scale, unit):
    return (f"{statistics.median(values) * scale:8.1f} {unit} "
            f"({min(values) * scale:.1f}/{max(values) * scale:.1f})")


def main():
    args = parse_args()
    bin_dir = args.bin_dir.resolve()
    for name in ("tranzora", "fakeservice"):
        if not (bin_dir / name).is_file():
            sys.exit(f"{bin_dir / name} is missing; build it first")
    if not shutil.which("curl"):
        sys.exit("curl is missing (scripts/install-deps.sh)")

    work = Path(tempfile.mkdtemp(prefix="tranzora-bench-cli-"))
    service = None
    try:
        service = subprocess.Popen([str(bin_dir / "fakeservice")], stdout=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL)
        line = service.stdout.readline().decode().strip()
        port = int(line.split()[1])

        portable = work / "portable"
        portable.mkdir()
        shutil.copy2(bin_dir / "tranzora", portable / "tranzora")
        (portable / "Tranzora.ini").write_text(
            f"[General]\r\nDirection=0\r\n[Connection]\r\nNoProxy=1\r\n"
            f"ServiceURL=http://127.0.0.1:{port}\r\n")
        home = work / "home"
        home.mkdir()
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")
               and not key.lower().endswith("_proxy")}
        env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_RUNTIME_DIR=str(home), LANG="C.UTF-8",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/tranzora-bench-bus")

        url = (f"http://127.0.0.1:{port}/translate_a/single?client=gtx&sl=en&tl=vi&dt=t&dj=1"
               f"&ie=UTF-8&oe=UTF-8&q={query_value(args.text)}")
        commands = {
            "tranzora": [str(portable / "tranzora"), "--translate", args.text],
            "curl": ["curl", "--silent", "--show-error", "--fail", "--noproxy", "*", url],
        }
        check = subprocess.run(commands["tranzora"], env=env, capture_output=True, text=True)
        if check.returncode != 0:
            sys.exit(f"tranzora --translate failed ({check.returncode}): {check.stderr}")
        print(f"tranzora --translate {args.text!r} -> {check.stdout.strip()!r}")
        print(f"curl {urllib.parse.urlsplit(url).path}?...&q={query_value(args.text)}")

        for _ in range(args.warmup):
            for command in commands.values():
                measure(command, env)
        times = {name: [] for name in commands}
        memory = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():
                seconds, kib = measure(command, env)
                times[name].append(seconds)
                memory[name].append(kib)

        print(f"\n{args.runs} runs each, alternating; median (min/max)")
        for name in commands:
            print(f"  {name:9} time {summary(times[name], 1000, 'ms')}   "
                  f"max RSS {summary(memory[name], 1 / 1024, 'MiB')}")
        time_ratio = statistics.median(times["tranzora"]) / statistics.median(times["curl"])
        rss_ratio = statistics.median(memory["tranzora"]) / statistics.median(memory["curl"])
        verdict = "within" if time_ratio <= GOAL else "OVER"
        print(f"  ratio     time {time_ratio:.2f} x curl ({verdict} the goal of {GOAL:.0f} x)   "
              f"max RSS {rss_ratio:.2f} x curl")

        if not args.no_instructions:
            counted = {name: instructions(command, env) for name, command in commands.items()}
            if all(counted.values()):
                tool = counted["tranzora"][1]
                print(f"\ninstructions of one run ({tool}):")
                for name, (count, _) in counted.items():
                    print(f"  {name:9} {count / 1e6:8.1f} M")
                print(f"  ratio     {counted['tranzora'][0] / counted['curl'][0]:.2f} x curl")
            else:
                print("\n(no instruction counts: neither perf nor valgrind counts here)")
    finally:
        if service:
            service.terminate()
            service.wait(5)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
