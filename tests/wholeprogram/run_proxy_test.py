#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built program through a real HTTP proxy that asks for a password.

tinyproxy is started on 127.0.0.1 with basic authentication. The program is started the
way harness.py starts it (a portable copy on a private X server, a private session
bus and accessibility bus, the fake translation service), and then driven like a user:
Help, Options, the Connection page, "Manually enter proxy settings", the proxy's address,
port, user name and password typed in, OK. A translation must then reach the fake service
through the proxy: the proxy's marks on the request, the proxy's own log showing that it
let the request through. The settings file must hold the proxy, and the password either in
the desktop's keyring or, when there is none, in the file with owner-only permissions. The
session bus starts the system's keyring daemon on demand; it has no keyring yet and asks for
a password for a new one, which the test declines, as a user who wants none would.
Options again, "No Proxy (direct connection)", OK: the next translation must reach the
fake service directly.

Needs what harness.py needs, and tinyproxy.
"""

import os
import re
import socket
import stat
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TestFailure, bus_call, log, wait_until  # noqa: E402

TEST_NAME = "program_uses_proxy"
TOTAL_SECONDS = 90
PROXY_USER = "user"
PROXY_PASSWORD = "secret"
# Named so that the Via header it adds cannot be mistaken for anything else.
PROXY_NAME = "tranzora-test-proxy"
THROUGH_PROXY_TEXT = "Hello"
DIRECT_TEXT = "World"
# The save hands the password to the keyring without waiting for it: the dialog goes at once,
# whatever the keyring does. Generous, for a loaded machine.
DIALOG_CLOSE_SECONDS = 5
# How long the program gives the keyring to take the password before it goes into the settings
# file (Secrets::WriteWait), with room for a loaded machine.
KEYRING_SECONDS = 5 + 5

# No User/Group: as root tinyproxy then keeps running as root with a warning, which is what
# a test wants (switching to the "tinyproxy" user would leave it unable to write its log in
# the test's folder); as anyone else it runs as that user. No Syslog, so nothing is logged
# outside the test's folder.
TINYPROXY_CONFIG = """\
Listen 127.0.0.1
Port {port}
Timeout 30
MaxClients 10
LogFile "{log}"
LogLevel Info
PidFile "{pid}"
Allow 127.0.0.1
BasicAuth {user} {password}
ViaProxyName "{name}"
"""


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts_connections(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def start_proxy(processes, work):
    """Starts tinyproxy in the foreground on a free loopback port; returns (port, log)."""
    folder = os.path.join(work, "proxy")
    os.makedirs(folder)
    proxy_log = os.path.join(folder, "tinyproxy.log")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
    # The port is free when picked but could be taken before tinyproxy binds it; a few
    # attempts make that race harmless.
    for attempt in range(3):
        port = free_port()
        config = os.path.join(folder, "tinyproxy.conf")
        with open(config, "w", encoding="utf-8") as handle:
            handle.write(TINYPROXY_CONFIG.format(
                port=port, log=proxy_log, pid=os.path.join(folder, "tinyproxy.pid"),
                user=PROXY_USER, password=PROXY_PASSWORD, name=PROXY_NAME))
        proxy = processes.start(
            "tinyproxy", ["tinyproxy", "-d", "-c", config],
            stdout=processes.output(f"tinyproxy-output-{attempt}.log"),
            stderr=subprocess.STDOUT, env=env, cwd=folder)

        def listening():
            if proxy.poll() is not None:
                return "ended"
            return "ready" if accepts_connections(port) else None

        if wait_until("tinyproxy to listen", listening, 10, interval=0.05) == "ready":
            return port, proxy_log
        log(f"tinyproxy ended with status {proxy.returncode} on port {port}; retrying")
    with open(os.path.join(work, f"tinyproxy-output-{attempt}.log"), encoding="utf-8",
              errors="replace") as output:
        raise TestFailure(f"tinyproxy did not start:\n{output.read().strip()}")


# ---- Reading the logs ---------------------------------------------------------------------


def service_requests(log_file):
    """The requests the fake service logged: (request line, {lower-case header: [values]})."""
    lines = harness.log_lines(log_file)
    requests = []
    in_head = False
    for line in lines:
        if re.match(r"(GET|POST) \S+ HTTP/\d", line):
            requests.append((line, {}))
            in_head = True
        elif in_head and not line:
            in_head = False
        elif in_head and ":" in line:
            name, _, value = line.partition(":")
            requests[-1][1].setdefault(name.strip().lower(), []).append(value.strip())
    return requests


def carries_text(request_line, text):
    target = request_line.split(" ")[1]
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)
    return text in query.get("q", [])


def the_request_for(session, text):
    found = [(line, headers) for line, headers in service_requests(session.service_log)
             if carries_text(line, text)]
    if len(found) != 1:
        raise TestFailure(f"the fake service logged {len(found)} requests for {text!r}, not one")
    return found[0]


def proxy_log_text(proxy_log):
    with open(proxy_log, encoding="utf-8", errors="replace") as handle:
        return handle.read()


def check_through_proxy(session, proxy_log, service_port):
    line, headers = the_request_for(session, THROUGH_PROXY_TEXT)
    problems = []
    via = headers.get("via", [])
    if not any(PROXY_NAME in value and "tinyproxy/" in value for value in via):
        problems.append(f"no Via header of the proxy (Via: {via!r})")
    if "close" not in [value.lower() for value in headers.get("connection", [])]:
        problems.append(f"no 'Connection: close' from the proxy "
                        f"(Connection: {headers.get('connection')!r})")
    if "proxy-authorization" in headers:
        problems.append("the proxy's credentials reached the service")
    if not line.startswith("GET /"):
        problems.append(f"the proxy forwarded {line!r}, not a request for a path")
    if problems:
        raise TestFailure(f"the request for {THROUGH_PROXY_TEXT!r} did not come through the "
                          "proxy: " + "; ".join(problems))

    # tinyproxy connects to the service only once the credentials are accepted; the program
    # must have sent the service's full address, as a client of a proxy does.
    text = proxy_log_text(proxy_log)
    target = re.escape(f"http://127.0.0.1:{service_port}/")
    request = re.search(rf"Request \(file descriptor \d+\): GET {target}\S*"
                        rf"[?&]q={THROUGH_PROXY_TEXT}\b", text)
    if not request:
        raise TestFailure(f"tinyproxy's log shows no GET of {target}...q={THROUGH_PROXY_TEXT}:\n"
                          f"{text}")
    if not re.search(rf"opensock: opening connection to 127\.0\.0\.1:{service_port}\b",
                     text[request.end():]):
        raise TestFailure("tinyproxy did not let the request through to the service (the "
                          f"credentials were refused?):\n{text}")


def check_direct(session, proxy_log):
    _, headers = the_request_for(session, DIRECT_TEXT)
    if "via" in headers:
        raise TestFailure(f"the request for {DIRECT_TEXT!r} still went through the proxy "
                          f"(Via: {headers['via']!r})")
    if re.search(rf"[?&]q={DIRECT_TEXT}\b", proxy_log_text(proxy_log)):
        raise TestFailure(f"tinyproxy's log shows the request for {DIRECT_TEXT!r}")


# ---- Driving the Options dialog -----------------------------------------------------------


def application(session):
    return wait_until("the program on the accessibility bus",
                      lambda: harness.find_application(session.pyatspi, session.program.pid), 5)


def showing_named(pyatspi, root, names, role):
    return pyatspi.findDescendant(
        root, lambda node: node is not None and node.getRole() == role and node.name in names
        and node.getState().contains(pyatspi.STATE_SHOWING))


def open_options(session):
    """Help, then Options in its menu, the way a user does; returns the dialog's node."""
    pyatspi = session.pyatspi
    # "Options" is the menu's first item.
    dialog_id = harness.open_from_help_menu(session, "Help", ["Down"], harness.OPTIONS_TITLE)
    dialog = wait_until(
        "the dialog 'Options'",
        lambda: showing_named(pyatspi, application(session), ["Options"], pyatspi.ROLE_DIALOG),
        5)
    harness.xdotool(session.env, "windowfocus", "--sync", dialog_id)
    return dialog


