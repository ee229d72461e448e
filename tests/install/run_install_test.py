#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the built program into a temporary prefix and runs it from there.

`cmake --install` puts the program into a fresh prefix. The desktop entry (with its actions
"Translate selection" and "History") and the AppStream metainfo must validate (desktop-file-validate,
appstreamcli validate --no-net), the desktop entry must name the class of the program's X11
window (StartupWMClass), the manual page must be there, compressed, and read without roff
warnings (when groff is installed), the package's documents (the licences in Debian's
machine-readable form, the Debian changelog) must be there, and the
icon must be there in every hicolor size and as SVG. The whole prefix is then made
read-only for the program: by permission bits, and for root, whom those do not stop, by a
read-only bind mount in a mount namespace of the program's own. The installed launcher is
started from another folder on a private X server, the way the tests of the whole program
(tests/wholeprogram/harness.py) start a portable copy, with the fake service's address in the
settings file of the user's configuration folder. The program must start, write its settings
there and nowhere beside itself, and translate; its X11 window's class must be the desktop
entry's StartupWMClass.

Before that, the program is installed into a second prefix that stays writable and started
there (headless, for its first write only): an installed copy keeps its settings in the
user's configuration folder even where it could write beside itself, so no Tranzora.ini may
appear beside it.

Last, cpack makes the Debian package from the build folder, and lintian checks it: any error
or warning fails the test.

