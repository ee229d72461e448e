# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the tests of the whole program share, and the only module they import.

A test starts a portable copy of the built program from another folder on a private X server
(Xvfb), with a private D-Bus session and accessibility bus, against the fake translation
service, optionally under openbox. It finds the program's windows with xdotool and its
controls through AT-SPI (pyatspi), drives them with real X input (xdotool), and reads what
the fake service was sent from its log. main() is the command line and the run around a test:
a fresh work folder, a bound on the whole run, everything started stopped by its PID, PASS or
FAIL on one line.

Needs Debian's /usr/bin/python3 (pyatspi), Xvfb, dbus-daemon, at-spi2-core, xdotool and
x11-utils (xprop); openbox for the tests that run it.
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
# Re-exported: a test takes these from here too.
from procs import TestFailure, bus_call, read_line, run_test, wait_pid  # noqa: E402,F401

TEST_TEXT = "Hello world"
SCREENSHOT_TEXT = "Hello world, how are you today?"
ANSWER_PREFIX = "Bản dịch: "
# The windows' titles, the same in every display language.
WINDOW_TITLE = "FREE Tranzora Translator"
OPTIONS_TITLE = "Options"
ABOUT_TITLE = "About"
PROGRAM_FILES = ["tranzora", "tranzora-window", "QuillorySys.DLL", "aero.she"]
OPTIONAL_FOLDERS = ["Languages", "modules"]

ENGLISH_NAMES = {"E1": "Source text", "e2": "Translation",
                 "btnTranslate": ["Translate", "&Translate"]}

TRANSLATION_SECONDS = 20
# A start that hands over ends as soon as the running program has taken its request.
HAND_OVER_SECONDS = 15

# What the test's lines begin with; main() sets it from the test's label.
_label = "test"


def log(message):
    print(f"[{_label}] {message}", flush=True)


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


def start_buses(processes, work, env):
    """Starts a session bus and an accessibility bus for env (on its display), and returns
    pyatspi, connected to them."""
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
    return pyatspi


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
    pyatspi = start_buses(processes, work, env)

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


def extents(pyatspi, node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)



def tool_buttons(session, name):
    """The main window's tool buttons with this accessible name, top to bottom."""
    pyatspi = session.pyatspi
    found = pyatspi.findAllDescendants(
        session.window, lambda node: node is not None
        and node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name)
    return sorted(found, key=lambda node: extents(pyatspi, node).y)


# ---- Windows and the window manager -------------------------------------------------------


def visible_windows(env, *conditions):
    """The ids of the visible windows that `xdotool search` finds by these conditions, in its
    order; none when it finds nothing."""
    answer = subprocess.run(["xdotool", "search", "--onlyvisible", *conditions], env=env,
                            capture_output=True, text=True, timeout=10)
    return answer.stdout.split()


def windows_now(session):
    """The visible windows on the program's display, as a set. xdotool takes a window that
    meets either condition, and every name matches "": a window in an after that was not in
    the before is one the program opened, as nothing else opens windows there."""
    return set(visible_windows(session.env, "--pid", str(session.program.pid), "--name", ""))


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
        # --all: xdotool otherwise takes any window that meets either condition.
        ids = visible_windows(session.env, "--all", "--pid", str(session.program.pid),
                              "--name", f"^{re.escape(title)}$")
        return ids[0] if ids else None
    return wait_until(f"the window {title!r}", found, 5)


def open_from_help_menu(session, help_name, keys, title):
    """Help, then the item of its menu that keys reach, the way a user does; returns the X
    window of the window titled title that opens."""
    pyatspi, env = session.pyatspi, session.env
    help_button = wait_until(
        f"the button {help_name!r}",
        lambda: find_named(pyatspi, session.window, [help_name], pyatspi.ROLE_PUSH_BUTTON), 5)
    before = windows_now(session)
    xdotool(env, "windowfocus", "--sync", session.window_id)
    click(env, centre_of(pyatspi, help_button))
    # Qt leaves popup menus out of the accessibility tree, so the menu is known by its window
    # and worked with the keyboard it grabs.
    wait_until("the Help menu", lambda: windows_now(session) - before, 5, interval=0.05)
    xdotool(env, "key", "--delay", "50", *keys, "Return")
    return window_by_title(session, title)


def active_window(env):
    answer = subprocess.run(["xdotool", "getactivewindow"], env=env, capture_output=True,
                            text=True, timeout=10)
    return answer.stdout.strip() if answer.returncode == 0 else None


def window_manager_running(env):
    answer = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                            capture_output=True, text=True, timeout=10)
    return answer.returncode == 0 and "window id" in answer.stdout


def start_openbox(processes, env):
    """Starts openbox on the test's display and waits until it manages the screen."""
    processes.start("openbox", ["openbox", "--sm-disable"], env=env,
                    stdout=processes.output("openbox.log"), stderr=subprocess.STDOUT)
    wait_until("openbox to manage the screen", lambda: window_manager_running(env), 10,
               interval=0.05)


# ---- Further starts of the program --------------------------------------------------------


def start_process(processes, name, command, env, work):
    """Starts command in the work folder, its output in <name>.log there."""
    return processes.start(name, command, cwd=work, env=env,
                           stdout=processes.output(f"{name}.log"), stderr=subprocess.STDOUT)


def hand_over(processes, name, command, env, work):
    """Runs a start that must hand its request over: it ends by itself, with status 0."""
    started = time.monotonic()
    process = start_process(processes, name, command, env, work)
    try:
        status = process.wait(HAND_OVER_SECONDS)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"{name} still runs after {HAND_OVER_SECONDS} s: it did not hand "
                          "over to the running program") from None
    if status != 0:
        raise TestFailure(f"{name} ended with status {status}")
    log(f"{name} handed over and ended in {time.monotonic() - started:.2f} s")


# ---- The command line and the run ---------------------------------------------------------


def parse_arguments(doc, label, add_arguments=None):
    """The test's command line: --bin-dir, what add_arguments(parser) adds, --keep.

    doc is the test's docstring, whose first line describes it; label begins its lines.
    """
    global _label
    _label = label
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="folder with the built program")
    if add_arguments:
        add_arguments(parser)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    return parser.parse_args()


def main(doc, label, name, run, *, total_seconds, work_prefix, logs_on_failure,
         add_arguments=None, tools=(), cleanup=None):
    """Runs run(args, processes, work) as the test name and returns the exit status.

    name is the test's name, or a function of the arguments that gives it; tools are
    programs that must be installed; the rest goes to run_test.
    """
    args = parse_arguments(doc, label, add_arguments)
    test_name = name(args) if callable(name) else name
    for tool in tools:
        if not shutil.which(tool):
            print(f"FAIL {test_name}: {tool} is not installed (scripts/install-deps.sh)")
            return 1
    return run_test(test_name, lambda processes, work: run(args, processes, work),
                    total_seconds=total_seconds, work_prefix=work_prefix, log=log,
                    keep=args.keep, logs_on_failure=logs_on_failure, cleanup=cleanup)