def find_in(session, root, name, role):
    pyatspi = session.pyatspi
    return wait_until(f"{name!r} in the Options dialog",
                      lambda: showing_named(pyatspi, root, [name], getattr(pyatspi, role)), 5)


def choose(session, dialog, page, radio):
    pyatspi, env = session.pyatspi, session.env
    tab = find_in(session, dialog, page, "ROLE_PAGE_TAB")
    harness.click(env, harness.centre_of(pyatspi, tab))
    button = find_in(session, dialog, radio, "ROLE_RADIO_BUTTON")
    harness.click(env, harness.centre_of(pyatspi, button))
    wait_until(f"{radio!r} to be checked",
               lambda: button.getState().contains(pyatspi.STATE_CHECKED), 5)


def fill_edit(session, dialog, label, role, text):
    """Clicks the edit named by its label, replaces what it holds by typing, checks it."""
    pyatspi, env = session.pyatspi, session.env
    edit = find_in(session, dialog, label, role)
    wait_until(f"the edit {label!r} to take input",
               lambda: edit.getState().contains(pyatspi.STATE_EDITABLE), 5)
    harness.click(env, harness.centre_of(pyatspi, edit))
    wait_until(f"the edit {label!r} to take the focus",
               lambda: edit.getState().contains(pyatspi.STATE_FOCUSED), 5)
    harness.xdotool(env, "key", "ctrl+a", "BackSpace")
    harness.xdotool(env, "type", "--delay", "20", text)
    # A password edit shows its characters to no one, screen readers included; its count
    # is all there is to check here, and the settings file shows the rest.
    if role == "ROLE_PASSWORD_TEXT":
        wait_until(f"the edit {label!r} to hold {len(text)} characters",
                   lambda: edit.queryText().characterCount == len(text), 5)
    else:
        wait_until(f"the edit {label!r} to show {text!r}",
                   lambda: harness.pane_text(edit) == text, 5)


