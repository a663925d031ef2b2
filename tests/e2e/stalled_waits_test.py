#!/usr/bin/env python3
"""The door's waits that are not key waits keep the time limit, the signals and the line.
A caller on a socket who stops reading is dropped once the line has taken nothing for
PINBOD_LINE_STALL seconds (whichever back end serves the port); a signal ends a door
blocked writing to him at once, and so does the end of his time (the clock sped up by
faketime), each with its reason in the session log. A door stopped (SIGSTOP) across the
caller's last minute ends as time up when it goes on. A node stopped inside a save keeps
the others waiting for the wall's lock at most PINBOD_LOCK_WAIT seconds: their callers
are told the wall is busy, and their saves finish once the node goes on, or give up with
the wall untouched, or end at once on a signal. pinwall waits the same way. The sysop's
F4 window, held open, still lets a caller's hang-up or the end of his time end the
session."""

import fcntl
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import termios
import time
import unittest

from caller_line import BACK_ENDS, CHOOSE, FOSSIL, SAVE, LineDoor, Node, line_label
from door_terminal import ARGS, PtyTerminal, main, traced
from wall_record import encode_record

WALL_BUSY = "留言板正忙, 请稍候...".encode("gb2312")
NOT_SAVED = "留言板太忙, 您的留言没有存盘.".encode("gb2312")
LOCK_VIOLATION = 33
LOG_END = re.compile(r'.* end node=\S+ caller="[^"]*" line="[^"]*" how="([^"]*)" status=(\d+)'
                     r'(?: why="[^"]*")?')


def new_log(test):
    directory = tempfile.mkdtemp(prefix="pinbod-log.")
    test.addCleanup(shutil.rmtree, directory, ignore_errors=True)
    return os.path.join(directory, "sessions.log")


def last_end(log):
    """How the last session in `log` ended and its status."""
    with open(log) as stored:
        ends = [LOG_END.fullmatch(line) for line in stored.read().splitlines()]
    ends = [end for end in ends if end]
    return (ends[-1].group(1), int(ends[-1].group(2))) if ends else None


# Preloaded straight into the door (faketime(1) would run it as a child of its own): a
# clock that runs SPEED times as fast.
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
SPEED = 6  # a minute of the door's passes in 10 s


def sped_up(test):
    """The settings that speed the door's clock up."""
    if not os.path.exists(FAKETIME):
        test.skipTest("no libfaketime (scripts/setup installs it)")
    # A sanitizer build's runtime would refuse to come after the preloaded clock.
    asan = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return {"LD_PRELOAD": FAKETIME, "FAKETIME": f"+0 x{SPEED}", "ASAN_OPTIONS": asan}


def give_one_minute(node):
    """The caller has one minute left, as the node's DOOR.SYS says."""
    with open(node.file("DOOR.SYS"), "rb") as drop:
        lines = drop.read().split(b"\r\n")
    lines[17], lines[18] = b"60", b"1"  # seconds and minutes left
    with open(node.file("DOOR.SYS"), "wb") as drop:
        drop.write(b"\r\n".join(lines))


def waiting_to_be_read(sock):
    """What the other end sent that this one has not read yet."""
    return int.from_bytes(fcntl.ioctl(sock, termios.FIONREAD, b"\0" * 4), "little")


