#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as a native client of a real Wayland compositor.

weston runs on its X11 backend inside a private X server (Xvfb), with a private runtime
folder; the program is started as harness.py starts it, but with QT_QPA_PLATFORM=wayland and
no X display of its own, and driven through AT-SPI as a screen reader user drives it (the
accessibility bus needs no display). Then:

- it runs on Qt's Wayland platform plugin, as a toplevel of the xdg shell whose app id is
  the desktop entry's name (the client's protocol log, WAYLAND_DEBUG);
- a text put on the clipboard by wl-copy is pasted by the Paste button, translated by
  Translate (the fake service is sent it), and Copy puts the translation on the clipboard,
  where wl-paste reads it;
- once another client (weston-flower) has the keyboard and wl-copy has put another text on
  the clipboard, the Paste button leaves the source pane as it is: a window without the
  keyboard is offered no clipboard, and reads it empty;
- with that text as the selection (weston has no primary selection), a start with
  --selection (no activation token, and weston has no activation anyway) hands over to the
  running window, which translates the selection without ever becoming active, and says in
  its status bar that the desktop kept it behind.

Needs what harness.py needs, weston, wl-clipboard and qt6-wayland. When one of them is
missing the test is skipped (status 77), but fails under CI=true.
"""

import glob
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, hand_over, log, wait_until  # noqa: E402

TEST_NAME = "program_runs_on_wayland"
TOTAL_SECONDS = 150
SKIPPED = 77
APP_ID = "org.tranzora.Tranzora"
PREFIX = harness.ANSWER_PREFIX
KEPT_BEHIND = "The desktop kept this window behind other windows."
WAYLAND_SOCKET = "wayland-tranzora-test"
SHOW_SECONDS = 20
TOOLS = ["Xvfb", "dbus-daemon", "weston", "weston-flower", "wl-copy", "wl-paste"]
WAYLAND_PLUGIN = "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"


def missing():
    """What the test needs and does not find."""
    absent = [tool for tool in TOOLS if not shutil.which(tool)]
    if not glob.glob(WAYLAND_PLUGIN):
        absent.append("Qt's Wayland platform plugin (qt6-wayland)")
    return absent


def start_weston(processes, env):
    """weston on its X11 backend in the X server of env; returns the environment of its
    clients."""
    processes.start("weston", ["weston", "--backend=x11-backend.so", "--use-pixman",
                               f"--socket={WAYLAND_SOCKET}", "--width=1024", "--height=768",
                               "--idle-time=0"],
                    env=env, stdout=processes.output("weston.log"), stderr=subprocess.STDOUT)
    socket = os.path.join(env["XDG_RUNTIME_DIR"], WAYLAND_SOCKET)
    wait_until("weston's socket", lambda: os.path.exists(socket), 15, interval=0.05)
    clients = {key: value for key, value in env.items() if key not in ("DISPLAY", "XAUTHORITY")}
    clients["WAYLAND_DISPLAY"] = WAYLAND_SOCKET
    # The desktop shell maps the first toplevels once it runs: wl-paste, a client with a
    # surface of its own, answers then.
    wait_until("weston's desktop shell", lambda: paste_runs(clients), 15, interval=0.2)
    return clients


def paste_runs(env):
    answer = subprocess.run(["wl-paste", "--list-types"], env=env, capture_output=True,
                            timeout=10)
    return answer.returncode == 0 or b"No selection" in answer.stderr


def copy(env, text):
    """Puts text on the clipboard with wl-copy, and waits until wl-paste reads it back."""
    # wl-copy serves the clipboard from a child of its own until another client takes it.
    subprocess.run(["wl-copy", "--", text], env=env, check=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(f"the clipboard to hold {text!r}", lambda: paste(env) == text, 10, interval=0.2)


def paste(env):
    answer = subprocess.run(["wl-paste", "--no-newline"], env=env, capture_output=True,
                            timeout=10)
    return answer.stdout.decode("utf-8", "replace") if answer.returncode == 0 else None


def type_shift(env):
    """Shift pressed and released on weston's keyboard: the X server's keyboard goes to
    weston's window under the pointer, and weston passes the key to the client it focuses."""
    harness.xdotool(env, "mousemove", "--sync", "5", "5")
    harness.xdotool(env, "key", "shift")


