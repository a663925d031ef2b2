#!/usr/bin/env python3
"""Whole sessions of the wall door: how soon it answers, and how much memory it holds.

1. Start-up to the first byte. pinbod runs in a scratch copy of node/ with DOOR.SYS on
   COM1 and the FOSSIL driver, COM1 wired to the slave side of a pty, no sysop view.
   Timed from just before the program is started until the first byte it sends the
   caller can be read on the master (the colour reset that comes before the RIP query
   and its 222 ms wait for an answer: no fixed wait lies before it, so a figure past
   222 ms means the byte sat in the line's buffer through that wait). The same is timed
   for `head -c 1` writing one byte to a pty: the cost of starting any program from here.
2. Start-up to the menu in a local session: pinbod /F (maintenance log-on, no drop file)
   at a terminal of its own (a pty of 80x25, TERM=xterm-256color), timed until the
   choice prompt is drawn there. A local session makes no RIP query; the one idle call
   of the start-up report (a millisecond at most) is included.
3. Peak memory: the door's peak resident set (VmHWM in /proc/<pid>/status, read just
   before the last key) over a whole session on a full wall of 20 entries: menu, W with
   five lines and Y, R and Esc, Q. (wait4's ru_maxrss would not do: it keeps the peak of
   the forked python from before the exec.) Once with a remote caller (no sysop view),
   once in a local session at a terminal. The program's file is dropped from the page
   cache first, so that it is read back from disk as an installed program is.

4. Idle at the menu with a remote caller: the door of 1., at its menu, left alone for
   IDLE_SECONDS (default 20) after 2 s to settle; CPU time from /proc/<pid>/schedstat in
   nanoseconds, wake-ups as context switches (voluntary or not) from /proc/<pid>/status.
   (bench/idle_door_bench.sh does the same for a local session under tmux.)

Medians of RUNS start-ups (default 20) and of SESSIONS sessions (default 15; the resident
file pages vary by some 0.2 MiB from run to run). Prints RESULT<TAB>what<TAB>measured<TAB>goal
rows.

    python3 bench/session_bench.py [path to build/bin]      (default build/bin)
"""

import fcntl
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))  # the wall file as the tests plant it
from wall_record import encode_record  # noqa: E402

BIN = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin")
NODE = os.path.join(ROOT, "node")
RUNS = int(os.environ.get("RUNS", "20"))
SESSIONS = int(os.environ.get("SESSIONS", "15"))
IDLE_SECONDS = float(os.environ.get("IDLE_SECONDS", "20"))
DEADLINE = 30  # seconds for any one wait

CONTROL = b"BBSTYPE DOORSYS\r\nFOSSIL\r\n"
RIP_QUERY = b"\x1b[!"
CHOOSE = "请选择...".encode("gb2312")
FIRST_LINE = "行1: ".encode("gb2312")
SAVE = "存盘否(Y/N)?".encode("gb2312")
READ_MORE = "任意键继续".encode("gb2312")
LINES = [b"first line", b"second", b"third", b"fourth", b"fifth"]


