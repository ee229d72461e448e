#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a test program against a keyring of its own.

Starts a private D-Bus session bus (no service activation, so nothing else can be started
on it) and gnome-keyring-daemon's Secret Service on that bus, with a login keyring that
is created and unlocked from a password on stdin, in a private home, data and runtime
folder. The test program then runs with that bus as its session bus and
TRANZORA_TEST_KEYRING=1. If the keyring cannot be started, the program still runs, with
TRANZORA_TEST_KEYRING_SKIP saying why, so that it reports the keyring tests as skipped.

Everything started here is stopped by its PID and waited for afterwards: process 1 on the
test machines does not reap orphans.

Usage: run_with_keyring.py TEST_PROGRAM [ARGUMENTS...]
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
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


def read_line(fd, seconds, what):
    data = b""
    end = time.monotonic() + seconds
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise NoKeyring(f"no {what} within {seconds} s")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise NoKeyring(f"no {what}: the process ended")
        data += chunk
    return data.decode().strip()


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


def bus_call(env, destination, path, method, *args):
    answer = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", f"--dest={destination}", path,
         method, *args],
        env=env, capture_output=True, text=True, timeout=5, check=False,
    )
    return answer.stdout.strip() if answer.returncode == 0 else None


class Daemons:
    """The bus and the keyring, stopped in reverse order, each by its PID."""

    def __init__(self):
        self.started = []
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            log("warning: could not become a child subreaper; orphans may linger")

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
        return read_line(bus.stdout.fileno(), START_SECONDS, "bus address")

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
            owned = bus_call(env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner", f"string:{SECRETS_SERVICE}")
            if owned == "boolean true":
                # Passwords are stored in the default collection; without one, storing
                # would ask for a prompt that nobody can answer here.
                alias = bus_call(env, SECRETS_SERVICE, "/org/freedesktop/secrets",
                                 "org.freedesktop.Secret.Service.ReadAlias", "string:default")
                if alias and alias != "/":
                    return
            time.sleep(0.05)
        raise NoKeyring(f"no {SECRETS_SERVICE} with a default keyring within {START_SECONDS} s")

    @staticmethod
    def _wait_pid(pid, seconds):
        end = time.monotonic() + seconds
        while True:
            try:
                done, _ = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                return True
            if done:
                return True
            if time.monotonic() >= end:
                return False
            time.sleep(0.02)

    def _stop_pid(self, pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        if not self._wait_pid(pid, 3):
            log(f"process {pid} ignored SIGTERM; killing it")
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._wait_pid(pid, 3)

    @staticmethod
    def _children_of_self():
        me = os.getpid()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat", "rb") as stat:
                    fields = stat.read().rsplit(b")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == me:
                found.append(int(entry))
        return found

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                self._stop_pid(process.pid)
            process.wait()
            if process.stdout:
                process.stdout.close()
        # Anything a daemon left behind was handed to us: stop and reap it too.
        for _ in range(3):
            orphans = self._children_of_self()
            if not orphans:
                break
            for pid in orphans:
                self._stop_pid(pid)


def main():
    if len(sys.argv) < 2:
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
            daemons.start_keyring(env)
            env["TRANZORA_TEST_KEYRING"] = "1"
        except NoKeyring as reason:
            log(f"no private keyring: {reason}")
            # The test must not find whatever bus the reason left behind.
            env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={os.path.join(work, 'no-bus')}"
            env["TRANZORA_TEST_KEYRING"] = "1"
            env["TRANZORA_TEST_KEYRING_SKIP"] = str(reason)
        return subprocess.run(sys.argv[1:], env=env, check=False).returncode
    finally:
        daemons.stop_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
