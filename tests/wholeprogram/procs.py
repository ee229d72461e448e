# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starting, stopping and reaping the processes a test script runs, and the run around it.

Process 1 on the test machines does not reap orphans, so a script makes itself a child
subreaper: daemons whose parents end are handed to it, and it stops and waits for each of
them by its PID.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import traceback

PR_SET_CHILD_SUBREAPER = 36

libc = ctypes.CDLL(None, use_errno=True)


class TestFailure(Exception):
    pass


def become_subreaper(log):
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        log("warning: could not become a child subreaper; orphans may linger")


def wait_pid(pid, seconds):
    """Reaps pid; False if it is still running when the time is up."""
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


def stop_pid(pid, log):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    if not wait_pid(pid, 3):
        log(f"process {pid} ignored SIGTERM; killing it")
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        wait_pid(pid, 3)


def children_of_self():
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


def reap_orphans(log):
    """Stops the daemons handed to us by their ending parents, one by one, by PID.

    A later pass catches any that one of them started while going down.
    """
    for _ in range(3):
        orphans = children_of_self()
        if not orphans:
            break
        for pid in orphans:
            stop_pid(pid, log)


def read_line(fd, seconds, what, failure=TestFailure):
    """Reads one line from a raw file descriptor without blocking past the time given.

    Byte by byte, so that nothing after the line is taken from whoever reads on.
    """
    data = b""
    end = time.monotonic() + seconds
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0:
            raise failure(f"no {what} within {seconds} s")
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        chunk = os.read(fd, 1)
        if not chunk:
            raise failure(f"no {what}: the process closed its output early ({data!r})")
        data += chunk
    return data.decode().strip()


def bus_call(env, destination, path, method, *args):
    """Calls a method on the session bus of env; its literal answer, or None on an error."""
    answer = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", f"--dest={destination}", path,
         method, *args],
        env=env, capture_output=True, text=True, timeout=5, check=False,
    )
    return answer.stdout.strip() if answer.returncode == 0 else None


class Processes:
    """Everything a test starts, stopped by PID in reverse order and waited for.

    Daemons that fork or are started on demand by a bus (the accessibility bus and
    registry) become the test's children when their parent ends; they are stopped and
    reaped too.
    """

    def __init__(self, work, log):
        self.work = work
        self.log = log
        self.started = []
        self.outputs = []
        become_subreaper(log)

    def output(self, name):
        """A file in the work folder for the output of the processes started next."""
        handle = open(os.path.join(self.work, name), "wb")
        self.outputs.append(handle)
        return handle

    def start(self, name, args, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        try:
            process = subprocess.Popen(args, **kwargs)
        except OSError as error:
            raise TestFailure(f"cannot start {name} ({args[0]}): {error}") from error
        self.started.append((name, process))
        return process

    def _stop_process(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(3)
            except subprocess.TimeoutExpired:
                self.log(f"{process.args[0]} ignored SIGTERM; killing it")
                process.kill()
                process.wait(3)
        for stream in (process.stdout, process.stderr):
            if stream:
                stream.close()

    def stop_all(self):
        for _, process in reversed(self.started):
            self._stop_process(process)
        reap_orphans(self.log)
        for handle in self.outputs:
            handle.close()


def run_test(name, body, *, total_seconds, work_prefix, log, keep, logs_on_failure,
             cleanup=None):
    """Runs body(processes, work) in a fresh work folder and prints PASS or FAIL for name.

    The whole run is bounded even if some call hangs; running out of time, or being told
    to end by CTest, is turned into a failure so that everything started is still stopped.
    On a failure the files named in logs_on_failure (relative to the work folder) are
    shown. cleanup(work) runs before the folder is removed. Returns the exit status.
    """

    def out_of_time(signum, frame):
        raise TestFailure(f"the whole test took longer than {total_seconds} s")

    def told_to_end(signum, frame):
        raise TestFailure(f"ended by signal {signum}")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, told_to_end)
    signal.alarm(total_seconds)

    started = time.monotonic()
    work = tempfile.mkdtemp(prefix=work_prefix)
    processes = Processes(work, log)
    failure = None
    try:
        summary = body(processes, work)
    except TestFailure as error:
        failure = str(error)
    except Exception as error:  # a fault of the test's own tools, still reported as one line
        traceback.print_exc()
        failure = f"{type(error).__name__}: {error}"
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # let the clean-up finish
        processes.stop_all()
        for log_name in logs_on_failure if failure else ():
            path = os.path.join(work, log_name)
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as handle:
                    output = handle.read().strip()
                if output:
                    log(f"{log_name}:\n{output}")
        if cleanup:
            cleanup(work)
        if keep:
            log(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    seconds = time.monotonic() - started
    if failure:
        print(f"FAIL {name}: {failure} ({seconds:.1f} s)", flush=True)
        return 1
    print(f"PASS {name}: {summary} ({seconds:.1f} s)", flush=True)
    return 0
