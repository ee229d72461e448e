#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's pictures of the main window: one with a light palette, one with a dark.

Each picture comes from a run of the built program on a private X server against the fake
translation service, as harness.py runs it, after it has translated a sentence typed
into it (by keyboard alone: the pictures need no accessibility bus). The dark run gives the
program qt6ct's "darker" colour scheme, the way a desktop with a dark theme does:
QT_QPA_PLATFORMTHEME=qt6ct and a qt6ct.conf in its own configuration folder.

Usage: take_screenshots.py --bin-dir build/bin [--out-dir docs]
writes screenshot.png (light) and screenshot-dark.png (dark) into the output folder.

Needs Xvfb, xdotool, ImageMagick's import and qt6ct.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure  # noqa: E402

TOTAL_SECONDS = 60
QT6CT_SCHEME = "/usr/share/qt6ct/colors/darker.conf"
THEMES = {"light": "screenshot.png", "dark": "screenshot-dark.png"}


def use_dark_palette(env):
    if not os.path.isfile(QT6CT_SCHEME):
        raise TestFailure(f"{QT6CT_SCHEME} is missing; install qt6ct")
    folder = os.path.join(env["XDG_CONFIG_HOME"], "qt6ct")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "qt6ct.conf"), "w", encoding="utf-8") as conf:
        conf.write("[Appearance]\n"
                   f"color_scheme_path={QT6CT_SCHEME}\n"
                   "custom_palette=true\n"
                   "style=Fusion\n"
                   "standard_dialogs=default\n")
    env["QT_QPA_PLATFORMTHEME"] = "qt6ct"


def shoot(args, theme, processes, work):
    bin_dir = os.path.abspath(args.bin_dir)
    program_dir = os.path.join(work, "portable")
    harness.copy_program(bin_dir, program_dir)
    env, port, service_log = harness.start_service(processes, bin_dir, work)
    harness.write_settings(program_dir, {
        "General": {"DisplayLanguage": "English"},
        "Connection": {"ServiceURL": f"http://127.0.0.1:{port}"},
    })
    if theme == "dark":
        use_dark_palette(env)
    env["DISPLAY"] = harness.start_xvfb(processes, env)
    # No session bus: nothing to ask, and libdbus must not start one of its own.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-session-bus")
    program = processes.start("tranzora", [os.path.join(program_dir, "tranzora")],
                              cwd=work, env=dict(env, QT_QPA_PLATFORM="xcb"),
                              stdout=processes.output("program.log"), stderr=subprocess.STDOUT)

    def window():
        if program.poll() is not None:
            raise TestFailure(f"the program ended early with status {program.returncode}")
        found = harness.visible_windows(env, "--pid", str(program.pid),
                                        "--name", f"^{harness.WINDOW_TITLE}$")
        return found[0] if found else None

    window_id = harness.wait_until(f"the window {harness.WINDOW_TITLE!r}", window, 15)
    # The source pane has the focus at start; Alt+T presses Translate.
    harness.xdotool(env, "windowfocus", "--sync", window_id)
    harness.xdotool(env, "type", "--delay", "20", harness.SCREENSHOT_TEXT)
    harness.xdotool(env, "key", "alt+t")
    harness.wait_until("the request for the translation",
                       lambda: harness.requested_texts(service_log), 10)
    time.sleep(1.0)  # the answer shown, the busy animation gone
    harness.xdotool(env, "mousemove", "1270", "1010")
    os.makedirs(args.out_dir, exist_ok=True)
    target = os.path.abspath(os.path.join(args.out_dir, THEMES[theme]))
    answer = subprocess.run(["import", "-window", window_id, "-strip", target], env=env,
                            capture_output=True, text=True, timeout=20)
    if answer.returncode != 0:
        raise TestFailure(f"import failed: {answer.stderr.strip()}")
    return f"{theme} picture written to {target}"


def main():
    def add_arguments(parser):
        parser.add_argument("--out-dir", default=os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs"),
            help="folder for the pictures (default: the repository's docs)")

    args = harness.parse_arguments(__doc__, "screenshots", add_arguments)
    status = 0
    for theme in THEMES:
        status |= harness.run_test(f"screenshot_{theme}",
                                   lambda processes, work, theme=theme: shoot(args, theme,
                                                                              processes, work),
                                   total_seconds=TOTAL_SECONDS,
                                   work_prefix=f"tranzora-screenshot-{theme}-", log=harness.log,
                                   keep=args.keep, logs_on_failure=("program.log", "service.log"))
    return status


if __name__ == "__main__":
    sys.exit(main())
