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

import argparse
import configparser
import dataclasses
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from procs import TestFailure, bus_call, read_line, run_test  # noqa: E402

TEST_TEXT = "Hello world"
SCREENSHOT_TEXT = "Hello world, how are you today?"
ANSWER_PREFIX = "Bản dịch: "
# The windows' titles, the same in every display language.
WINDOW_TITLE = "FREE Tranzora Translator"
OPTIONS_TITLE = "Options"
ABOUT_TITLE = "About"
LANGUAGE_TEST_TEXT = "Hello"
PROGRAM_FILES = ["tranzora", "QuillorySys.DLL", "aero.she"]
OPTIONAL_FOLDERS = ["Languages"]

ENGLISH_NAMES = {"E1": "Source text", "e2": "Translation",
                 "btnTranslate": ["Translate", "&Translate"]}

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
TRANSLATION_SECONDS = 20


def log(message):
    print(f"[program test] {message}", flush=True)


def wait_until(what, probe, seconds, interval=0.1):
    """Polls probe() until it returns something true, for at most the given time."""
    end = time.monotonic() + seconds
    last_error = None
    while True:
        try:
            result = probe()
            if result:
                return result
        except TestFailure:
            raise
        except Exception as error:  # AT-SPI raises while the tree is still being built
            last_error = error
        if time.monotonic() >= end:
            detail = f" (last error: {last_error})" if last_error else ""
            raise TestFailure(f"timed out after {seconds:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def copy_program(bin_dir, target):
    os.makedirs(target)
    for name in PROGRAM_FILES:
        source = os.path.join(bin_dir, name)
        if not os.path.isfile(source):
            raise TestFailure(f"{source} is missing; build the program first")
        shutil.copy2(source, target)
    for name in OPTIONAL_FOLDERS:
        source = os.path.join(bin_dir, name)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(target, name))


def clean_environment(work):
    env = {
        key: value
        for key, value in os.environ.items()
        if not key.lower().endswith("_proxy")
        and not key.startswith(("QT_", "XDG_", "AT_SPI", "DBUS_", "WAYLAND"))
        and key not in ("DISPLAY", "XAUTHORITY")
    }
    runtime = os.path.join(work, "runtime")
    home = os.path.join(work, "home")
    os.makedirs(runtime, mode=0o700)
    os.makedirs(home)
    env.update(
        HOME=home,
        XDG_RUNTIME_DIR=runtime,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        XDG_CACHE_HOME=os.path.join(home, ".cache"),
        LANG="C.UTF-8",
        LC_ALL="C.UTF-8",
    )
    return env


def start_fake_service(processes, bin_dir, log_file, env, extra_args=()):
    service = processes.start(
        "fake service",
        [os.path.join(bin_dir, "fakeservice"), log_file, *extra_args],
        stdout=subprocess.PIPE,
        env=env,
    )
    line = read_line(service.stdout.fileno(), 10, "the fake service's port")
    match = re.fullmatch(r"PORT (\d+)", line)
    if not match:
        raise TestFailure(f"the fake service printed {line!r} instead of its port")
    return int(match.group(1))


def start_xvfb(processes, env):
    read_end, write_end = os.pipe()
    try:
        processes.start(
            "Xvfb",
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=env,
        )
        os.close(write_end)
        write_end = -1
        number = read_line(read_end, 10, "Xvfb's display number")
    finally:
        os.close(read_end)
        if write_end >= 0:
            os.close(write_end)
    return f":{number}"


def start_session_bus(processes, work, env, errors):
    socket = os.path.join(work, "session-bus")
    bus = processes.start(
        "session bus",
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
         f"--address=unix:path={socket}", "--print-address=1"],
        stdout=subprocess.PIPE,
        stderr=errors,
        env=env,
    )
    return read_line(bus.stdout.fileno(), 10, "the session bus address")


