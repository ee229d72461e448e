#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built program the way a user does and checks that it translates.

A portable copy of the program is started from another folder on a private X server
(Xvfb), with a private D-Bus session and accessibility bus, against the fake translation
service. The source pane is found through AT-SPI, clicked and typed into with real X input
(xdotool), Translate is clicked, and the result pane's text is read back through AT-SPI.

With --language NAME the program is started in that display language instead: every
caption, hint and accessible name of the main window is checked against the language's
texts, the language labels' places against their localized neighbours, the settings file
is checked to still name the language, and one text is translated.

With --screenshot PATH the main window is captured after the translation, for the README.

Needs Debian's /usr/bin/python3 (pyatspi), Xvfb, dbus-daemon, at-spi2-core, xdotool and,
for --screenshot, ImageMagick's import.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (ABOUT_TITLE, ANSWER_PREFIX, ENGLISH_NAMES, OPTIONS_TITLE,  # noqa: E402
                     SCREENSHOT_TEXT, TEST_TEXT, WINDOW_TITLE, TestFailure, extents, log,
                     read_setting, requested_clients, start_program, translate, wait_until,
                     xdotool)

LANGUAGE_TEST_TEXT = "Hello"

# The main window's controls checked in a display language, by form name, with the role
# under which AT-SPI shows them.
CONTROL_ROLES = {
    "labFrom": "ROLE_LABEL",
    "labFromLang": "ROLE_LABEL",
    "labTo": "ROLE_LABEL",
    "labToLang": "ROLE_LABEL",
    "E1": "ROLE_TEXT",
    "e2": "ROLE_TEXT",
    "rgDirection": "ROLE_PANEL",
    "rbEngToChn": "ROLE_RADIO_BUTTON",
    "rbChnToEng": "ROLE_RADIO_BUTTON",
    "btnHelp": "ROLE_PUSH_BUTTON",
    "btnTranslate": "ROLE_PUSH_BUTTON",
}
# (left, right, gap): right's left edge lies gap pixels after left's right edge.
LABEL_GAPS = [("labFrom", "labFromLang", 4), ("labTo", "labToLang", 4)]
TOOL_BUTTON_COUNT = 11

# The accessible names each display language must give, with the default direction
# (English to Vietnamese). Qt leaves the mnemonic's "&" out of a button's name. The busy
# animation is named only while it runs (LOADING_NAMES).
DISPLAY_LANGUAGES = {
    "Vietnamese": {
        "labFrom": "Dịch từ :",
        "labFromLang": "Tiếng Anh",
        "labTo": "Dịch sang :",
        "labToLang": "Tiếng Việt",
        "E1": "Văn bản nguồn",
        "e2": "Bản dịch",
        "rgDirection": "Chiều dịch",
        "rbEngToChn": "Dịch tiếng Anh sang tiếng Việt",
        "rbChnToEng": "Dịch tiếng Việt sang tiếng Anh",
        "btnHelp": "Trợ giúp",
        "options.btnOk": "Đồng ý",
        "btnTranslate": "Dịch",
    },
}
# The tool buttons' hints, by their English hint.
TOOL_BUTTON_HINTS = {
    "Vietnamese": {
        "Open": "Mở",
        "Save": "Lưu",
        "Clear": "Xóa",
        "Copy To Clipboard": "Sao chép vào bộ nhớ tạm",
        "Paste From Clipboard": "Dán từ bộ nhớ tạm",
        "Swap": "Đổi chỗ hai khung",
        "Print": "In",
    },
}
# The tool buttons' names: the buttons of the two columns say which pane they act on, the
# others are named by their hint.
TOOL_BUTTON_NAMES = {
    "Vietnamese": {
        "Mở", "Đổi chỗ hai khung", "In",
        "Xóa văn bản nguồn", "Xóa bản dịch", "Lưu văn bản nguồn", "Lưu bản dịch",
        "Sao chép văn bản nguồn", "Sao chép bản dịch", "Dán vào văn bản nguồn",
        "Dán vào bản dịch",
    },
}
LOADING_NAMES = {"Vietnamese": "Đang dịch"}

TOTAL_SECONDS = 60


