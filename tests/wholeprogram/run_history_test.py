#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts the built program with --history over a history kept before, and searches it.

A portable copy of the program gets a history file beside it, filled by the tests' own
historytool, and is started with "--history" on a private X server under a window manager
(openbox), the way harness.py starts it. The History window must open in front of
the main window with the keyboard in its search box. Typed into with real X input
(xdotool), "chao" must find the entries that hold "chào" in either text, newest first, and
show the first one's texts; Return must put that one back into the main window's panes,
with its direction, and bring the main window in front. Then, with the History window closed and the main window active, a
second start with --history must hand over to the running program and end, and the History
window must open again as the active window, with no second main window.

With --screenshot PATH the History window is captured after the search, for the README.

Needs what harness.py needs, openbox, and historytool built beside the program.
"""

import os
import subprocess
import time
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, log  # noqa: E402

TEST_NAME = "program_opens_history"
TOTAL_SECONDS = 60
HISTORY_TITLE = "History"
QUERY = "chao"

# direction (0: English to Vietnamese), source, translation, starred; oldest first.
ENTRIES = [
    (0, "Hello", "Xin chào", 0),
    (0, "Good morning", "Chào buổi sáng", 1),
    (0, "Where is the train station?", "Ga tàu ở đâu?", 0),
    (1, "Đường này đi đến chợ Bến Thành.", "This road goes to Ben Thanh market.", 1),
    (0, "Thank you very much", "Cảm ơn bạn rất nhiều", 0),
    (1, "Tôi muốn một ly cà phê sữa đá.", "I would like an iced milk coffee.", 1),
    (0, "How much does this cost?", "Cái này giá bao nhiêu?", 0),
    (1, "Hôm nay trời đẹp quá!", "The weather is so nice today!", 0),
    (0, "I am learning Vietnamese.", "Tôi đang học tiếng Việt.", 1),
    (1, "Xin chào, bạn khỏe không?", "Hello, how are you?", 1),
    (1, "Chúc bạn một ngày tốt lành.", "Have a nice day.", 0),
]
# The newest entry that QUERY finds.
FOUND = ENTRIES[9]


def fill_history(bin_dir, program_dir, env):
    tool = os.path.join(bin_dir, "historytool")
    if not os.path.exists(tool):
        raise TestFailure(f"{tool} is not built")
    lines = "".join(f"{d}\t{s}\t{r}\t{star}\n" for d, s, r, star in ENTRIES)
    answer = subprocess.run([tool, "fill", os.path.join(program_dir, "History.sqlite")],
                            input=lines, text=True, env=env, capture_output=True, timeout=30)
    if answer.returncode != 0:
        raise TestFailure(f"historytool fill failed ({answer.returncode}): {answer.stderr}")


def history_window(session):
    pyatspi = session.pyatspi
    app = harness.find_application(pyatspi, session.program.pid)
    for role in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME):
        found = harness.find_named(pyatspi, app, [HISTORY_TITLE], role)
        if found:
            return found
    return None


def windows_titled(env, pid, title):
    """The program's visible windows whose title starts with title (Qt may add its name)."""
    return harness.visible_windows(env, "--all", "--pid", str(pid), "--name", f"^{title}")


