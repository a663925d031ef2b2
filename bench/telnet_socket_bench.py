#!/usr/bin/env python3
"""A caller on a telnet socket, as a host that writes DOOR32.SYS and passes the caller's
connection: what a screen costs there, next to `cat` into the same kind of socket.

pinbod runs in a scratch copy of node/ with BBSTYPE DOOR32 and the FOSSIL; its
door32.sys names comm type 2 and the host's end of a loopback TCP connection, which the
door inherits (no PINBOD_COM1, no sysop view). The node's pinbod.ans is replaced by a
screen of ANSI text as serial_bench.py makes it (no FFh byte, so telnet doubles nothing):
1 MiB, and 16 KiB, where a screen's last small write used to wait some 40 ms for the
reader's delayed acknowledgement. At the first page prompt the caller answers n and reads
as fast as it can until the choice prompt; timed from the answer. The floor:
`cat` of the same file with its standard output on the host's end of another loopback
connection, read by the same reader, timed from starting cat until the last byte. The
runs take turns (RUNS, default 5), the best of each is shown. The door's own CPU time for
the screen (from /proc/PID/schedstat, in nanoseconds, over the same interval) is added to
cat's time for the second floor, cat plus the door's work.

With strace installed, the 1 MiB session runs once more under `strace -c` on the socket
and once on a pty (the FOSSIL, as serial_bench.py runs it): the system calls of each
whole session, start-up and the screen included.

Figures only, no pass or fail. RESULT<TAB>what<TAB>measured<TAB>goal rows go to standard
output, everything else to standard error.

    python3 bench/telnet_socket_bench.py [path to build/bin]      (default build/bin)
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from serial_bench import BIN, CHOOSE, NODE, PAGE_PROMPT, SCREEN_SIZE, write_screen
from serial_bench import Door as PtyDoor

RUNS = int(os.environ.get("RUNS", "5"))
DEADLINE = 120
SMALL_SCREEN = 16 * 1024


def connected_pair():
    """Both ends of a loopback TCP connection: the caller's and the host's."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller = socket.create_connection(server.getsockname())
        host, _ = server.accept()
    caller.settimeout(DEADLINE)
    return caller, host


class Reader:
    """The caller's end, read as fast as it comes; only the last bytes are kept."""

    def __init__(self, sock):
        self.sock = sock
        self.tail = b""

    def read_until(self, marker):
        while marker not in self.tail:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise RuntimeError(f"the line closed before {marker!r}")
            self.tail = self.tail[-len(marker):] + chunk
        self.tail = self.tail[self.tail.index(marker) + len(marker):]

    def read_count(self, count):
        while count > 0:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise RuntimeError(f"{count} bytes did not come")
            count -= len(chunk)


def door32_sys(handle):
    lines = ["2", str(handle), "115200", "Bench Host 1.0", "1", "Bench Caller", "Bench Caller",
             "20", "45", "1", "1"]
    return ("\r\n".join(lines) + "\r\n").encode()