def check_todays_service(args, processes, work):
    """Against a service that refuses gtx, as today's does: the window falls over to the next
    client at once, and the command line, started after, asks that client first."""
    session = start_program(args, processes, work, {}, service_args=["--today"])
    shown = translate(session, TEST_TEXT, ENGLISH_NAMES)
    clients = requested_clients(session.service_log)
    if clients != ["gtx", "dict-chrome-ex"]:
        raise TestFailure(f"the requests went as {clients}, not gtx then dict-chrome-ex")
    state = os.path.join(session.program_dir, "Service.json")
    if not os.path.exists(state):
        raise TestFailure("the client that answered was not kept for the next start")
    open(session.service_log, "w").close()

    # The command line shares what the window learned, and goes straight to that client.
    command_env = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "XAUTHORITY")}
    answer = subprocess.run([os.path.join(session.program_dir, "tranzora"), "--translate",
                             TEST_TEXT], env=command_env, capture_output=True, timeout=30)
    if answer.returncode != 0 or answer.stdout.decode() != ANSWER_PREFIX + TEST_TEXT + "\n":
        raise TestFailure(f"--translate ended with {answer.returncode}: {answer.stdout!r} "
                          f"{answer.stderr!r}")
    clients = requested_clients(session.service_log)
    if clients != ["dict-chrome-ex"]:
        raise TestFailure(f"--translate asked {clients}, not dict-chrome-ex alone")

    # Kept in the history that the running window holds: the window takes the translation from
    # the history's inbox and writes it into its database (whose log grows) at once.
    inbox = os.path.join(session.program_dir, "History.sqlite.inbox")
    log_file = os.path.join(session.program_dir, "History.sqlite-wal")
    if not os.path.exists(inbox) or not os.path.exists(log_file):
        raise TestFailure("the window that translated holds no history with an inbox")
    logged = os.path.getsize(log_file)
    answer = subprocess.run([os.path.join(session.program_dir, "tranzora"), "--translate",
                             "Good evening"], env=command_env, capture_output=True, timeout=30)
    if answer.returncode != 0:
        raise TestFailure(f"--translate ended with {answer.returncode}: {answer.stderr!r}")
    harness.wait_until("the running window to keep --translate's translation",
                       lambda: os.path.getsize(inbox) == 0 and os.path.getsize(log_file) > logged,
                       15)
    return (f"translated {shown!r} through dict-chrome-ex, and --translate asked it first; the "
            f"running window kept --translate's translation")