Needs what tests/wholeprogram/harness.py needs, cmake, desktop-file-validate
(desktop-file-utils), appstreamcli (appstream), cpack (cmake), dpkg-shlibdeps (dpkg-dev) and
lintian; as root also unshare and mount (util-linux).
"""

import glob
import gzip
import os
import re
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                "wholeprogram"))
import harness  # noqa: E402
from harness import TestFailure, log  # noqa: E402

TEST_NAME = "installed_program_runs"
TOTAL_SECONDS = 360
APP_ID = "org.tranzora.Tranzora"
PROGRAM_DIR = os.path.join("lib", "tranzora")
INSTALLED_MARKER = "tranzora.installed"
PROGRAM_FILES = ["tranzora", "tranzora-window", "modules/tranzora-recognition.so", INSTALLED_MARKER,
                 "QuillorySys.DLL", "aero.she", "Languages/English.lng", "Languages/Vietnamese.lng",
                 "translations/qtbase_vi.qm"]
FIRST_WRITE_SECONDS = 15
ICON_SIZES = [16, 32, 48, 64, 128, 256]
DOCUMENTS = ["copyright", "changelog.Debian.gz"]
PACKAGE_SECONDS = 240

# As root: the prefix is bound read-only onto itself, in a mount namespace that only the
# program lives in, and the program then replaces the shell, keeping its process id.
READ_ONLY_WRAPPER = ('prefix=$1; shift; mount --bind "$prefix" "$prefix" && '
                     'mount -o remount,bind,ro "$prefix" && exec "$@"')


def run_tool(args, what, cwd=None, seconds=60):
    if not shutil.which(args[0]):
        raise TestFailure(f"{args[0]} is not installed (scripts/install-deps.sh)")
    answer = subprocess.run(args, capture_output=True, text=True, timeout=seconds, cwd=cwd)
    output = (answer.stdout + answer.stderr).strip()
    if answer.returncode != 0:
        raise TestFailure(f"{what} failed ({answer.returncode}):\n{output}")
    return output


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise TestFailure(f"{path} is not a PNG file")
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def desktop_key(path, key):
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            name, _, value = line.strip().partition("=")
            if name == key:
                return value
    return None


def check_installed_files(prefix):
    missing = [name for name in PROGRAM_FILES
               if not os.path.isfile(os.path.join(prefix, PROGRAM_DIR, name))]
    if missing:
        raise TestFailure(f"missing in {PROGRAM_DIR}: {missing}")
    # The front becomes the window program beside it whenever a window is wanted.
    for name in ("tranzora", "tranzora-window"):
        if not os.access(os.path.join(prefix, PROGRAM_DIR, name), os.X_OK):
            raise TestFailure(f"{PROGRAM_DIR}/{name} is not executable")

    launcher = os.path.join(prefix, "bin", "tranzora")
    if not os.path.islink(launcher) or os.path.isabs(os.readlink(launcher)):
        raise TestFailure("bin/tranzora is not a relative link, so the prefix cannot move")
    if os.path.realpath(launcher) != os.path.realpath(os.path.join(prefix, PROGRAM_DIR,
                                                                    "tranzora")):
        raise TestFailure(f"bin/tranzora leads to {os.path.realpath(launcher)}")

    desktop = os.path.join(prefix, "share", "applications", f"{APP_ID}.desktop")
    metainfo = os.path.join(prefix, "share", "metainfo", f"{APP_ID}.metainfo.xml")
    for path in (desktop, metainfo):
        if not os.path.isfile(path):
            raise TestFailure(f"{os.path.relpath(path, prefix)} is not installed")
    run_tool(["desktop-file-validate", desktop], "desktop-file-validate")
    run_tool(["appstreamcli", "validate", "--no-net", metainfo], "appstreamcli validate")

    if desktop_key(desktop, "Actions") != "TranslateSelection;History;":
        raise TestFailure("the desktop entry does not offer the actions 'Translate selection' "
                          "and 'History'")
    if not desktop_key(desktop, "StartupWMClass"):
        raise TestFailure("the desktop entry names no StartupWMClass, so docks cannot match "
                          "the program's X11 windows to it")
    manual = os.path.join(prefix, "share", "man", "man1", "tranzora.1.gz")
    if not os.path.isfile(manual):
        raise TestFailure("the manual page share/man/man1/tranzora.1.gz is not installed")
    if shutil.which("groff"):
        # -ww: every warning; -z: no output, only the check.
        with gzip.open(manual, "rt", encoding="utf-8") as compressed:
            page = compressed.read()
        answer = subprocess.run(["groff", "-man", "-ww", "-z", "-Tutf8"], input=page,
                                capture_output=True, text=True, timeout=60)
        warnings = (answer.stdout + answer.stderr).strip()
        if answer.returncode != 0 or warnings:
            raise TestFailure(f"the manual page has roff warnings:\n{warnings}")
    for name in DOCUMENTS:
        if not os.path.isfile(os.path.join(prefix, "share", "doc", "tranzora", name)):
            raise TestFailure(f"share/doc/tranzora/{name} is not installed")

    icon = desktop_key(desktop, "Icon")
    hicolor = os.path.join(prefix, "share", "icons", "hicolor")
    for size in ICON_SIZES:
        path = os.path.join(hicolor, f"{size}x{size}", "apps", f"{icon}.png")
        if not os.path.isfile(path):
            raise TestFailure(f"no {size} px icon {icon!r}")
        if png_size(path) != (size, size):
            raise TestFailure(f"the {size} px icon measures {png_size(path)}")
    if not os.path.isfile(os.path.join(hicolor, "scalable", "apps", f"{icon}.svg")):
        raise TestFailure(f"no scalable icon {icon!r}")


def set_writable(prefix, writable):
    for folder, _, files in os.walk(prefix):
        for path in [folder] + [os.path.join(folder, name) for name in files]:
            if os.path.islink(path):
                continue
            mode = os.stat(path).st_mode
            os.chmod(path, (mode | stat.S_IWUSR) if writable
                     else (mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH)))


def read_only_command(prefix, command):
    """The command that runs the program with the prefix read-only for it."""
    if os.geteuid() != 0:
        return command
    if not shutil.which("unshare"):
        raise TestFailure("unshare is not installed (util-linux)")
    return ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
            READ_ONLY_WRAPPER, "sh", prefix] + command


def install(args, prefix):
    run_tool([args.cmake, "--install", os.path.abspath(args.build_dir), "--prefix", prefix],
             "cmake --install")


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(parent, name), folder)
                  for parent, _, names in os.walk(folder) for name in names)


def check_writable_prefix(args, processes, work):
    """The installed program in a folder it may write to still keeps its settings in the
    user's configuration folder, and writes nothing beside itself."""
    prefix = os.path.join(work, "writable-prefix")
    install(args, prefix)
    program_dir = os.path.join(prefix, PROGRAM_DIR)
    if not os.path.isfile(os.path.join(program_dir, INSTALLED_MARKER)):
        raise TestFailure(f"no {INSTALLED_MARKER} beside the installed program")
    if not os.access(program_dir, os.W_OK):
        raise TestFailure(f"{program_dir} is not writable: the case is not tested")
    installed_files = files_below(program_dir)

    own = os.path.join(work, "writable")
    os.makedirs(own)
    env = harness.clean_environment(own)
    elsewhere = os.path.join(own, "elsewhere")
    os.makedirs(elsewhere)
    # Headless, and with no session bus: the first write needs neither.
    program_env = dict(env, QT_QPA_PLATFORM="offscreen",
                       DBUS_SESSION_BUS_ADDRESS=f"unix:path={os.path.join(own, 'no-bus')}")
    program = processes.start("tranzora (writable prefix)",
                              [os.path.join(prefix, "bin", "tranzora")], cwd=elsewhere,
                              env=program_env, stdout=processes.output("writable-program.log"),
                              stderr=subprocess.STDOUT)
    settings_dir = os.path.join(env["XDG_CONFIG_HOME"], "Tranzora")
    beside = os.path.join(program_dir, "Tranzora.ini")

    def first_write():
        if os.path.exists(beside):
            raise TestFailure(f"the program wrote {beside}, beside itself")
        if program.poll() is not None:
            raise TestFailure(f"the program ended early with status {program.returncode}")
        return harness.read_setting(settings_dir, "General", "DisplayLanguage") == "English"

    try:
        harness.wait_until("DisplayLanguage=English in the configuration folder's settings",
                           first_write, FIRST_WRITE_SECONDS)
    finally:
        program.terminate()
        program.wait(5)
    if os.path.exists(beside):
        raise TestFailure(f"the program wrote {beside}, beside itself")
    added = sorted(set(files_below(program_dir)) - set(installed_files))
    if added:
        raise TestFailure(f"the program wrote {added} into its folder {program_dir}")
    log("installed into a writable prefix: the settings went to the configuration folder")


