#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built program on a private X server and reads text in pictures with it.

The program is started the way harness.py starts it (a portable copy, private buses, the fake
translation service, which answers "Bản dịch: " and the text). Another program (ImageMagick's
display) shows a picture of a known text elsewhere on the screen.

- A later start with --screen-area hands its request to the running program, whose window
  steps aside for a still picture of the screen; a rectangle dragged with xdotool over the
  other program's text puts that text into the source pane, and the service is asked for its
  translation.
- The window's key for the same command (Ctrl+Shift+A) shows the picture again; Escape
  cancels, the window comes back and the source pane keeps its text.
- A picture put on the clipboard with xclip (image/png, no text) and the Paste button: the
  picture's text comes into the source pane.

Needs what harness.py needs, and ImageMagick (convert, display) and xclip.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, wait_until, xdotool  # noqa: E402

TEST_NAME = "program_reads_pictures"
TOTAL_SECONDS = 120
SHOWN_TEXT = "Hello from another window"
CLIPBOARD_TEXT = "Pictures can be pasted too"
SHOW_SECONDS = 20
SCREEN_SIZE = (1280, 1024)  # harness.start_xvfb's screen


def render(work, text, name):
    path = os.path.join(work, name)
    subprocess.run(["convert", "-size", "560x80", "xc:white", "-font", "DejaVu-Sans",
                    "-pointsize", "26", "-fill", "black", "-annotate", "+20+50", text, path],
                   check=True, timeout=30)
    return path


def show_picture(processes, env, picture):
    """The picture in a window of another program at 640,700; returns its window id."""
    processes.start("display", ["display", "-geometry", "+640+700", "-title", "known text",
                                picture],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wait_until("the other program's window",
                      lambda: (harness.visible_windows(env, "--name", "^known text$") or [None])[0],
                      10)


def geometry(env, window_id):
    values = {}
    for line in xdotool(env, "getwindowgeometry", "--shell", window_id).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def program_windows(session):
    """The program's visible windows (both conditions: every name matches "")."""
    return set(harness.visible_windows(session.env, "--all", "--pid", str(session.program.pid),
                                       "--name", ""))


def covering_windows(session):
    """The program's windows that cover the whole screen: the still picture of it."""
    return [window for window in program_windows(session)
            if geometry(session.env, window)[2:] == SCREEN_SIZE]


def picker_shown(session):
    """The still picture over the screen, once the main window stepped aside."""
    if session.window_id in program_windows(session):
        return None
    covering = covering_windows(session)
    return covering[0] if covering else None


def main_window_back(session):
    return session.window_id in program_windows(session) and not covering_windows(session)


def source_pane(session):
    pyatspi = session.pyatspi
    return wait_until("the source pane",
                      lambda: harness.find_named(pyatspi, session.window, ["Source text"],
                                                 pyatspi.ROLE_TEXT), 5)


def wait_for_text(node, expected, what):
    seen = {"text": None}

    def shows():
        seen["text"] = harness.pane_text(node)
        return seen["text"] == expected

    try:
        wait_until(f"{what} to show {expected!r}", shows, SHOW_SECONDS, interval=0.2)
    except TestFailure as error:
        raise TestFailure(f"{error}; it shows {seen['text']!r}") from None


def drag_over(env, box):
    x, y, width, height = box
    xdotool(env, "mousemove", "--sync", str(x + 4), str(y + 4))
    xdotool(env, "mousedown", "1")
    xdotool(env, "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
    xdotool(env, "mousemove", "--sync", str(x + width - 4), str(y + height - 4))
    xdotool(env, "mouseup", "1")


def check_screen_area(session, processes, work, program):
    env = session.env
    shown = show_picture(processes, env, render(work, SHOWN_TEXT, "shown.png"))
    box = geometry(env, shown)
    harness.log(f"the known text shows at {box}")
    harness.hand_over(processes, "screen-area", [program, "--screen-area"],
                      dict(env, QT_QPA_PLATFORM="xcb"), work)
    wait_until("the still picture of the screen", lambda: picker_shown(session), SHOW_SECONDS)
    drag_over(env, box)
    wait_until("the window to come back", lambda: main_window_back(session), SHOW_SECONDS)
    source = source_pane(session)
    wait_for_text(source, SHOWN_TEXT, "the source pane")
    wait_until(f"the service to be asked for {SHOWN_TEXT!r}",
               lambda: any(text == SHOWN_TEXT
                           for _, text in harness.requested_texts(session.service_log)),
               SHOW_SECONDS)

    # Escape: nothing chosen, nothing changed.
    xdotool(env, "windowfocus", "--sync", session.window_id)
    xdotool(env, "key", "ctrl+shift+a")
    wait_until("the still picture of the screen again", lambda: picker_shown(session),
               SHOW_SECONDS)
    xdotool(env, "key", "Escape")
    wait_until("the window to come back after Escape", lambda: main_window_back(session),
               SHOW_SECONDS)
    if harness.pane_text(source) != SHOWN_TEXT:
        raise TestFailure(f"Escape changed the source pane to {harness.pane_text(source)!r}")


def check_clipboard_picture(session, processes, work):
    env = session.env
    picture = render(work, CLIPBOARD_TEXT, "clipboard.png")
    owner = processes.start("xclip", ["xclip", "-quiet", "-selection", "clipboard", "-t",
                                      "image/png", "-i", picture],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until("the picture on the clipboard",
               lambda: "image/png" in subprocess.run(
                   ["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], env=env,
                   capture_output=True, text=True, timeout=10).stdout, 10)
    paste = harness.tool_buttons(session, "Paste into source text")
    if not paste:
        raise TestFailure("no button 'Paste into source text'")
    xdotool(env, "windowfocus", "--sync", session.window_id)
    harness.click(env, harness.centre_of(session.pyatspi, paste[0]))
    wait_for_text(source_pane(session), CLIPBOARD_TEXT, "the source pane after Paste")
    owner.terminate()
    owner.wait(5)


def run(args, processes, work):
    session = harness.start_program(args, processes, work, {"DisplayLanguage": "English"})
    program = os.path.join(session.program_dir, "tranzora")
    check_screen_area(session, processes, work, program)
    check_clipboard_picture(session, processes, work)
    return ("a screen area's text translated through --screen-area, Escape cancelling, and "
            "a picture pasted from the clipboard")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "picture test", TEST_NAME, run,
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-picture-test-",
                          logs_on_failure=("program.log", "service.log"),
                          tools=("convert", "display", "xclip", "xdotool")))