class SocketDoor:
    """pinbod in `node` (a scratch node by default), its COM1 a socket it inherits (fd:N)
    served by `back_end` (one of BACK_ENDS), with small buffers on both ends so a caller
    who stops reading soon stops the door's writes."""

    def __init__(self, test, settings, back_end=FOSSIL, node=None):
        control, back_end_settings, _ = back_end
        self.node = node or Node(test, control)
        settings = dict(back_end_settings, **settings)
        ours, theirs = socket.socketpair()
        for end in (ours, theirs):
            end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
            end.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.log = new_log(test)
        environment = dict(os.environ, PINBOD_CONSOLE="none", TERM="xterm-256color",
                           PINBOD_COM1=f"fd:{theirs.fileno()}", PINBOD_LOG=self.log, **settings)
        self.process = subprocess.Popen([os.path.join(ARGS.bin, "pinbod")], cwd=self.node.path,
                                        env=environment, pass_fds=(theirs.fileno(),),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        test.addCleanup(self.process.wait)
        test.addCleanup(lambda: self.process.poll() is None and self.process.kill())
        theirs.close()
        test.addCleanup(ours.close)
        self.caller = ours
        self.received = b""

    def read_until(self, marker, seconds=30):
        deadline = time.monotonic() + seconds
        while marker not in self.received:
            ready, _, _ = select.select([self.caller], [], [], max(deadline - time.monotonic(), 0))
            more = self.caller.recv(65536) if ready else b""
            if not more:
                raise AssertionError(f"{marker!r} did not come")
            self.received += more

    def flood_and_stop_reading(self):
        """Keys that each draw the menu again, more than any buffer holds; nothing read."""
        self.read_until(CHOOSE)
        self.caller.sendall(b"x" * 400)

    def wait_until_blocked(self, seconds=60):
        """Until what the door sent stops growing: it is stuck writing the menu."""
        deadline = time.monotonic() + seconds
        last = None
        while time.monotonic() < deadline:
            waiting = waiting_to_be_read(self.caller)
            if waiting > 0 and waiting == last:
                return
            last = waiting
            time.sleep(0.5)
        raise AssertionError("the door's output never stopped")


class StalledLineTest(unittest.TestCase):
    def test_a_caller_who_never_reads_is_dropped_at_the_stall_limit(self):
        for name, back_end in BACK_ENDS.items():
            with self.subTest(name):
                door = SocketDoor(self, {"PINBOD_LINE_STALL": "2"}, back_end)
                door.flood_and_stop_reading()
                self.assertEqual(door.process.wait(timeout=60), 0)
                self.assertEqual(last_end(door.log),
                                 ("carrier lost: the line took no output for 2 s", 0))

    def test_a_signal_ends_a_door_blocked_writing_with_its_reason(self):
        cases = {
            signal.SIGTERM: "stopped by a signal",
            signal.SIGINT: "stopped by a signal",
            signal.SIGHUP: "carrier lost",
        }
        for number, how in cases.items():
            with self.subTest(signal.Signals(number).name):
                # The stall limit is an hour: only the signal can end it in time.
                door = SocketDoor(self, {"PINBOD_LINE_STALL": "3600"})
                door.flood_and_stop_reading()
                door.wait_until_blocked()
                door.process.send_signal(number)
                self.assertEqual(door.process.wait(timeout=20), 0)
                self.assertEqual(last_end(door.log), (how, 0))

    def test_the_time_limit_ends_a_door_blocked_writing(self):
        node = Node(self)
        give_one_minute(node)
        door = SocketDoor(self, {"PINBOD_LINE_STALL": "3600", **sped_up(self)}, node=node)
        door.flood_and_stop_reading()
        self.assertEqual(door.process.wait(timeout=60), 0)
        self.assertEqual(last_end(door.log), ("time up", 0))


class StoppedClockTest(unittest.TestCase):
    def test_a_door_stopped_across_the_last_minute_ends_as_time_up(self):
        node = Node(self)
        give_one_minute(node)
        log = new_log(self)
        settings = {"PINBOD_LOG": log, **sped_up(self)}
        begun = time.monotonic()
        door = LineDoor(self, node, stderr=subprocess.PIPE, settings=settings)
        door.caller.read_until(CHOOSE, 60)
        door.process.send_signal(signal.SIGSTOP)
        self.assertLess((time.monotonic() - begun) * SPEED, 50,
                        "the menu came too late: the minute was nearly over")
        # Past the minute in which the remainder was 0: it reads -1 when the door goes on.
        time.sleep(max(0.0, begun + 125 / SPEED - time.monotonic()))
        door.process.send_signal(signal.SIGCONT)
        self.assertEqual(door.wait_for_exit(30), 0)
        self.assertEqual(last_end(log), ("time up", 0))
        with door.process.stderr as told:
            self.assertIn(b"the countdown passed 0", told.read())


def holder_of_lock(path):
    """The process that holds the flock on `path`'s file, from /proc/locks, or None."""
    inode = ":%d " % os.stat(path).st_ino
    with open("/proc/locks") as locks:
        for line in locks:
            words = line.split()
            if "FLOCK" in words and "->" not in words and inode in line:
                return int(words[4])
    return None


class StoppedNodeTest(unittest.TestCase):
    def start_saves(self, lock_wait):
        """Node A saves and is stopped while it holds the wall's lock (its fsync slowed
        down by strace to make room for the stop); node B then saves. Returns both."""
        self.node = Node(self, wall=encode_record(b"Old Writer", [b"old", b"", b"", b"", b""]))
        self.log = new_log(self)
        settings = {"PINBOD_LOCK_WAIT": str(lock_wait), "PINBOD_LOG": self.log}
        slow_fsync = traced("-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                            "-e", "inject=fsync:delay_enter=1000000")
        a = LineDoor(self, self.node, caller=b"Ada Quill", settings=settings, wrapper=slow_fsync)
        b = LineDoor(self, self.node, caller=b"Bo Lind", settings=settings)
        for door in (a, b):
            door.caller.read_until(CHOOSE, 60)
            door.caller.type(b"W")
            door.caller.read_until(line_label(1), 60)
            for number in range(1, 6):
                door.caller.type(b"line %d\r" % number)
                door.caller.read_until(line_label(number + 1) if number < 5 else SAVE, 60)
        self.before = self.node.wall()
        a.caller.type(b"Y")
        deadline = time.monotonic() + 30
        while (holder := holder_of_lock(self.node.file("pinbod.dat"))) is None:
            self.assertLess(time.monotonic(), deadline, "node A never took the lock")
            time.sleep(0.01)
        os.kill(holder, signal.SIGSTOP)
        self.addCleanup(lambda: os.kill(holder, signal.SIGCONT))
        b.caller.type(b"Y")
        b.caller.read_until(WALL_BUSY, 30)
        return a, holder, b

    def test_a_save_waits_for_a_stopped_node_and_finishes_when_it_goes_on(self):
        a, holder, b = self.start_saves(lock_wait=120)
        os.kill(holder, signal.SIGCONT)
        a.caller.read_until(CHOOSE, 60)
        b.caller.read_until(CHOOSE, 60)
        wall = self.node.wall()
        self.assertTrue(wall.startswith(b"\x07Bo Lind"), wall[:40])
        self.assertIn(b"Ada Quill", wall)
        self.assertIn(b"Old Writer", wall)

    def test_a_signal_ends_a_save_waiting_for_the_lock_at_once(self):
        a, holder, b = self.start_saves(lock_wait=3600)
        b.process.send_signal(signal.SIGTERM)
        self.assertEqual(b.wait_for_exit(20), 0)
        self.assertEqual(last_end(self.log), ("stopped by a signal", 0))
        self.assertEqual(self.node.wall(), self.before)

    def test_a_save_gives_up_at_the_lock_limit_and_leaves_the_wall(self):
        a, holder, b = self.start_saves(lock_wait=2)
        b.caller.read_until(NOT_SAVED, 30)
        self.assertEqual(b.wait_for_exit(30), LOCK_VIOLATION)
        self.assertEqual(last_end(self.log), ("wall locked", LOCK_VIOLATION))
        self.assertEqual(self.node.wall(), self.before)
        os.kill(holder, signal.SIGCONT)
        a.caller.read_until(CHOOSE, 60)
        self.assertTrue(self.node.wall().startswith(b"\x09Ada Quill"))
        self.assertNotIn(b"Bo Lind", self.node.wall())


class PinwallLockTest(unittest.TestCase):
    def test_pinwall_gives_up_on_a_wall_locked_too_long(self):
        node = Node(self, wall=encode_record(b"Old Writer", [b"old", b"", b"", b"", b""]))
        before = node.wall()
        with open(node.file("pinbod.dat"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            finished = subprocess.run([os.path.join(ARGS.bin, "pinwall"), "delete", "1"],
                                      cwd=node.path, env=dict(os.environ, PINBOD_LOCK_WAIT="2"),
                                      capture_output=True, timeout=60)
        self.assertEqual(finished.returncode, 4)
        self.assertEqual(finished.stderr.decode(),
                         "pinwall: pinbod.dat: another program is saving; waiting for it "
                         "(up to 2 s)\n"
                         "pinwall: pinbod.dat: another program kept the wall locked for 2 s; "
                         "nothing was changed\n")
        self.assertEqual(node.wall(), before)
        self.assertFalse(os.path.exists(node.file("temp.dat")))


class HelpWindowTest(unittest.TestCase):
    def test_the_session_ends_while_the_sysop_holds_the_f4_window_open(self):
        def hang_up(door):
            door.caller.hang_up()

        cases = {
            "the caller hangs up": ({}, hang_up, "carrier lost"),
            "his time runs out": (sped_up(self), lambda door: None, "time up"),
        }
        for name, (settings, then, how) in cases.items():
            with self.subTest(name):
                node = Node(self)
                give_one_minute(node)
                log = new_log(self)
                sysop = PtyTerminal(self)
                door = LineDoor(self, node, sysop=sysop, settings={"PINBOD_LOG": log, **settings})
                door.caller.read_until(CHOOSE, 60)
                sysop.type(b"\x1bOS")  # F4
                sysop.wait_for("F3--- :-)")
                then(door)
                self.assertEqual(door.wait_for_exit(60), 0)
                self.assertEqual(last_end(log), (how, 0))


if __name__ == "__main__":
    main()