def keyring_prompt(session):
    """The desktop keyring's own password prompt, if one is showing: (dialog, its texts)."""
    pyatspi = session.pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clearCache()
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is None or app.name != "gcr-prompter":
            continue
        dialog = pyatspi.findDescendant(
            app, lambda node: node is not None and node.getRole() == pyatspi.ROLE_DIALOG
            and node.getState().contains(pyatspi.STATE_SHOWING))
        if dialog is not None:
            texts = [node.name for node in pyatspi.findAllDescendants(
                dialog, lambda node: node is not None and node.getRole() == pyatspi.ROLE_LABEL)
                if node.name]
            return dialog, texts
    return None


def decline_keyring(session, prompt):
    """Cancels the keyring's offer to create a keyring, as a user without one would."""
    pyatspi = session.pyatspi
    dialog, texts = prompt
    if "Choose password for new keyring" not in texts:
        raise TestFailure(f"the keyring showed an unexpected prompt: {texts!r}")
    cancel = wait_until("the keyring prompt's 'Cancel'",
                        lambda: harness.find_named(pyatspi, dialog, ["Cancel"],
                                                   pyatspi.ROLE_PUSH_BUTTON), 5)
    harness.click(session.env, harness.centre_of(pyatspi, cancel))


def close_options(session, dialog):
    """Presses OK and waits for the dialog to go; returns how long that took."""
    pyatspi, env = session.pyatspi, session.env
    button = find_in(session, dialog, "OK", "ROLE_PUSH_BUTTON")
    harness.click(env, harness.centre_of(pyatspi, button))
    since = time.monotonic()
    app = application(session)
    wait_until("the Options dialog to close after OK",
               lambda: showing_named(pyatspi, app, ["Options"], pyatspi.ROLE_DIALOG) is None,
               DIALOG_CLOSE_SECONDS)
    return time.monotonic() - since


def settle_password(session):
    """Waits until the password saved has found its place, declining the keyring's prompt.

    The save hands the password to the desktop's keyring when one answers on the session bus.
    The test's bus starts the system's keyring on demand, which has no keyring yet and asks the
    user for a password for a new one; the test declines, like a user who wants none, and the
    program then keeps the password in the settings file. Returns whether there was a prompt.
    """
    declined = False

    def in_file_or_prompted():
        if harness.read_setting(session.program_dir, "Connection", "Password"):
            return "in file"
        return keyring_prompt(session)

    end = time.monotonic() + KEYRING_SECONDS
    while time.monotonic() < end:
        try:
            outcome = wait_until("the password in the file or a keyring prompt",
                                 in_file_or_prompted, end - time.monotonic())
        except TestFailure:
            break  # the keyring took it
        if outcome == "in file":
            break
        if declined:
            raise TestFailure(f"the keyring prompted again after being declined: {outcome[1]!r}")
        log("the keyring prompted; declining")
        decline_keyring(session, outcome)
        declined = True
    # The program's own window has the keyboard again.
    harness.xdotool(session.env, "windowfocus", "--sync", session.window_id)
    return declined


