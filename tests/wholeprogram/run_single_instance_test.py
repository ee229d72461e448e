#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""One running program per settings file, and the selection translated in it.

A portable copy of the program is started the way harness.py starts it (a private
X server, session bus and accessibility bus, the fake translation service), with openbox as
the window manager. Then, with the primary selection set from outside by xclip:

- a second start with --selection ends at once, and the one window shows the selection in
  its source pane and the translation in its result pane;
- --selection --to en translates into English and the window shows that direction, but the
  settings keep the one chosen in the window, so a later --translate of a text that does not
  tell its language goes the way the settings say;
- an empty selection is said in the status bar and nothing is sent;
- a second portable copy, with a settings file of its own, runs beside the first, and a
  start of the first copy without arguments ends at once and brings the first window to
  the front (it becomes the active window), and ends the startup notification that the
  launcher began for that start (its messages to the root window, seen by xev);
- after the first program is killed (SIGKILL), leaving its socket behind, a new start with
  --selection comes up as the program and translates; the start after it hands over to it.

Panes, buttons and the status bar are read through AT-SPI. Needs what harness.py needs,
openbox, xclip and xev (x11-utils).
"""

import glob
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, hand_over, wait_pid, wait_until, xdotool  # noqa: E402

TEST_NAME = "program_runs_once"
TOTAL_SECONDS = 150
WINDOW_TITLE = harness.WINDOW_TITLE
PREFIX = harness.ANSWER_PREFIX
NOTHING_SELECTED = "No text is selected."
SHOW_SECONDS = 20
# The root window property that tells when xev watches the root window.
WATCH_MARK = "_TRANZORA_TEST_WATCHED"


def set_primary(env, text):
    # xclip serves the selection from a child of its own until another program takes it.
    subprocess.run(["xclip", "-selection", "primary"], input=text.encode(), env=env,
                   check=True, timeout=10)
    wait_until(f"the primary selection to hold {text!r}",
               lambda: subprocess.run(["xclip", "-o", "-selection", "primary"], env=env,
                                      capture_output=True, timeout=10).stdout.decode() == text,
               5)


def main_windows(env):
    """The visible main windows on the display, of every copy of the program."""
    return sorted(harness.visible_windows(env, "--name", f"^{WINDOW_TITLE}$"))


class Window:
    """A program's main window and its controls, through AT-SPI."""

    def __init__(self, pyatspi, process):
        self.pyatspi = pyatspi
        self.process = process

        def found():
            if process.poll() is not None:
                raise TestFailure(f"the program ended early with status {process.returncode}")
            app = harness.find_application(pyatspi, process.pid)
            return app and (harness.find_named(pyatspi, app, [WINDOW_TITLE], pyatspi.ROLE_DIALOG)
                            or harness.find_named(pyatspi, app, [WINDOW_TITLE],
                                                  pyatspi.ROLE_FRAME))

        self.node = wait_until(f"the window of process {process.pid}", found, SHOW_SECONDS)
        self.source = self.named("Source text", pyatspi.ROLE_TEXT)
        self.result = self.named("Translation", pyatspi.ROLE_TEXT)

    def named(self, name, role):
        return wait_until(f"{name!r}",
                          lambda: harness.find_named(self.pyatspi, self.node, [name], role), 5)

    def wait_for_panes(self, source, result):
        shown = {}

        def showing():
            shown["source"] = harness.pane_text(self.source).strip()
            shown["result"] = harness.pane_text(self.result).strip()
            return shown["source"] == source and shown["result"] == result

        try:
            wait_until(f"the panes to show {source!r} and {result!r}", showing, SHOW_SECONDS,
                       interval=0.2)
        except TestFailure as error:
            raise TestFailure(f"{error}; they show {shown!r}") from None

    def checked(self, name):
        button = self.named(name, self.pyatspi.ROLE_RADIO_BUTTON)
        return button.getState().contains(self.pyatspi.STATE_CHECKED)

    def status_text(self):
        bars = self.pyatspi.findAllDescendants(
            self.node, lambda node: node is not None
            and node.getRole() == self.pyatspi.ROLE_STATUS_BAR)
        texts = []
        for bar in bars:
            texts.append(bar.name)
            texts.extend(child.name for child in bar if child is not None)
        return texts