def press(node):
    """Presses a button through the accessibility bus."""
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) in ("Press", "press", "click"):
            action.doAction(index)
            return
    action.doAction(0)


class Window:
    """The program's main window and its controls, through AT-SPI."""

    def __init__(self, pyatspi, process):
        self.pyatspi = pyatspi
        self.process = process

        def found():
            if process.poll() is not None:
                raise TestFailure(f"the program ended early with status {process.returncode}")
            app = harness.find_application(pyatspi, process.pid)
            return app and harness.find_named(pyatspi, app, [harness.WINDOW_TITLE],
                                              pyatspi.ROLE_FRAME)

        self.node = wait_until("the program's window", found, SHOW_SECONDS)
        self.source = self.named("Source text", pyatspi.ROLE_TEXT)
        self.result = self.named("Translation", pyatspi.ROLE_TEXT)

    def named(self, name, role):
        return wait_until(f"{name!r}",
                          lambda: harness.find_named(self.pyatspi, self.node, [name], role), 5)

    def button(self, *names):
        return wait_until(f"{names[0]!r}",
                          lambda: harness.find_named(self.pyatspi, self.node, list(names),
                                                     self.pyatspi.ROLE_PUSH_BUTTON), 5)

    def active(self):
        return self.node.getState().contains(self.pyatspi.STATE_ACTIVE)

    def panes(self):
        return (harness.pane_text(self.source).strip(), harness.pane_text(self.result).strip())

    def wait_for_panes(self, source, result):
        shown = {}

        def showing():
            shown["panes"] = self.panes()
            return shown["panes"] == (source, result)

        try:
            wait_until(f"the panes to show {source!r} and {result!r}", showing, SHOW_SECONDS,
                       interval=0.2)
        except TestFailure as error:
            raise TestFailure(f"{error}; they show {shown.get('panes')!r}") from None

    def status_text(self):
        texts = []
        for bar in self.pyatspi.findAllDescendants(
                self.node, lambda node: node is not None
                and node.getRole() == self.pyatspi.ROLE_STATUS_BAR):
            texts.append(bar.name)
            texts.extend(child.name for child in bar if child is not None)
        return " ".join(text for text in texts if text)