def take_screenshot(session, path):
    # Let the pane repaint and the busy animation go, with the pointer off the window.
    xdotool(session.env, "mousemove", "1270", "1010")
    time.sleep(0.5)
    target = os.path.abspath(path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    # Without the time stamps a new capture of the same window is the same file.
    answer = subprocess.run(["import", "-window", session.window_id, "-strip", target],
                            env=session.env, capture_output=True, text=True, timeout=20)
    if answer.returncode != 0:
        raise TestFailure(f"import failed: {answer.stderr.strip()}")
    log(f"screenshot written to {target}")


def check_translates(args, processes, work):
    session = start_program(args, processes, work, {})
    if problem := harness.title_bar_problem(session.env, session.window_id, WINDOW_TITLE):
        raise TestFailure(problem)
    text = SCREENSHOT_TEXT if args.screenshot else TEST_TEXT
    shown = translate(session, text, ENGLISH_NAMES,
                      raw="Hello+world" if text == TEST_TEXT else None)
    if args.screenshot:
        take_screenshot(session, args.screenshot)
    return f"typed, translated and read back {shown!r}"


def check_display_language(args, processes, work):
    language = args.language
    expected = DISPLAY_LANGUAGES[language]
    session = start_program(args, processes, work, {"DisplayLanguage": language},
                            title=WINDOW_TITLE)
    pyatspi, window = session.pyatspi, session.window

    # The texts are all in place before the window is shown; waiting only for the tree to
    # be built lets a window in the wrong language be reported in full.
    wait_until("the two panes",
               lambda: len(pyatspi.findAllDescendants(
                   window, lambda node: node is not None
                   and node.getRole() == pyatspi.ROLE_TEXT)) == 2, 5)
    # Every query is a round trip on the bus, so the tree is walked once.
    by_role = {}
    for node in pyatspi.findAllDescendants(window, lambda node: node is not None):
        by_role.setdefault(node.getRole(), []).append(node)

    problems = []
    found = {}
    for control, role_name in CONTROL_ROLES.items():
        candidates = by_role.get(getattr(pyatspi, role_name), [])
        node = next((node for node in candidates if node.name == expected[control]), None)
        if node is None:
            problems.append(f"{control}: no {role_name[5:].lower().replace('_', ' ')} named "
                            f"{expected[control]!r} (there are "
                            f"{[node.name for node in candidates]!r})")
        else:
            found[control] = node

    # Tool buttons have no caption: screen readers name them in the display language, those
    # of the two columns by the pane they act on, and describe them by their hint.
    hints = set(TOOL_BUTTON_HINTS[language].values())
    names = TOOL_BUTTON_NAMES[language]
    tool_buttons = [node for node in by_role.get(pyatspi.ROLE_PUSH_BUTTON, [])
                    if node.name in names]
    if len(tool_buttons) != TOOL_BUTTON_COUNT or len(names) != TOOL_BUTTON_COUNT:
        problems.append(f"found {len(tool_buttons)} of the {TOOL_BUTTON_COUNT} tool buttons "
                        f"by their names (push buttons: "
                        f"{[n.name for n in by_role.get(pyatspi.ROLE_PUSH_BUTTON, [])]!r})")
    for button in tool_buttons:
        if button.description not in hints:
            problems.append(f"the tool button {button.name!r} is described as "
                            f"{button.description!r}, not by its hint")

    # The resting animation is not there for a screen reader.
    loading = [node for nodes in by_role.values() for node in nodes
               if node.name == LOADING_NAMES[language]]
    if loading:
        problems.append(f"the animation is named {LOADING_NAMES[language]!r} at rest")

    # Each language label sits just behind its localized neighbour, whatever its length.
    for left, right, gap in LABEL_GAPS:
        if left in found and right in found:
            before, after = extents(pyatspi, found[left]), extents(pyatspi, found[right])
            if after.x != before.x + before.width + gap:
                problems.append(f"{right} starts at x={after.x}, not {gap} px after {left}'s "
                                f"right edge at x={before.x + before.width}")

    # The language file is looked for beside the executable, not in the folder the program
    # was started from; had it not been found there, the program would have written English
    # back.
    setting = read_setting(session.program_dir, "General", "DisplayLanguage")
    if setting != language:
        problems.append(f"the settings file says DisplayLanguage={setting!r}, not {language!r}")

    # The title bars show each window's own title, in every display language.
    for title, keys in ((WINDOW_TITLE, None), (OPTIONS_TITLE, ["Down"]), (ABOUT_TITLE, ["Up"])):
        window_id = (harness.open_from_help_menu(session, expected["btnHelp"], keys, title)
                     if keys else session.window_id)
        if problem := harness.title_bar_problem(session.env, window_id, title):
            problems.append(problem)
        if title == OPTIONS_TITLE:  # closed by its OK, as Escape does not close it
            app = harness.find_application(pyatspi, session.program.pid)
            ok = wait_until("the Options dialog's OK", lambda: pyatspi.findDescendant(
                app, lambda node: node is not None and node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                and node.name == expected["options.btnOk"]
                and node.getState().contains(pyatspi.STATE_SHOWING)), 5)
            harness.click(session.env, harness.centre_of(pyatspi, ok))
        elif keys:
            xdotool(session.env, "windowfocus", "--sync", window_id)
            xdotool(session.env, "key", "Escape")
        if keys:
            wait_until(f"the window {title!r} to close",
                       lambda: window_id not in harness.windows_now(session), 5)

    if problems:
        raise TestFailure(f"the window is not right in {language}:\n  " + "\n  ".join(problems))

    names = {"E1": expected["E1"], "e2": expected["e2"],
             "btnTranslate": [expected["btnTranslate"]]}
    shown = translate(session, LANGUAGE_TEST_TEXT, names, raw=LANGUAGE_TEST_TEXT)
    if args.screenshot:
        take_screenshot(session, args.screenshot)
    return (f"{len(CONTROL_ROLES)} controls, {len(tool_buttons)} tool button hints and the "
            f"label positions are right in {language}; translated {shown!r}")


def run(args, processes, work):
    if args.today:
        return check_todays_service(args, processes, work)
    if args.language:
        return check_display_language(args, processes, work)
    return check_translates(args, processes, work)


def add_arguments(parser):
    parser.add_argument("--screenshot", metavar="PATH", help="capture the main window here")
    parser.add_argument("--language", choices=sorted(DISPLAY_LANGUAGES),
                        help="check the main window in this display language")
    parser.add_argument("--today", action="store_true",
                        help="against a service that refuses the first client, as today's")


def test_name(args):
    return (f"program_speaks_{args.language.lower()}" if args.language
            else "program_gets_through" if args.today else "program_translates")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "program test", test_name, run, add_arguments=add_arguments,
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-program-test-",
                          logs_on_failure=("program.log", "buses.log", "service.log")))