def watch_root_window(processes, env, work):
    """Starts xev on the root window's property events, the mask that startup notification
    messages are sent with, and waits until it sees them; returns the file it writes.

    xev selects the events some time after it has started: a property that the test sets on
    the root window, again until it shows in xev's output, tells that it has.
    """
    xev_log = os.path.join(work, "root-messages.log")
    processes.start("xev", ["stdbuf", "-oL", "xev", "-root", "-event", "property"],
                    env=env, stdout=processes.output("root-messages.log"),
                    stderr=subprocess.DEVNULL)

    def seen():
        subprocess.run(["xprop", "-root", "-f", WATCH_MARK, "8s", "-set", WATCH_MARK, "1"],
                       env=env, check=True, timeout=10)
        with open(xev_log, encoding="utf-8", errors="replace") as handle:
            return f"({WATCH_MARK})" in handle.read()

    wait_until("xev to watch the root window", seen, 10, interval=0.1)
    return xev_log


def startup_ended_by(xev_log, window_id):
    """Whether a startup notification message from the window reached the root window."""
    with open(xev_log, encoding="utf-8", errors="replace") as handle:
        text = handle.read()
    return re.search(rf"ClientMessage event, .*window {hex(int(window_id))},\n\s+message_type "
                     r"0x[0-9a-f]+ \(_NET_STARTUP_INFO_BEGIN\)", text) is not None


def sent_texts(service_log):
    return [decoded for _, decoded in harness.requested_texts(service_log)]


def requests_with(service_log, fragment):
    return [line for line in harness.log_lines(service_log)
            if line.startswith(("GET ", "POST ")) and fragment in line]


