#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Saves a pane past the file size limit (ulimit -f) in the running program.

The program is started the way harness.py starts it, but with a small file size
limit (RLIMIT_FSIZE) set in its own process. A text file larger than the limit is opened
into the source pane through the Open button and its file dialog, and the pane is saved
through its Save button and the save dialog. The save must fail with the usual error
message, naming the system's reason, while the program goes on running with the text still
in its pane and no file left behind; it must not be ended by the signal that a write past
the limit sends.

Needs what harness.py needs.
"""

import os
import resource
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, log, wait_until  # noqa: E402

TEST_NAME = "program_saves_past_file_size_limit"
TOTAL_SECONDS = 90
# Room for the settings file the start writes; far less than the saved document.
FILE_SIZE_LIMIT = 64 * 1024
SOURCE_LINE = "Line {:05d}: the quick brown fox jumps over the lazy dog.\n"
SOURCE_LINES = 4000
# strerror(EFBIG), which the save's error message carries.
REASON = "File too large"


def limit_file_size():
    """Runs in the program's process before it starts."""
    _, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, hard))


def program_running(session):
    if session.program.poll() is not None:
        code = session.program.returncode
        how = f"signal {-code}" if code < 0 else f"status {code}"
        raise TestFailure(f"the program ended ({how})")
    return True


def answer_file_dialog(session, button, path):
    """Clicks the button, types path into the file dialog it opens and accepts it."""
    env = session.env
    before = harness.windows_now(session)
    harness.xdotool(env, "windowfocus", "--sync", session.window_id)
    harness.click(env, harness.centre_of(session.pyatspi, button))
    dialog_id = sorted(wait_until("the file dialog",
                                  lambda: program_running(session)
                                  and harness.windows_now(session) - before, 10))[0]
    harness.xdotool(env, "windowfocus", "--sync", dialog_id)
    harness.xdotool(env, "type", "--delay", "10", path)
    # The name edit's completer may take the first Return for itself.
    for _ in range(3):
        harness.xdotool(env, "key", "Return")
        try:
            wait_until("the file dialog to close",
                       lambda: program_running(session) and dialog_id not in
                       harness.windows_now(session), 3)
            return
        except TestFailure:
            program_running(session)
    raise TestFailure(f"the file dialog did not take {path!r}")


def error_message(session):
    """The texts of a message box that shows, if any."""
    pyatspi = session.pyatspi
    app = harness.find_application(pyatspi, session.program.pid)
    if app is None:
        return None
    alert = pyatspi.findDescendant(
        app, lambda node: node is not None and node.getRole() == pyatspi.ROLE_ALERT
        and node.getState().contains(pyatspi.STATE_SHOWING))
    if alert is None:
        return None
    return [node.name for node in pyatspi.findAllDescendants(
        alert, lambda node: node is not None and node.getRole() == pyatspi.ROLE_LABEL)
        if node.name]


def run(args, processes, work):
    source_file = os.path.join(work, "source.txt")
    with open(source_file, "w", encoding="utf-8") as text:
        for number in range(SOURCE_LINES):
            text.write(SOURCE_LINE.format(number))
    size = os.path.getsize(source_file)
    target = os.path.join(work, "saved.html")

    session = harness.start_program(args, processes, work, {}, preexec_fn=limit_file_size)
    pyatspi = session.pyatspi
    source = wait_until("the source pane",
                        lambda: harness.find_named(pyatspi, session.window,
                                                   [harness.ENGLISH_NAMES["E1"]],
                                                   pyatspi.ROLE_TEXT), 5)

    answer_file_dialog(session, harness.tool_buttons(session, "Open")[0], source_file)
    shown = wait_until("the opened text in the source pane",
                       lambda: program_running(session)
                       and source.queryText().characterCount >= SOURCE_LINES * 50
                       and source.queryText().characterCount, 10)
    log(f"opened {size} bytes, the pane holds {shown} characters")

    # The upper Save button saves the source pane.
    answer_file_dialog(session, harness.tool_buttons(session, "Save source text")[0], target)
    texts = wait_until("the save's error message",
                       lambda: program_running(session) and error_message(session), 10)
    if not any(REASON in text for text in texts):
        raise TestFailure(f"the message says {texts!r}, not {REASON!r}")
    if os.path.exists(target):
        raise TestFailure(f"the failed save left {os.path.getsize(target)} bytes in {target}")

    harness.xdotool(session.env, "key", "Return")
    wait_until("the message to close",
               lambda: program_running(session) and not error_message(session), 5)
    if source.queryText().characterCount != shown:
        raise TestFailure(f"the source pane holds {source.queryText().characterCount} "
                          f"characters after the save, not {shown}")
    program_running(session)
    return (f"a save of {size} bytes of text past a limit of {FILE_SIZE_LIMIT} bytes showed "
            f"{texts!r}; the program runs on with the text, and left no file")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "save limit test", TEST_NAME, run,
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-save-limit-test-",
                          logs_on_failure=("program.log", "buses.log")))