def run(args, processes, work):
    program_dir, env, service_log = harness.prepare_portable(
        args, processes, work, {"DisplayLanguage": "English"})
    fill_history(os.path.abspath(args.bin_dir), program_dir, env)
    # Under a window manager, which gives the window it opens the keyboard.
    session = harness.launch_program(
        processes, work, env, [os.path.join(program_dir, "tranzora"), "--history"],
        program_dir, service_log, window_manager=harness.start_openbox)
    pyatspi = session.pyatspi

    window = harness.wait_until("the History window", lambda: history_window(session), 10)
    memo = harness.wait_until(
        "the History window's source text",
        lambda: harness.find_named(pyatspi, window, ["Source text"], pyatspi.ROLE_TEXT), 5)
    newest = ENTRIES[-1][1]
    harness.wait_until(f"the newest entry {newest!r} shown",
                       lambda: harness.pane_text(memo) == newest, 5)

    search = harness.find_named(pyatspi, window, ["Search :"], pyatspi.ROLE_TEXT)
    if not search:
        raise TestFailure("the History window has no search box named 'Search :'")
    # The window opens in front, with the keyboard in its search box: typing searches.
    harness.wait_until("the search box to take the focus",
                       lambda: search.getState().contains(pyatspi.STATE_FOCUSED), 5)
    harness.xdotool(env, "type", "--delay", "40", QUERY)
    harness.wait_until(f"{QUERY!r} to find {FOUND[1]!r}",
                       lambda: harness.pane_text(memo) == FOUND[1], 5)
    if args.screenshot:
        harness.xdotool(env, "mousemove", "1270", "1010")
        time.sleep(0.5)
        target = os.path.abspath(args.screenshot)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        # The window's own place on the screen (no window manager frames it).
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        answer = subprocess.run(["import", "-window", "root", "-crop",
                                 f"{box.width}x{box.height}+{box.x}+{box.y}", "+repage",
                                 "-strip", target], env=env,
                                capture_output=True, text=True, timeout=20)
        if answer.returncode != 0:
            raise TestFailure(f"import failed: {answer.stderr.strip()}")
        log(f"screenshot written to {target}")

    harness.xdotool(env, "key", "Return")
    source = harness.find_named(pyatspi, session.window, ["Source text"], pyatspi.ROLE_TEXT)
    result = harness.find_named(pyatspi, session.window, ["Translation"], pyatspi.ROLE_TEXT)
    harness.wait_until(f"the main window's source pane to show {FOUND[1]!r}",
                       lambda: harness.pane_text(source) == FOUND[1], 5)
    if harness.pane_text(result) != FOUND[2]:
        raise TestFailure(f"the result pane shows {harness.pane_text(result)!r}, "
                          f"not {FOUND[2]!r}")
    direction = harness.find_named(pyatspi, session.window, ["Translate Vietnamese to English"],
                                   pyatspi.ROLE_RADIO_BUTTON)
    if not direction or not direction.getState().contains(pyatspi.STATE_CHECKED):
        raise TestFailure("the direction of the entry put back is not the one checked")
    if harness.read_setting(program_dir, "General", "Direction") != "1":
        raise TestFailure("the direction of the entry put back was not written")

    # The main window comes in front with the result, above the History window.
    pid = session.program.pid
    harness.wait_until("the main window to become the active one",
                       lambda: harness.active_window(env) == session.window_id, 5)
    histories = windows_titled(env, pid, HISTORY_TITLE)
    if not histories:
        raise TestFailure("the History window went when a translation was put back")

    # A later start with --history hands over: the running program opens it again in front.
    harness.xdotool(env, "windowactivate", "--sync", histories[0])
    close = harness.find_named(pyatspi, window, ["Close"], pyatspi.ROLE_PUSH_BUTTON)
    if not close:
        raise TestFailure("the History window has no button named 'Close'")
    harness.click(env, harness.centre_of(pyatspi, close))
    harness.wait_until("the History window to close",
                       lambda: not windows_titled(env, pid, HISTORY_TITLE), 5)
    harness.xdotool(env, "windowactivate", "--sync", session.window_id)
    program_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       DESKTOP_STARTUP_ID="test-launcher-2-tranzora-0_TIME2")
    harness.hand_over(processes, "history-again",
                      [os.path.join(program_dir, "tranzora"), "--history"], program_env, work)
    reopened = harness.wait_until("the History window again",
                                  lambda: windows_titled(env, pid, HISTORY_TITLE), 10)
    harness.wait_until("the History window to become the active one",
                       lambda: harness.active_window(env) in reopened, 10)
    mains = windows_titled(env, pid, harness.WINDOW_TITLE)
    if mains != [session.window_id]:
        raise TestFailure(f"main windows after the hand-over: {mains!r}")
    return (f"--history opened the History window; {QUERY!r} found {FOUND[1]!r}, and Return "
            f"put it back into the panes, Vietnamese to English, with the main window in front; "
            f"a second --history handed over and brought it back in front")


def add_arguments(parser):
    parser.add_argument("--screenshot", metavar="PATH", help="capture the History window here")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "history test", TEST_NAME, run, add_arguments=add_arguments,
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-history-test-",
                          logs_on_failure=("program.log", "history-again.log", "buses.log",
                                           "service.log")))
