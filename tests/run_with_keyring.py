#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a test program against a keyring of its own, or against one that never answers.

Starts a private D-Bus session bus (no service activation, so nothing else can be started
on it) and gnome-keyring-daemon's Secret Service on that bus, with a login keyring that
is created and unlocked from a password on stdin, in a private home, data and runtime
folder. The test program then runs with that bus as its session bus and
TRANZORA_TEST_KEYRING=1. If the keyring cannot be started, the program still runs, with
TRANZORA_TEST_KEYRING_SKIP saying why, so that it reports the keyring tests as skipped, or as
failed when CI is "true".

Everything started here is stopped by its PID and waited for afterwards: process 1 on the
test machines does not reap orphans.

With --silent HELPER, HELPER (tests/silentkeyring_main.cpp) takes the Secret Service's name
on the private bus instead, and takes every call without ever answering, as a locked keyring
whose prompt nobody sees; the program then runs with TRANZORA_TEST_KEYRING=silent.

Usage: run_with_keyring.py [--silent HELPER] TEST_PROGRAM [ARGUMENTS...]
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "wholeprogram"))
import procs  # noqa: E402

PR_SET_PDEATHSIG = 1
SECRETS_SERVICE = "org.freedesktop.secrets"
START_SECONDS = 10

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

libc = ctypes.CDLL(None, use_errno=True)


class NoKeyring(Exception):
    """Why the keyring could not be started."""


def log(text):
    print(f"run_with_keyring: {text}", file=sys.stderr, flush=True)


def die_with_parent():
    # Should CTest kill this script on a timeout, the daemons go down with it.
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def private_environment(work):
    env = {
        key: value
        for key, value in os.environ.items()
        if not key.startswith(("XDG_", "DBUS_", "KDE_", "GNOME_", "DESKTOP_"))
        and key not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")
    }
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home, mode=0o700)
    os.makedirs(runtime, mode=0o700)
    env.update(
        HOME=home,
        XDG_RUNTIME_DIR=runtime,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
        XDG_CACHE_HOME=os.path.join(home, ".cache"),
    )
    return env


class Daemons:
    """The bus and the keyring, stopped in reverse order, each by its PID."""

    def __init__(self):
        self.started = []
        procs.become_subreaper(log)

    def start(self, args, **kwargs):
        if shutil.which(args[0]) is None:
            raise NoKeyring(f"{args[0]} is not installed")
        try:
            process = subprocess.Popen(args, preexec_fn=die_with_parent, **kwargs)
        except OSError as error:
            raise NoKeyring(f"cannot start {args[0]}: {error}") from error
        self.started.append(process)
        return process

    def start_bus(self, work, env):
        socket = os.path.join(work, "bus")
        config = os.path.join(work, "bus.conf")
        with open(config, "w", encoding="utf-8") as handle:
            handle.write(BUS_CONFIG.format(socket=socket))
        bus = self.start(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
             "--nosyslog", "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            env=env,
        )
        return procs.read_line(bus.stdout.fileno(), START_SECONDS, "bus address", NoKeyring)

    def start_keyring(self, env):
        keyring = self.start(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=env,
        )
        # The login keyring is created with this password and left unlocked.
        keyring.stdin.write(b"tranzora-test-keyring")
        keyring.stdin.close()
        end = time.monotonic() + START_SECONDS
        while time.monotonic() < end:
            if keyring.poll() is not None:
                raise NoKeyring(f"gnome-keyring-daemon ended with status {keyring.returncode}")
            owned = procs.bus_call(env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.NameHasOwner",
                                   f"string:{SECRETS_SERVICE}")
            if owned == "boolean true":
                # Passwords are stored in the default collection; without one, storing
                # would ask for a prompt that nobody can answer here.
                alias = procs.bus_call(env, SECRETS_SERVICE, "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service.ReadAlias",
                                       "string:default")
                if alias and alias != "/":
                    return
            time.sleep(0.05)
        raise NoKeyring(f"no {SECRETS_SERVICE} with a default keyring within {START_SECONDS} s")

    def start_silent_keyring(self, helper, env):
        silent = self.start([helper], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            env=env)
        if procs.read_line(silent.stdout.fileno(), START_SECONDS, "silent keyring",
                           NoKeyring) != "READY":
            raise NoKeyring(f"{helper} did not take the Secret Service's name")

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                procs.stop_pid(process.pid, log)
            process.wait()
            if process.stdout:
                process.stdout.close()
        # Anything a daemon left behind was handed to us: stop and reap it too.
        procs.reap_orphans(log)

def main():
    args = sys.argv[1:]
    silent_helper = None
    if args[:1] == ["--silent"] and len(args) >= 2:
        silent_helper, args = args[1], args[2:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="tranzora-keyring-")
    daemons = Daemons()
    try:
        env = private_environment(work)
        try:
            if shutil.which("dbus-send") is None:
                raise NoKeyring("dbus-send is not installed")
            env["DBUS_SESSION_BUS_ADDRESS"] = daemons.start_bus(work, env)
            if silent_helper:
                daemons.start_silent_keyring(silent_helper, env)
            else:
                daemons.start_keyring(env)
            env["TRANZORA_TEST_KEYRING"] = "silent" if silent_helper else "1"
        except NoKeyring as reason:
            ci = " (CI=true: the test fails)" if os.environ.get("CI") == "true" else ""
            log(f"no private keyring: {reason}{ci}")
            # The test must not find whatever bus the reason left behind.
            env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={os.path.join(work, 'no-bus')}"
            env["TRANZORA_TEST_KEYRING"] = "silent" if silent_helper else "1"
            env["TRANZORA_TEST_KEYRING_SKIP"] = str(reason)
        return subprocess.run(args, env=env, check=False).returncode
    finally:
        daemons.stop_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