def check_native(program, protocol_log):
    """The program runs on Qt's Wayland plugin, as an xdg toplevel with the desktop id."""
    with open(f"/proc/{program.pid}/maps", encoding="utf-8", errors="replace") as maps:
        loaded = maps.read()
    if "libqwayland-generic.so" not in loaded:
        raise TestFailure("the program did not load Qt's Wayland platform plugin")
    if "libqxcb.so" in loaded:
        raise TestFailure("the program loaded Qt's X11 platform plugin")

    def app_id_set():
        with open(protocol_log, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        return "xdg_toplevel@" in text and f'set_app_id("{APP_ID}")' in text

    wait_until(f"the window to be an xdg toplevel with the app id {APP_ID!r}", app_id_set, 5)


def run(args, processes, work):
    program_dir, env, service_log = harness.prepare_portable(args, processes, work, None)
    env["DISPLAY"] = harness.start_xvfb(processes, env)
    clients = start_weston(processes, env)
    pyatspi = harness.start_buses(processes, work, env)
    for key in ("DBUS_SESSION_BUS_ADDRESS",):
        clients[key] = env[key]
    program_env = dict(clients, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    tranzora = os.path.join(program_dir, "tranzora")

    # The protocol log goes to a file of its own: it is long, and the program's own messages
    # are wanted on a failure.
    protocol_log = os.path.join(work, "protocol.log")
    program = processes.start("tranzora", [tranzora], cwd=work,
                              env=dict(program_env, WAYLAND_DEBUG="client"),
                              stdout=processes.output("program.log"),
                              stderr=processes.output("protocol.log"))
    window = Window(pyatspi, program)
    check_native(program, protocol_log)
    wait_until("the window to become active", window.active, SHOW_SECONDS)
    log("the program runs natively, an xdg toplevel with its app id, and is active")

    # Paste, Translate and Copy, each pressed as a screen reader user presses it.
    copy(clients, harness.TEST_TEXT)
    wait_until("the window to be active again", window.active, SHOW_SECONDS)
    press(window.button("Paste into source text"))
    wait_until(f"the source pane to show {harness.TEST_TEXT!r}",
               lambda: window.panes()[0] == harness.TEST_TEXT, SHOW_SECONDS, interval=0.2)
    press(window.button(*harness.ENGLISH_NAMES["btnTranslate"]))
    answer = PREFIX + harness.TEST_TEXT
    window.wait_for_panes(harness.TEST_TEXT, answer)
    sent = [decoded for _, decoded in harness.requested_texts(service_log)]
    if sent != [harness.TEST_TEXT]:
        raise TestFailure(f"the service was sent {sent!r}")
    # Wayland takes a client's clipboard only with the serial of an input event the client
    # had, as a user's click or key gives it: a key (Shift, which does nothing here) through
    # weston's X11 window before the press.
    type_shift(env)
    press(window.button("Copy translation"))
    wait_until(f"wl-paste to read {answer!r}", lambda: paste(clients) == answer, SHOW_SECONDS,
               interval=0.2)
    log("pasted what wl-copy copied, translated, and copied the translation for wl-paste")

    # Another client takes the keyboard.
    harness.start_process(processes, "weston-flower", ["weston-flower"], clients, work)
    wait_until("the window to lose the keyboard to weston-flower", lambda: not window.active(),
               SHOW_SECONDS)
    # Copied elsewhere meanwhile: the window, without the keyboard, is not offered it.
    copy(clients, "Good evening")
    wait_until("weston-flower to have the keyboard again", lambda: not window.active(),
               SHOW_SECONDS)
    press(window.button("Paste into source text"))
    # Qt presses a tool button within the accessibility call: the panes, read after it,
    # show what the press left.
    if window.panes() != (harness.TEST_TEXT, answer):
        raise TestFailure(f"Paste in a window without the keyboard changed the panes to "
                          f"{window.panes()!r}")
    log("Paste without the keyboard left the source pane as it was")

    # The selection, handed over to the window that does not have the keyboard.
    # Started as sway's exec starts it: no activation token (clean_environment has none).
    hand_over(processes, "selection", [tranzora, "--selection"], program_env, work)
    window.wait_for_panes("Good evening", PREFIX + "Good evening")
    wait_until(f"the status bar to say {KEPT_BEHIND!r}",
               lambda: KEPT_BEHIND in window.status_text(), SHOW_SECONDS)
    if "No text is selected." in window.status_text():
        raise TestFailure("the status bar says that no text is selected")
    if window.active():
        raise TestFailure("the window became active without an activation token")
    if program.poll() is not None:
        raise TestFailure(f"the program ended ({program.returncode})")
    return ("native on weston (xdg toplevel, app id), paste from wl-copy, translate, copy to "
            "wl-paste, Paste without the keyboard, --selection handed to a window kept behind")


if __name__ == "__main__":
    absent = missing()
    if absent:
        verdict = "FAIL" if os.environ.get("CI") == "true" else "SKIP"
        print(f"{verdict} {TEST_NAME}: not installed: {', '.join(absent)} "
              "(scripts/install-deps.sh)")
        sys.exit(1 if verdict == "FAIL" else SKIPPED)
    sys.exit(harness.main(__doc__, "wayland test", TEST_NAME, run, total_seconds=TOTAL_SECONDS,
                          work_prefix="tranzora-wayland-test-",
                          logs_on_failure=("program.log", "weston.log", "selection.log",
                                           "weston-flower.log", "service.log")))
