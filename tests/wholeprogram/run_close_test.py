#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built program under a window manager while the service is slow to answer.

The program is started the way harness.py starts it (a portable copy on a private
X server, a private session bus and accessibility bus), with openbox managing its window and
a fake service that answers the first translation after 3 seconds and every later one after
30 seconds.

While the first answer is awaited, the test clicks into the source pane, types, clicks
Translate and presses Return, all with real X input. None of it may have any effect, then or
after the answer came: the source pane still holds the text sent, the service got one
request.

Then Translate again, and while the second answer is awaited the window is closed the way
a user closes it from its title bar: wmctrl asks openbox to close it, and openbox sends the
window WM_DELETE_WINDOW. The program must end, with status 0, within CLOSE_SECONDS.

Needs what harness.py needs, and openbox and wmctrl.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, log, wait_until  # noqa: E402

TEST_NAME = "program_closes_while_waiting"
TOTAL_SECONDS = 90
TEXT = "Hello"
FIRST_ANSWER_MS = 3000
LATER_ANSWERS_MS = 30000
# The close must not wait for the answer: 30 s away. A second is what a user allows; the
# bound leaves room for a loaded machine and still tells a close that waited from one that
# did not.
CLOSE_SECONDS = 2.0


def requests_sent(session):
    return sum(1 for line in harness.log_lines(session.service_log)
               if line.startswith(("GET ", "POST ")))


def controls(session):
    pyatspi, window = session.pyatspi, session.window
    names = harness.ENGLISH_NAMES

    def find(name, role):
        return wait_until(f"{name!r}", lambda: harness.find_named(pyatspi, window, name, role), 5)

    return (find([names["E1"]], pyatspi.ROLE_TEXT), find([names["e2"]], pyatspi.ROLE_TEXT),
            find(names["btnTranslate"], pyatspi.ROLE_PUSH_BUTTON))


def type_source(session, source):
    pyatspi, env = session.pyatspi, session.env
    harness.xdotool(env, "windowfocus", "--sync", session.window_id)
    harness.click(env, harness.centre_of(pyatspi, source))
    wait_until("the source pane to take the focus",
               lambda: source.getState().contains(pyatspi.STATE_FOCUSED), 5)
    harness.xdotool(env, "type", "--delay", "20", TEXT)
    wait_until(f"the source pane to show {TEXT!r}", lambda: harness.pane_text(source) == TEXT, 5)


def click_translate(session, button, requests_before):
    harness.click(session.env, harness.centre_of(session.pyatspi, button))
    wait_until("the request to reach the service",
               lambda: requests_sent(session) > requests_before, 10, interval=0.05)


def check_input_dropped(session, source, result, button):
    """Input given while the first answer is awaited goes nowhere."""
    pyatspi, env = session.pyatspi, session.env
    click_translate(session, button, 0)
    asked = time.monotonic()
    # A click into the source pane, typing, Translate again, Return for the default button.
    box = source.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    harness.click(env, (box.x + box.width // 4, box.y + box.height // 4))
    harness.xdotool(env, "type", "--delay", "20", "xyz")
    # Off the centre, where the pointer still is: "mousemove --sync" to where the pointer
    # already is waits for a motion that never comes.
    box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    harness.click(env, (box.x + box.width // 3, box.y + box.height // 2))
    harness.xdotool(env, "key", "Return")
    given = time.monotonic() - asked
    if given >= FIRST_ANSWER_MS / 1000:
        raise TestFailure(f"giving the input took {given:.1f} s, longer than the answer's delay")

    expected = harness.ANSWER_PREFIX + TEXT

    def nothing_reached():
        shown = harness.pane_text(source)
        if shown != TEXT:
            raise TestFailure(f"input given during the wait reached the source pane: {shown!r}")
        if requests_sent(session) != 1:
            raise TestFailure("a click given during the wait sent another request")
        return True

    def answered():
        return (nothing_reached() and expected in harness.pane_text(result)
                and button.getState().contains(pyatspi.STATE_ENABLED))

    wait_until(f"the translation {expected!r} and Translate back on", answered, 20,
               interval=0.1)
    # Input is handled in the order it was given. Once a click given now has been handled,
    # so has anything that the wait might have held back and let through at its end.
    marker = source if result.getState().contains(pyatspi.STATE_FOCUSED) else result
    harness.click(env, harness.centre_of(pyatspi, marker))
    wait_until("a click after the answer to be handled",
               lambda: nothing_reached() and marker.getState().contains(pyatspi.STATE_FOCUSED),
               10, interval=0.1)
    return given


def check_close(session, button):
    """Closes the window as its title bar's close box does; returns the seconds it took."""
    click_translate(session, button, 1)
    since = time.monotonic()
    harness.xdotool(session.env, "windowfocus", "--sync", session.window_id)
    subprocess.run(["wmctrl", "-i", "-c", session.window_id], env=session.env, check=True,
                   timeout=5)
    while session.program.poll() is None:
        if time.monotonic() - since > LATER_ANSWERS_MS / 1000:
            raise TestFailure("the program was still running when the answer was due")
        time.sleep(0.01)
    seconds = time.monotonic() - since
    if session.program.returncode != 0:
        raise TestFailure(f"the program ended with status {session.program.returncode}")
    if seconds > CLOSE_SECONDS:
        raise TestFailure(f"the program ended {seconds:.2f} s after the close, not within "
                          f"{CLOSE_SECONDS} s")
    return seconds


def run(args, processes, work):
    # The same text is translated twice, and each time must wait for the service: a repeated
    # text is not answered from the history here.
    session = harness.start_program(
        args, processes, work, {},
        service_args=[f"--delays={FIRST_ANSWER_MS},{LATER_ANSWERS_MS}"],
        window_manager=harness.start_openbox, more_settings={"History": {"AnswerFromHistory": "0"}})
    source, result, button = controls(session)
    type_source(session, source)
    given = check_input_dropped(session, source, result, button)
    log(f"input given {given:.1f} s into a {FIRST_ANSWER_MS / 1000:.0f} s wait was dropped")
    seconds = check_close(session, button)
    log(f"closed {seconds:.2f} s after the window manager's close")
    return (f"input during a slow answer was dropped; the close from the window manager "
            f"ended the program {seconds:.2f} s later, {LATER_ANSWERS_MS / 1000:.0f} s "
            f"before the answer")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "close test", TEST_NAME, run, tools=("openbox", "wmctrl"),
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-close-test-",
                          logs_on_failure=("program.log", "buses.log", "service.log",
                                           "openbox.log")))
