#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built program with a real clipboard and a window manager, and checks what its
panes show.

The program is started the way harness.py starts it (a portable copy on a private
X server, private buses, the fake translation service, which answers "Bản dịch: " and the
text), set to paste from the clipboard on activation and to copy each result to it. Debian's
openbox manages the windows, and xmessage stands for another program the user switches to.
xclip sets and reads the CLIPBOARD selection from outside the program.

- An answer holding an image tag that points at the fake service shows the tag's
  characters, the service is never asked for the image, and the clipboard receives the
  result as text. Swap moves the tag's characters to the other pane as text.
- Copy puts the source pane's two lines on the clipboard, separated by LF.
- A text copied while the other program is active is pasted into the source pane when the
  user comes back; coming back again without copying anything keeps what the user typed,
  and so does coming back after copying with Ctrl+C in the pane itself.

Needs what harness.py needs, and openbox, xclip and xmessage (x11-utils).
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, wait_until  # noqa: E402

TEST_NAME = "program_keeps_text_and_clipboard"
TOTAL_SECONDS = 90
TWO_LINES = "first line\nsecond line"
FROM_ELSEWHERE = "Text from elsewhere"


def start_other_program(processes, env):
    """A window of another program for the user to switch to; returns its window id."""
    processes.start("xmessage",
                            ["xmessage", "-geometry", "+700+100", "another program"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def window():
        # xmessage does not give its PID to its window.
        found = harness.visible_windows(env, "--class", "Xmessage")
        return found[0] if found else None

    return wait_until("the other program's window", window, 10)


def read_clipboard(env):
    answer = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env,
                            capture_output=True, timeout=10)
    if answer.returncode != 0:
        return None  # nobody owns the clipboard
    return answer.stdout.decode("utf-8", errors="replace")


def wait_for_clipboard(env, expected, what):
    seen = {"text": None}

    def holds():
        seen["text"] = read_clipboard(env)
        return seen["text"] == expected

    try:
        wait_until(f"the clipboard to hold {what}", holds, 10, interval=0.2)
    except TestFailure as error:
        raise TestFailure(f"{error}; it holds {seen['text']!r}") from None


def set_clipboard(processes, env, text):
    """Copies text as another program does, with xclip as the owner of the clipboard.

    xclip runs in the foreground until another program takes the clipboard; the caller
    stops it by its PID.
    """
    owner = processes.start("xclip", ["xclip", "-quiet", "-selection", "clipboard", "-i"],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    owner.stdin.write(text.encode("utf-8"))
    owner.stdin.close()
    wait_for_clipboard(env, text, repr(text))
    return owner


def stop(process):
    if process.poll() is None:
        process.terminate()
        process.wait(5)


def tool_button(session, name, column):
    """The tool button named name beside the source pane (column 0) or the result pane (1)."""
    buttons = harness.tool_buttons(session, name)
    if not buttons:
        raise TestFailure(f"no tool button named {name!r}")
    return buttons[min(column, len(buttons) - 1)]


def pane(session, name):
    pyatspi = session.pyatspi
    return wait_until(f"the pane {name!r}",
                      lambda: harness.find_named(pyatspi, session.window, [name],
                                                 pyatspi.ROLE_TEXT), 5)


def wait_for_text(node, expected, what):
    seen = {"text": None}

    def shows():
        seen["text"] = harness.pane_text(node)
        return seen["text"] == expected

    try:
        wait_until(f"{what} to show {expected!r}", shows, 10, interval=0.1)
    except TestFailure as error:
        raise TestFailure(f"{error}; it shows {seen['text']!r}") from None


def activate(env, window_id):
    harness.xdotool(env, "windowactivate", "--sync", window_id)


def switch_away(session, other_id):
    """Activates the other program and waits until the program knows it has lost it."""
    activate(session.env, other_id)
    wait_until("the program's window to be left",
               lambda: not session.window.getState().contains(session.pyatspi.STATE_ACTIVE),
               10, interval=0.05)


def come_back(session):
    activate(session.env, session.window_id)
    wait_until("the program's window to be active",
               lambda: session.window.getState().contains(session.pyatspi.STATE_ACTIVE),
               10, interval=0.05)


def click_button(session, name, column):
    harness.click(session.env, harness.centre_of(session.pyatspi,
                                                 tool_button(session, name, column)))


def check_markup(session, port):
    """An answer with an image tag shows the tag's characters and loads nothing."""
    env = session.env
    tag = f'<img src="http://127.0.0.1:{port}/x">'
    shown = harness.translate(session, tag, harness.ENGLISH_NAMES)
    answer = harness.ANSWER_PREFIX + tag
    if shown != answer:
        raise TestFailure(f"the result pane shows {shown!r}, not {answer!r}")
    wait_for_clipboard(env, answer, "the result (automatic copy)")

    click_button(session, "Swap", 0)
    wait_for_text(pane(session, harness.ENGLISH_NAMES["E1"]), answer, "the source pane after Swap")
    wait_for_text(pane(session, harness.ENGLISH_NAMES["e2"]), tag, "the result pane after Swap")

    # The program has painted both panes and answered the clipboard since it showed the
    # tag; an image it meant to load would have been asked for by now.
    fetched = [line for line in harness.log_lines(session.service_log)
               if re.match(r"GET /x\b", line)]
    if fetched:
        raise TestFailure(f"the program loaded the image from the answer: {fetched!r}")
    return tag


def check_clipboard(session, processes, other_id):
    env, pyatspi = session.env, session.pyatspi
    source = pane(session, harness.ENGLISH_NAMES["E1"])

    # Copy: the source pane's two lines, as every program on this system expects them.
    click_button(session, "Clear source text", 0)
    wait_for_text(source, "", "the cleared source pane")
    harness.click(env, harness.centre_of(pyatspi, source))
    wait_until("the source pane to take the focus",
               lambda: source.getState().contains(pyatspi.STATE_FOCUSED), 5)
    first, second = TWO_LINES.split("\n")
    harness.xdotool(env, "type", "--delay", "20", first)
    harness.xdotool(env, "key", "Return")  # xdotool types a line feed as a key Qt ignores
    harness.xdotool(env, "type", "--delay", "20", second)
    wait_for_text(source, TWO_LINES, "the source pane")
    click_button(session, "Copy source text", 0)
    wait_for_clipboard(env, TWO_LINES, "the source pane's two lines")

    # Copied in another program: pasted on coming back.
    switch_away(session, other_id)
    owner = set_clipboard(processes, env, FROM_ELSEWHERE)
    try:
        come_back(session)
        wait_for_text(source, FROM_ELSEWHERE, "the source pane after coming back")

        # The user types on, goes away and comes back without copying anything. A key typed
        # after coming back arrives after the activation: once it shows, the automatic
        # paste has had its turn.
        harness.xdotool(env, "key", "ctrl+End")
        harness.xdotool(env, "type", "--delay", "20", " kept")
        typed = FROM_ELSEWHERE + " kept"
        wait_for_text(source, typed, "the source pane")
        switch_away(session, other_id)
        come_back(session)
        harness.xdotool(env, "type", "--delay", "20", "!")
        typed += "!"
        wait_for_text(source, typed, "the source pane after coming back again")
    finally:
        stop(owner)

    # Copy with the keyboard in the pane is the program's own copy, not one from elsewhere.
    harness.xdotool(env, "key", "ctrl+a", "ctrl+c")
    wait_for_clipboard(env, typed, "the text copied with Ctrl+C")
    harness.xdotool(env, "key", "ctrl+End")
    harness.xdotool(env, "type", "--delay", "20", "?")
    typed += "?"
    wait_for_text(source, typed, "the source pane")
    switch_away(session, other_id)
    come_back(session)
    harness.xdotool(env, "type", "--delay", "20", ".")
    wait_for_text(source, typed + ".", "the source pane after copying in it")


def run(args, processes, work):
    bin_dir = os.path.abspath(args.bin_dir)
    program_dir = os.path.join(work, "portable")
    harness.copy_program(bin_dir, program_dir)
    env, port, service_log = harness.start_service(processes, bin_dir, work)
    harness.write_settings(program_dir, {
        "General": {"AutoPaste": "1", "AutoCopy": "1"},
        "Connection": {"ServiceURL": f"http://127.0.0.1:{port}"},
    })
    session = harness.launch_program(processes, work, env,
                                     [os.path.join(program_dir, "tranzora")], program_dir,
                                     service_log)
    harness.start_openbox(processes, env)
    other_id = start_other_program(processes, env)

    tag = check_markup(session, port)
    check_clipboard(session, processes, other_id)
    return (f"{tag!r} shown as text and not loaded; copy, automatic copy and automatic "
            f"paste through the X clipboard")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "clipboard test", TEST_NAME, run,
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-clipboard-test-",
                          logs_on_failure=("program.log", "buses.log", "service.log",
                                           "openbox.log")))