def start_accessibility_bus(processes, env, errors):
    launcher = processes.start(
        "accessibility bus launcher",
        ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
        stdout=subprocess.DEVNULL,
        stderr=errors,
        env=env,
    )

    # Asking org.a11y.Bus before the launcher owns the name would make the session bus
    # start a second launcher of its own.
    def launcher_ready():
        if launcher.poll() is not None:
            raise TestFailure(f"the accessibility bus launcher ended ({launcher.returncode})")
        owned = bus_call(env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus")
        return owned == "boolean true"

    wait_until("the accessibility bus launcher", launcher_ready, 10, interval=0.05)
    return wait_until(
        "the accessibility bus address",
        lambda: bus_call(env, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"), 10)


def xdotool(env, *args):
    answer = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                            timeout=10)
    if answer.returncode != 0:
        raise TestFailure(f"xdotool {' '.join(args)} failed: {answer.stderr.strip()}")
    return answer.stdout.strip()


def find_application(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clearCache()
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find_named(pyatspi, root, names, role):
    return pyatspi.findDescendant(
        root, lambda node: node is not None and node.getRole() == role and node.name in names)


def centre_of(pyatspi, node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        raise TestFailure(f"{node.name!r} has no area on screen ({box})")
    return box.x + box.width // 2, box.y + box.height // 2


def click(env, point):
    xdotool(env, "mousemove", "--sync", str(point[0]), str(point[1]))
    xdotool(env, "click", "1")


def pane_text(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def log_lines(log_file):
    """The lines of a log, or none when nothing was logged yet."""
    try:
        with open(log_file, encoding="utf-8", errors="replace") as handle:
            return handle.read().splitlines()
    except FileNotFoundError:
        return []


def requested_texts(log_file):
    """The q= values the fake service was sent, as raw (encoded) and decoded text."""
    lines = log_lines(log_file)
    found = []
    for line in lines:
        if not line.startswith("GET "):
            continue
        target = line.split(" ")[1]
        query = target.partition("?")[2]
        for pair in query.split("&"):
            if pair.startswith("q="):
                found.append((pair[2:], urllib.parse.unquote_plus(pair[2:])))
    return found


@dataclasses.dataclass
class Session:
    """The running program and what the checks need to reach it."""

    pyatspi: object
    env: dict
    program: subprocess.Popen
    window: object
    window_id: str
    program_dir: str
    service_log: str


def write_settings(program_dir, sections):
    # CRLF, like a settings file the program itself has written.
    with open(os.path.join(program_dir, "Tranzora.ini"), "w", encoding="utf-8") as ini:
        for section, values in sections.items():
            ini.write(f"[{section}]\r\n")
            for key, value in values.items():
                ini.write(f"{key}={value}\r\n")


def read_setting(program_dir, section, key):
    settings = configparser.ConfigParser(interpolation=None, strict=False)
    settings.optionxform = str
    settings.read(os.path.join(program_dir, "Tranzora.ini"), encoding="utf-8-sig")
    return settings.get(section, key, fallback=None)


def start_program(args, processes, work, general_settings, service_args=(),
                  window_manager=None, title=WINDOW_TITLE, preexec_fn=None,
                  more_settings=None):
    """Starts the services and a portable copy of the program, and waits for its window.

    service_args go to the fake service; window_manager, if given, is called with the
    processes and the environment once the X server runs, to start one there; preexec_fn,
    if given, runs in the program's process just before it starts; more_settings are
    further sections of the settings file ({section: {key: value}}).
    """
    program_dir, env, service_log = prepare_portable(args, processes, work, general_settings,
                                                     service_args, more_settings)
    return launch_program(processes, work, env, [os.path.join(program_dir, "tranzora")],
                          program_dir, service_log, window_manager, title, preexec_fn)


def prepare_portable(args, processes, work, general_settings, service_args=(),
                     more_settings=None):
    """A portable copy of the program in work/portable, its settings file using the fake
    service, which this starts. Returns the copy's folder, the environment and the file the
    service logs the requests to."""
    bin_dir = os.path.abspath(args.bin_dir)
    program_dir = os.path.join(work, "portable")
    copy_program(bin_dir, program_dir)
    env, port, service_log = start_service(processes, bin_dir, work, service_args)
    sections = {"General": general_settings} if general_settings else {}
    sections["Connection"] = {"ServiceURL": f"http://127.0.0.1:{port}"}
    sections.update(more_settings or {})
    write_settings(program_dir, sections)
    return program_dir, env, service_log


def start_service(processes, bin_dir, work, service_args=()):
    """A clean environment for everything the test starts, and the fake service in it.

    Returns the environment, the service's port and the file it logs the requests to.
    """
    service_log = os.path.join(work, "service.log")
    env = clean_environment(work)
    port = start_fake_service(processes, bin_dir, service_log, env, service_args)
    log(f"service port {port}")
    return env, port, service_log


def launch_program(processes, work, env, command, settings_dir, service_log,
                   window_manager=None, title=WINDOW_TITLE, preexec_fn=None):
    """Starts a private X server and buses, then the program by command from another folder.

    Waits for the program's window, titled title and announced as a window (a frame), not
    as a dialog. settings_dir is the folder that holds the program's settings file (the
    session's program_dir, where read_setting looks).
    """
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere)
    env["DISPLAY"] = start_xvfb(processes, env)
    if window_manager:
        window_manager(processes, env)
    bus_errors = processes.output("buses.log")
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, work, env, bus_errors)
    a11y_address = start_accessibility_bus(processes, env, bus_errors)
    log(f"display {env['DISPLAY']}, accessibility bus {a11y_address}")

    # pyatspi finds the accessibility bus through the session bus when it is imported, so
    # this process takes the test's buses first.
    for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"):
        os.environ[key] = env[key]
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    try:
        import pyatspi
    except ImportError as error:
        raise TestFailure(f"pyatspi is missing ({error}); run with Debian's /usr/bin/python3")

    program_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program_output = processes.output("program.log")
    program = processes.start(
        "tranzora",
        command,
        cwd=elsewhere,
        env=program_env,
        stdout=program_output,
        stderr=subprocess.STDOUT,
        preexec_fn=preexec_fn,
    )

    def running_application():
        if program.poll() is not None:
            raise TestFailure(f"the program ended early with status {program.returncode}")
        return find_application(pyatspi, program.pid)

    app = wait_until("the program on the accessibility bus", running_application, 15)
    def main_window():
        if find_named(pyatspi, app, [title], pyatspi.ROLE_DIALOG):
            raise TestFailure(f"the window {title!r} is announced as a dialog")
        return find_named(pyatspi, app, [title], pyatspi.ROLE_FRAME)

    window = wait_until(f"the window {title!r}", main_window, 10)
    # No window manager runs, so the window gets the keyboard by being given the X focus.
    window_id = xdotool(env, "search", "--onlyvisible", "--pid", str(program.pid),
                        "--name", f"^{re.escape(title)}$").split()[0]
    return Session(pyatspi=pyatspi, env=env, program=program, window=window,
                   window_id=window_id, program_dir=settings_dir, service_log=service_log)


def translate(session, text, names, raw=None):
    """Types text into the source pane, clicks Translate and returns the result pane's text.

    names gives the accessible names of E1, e2 and btnTranslate (a list of those accepted);
    raw, if given, is how the request must carry the text.
    """
    pyatspi, env, window = session.pyatspi, session.env, session.window
    expected = ANSWER_PREFIX + text
    source = wait_until(f"the pane {names['E1']!r}",
                        lambda: find_named(pyatspi, window, [names["E1"]], pyatspi.ROLE_TEXT),
                        5)
    result = wait_until(f"the pane {names['e2']!r}",
                        lambda: find_named(pyatspi, window, [names["e2"]], pyatspi.ROLE_TEXT),
                        5)
    button = wait_until(f"the button {names['btnTranslate'][0]!r}",
                        lambda: find_named(pyatspi, window, names["btnTranslate"],
                                           pyatspi.ROLE_PUSH_BUTTON),
                        5)

    xdotool(env, "windowfocus", "--sync", session.window_id)
    click(env, centre_of(pyatspi, source))
    wait_until("the source pane to take the focus",
               lambda: source.getState().contains(pyatspi.STATE_FOCUSED), 5)
    xdotool(env, "type", "--delay", "20", text)
    wait_until(f"the source pane to show {text!r}", lambda: pane_text(source) == text, 5)

    click(env, centre_of(pyatspi, button))
    shown = {"text": ""}

    def translated():
        shown["text"] = pane_text(result)
        return expected in shown["text"]

    try:
        wait_until(f"the translation {expected!r}", translated, TRANSLATION_SECONDS,
                   interval=0.2)
    except TestFailure as error:
        raise TestFailure(
            f"{error}; the pane {names['e2']!r} shows {shown['text']!r}") from None

    sent = requested_texts(session.service_log)
    if not any(decoded == text for _, decoded in sent):
        raise TestFailure(f"the service was not sent {text!r}; it was sent {sent!r}")
    if raw is not None and not any(sent_raw == raw for sent_raw, _ in sent):
        raise TestFailure(f"the request did not carry q={raw}; it carried {sent!r}")
    return shown["text"].strip()


def requested_clients(log_file):
    """The client= value of each request the fake service was sent, in order."""
    clients = []
    for line in log_lines(log_file):
        if line.startswith(("GET ", "POST ")):
            query = line.split(" ")[1].partition("?")[2]
            clients += [pair[7:] for pair in query.split("&") if pair.startswith("client=")]
    return clients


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
    return f"translated {shown!r} through dict-chrome-ex, and --translate asked it first"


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


def title_bar_problem(env, window_id, title):
    """What the window system shows as the window's title, if it is not exactly title.

    Window managers show _NET_WM_NAME and fall back to WM_NAME; both must be the title
    alone, with nothing of the program's name appended.
    """
    shown = {}
    for name in ("_NET_WM_NAME", "WM_NAME"):
        answer = subprocess.run(["xprop", "-id", window_id, "-notype", name], env=env,
                                capture_output=True, text=True, timeout=10)
        match = re.fullmatch(rf'{name} = "(.*)"\n?', answer.stdout, re.S)
        shown[name] = match.group(1) if match else answer.stdout.strip()
    wrong = {name: text for name, text in shown.items() if text != title}
    return f"the title bar of {title!r} shows {wrong!r}" if wrong else None


def window_by_title(session, title):
    """The X window of the program whose title is title, once it shows."""
    def found():
        answer = subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(session.program.pid),
             "--name", f"^{re.escape(title)}$"],
            env=session.env, capture_output=True, text=True, timeout=10)
        return answer.stdout.split()[0] if answer.stdout.split() else None
    return wait_until(f"the window {title!r}", found, 5)


def visible_windows(session):
    found = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(session.program.pid), "--name", ""],
        env=session.env, capture_output=True, text=True, timeout=10)
    return set(found.stdout.split())