def clear_source(session):
    """Empties the source pane, so that the next text typed is all it holds."""
    pyatspi, env = session.pyatspi, session.env
    source = harness.find_named(pyatspi, session.window, [harness.ENGLISH_NAMES["E1"]],
                                pyatspi.ROLE_TEXT)
    harness.xdotool(env, "windowfocus", "--sync", session.window_id)
    # Off the centre, where the translation clicks next: "mousemove --sync" to where the
    # pointer already is waits for a motion that never comes.
    box = source.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    harness.click(env, (box.x + box.width // 4, box.y + box.height // 4))
    wait_until("the source pane to take the focus",
               lambda: source.getState().contains(pyatspi.STATE_FOCUSED), 5)
    harness.xdotool(env, "key", "ctrl+a", "BackSpace")
    wait_until("the source pane to be empty", lambda: harness.pane_text(source) == "", 5)


# ---- The settings file --------------------------------------------------------------------


def secret_service_on_bus(env):
    owner = bus_call(env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets")
    return owner == "boolean true"


def check_proxy_saved(session, proxy_port):
    """Checks the proxy keys; returns where the password went."""
    def setting(key):
        return harness.read_setting(session.program_dir, "Connection", key)

    expected = {"NoProxy": "0", "Address": "127.0.0.1", "Port": str(proxy_port),
                "UserName": PROXY_USER}
    wrong = {key: setting(key) for key, value in expected.items() if setting(key) != value}
    if wrong:
        raise TestFailure(f"the settings file holds {wrong!r}, expected {expected!r}")

    path = os.path.join(session.program_dir, "Tranzora.ini")
    mode = stat.S_IMODE(os.stat(path).st_mode)
    password = setting("Password")
    if password == PROXY_PASSWORD:
        if mode & 0o077:
            raise TestFailure(f"the settings file holds the password but its mode is "
                              f"{mode:04o}, not 0600")
        return f"the password in the file, mode {mode:04o}"
    if password:
        raise TestFailure(f"the settings file holds Password={password!r}")
    # An empty key is right only if a keyring took the password.
    if not secret_service_on_bus(session.env):
        raise TestFailure("the settings file holds no password and no keyring runs")
    return "the password in the keyring activated on the session bus (key left empty)"


# ---- The test -----------------------------------------------------------------------------


def press_ok(session, dialog):
    """Closes the dialog with OK; returns how the close went, for the log and summary."""
    seconds = close_options(session, dialog)
    note = f"closed {seconds:.1f} s after OK"
    if settle_password(session):
        note += ", the keyring's prompt declined after that"
    log(f"the Options dialog {note}")
    return note


def run(args, processes, work):
    proxy_port, proxy_log = start_proxy(processes, work)
    session = harness.start_program(args, processes, work, {})
    service_port = int(harness.read_setting(session.program_dir, "Connection",
                                            "ServiceURL").rsplit(":", 1)[1])
    log(f"tinyproxy on port {proxy_port}, service on port {service_port}")

    dialog = open_options(session)
    choose(session, dialog, "Connection", "Manually enter proxy settings")
    fill_edit(session, dialog, "Address :", "ROLE_TEXT", "127.0.0.1")
    fill_edit(session, dialog, "Port :", "ROLE_TEXT", str(proxy_port))
    fill_edit(session, dialog, "User name :", "ROLE_TEXT", PROXY_USER)
    fill_edit(session, dialog, "Password :", "ROLE_PASSWORD_TEXT", PROXY_PASSWORD)
    first_close = press_ok(session, dialog)
    where = check_proxy_saved(session, proxy_port)
    log(f"settings saved, {where}")

    harness.translate(session, THROUGH_PROXY_TEXT, harness.ENGLISH_NAMES,
                      raw=THROUGH_PROXY_TEXT)
    check_through_proxy(session, proxy_log, service_port)
    log(f"{THROUGH_PROXY_TEXT!r} went through the proxy with its credentials accepted")

    dialog = open_options(session)
    choose(session, dialog, "Connection", "No Proxy (direct connection)")
    second_close = press_ok(session, dialog)
    no_proxy = harness.read_setting(session.program_dir, "Connection", "NoProxy")
    if no_proxy != "1":
        raise TestFailure(f"after 'No Proxy' the settings file says NoProxy={no_proxy!r}")

    clear_source(session)
    harness.translate(session, DIRECT_TEXT, harness.ENGLISH_NAMES, raw=DIRECT_TEXT)
    check_direct(session, proxy_log)
    return (f"{THROUGH_PROXY_TEXT!r} went through tinyproxy with basic authentication, "
            f"{DIRECT_TEXT!r} went direct after 'No Proxy'; {where}; the dialog "
            f"{first_close}, then {second_close}")


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "proxy test", TEST_NAME, run, tools=("tinyproxy",),
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-proxy-test-",
                          logs_on_failure=("program.log", "buses.log", "service.log",
                                           "proxy/tinyproxy.log", "portable/Tranzora.ini")))