def run(args, processes, work):
    check_writable_prefix(args, processes, work)

    prefix = os.path.join(work, "prefix")
    install(args, prefix)
    check_installed_files(prefix)
    log("installed; the desktop entry and metainfo validate, the icons are complete")

    set_writable(prefix, False)
    env, port, service_log = harness.start_service(processes, os.path.abspath(args.bin_dir),
                                                   work)
    settings_dir = os.path.join(env["XDG_CONFIG_HOME"], "Tranzora")
    os.makedirs(settings_dir)
    harness.write_settings(settings_dir,
                           {"Connection": {"ServiceURL": f"http://127.0.0.1:{port}"}})

    command = read_only_command(prefix, [os.path.join(prefix, "bin", "tranzora")])
    session = harness.launch_program(processes, work, env, command, settings_dir, service_log)

    # With no display language set, the program chooses one at start and writes it back.
    written = harness.read_setting(settings_dir, "General", "DisplayLanguage")
    if written != "English":
        raise TestFailure(f"the configuration folder's settings say DisplayLanguage="
                          f"{written!r}, not 'English'")
    beside = os.path.join(prefix, PROGRAM_DIR, "Tranzora.ini")
    if os.path.exists(beside):
        raise TestFailure(f"the program wrote {beside} into its read-only folder")

    shown = harness.translate(session, harness.TEST_TEXT, harness.ENGLISH_NAMES,
                              raw="Hello+world")
    check_window_class(session, prefix)

    check_package(args, work)
    return (f"installed, validated, started from a writable prefix and from a read-only "
            f"one, each time with its settings in the configuration folder; translated "
            f"{shown!r}; the Debian package passes lintian")


def check_window_class(session, prefix):
    """The class of the X11 window is the desktop entry's StartupWMClass, by which docks
    match a window to its entry."""
    answer = subprocess.run(["xprop", "-id", session.window_id, "WM_CLASS"], env=session.env,
                            capture_output=True, text=True, timeout=10)
    match = re.fullmatch(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"\n?', answer.stdout)
    if not match:
        raise TestFailure(f"the window has no WM_CLASS: {answer.stdout.strip()!r}")
    desktop = os.path.join(prefix, "share", "applications", f"{APP_ID}.desktop")
    wanted = desktop_key(desktop, "StartupWMClass")
    if match.group(2) != wanted:
        raise TestFailure(f"the window's class is {match.group(2)!r}, the desktop entry's "
                          f"StartupWMClass {wanted!r}")


def check_package(args, work):
    """cpack makes the Debian package, and lintian finds nothing wrong with it: any error
    or warning fails (as root, lintian's own warning about root is no finding)."""
    cpack = os.path.join(os.path.dirname(os.path.abspath(args.cmake)), "cpack")
    if not os.path.isfile(cpack):
        cpack = "cpack"
    packages = os.path.join(work, "package")
    os.makedirs(packages)
    run_tool([cpack, "-G", "DEB", "--config",
              os.path.join(os.path.abspath(args.build_dir), "CPackConfig.cmake"), "-B",
              packages], "cpack", cwd=packages, seconds=PACKAGE_SECONDS)
    made = glob.glob(os.path.join(packages, "*.deb"))
    if len(made) != 1:
        raise TestFailure(f"cpack made {made!r}, not one package")
    if not shutil.which("lintian"):
        raise TestFailure("lintian is not installed (scripts/install-deps.sh)")
    answer = subprocess.run(["lintian", "--no-cfg", "--display-level", ">=warning",
                             made[0]], capture_output=True, text=True,
                            timeout=PACKAGE_SECONDS)
    findings = [line for line in (answer.stdout + answer.stderr).splitlines()
                if re.match(r"[EW]: ", line)]
    if findings or answer.returncode not in (0, 2):
        raise TestFailure(f"lintian on {os.path.basename(made[0])} (status "
                          f"{answer.returncode}):\n" + "\n".join(findings or
                          [(answer.stdout + answer.stderr).strip()]))
    log(f"{os.path.basename(made[0])}: lintian finds no error and no warning")


def add_arguments(parser):
    parser.add_argument("--build-dir", required=True, help="the build folder to install")
    parser.add_argument("--cmake", default="cmake", help="the cmake to install with")


def make_writable(work):
    # Otherwise the read-only prefix could not be removed.
    prefix = os.path.join(work, "prefix")
    if os.path.isdir(prefix):
        set_writable(prefix, True)


if __name__ == "__main__":
    sys.exit(harness.main(__doc__, "install test", TEST_NAME, run, add_arguments=add_arguments,
                          total_seconds=TOTAL_SECONDS, work_prefix="tranzora-install-test-",
                          logs_on_failure=("writable-program.log", "program.log", "buses.log",
                                           "service.log"),
                          cleanup=make_writable))
