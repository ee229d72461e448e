#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's picture of a screen area translated.

The built program runs on a private X server against the fake translation service, as
harness.py runs it, beside another program (ImageMagick's display) that shows a sentence.
tranzora --screen-area is handed to it; a rectangle is dragged over the sentence with xdotool.

Usage: take_picture_screenshots.py --bin-dir build/bin [--out-dir docs]
writes screen-area.png, the window with the sentence read and translated, into the output
folder.

Needs what run_picture_test.py needs.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import run_picture_test as pictures  # noqa: E402
from harness import TestFailure, wait_until, xdotool  # noqa: E402

TOTAL_SECONDS = 90
SENTENCE = "Where is the nearest train station?"
CROP = "740x760+180+200"  # the window and the sentence below it


def shoot(env, target):
    answer = subprocess.run(["import", "-window", "root", "-crop", CROP, "+repage", "-strip",
                             target], env=env, capture_output=True, text=True, timeout=20)
    if answer.returncode != 0:
        raise TestFailure(f"import failed: {answer.stderr.strip()}")


def run(args, processes, work):
    session = harness.start_program(args, processes, work, {"DisplayLanguage": "English"})
    env = session.env
    picture = os.path.join(work, "sentence.png")
    subprocess.run(["convert", "-size", "600x70", "xc:#fdfdf6", "-font", "DejaVu-Serif",
                    "-pointsize", "24", "-fill", "#202020", "-annotate", "+24+44", SENTENCE,
                    picture], check=True, timeout=30)
    processes.start("display", ["display", "-geometry", "+200+820", "-title", "known text",
                                picture],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = wait_until("the sentence's window",
                       lambda: (harness.visible_windows(env, "--name", "^known text$")
                                or [None])[0], 10)
    x, y, width, height = pictures.geometry(env, shown)
    harness.hand_over(processes, "screen-area",
                      [os.path.join(session.program_dir, "tranzora"), "--screen-area"],
                      dict(env, QT_QPA_PLATFORM="xcb"), work)
    wait_until("the still picture of the screen", lambda: pictures.picker_shown(session), 20)
    xdotool(env, "mousemove", "--sync", str(x + 10), str(y + 8))
    xdotool(env, "mousedown", "1")
    xdotool(env, "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
    xdotool(env, "mousemove", "--sync", str(x + width - 10), str(y + height - 8))
    xdotool(env, "mouseup", "1")
    wait_until("the window to come back", lambda: pictures.main_window_back(session), 20)
    wait_until("the request for the translation",
               lambda: any(text == SENTENCE
                           for _, text in harness.requested_texts(session.service_log)), 20)
    time.sleep(1.0)  # the answer shown, the busy animation gone
    xdotool(env, "mousemove", "1270", "1010")
    os.makedirs(args.out_dir, exist_ok=True)
    result = os.path.abspath(os.path.join(args.out_dir, "screen-area.png"))
    shoot(env, result)
    return f"picture written to {result}"


def main():
    def add_arguments(parser):
        parser.add_argument("--out-dir", default=os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs"),
            help="folder for the pictures (default: the repository's docs)")

    return harness.main(__doc__, "screen area pictures", "screenshot_screen_area", run,
                        total_seconds=TOTAL_SECONDS, work_prefix="tranzora-screen-area-shots-",
                        logs_on_failure=("program.log", "service.log"),
                        add_arguments=add_arguments,
                        tools=("convert", "display", "import", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