def run(args, processes, work):
    bin_dir = os.path.abspath(args.bin_dir)
    env, port, service_log = harness.start_service(processes, bin_dir, work)
    first_dir = os.path.join(work, "portable")
    other_dir = os.path.join(work, "other")
    for folder in (first_dir, other_dir):
        harness.copy_program(bin_dir, folder)
        harness.write_settings(folder, {"Connection": {"ServiceURL": f"http://127.0.0.1:{port}"}})
    first = os.path.join(first_dir, "tranzora")

    session = harness.launch_program(processes, work, env, [first], first_dir, service_log)
    pyatspi = session.pyatspi
    program_env = dict(session.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    harness.start_openbox(processes, session.env)
    xdotool(session.env, "windowactivate", "--sync", session.window_id)
    window = Window(pyatspi, session.program)
    sockets = glob.glob(os.path.join(env["XDG_RUNTIME_DIR"], "tranzora-*"))
    if len(sockets) != 1:
        raise TestFailure(f"the runtime folder holds {sockets!r}, not one socket")

    # The selection, handed to the running program.
    set_primary(session.env, "Good evening")
    hand_over(processes, "selection", [first, "--selection"], program_env, work)
    window.wait_for_panes("Good evening", PREFIX + "Good evening")
    if main_windows(session.env) != [session.window_id]:
        raise TestFailure(f"windows after the hand-over: {main_windows(session.env)!r}")

    # Into English: the window shows the direction, but the settings file does not keep it.
    set_primary(session.env, "Xin chào")
    hand_over(processes, "selection-to-en", [first, "--selection", "--to", "en"], program_env,
              work)
    window.wait_for_panes("Xin chào", PREFIX + "Xin chào")
    if not window.checked("Translate Vietnamese to English"):
        raise TestFailure("--to en did not check 'Translate Vietnamese to English'")
    if harness.read_setting(first_dir, "General", "Direction") not in (None, "0"):
        raise TestFailure("--to en was written to the settings: "
                          f"Direction={harness.read_setting(first_dir, 'General', 'Direction')}")
    if not requests_with(service_log, "sl=vi&tl=en"):
        raise TestFailure("the selection was not sent from Vietnamese into English")
    # A later --translate of numbers, which tell no language, goes as the settings say.
    translated = subprocess.run([first, "--translate", "12 345"], env=program_env,
                                capture_output=True, timeout=60)
    if translated.returncode != 0:
        raise TestFailure(f"--translate ended with {translated.returncode}: "
                          f"{translated.stderr.decode(errors='replace')}")
    last = [line for line in harness.log_lines(service_log)
            if line.startswith(("GET ", "POST "))][-1]
    if "sl=en&tl=vi" not in last:
        raise TestFailure(f"--translate after --selection --to en asked {last!r}")

    # Nothing selected: said in the status bar; nothing sent, the panes as they were.
    set_primary(session.env, "")
    count = len(sent_texts(service_log))
    hand_over(processes, "empty-selection", [first, "--selection"], program_env, work)
    wait_until(f"the status bar to say {NOTHING_SELECTED!r}",
               lambda: NOTHING_SELECTED in window.status_text(), SHOW_SECONDS)
    window.wait_for_panes("Xin chào", PREFIX + "Xin chào")
    if len(sent_texts(service_log)) != count:
        raise TestFailure("an empty selection was sent to the service")

    # Another copy with settings of its own runs beside the first, and comes to the front.
    other = harness.start_process(processes, "other-copy", [os.path.join(other_dir, "tranzora")],
                                  program_env, work)
    Window(pyatspi, other)
    wait_until("two windows", lambda: len(main_windows(session.env)) == 2, SHOW_SECONDS)
    other_id = next(w for w in main_windows(session.env) if w != session.window_id)
    xdotool(session.env, "windowactivate", "--sync", other_id)
    # A start of the first copy without arguments brings its window forward. Begun by a
    # launcher with startup notification, it leaves the running window to end that startup.
    xev_log = watch_root_window(processes, session.env, work)
    hand_over(processes, "show", [first],
              dict(program_env, DESKTOP_STARTUP_ID="test-launcher-1-tranzora-0_TIME1"), work)
    wait_until("the first window to become the active one",
               lambda: harness.active_window(session.env) == session.window_id, SHOW_SECONDS)
    wait_until("the running window to end the startup notification",
               lambda: startup_ended_by(xev_log, session.window_id), 5)
    if other.poll() is not None:
        raise TestFailure("the other copy ended")

    # A crash leaves the socket behind; the next start takes it over.
    os.kill(session.program.pid, signal.SIGKILL)
    wait_pid(session.program.pid, 10)
    session.program.wait(10)
    if not all(os.path.exists(path) for path in sockets):
        raise TestFailure("the killed program's socket is gone; nothing left to take over")
    set_primary(session.env, "After a crash")
    again = harness.start_process(processes, "after-crash", [first, "--selection"], program_env,
                                  work)
    restarted = Window(pyatspi, again)
    restarted.wait_for_panes("After a crash", PREFIX + "After a crash")
    hand_over(processes, "show-after-crash", [first], program_env, work)
    if again.poll() is not None:
        raise TestFailure(f"the restarted program ended ({again.returncode})")
    if len(main_windows(session.env)) != 2:
        raise TestFailure(f"windows at the end: {main_windows(session.env)!r}, not the "
                          "restarted one and the other copy's")
    return ("selection handed over and translated in the one window, --to en for that text "
            "alone, empty "
            "selection, two copies side by side, activation, take-over after SIGKILL")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "single instance test", TEST_NAME, run,
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-single-test-",
                          logs_on_failure=("program.log", "selection.log", "selection-to-en.log",
                                           "empty-selection.log", "other-copy.log", "show.log",
                                           "after-crash.log", "show-after-crash.log",
                                           "openbox.log", "service.log")))