def open_from_help_menu(session, help_name, keys, title):
    """Help, then the item of its menu that keys reach, the way a user does; returns the X
    window of the window titled title that opens."""
    pyatspi, env = session.pyatspi, session.env
    help_button = wait_until(
        f"the button {help_name!r}",
        lambda: find_named(pyatspi, session.window, [help_name], pyatspi.ROLE_PUSH_BUTTON), 5)
    before = visible_windows(session)
    xdotool(env, "windowfocus", "--sync", session.window_id)
    click(env, centre_of(pyatspi, help_button))
    # Qt leaves popup menus out of the accessibility tree, so the menu is known by its window
    # and worked with the keyboard it grabs.
    wait_until("the Help menu", lambda: visible_windows(session) - before, 5, interval=0.05)
    xdotool(env, "key", "--delay", "50", *keys, "Return")
    return window_by_title(session, title)


def check_translates(args, processes, work):
    session = start_program(args, processes, work, {})
    if problem := title_bar_problem(session.env, session.window_id, WINDOW_TITLE):
        raise TestFailure(problem)
    text = SCREENSHOT_TEXT if args.screenshot else TEST_TEXT
    shown = translate(session, text, ENGLISH_NAMES,
                      raw="Hello+world" if text == TEST_TEXT else None)
    if args.screenshot:
        take_screenshot(session, args.screenshot)
    return f"typed, translated and read back {shown!r}"