class Pty:
    """The master side of a pty; `received` holds everything read, with arrival times."""

    def __init__(self, rows=25, columns=80):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.path = os.ttyname(self.slave)
        self.received = b""
        self.arrivals = []  # (offset in received after the chunk, perf_counter_ns)

    def read_more(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([self.master], [], [], left)[0]:
            raise RuntimeError(f"nothing came; last bytes {self.received[-200:]!r}")
        chunk = os.read(self.master, 65536)
        if not chunk:
            raise RuntimeError("the line closed")
        self.received += chunk
        self.arrivals.append((len(self.received), time.perf_counter_ns()))

    def read_until(self, marker, start=0):
        """The offset just past `marker`, found at or after `start`."""
        deadline = time.monotonic() + DEADLINE
        while (found := self.received.find(marker, start)) < 0:
            self.read_more(deadline)
        return found + len(marker)

    def arrival(self, offset):
        """When the byte before `offset` was read."""
        return next(when for end, when in self.arrivals if end >= offset)

    def type(self, keys):
        os.write(self.master, keys)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def wall_entry(number):
    """The wall record of another caller, five lines long."""
    return encode_record(b"Caller %d" % number,
                         [b"entry %d, line %d" % (number, line) for line in range(1, 6)])


class Session:
    """pinbod in a scratch node: remote (COM1 on a pty, no view) or local at a pty."""

    def __init__(self, remote, full_wall=False, program_path=None):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-session-bench.")
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(NODE, self.node)
        if full_wall:
            with open(os.path.join(self.node, "pinbod.dat"), "wb") as wall:
                wall.write(b"".join(wall_entry(n) for n in range(1, 21)))
        self.pty = Pty()
        environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        if remote:
            with open(os.path.join(self.node, "pinbod.ctl"), "wb") as ctl:
                ctl.write(CONTROL)
            with open(os.path.join(NODE, "samples", "DOOR.SYS"), "rb") as sample:
                lines = sample.read().split(b"\r\n")
            lines[0] = b"COM1:"
            lines[1] = lines[4] = b"19200"
            with open(os.path.join(self.node, "DOOR.SYS"), "wb") as door_sys:
                door_sys.write(b"\r\n".join(lines))
            environment.update(PINBOD_CONSOLE="none", PINBOD_COM1=self.pty.path)
            command = [program_path or os.path.join(BIN, "pinbod")]
            streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           start_new_session=True)
        else:
            environment.pop("PINBOD_CONSOLE", None)
            command = [program_path or os.path.join(BIN, "pinbod"), "/F"]
            streams = dict(stdin=self.pty.slave, stdout=self.pty.slave,
                           preexec_fn=self._take_controlling_terminal)
        self.started = time.perf_counter_ns()
        self.process = subprocess.Popen(command, cwd=self.node, env=environment,
                                        stderr=subprocess.DEVNULL, **streams)

    @staticmethod
    def _take_controlling_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def peak_memory(self):
        """The door's peak resident set so far, in KiB."""
        with open(f"/proc/{self.process.pid}/status") as status:
            return int(re.search(r"^VmHWM:\s+(\d+) kB", status.read(), re.M).group(1))

    def wait_for_end(self):
        """The door's exit status."""
        return self.process.wait(timeout=DEADLINE)

    def close(self):
        if self.process.returncode is None and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.pty.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


def milliseconds(ns):
    return ns / 1e6


def remote_start_up():
    """ms from starting pinbod until its first byte to the caller is read."""
    times = []
    for _ in range(RUNS):
        session = Session(remote=True)
        try:
            session.pty.read_until(b"\x1b")
            times.append(milliseconds(session.pty.arrival(1) - session.started))
        finally:
            session.close()  # SIGTERM: the door ends as on a hang-up
    return times


def plain_start_up():
    """ms from starting `head -c 1` until its byte is read on the pty's master."""
    times = []
    for _ in range(RUNS):
        pty = Pty()
        try:
            started = time.perf_counter_ns()
            process = subprocess.Popen(["head", "-c", "1", "/dev/zero"], stdout=pty.slave)
            pty.read_until(b"\0")
            times.append(milliseconds(pty.arrival(1) - started))
            process.wait()
        finally:
            pty.close()
    return times


def local_start_up():
    """ms from starting pinbod /F at a terminal until the choice prompt is drawn."""
    prompt = "请选择".encode()
    times = []
    for _ in range(RUNS):
        session = Session(remote=False)
        try:
            shown = session.pty.read_until(prompt)
            times.append(milliseconds(session.pty.arrival(shown) - session.started))
            session.pty.type(b"q")
            session.wait_for_end()
        finally:
            session.close()
    return times


def whole_session(remote):
    """Peak resident set in KiB over menu, W and five lines and Y, R and Esc, Q."""
    session = Session(remote=remote, full_wall=True)
    try:
        pty = session.pty
        # Remote the door's own bytes are read; locally the terminal's UTF-8 drawing.
        def text(marker):
            return marker if remote else marker.decode("gb2312").strip().encode()
        at = pty.read_until(text(CHOOSE))
        pty.type(b"W")
        at = pty.read_until(text(FIRST_LINE), at)
        for line in LINES:
            pty.type(line + b"\r")
            at = pty.read_until(line, at)
        at = pty.read_until(text(SAVE), at)
        pty.type(b"Y")
        at = pty.read_until(text(CHOOSE), at)
        pty.type(b"R")
        at = pty.read_until(text(READ_MORE), at)
        pty.type(b"\x1b")
        at = pty.read_until(text(CHOOSE), at)
        peak = session.peak_memory()
        pty.type(b"Q")
        status = session.wait_for_end()
        if status != 0:
            raise RuntimeError(f"the door ended with status {status}")
        return peak
    finally:
        session.close()