class SocketDoor:
    """pinbod in a scratch node, its caller on an inherited telnet socket."""

    def __init__(self, screen, wrapper=()):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-socket-bench.")
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(NODE, self.node)
        shutil.copyfile(screen, os.path.join(self.node, "pinbod.ans"))
        with open(os.path.join(self.node, "pinbod.ctl"), "wb") as ctl:
            ctl.write(b"BBSTYPE DOOR32\r\nFOSSIL\r\n")
        self.sock, host = connected_pair()
        with host:
            with open(os.path.join(self.node, "door32.sys"), "wb") as drop:
                drop.write(door32_sys(host.fileno()))
            environment = dict(os.environ, PINBOD_CONSOLE="none", TERM="xterm-256color")
            environment.pop("PINBOD_COM1", None)
            self.process = subprocess.Popen(
                [*wrapper, os.path.join(BIN, "pinbod")], cwd=self.node, env=environment,
                pass_fds=(host.fileno(),), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        self.caller = Reader(self.sock)

    def cpu_ns(self):
        with open(f"/proc/{self.process.pid}/schedstat") as stat:
            return int(stat.read().split()[0])

    def close(self):
        try:
            self.sock.sendall(b"Q")
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        self.sock.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


def door_display(screen):
    """Seconds from the caller's answer to the choice prompt, and the door's CPU time in
    that interval."""
    door = SocketDoor(screen)
    try:
        door.caller.read_until(PAGE_PROMPT)
        started = time.perf_counter()
        cpu = door.cpu_ns()
        door.sock.sendall(b"n")
        door.caller.read_until(CHOOSE)
        return time.perf_counter() - started, (door.cpu_ns() - cpu) / 1e9
    finally:
        door.close()


def cat_display(screen, size):
    caller, host = connected_pair()
    with caller, host:
        started = time.perf_counter()
        cat = subprocess.Popen(["cat", screen], stdout=host.fileno())
        Reader(caller).read_count(size)
        elapsed = time.perf_counter() - started
        cat.wait()
    return elapsed


def system_calls(output):
    """The calls of an `strace -c` summary's total line (% time, seconds, usecs/call,
    calls, errors, "total")."""
    with open(output) as summary:
        totals = [line.split() for line in summary if line.rstrip().endswith(" total")]
    return int(totals[-1][3]) if totals else None


def traced_sessions(screen, scratch):
    """System calls of one whole 1 MiB session on the socket and one on a pty."""
    counts = {}
    out = os.path.join(scratch, "strace.socket")
    door = SocketDoor(screen, ("strace", "-f", "-c", "-o", out))
    try:
        door.caller.read_until(PAGE_PROMPT)
        door.sock.sendall(b"n")
        door.caller.read_until(CHOOSE)
    finally:
        door.close()
    counts["telnet socket"] = system_calls(out)
    out = os.path.join(scratch, "strace.pty")
    door = PtyDoor(screen, "FOSSIL", ("strace", "-f", "-c", "-o", out))
    try:
        door.caller.read_until(PAGE_PROMPT)
        door.caller.type(b"n")
        door.caller.read_until(CHOOSE)
    finally:
        door.close(b"Q")
    counts["pty"] = system_calls(out)
    return counts


def report(text):
    print(text, file=sys.stderr)


def result(what, measured, goal):
    print(f"RESULT\t{what}\t{measured}\t{goal}", flush=True)


def write_small_screen(path):
    """16 KiB of the same ANSI lines, ending in the reset the door's screens end with."""
    with open(path, "wb") as screen:
        screen.write((b"\x1b[0;32mtext of a small screen, seventy bytes a line, plain"
                      b" ASCII only.....\r\n") * (SMALL_SCREEN // 72) + b"\x1b[0m")


def main():
    if not os.access(os.path.join(BIN, "pinbod"), os.X_OK):
        sys.exit(f"telnet_socket_bench: no pinbod in {BIN}")
    report(f"telnet_socket_bench: pinbod from {BIN}, FOSSIL on an inherited telnet socket; "
           f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} CPUs")
    scratch = tempfile.mkdtemp(prefix="pinbod-socket-bench.")
    try:
        screen = os.path.join(scratch, "pinbod.ans")
        write_screen(screen)
        small = os.path.join(scratch, "small.ans")
        write_small_screen(small)
        cat_big, door_big, door_cpu = [], [], []
        cat_small, door_small = [], []
        for _ in range(RUNS):
            cat_big.append(cat_display(screen, SCREEN_SIZE))
            elapsed, cpu = door_display(screen)
            door_big.append(elapsed)
            door_cpu.append(cpu)
            cat_small.append(cat_display(small, os.path.getsize(small)))
            door_small.append(door_display(small)[0])
        calls = traced_sessions(screen, scratch) if shutil.which("strace") else {}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    best, cat_best = min(door_big), min(cat_big)
    cpu = door_cpu[door_big.index(best)]
    floor = cat_best + cpu
    report(f"  1 MiB screen, best of {RUNS}: pinbod {best * 1000:.1f} ms, cat {cat_best * 1000:.1f} ms, "
           f"the door's CPU time {cpu * 1000:.1f} ms")
    report(f"    ratio to cat {best / cat_best:.2f}x, to cat plus the door's CPU time "
           f"{best / floor:.2f}x   goal <= 1.5x: {'met' if best / floor <= 1.5 else 'MISSED'}")
    counted = ""
    if calls:
        counted = "; system calls of a whole session " + ", ".join(
            f"{count} on a {line}" if line == "pty" else f"{count} on the socket"
            for line, count in calls.items())
        report("    " + counted[2:])
    result("1 MiB screen non-stop to a caller on a telnet socket, FOSSIL",
           f"{best * 1000:.1f} ms (best of {RUNS}), {best / cat_best:.2f}x `cat` into the same "
           f"kind of socket ({cat_best * 1000:.1f} ms), {best / floor:.2f}x `cat` plus the "
           f"door's own CPU time ({cpu * 1000:.1f} ms){counted}",
           "within 1.5x of cat plus the door's CPU time")
    small_best, small_cat = min(door_small), min(cat_small)
    report(f"  16 KiB screen, best of {RUNS}: pinbod {small_best * 1000:.1f} ms, "
           f"cat {small_cat * 1000:.1f} ms")
    result("16 KiB screen non-stop to a caller on a telnet socket, FOSSIL",
           f"{small_best * 1000:.1f} ms (best of {RUNS}; `cat` of it {small_cat * 1000:.1f} ms)",
           "no fixed stall (some 40 ms for a delayed acknowledgement)")


if __name__ == "__main__":
    main()