def extents(pyatspi, node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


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
        window_id = (open_from_help_menu(session, expected["btnHelp"], keys, title) if keys
                     else session.window_id)
        if problem := title_bar_problem(session.env, window_id, title):
            problems.append(problem)
        if title == OPTIONS_TITLE:  # closed by its OK, as Escape does not close it
            app = find_application(pyatspi, session.program.pid)
            ok = wait_until("the Options dialog's OK", lambda: pyatspi.findDescendant(
                app, lambda node: node is not None and node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                and node.name == expected["options.btnOk"]
                and node.getState().contains(pyatspi.STATE_SHOWING)), 5)
            click(session.env, centre_of(pyatspi, ok))
        elif keys:
            xdotool(session.env, "windowfocus", "--sync", window_id)
            xdotool(session.env, "key", "Escape")
        if keys:
            wait_until(f"the window {title!r} to close",
                       lambda: window_id not in visible_windows(session), 5)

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="folder with the built program")
    parser.add_argument("--screenshot", metavar="PATH", help="capture the main window here")
    parser.add_argument("--language", choices=sorted(DISPLAY_LANGUAGES),
                        help="check the main window in this display language")
    parser.add_argument("--today", action="store_true",
                        help="against a service that refuses the first client, as today's")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    test_name = (f"program_speaks_{args.language.lower()}" if args.language
                 else "program_gets_through" if args.today else "program_translates")

    return run_test(test_name, lambda processes, work: run(args, processes, work),
                    total_seconds=TOTAL_SECONDS, work_prefix="tranzora-program-test-",
                    log=log, keep=args.keep,
                    logs_on_failure=("program.log", "buses.log", "service.log"))


if __name__ == "__main__":
    sys.exit(main())