def remote_idle():
    """Share of a core and wake-ups a second of a door idle at its menu."""
    session = Session(remote=True)
    try:
        pty = session.pty
        pty.read_until(CHOOSE)
        time.sleep(2)  # past start-up, so that only the idle door is measured

        def sample():
            pid = session.process.pid
            with open(f"/proc/{pid}/schedstat") as schedstat:
                cpu_ns = int(schedstat.read().split()[0])
            with open(f"/proc/{pid}/status") as status:
                switches = sum(int(n) for n in re.findall(r"ctxt_switches:\s+(\d+)", status.read()))
            return cpu_ns, switches, time.monotonic_ns()

        before = sample()
        deadline = time.monotonic() + IDLE_SECONDS
        while (left := deadline - time.monotonic()) > 0:
            if select.select([pty.master], [], [], left)[0]:
                os.read(pty.master, 65536)  # the status line is not sent; nothing should come
        after = sample()
        pty.type(b"Q")
        session.wait_for_end()
        elapsed_ns = after[2] - before[2]
        return (after[0] - before[0]) / elapsed_ns * 100, (after[1] - before[1]) / (elapsed_ns / 1e9)
    finally:
        session.close()


def drop_from_page_cache(path):
    """Lets the program be read back from disk, as an installed one is: a file the linker
    or a copy has just written can sit in the page cache in larger blocks, which a fault
    maps whole, and the peak would depend on how the build wrote it."""
    descriptor = os.open(path, os.O_RDONLY)
    try:
        os.fsync(descriptor)
        os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(descriptor)


def row(what, measured, goal):
    print(f"RESULT\t{what}\t{measured}\t{goal}")


def spread(values):
    return f"median {statistics.median(values):.2f} ms, best {min(values):.2f}, worst {max(values):.2f}"


def main():
    if not os.access(os.path.join(BIN, "pinbod"), os.X_OK):
        sys.exit(f"session_bench: no pinbod in {BIN}")
    print(f"session_bench: pinbod from {BIN}; {RUNS} runs each; load average "
          f"{os.getloadavg()[0]:.2f} on {os.cpu_count()} CPUs", file=sys.stderr)

    plain = plain_start_up()
    first = remote_start_up()
    local = local_start_up()
    print(f"  head -c 1 to a pty    {spread(plain)}", file=sys.stderr)
    print(f"  first byte, remote    {spread(first)}", file=sys.stderr)
    print(f"  menu, local /F        {spread(local)}", file=sys.stderr)
    row("start-up to the first byte to the caller (FOSSIL on a pty, from spawn)",
        f"{statistics.median(first):.2f} ms (head -c 1: {statistics.median(plain):.2f} ms)",
        "under 2.5 ms")
    row("start-up to the menu, local session at a terminal (/F)",
        f"{statistics.median(local):.2f} ms", "—")

    share, wakeups = remote_idle()
    row(f"idle at the menu, CPU (remote caller, {IDLE_SECONDS:.0f} s)", f"{share:.4f}% of a core",
        "under 0.1%")
    row(f"idle at the menu, wake-ups (remote caller, {IDLE_SECONDS:.0f} s)",
        f"{wakeups:.1f} a second", "at most 25 a second")

    drop_from_page_cache(os.path.join(BIN, "pinbod"))
    for remote, what, goal in ((True, "remote caller, no sysop view", "under 1.7 MiB"),
                               (False, "local session at a terminal", "under 2.5 MiB")):
        peaks = [whole_session(remote) / 1024 for _ in range(SESSIONS)]
        print(f"  peak memory, {what}: " + ", ".join(f"{p:.2f}" for p in peaks) + " MiB",
              file=sys.stderr)
        row(f"peak memory over a whole session, {what} (VmHWM)",
            f"{statistics.median(peaks):.2f} MiB", goal)


if __name__ == "__main__":
    main()
