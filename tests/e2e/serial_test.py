#!/usr/bin/env python3
"""The wall door with a remote caller on a real host line, as a BBS starts it: DOOR.SYS
names COM1: at a fixed rate and the control file picks the serial driver. The caller is
on a pty, reached either through its device path (PINBOD_COM1=/dev/pts/N) or as the
door's own standard input and output (PINBOD_COM1=stdio, the pty being the door's
controlling terminal, as a BBS runs a native door). A session writes and reads an entry
and ends with Q; a hang-up in the middle of typing ends the door with status 0 and the
wall as it was; a COM port whose device cannot be opened gives the driver's failure
message on the sysop's terminal. The FOSSIL, extended FOSSIL, DigiBoard and internal
UART drivers all serve the caller."""

import fcntl
import os
import select
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from door_terminal import ARGS, DoorTerminal, main
from wall_record import RECORD_SIZE, encode_record

START = b"\x1b[0;30m\r\n\x1b[!"  # the colour reset and the RIP query
CHOOSE = "请选择...".encode("gb2312")
SAVE = "存盘否(Y/N)?".encode("gb2312")
READ_MORE = "任意键继续".encode("gb2312")
SAYS = " 说 ".encode("gb2312")
LINES = [b"first line", b"second", b"third", b"fourth", b"fifth"]


# The serial drivers the control file can pick: its text, the host settings they need,
# and whether the door sets the line rate through them (an extended FOSSIL keeps the
# BBS's; the Digi driver is never told it).
FOSSIL = (b"BBSTYPE DOORSYS\r\nFOSSIL\r\n", {}, True)
BACK_ENDS = {
    "fossil": FOSSIL,
    "extended fossil": (b"BBSTYPE DOORSYS\r\nXFOSSIL\r\n", {}, False),
    "digi": (b"BBSTYPE DOORSYS\r\nDIGI\r\n", {"PINBOD_INT14": "digi"}, False),
    "internal uart": (b"BBSTYPE DOORSYS\r\n", {}, True),
}


def line_label(number):
    return "行".encode("gb2312") + b"%d: " % number


def prepare_node(node, control):
    """The control file, and the sample DOOR.SYS on COM1: at 19200 bps."""
    with open(os.path.join(node, "pinbod.ctl"), "wb") as ctl:
        ctl.write(control)
    with open(os.path.join(ARGS.node, "samples", "DOOR.SYS"), "rb") as sample:
        lines = sample.read().split(b"\r\n")
    lines[0] = b"COM1:"
    lines[4] = b"19200"
    with open(os.path.join(node, "DOOR.SYS"), "wb") as door_sys:
        door_sys.write(b"\r\n".join(lines))


class Caller:
    """The caller's side of a pty: what the door sent, and keys to type."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.received = b""
        self.seen = 0

    def read_until(self, marker, seconds=20):
        """Everything received since the last marker, up to and with this one."""
        deadline = time.monotonic() + seconds
        while self.received.find(marker, self.seen) < 0:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if not ready:
                raise AssertionError(f"{marker!r} did not come; after the last marker came:\n"
                                     f"{self.received[self.seen:]!r}")
            self.received += os.read(self.master, 65536)
        end = self.received.find(marker, self.seen) + len(marker)
        text, self.seen = self.received[self.seen:end], end
        return text

    def type(self, keys):
        os.write(self.master, keys)

    def hang_up(self):
        os.close(self.master)
        self.master = -1

    def close(self):
        if self.master >= 0:
            os.close(self.master)
        os.close(self.slave)


class DoorOnLine:
    """A program of the suite in a scratch node, its COM1 wired to the caller's pty."""

    def __init__(self, test, on_stdio, back_end=FOSSIL, program="pinbod", seeded=False):
        control, settings, _ = back_end
        self.workdir = tempfile.mkdtemp(prefix="pinbod-serial.")
        test.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(ARGS.node, self.node)
        prepare_node(self.node, control)
        if seeded:
            self.seed_wall()
        self.caller = Caller()
        test.addCleanup(self.caller.close)
        environment = dict(os.environ, TERM="xterm-256color", **settings)
        if on_stdio:
            # No PINBOD_CONSOLE: the sysop's view must stay off by itself, or the caller
            # would see it drawn.
            environment.pop("PINBOD_CONSOLE", None)
            environment["PINBOD_COM1"] = "stdio"
            streams = dict(stdin=self.caller.slave, stdout=self.caller.slave,
                           preexec_fn=self._take_controlling_terminal)
        else:
            environment["PINBOD_CONSOLE"] = "none"
            environment["PINBOD_COM1"] = self.caller.path
            streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           start_new_session=True)
        self.process = subprocess.Popen([os.path.join(ARGS.bin, program)], cwd=self.node,
                                        env=environment, stderr=subprocess.DEVNULL, **streams)
        test.addCleanup(self._stop)

    @staticmethod
    def _take_controlling_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def _stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def wait_for_exit(self, seconds=20):
        return self.process.wait(timeout=seconds)

    def wall(self):
        path = os.path.join(self.node, "pinbod.dat")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as wall:
            return wall.read()

    def seed_wall(self):
        with open(os.path.join(self.node, "pinbod.dat"), "wb") as wall:
            wall.write(encode_record(b"Ilse Varga", [b"an older entry", b"", b"", b"", b""]))


class SerialSessionTest(unittest.TestCase):
    def run_session(self, on_stdio, back_end, program="pinbod"):
        door = DoorOnLine(self, on_stdio, back_end, program)
        caller = door.caller
        self.assertTrue(caller.read_until(START).startswith(START), "the first bytes")
        with open(os.path.join(door.node, "pinbod.ans"), "rb") as menu:
            self.assertIn(menu.read(), caller.read_until(CHOOSE))
        sets_rate = back_end[2]
        if sets_rate and not on_stdio:
            self.assertEqual(termios.tcgetattr(caller.slave)[5], termios.B19200, "the line rate")

        caller.type(b"W")
        caller.read_until(line_label(1))
        for number, line in enumerate(LINES, start=1):
            caller.type(line + b"\r")
            caller.read_until(line_label(number + 1) if number < 5 else SAVE)
        caller.type(b"Y")
        caller.read_until(CHOOSE)
        self.assertEqual(len(door.wall()), RECORD_SIZE)

        caller.type(b"R")
        entry = caller.read_until(READ_MORE)
        self.assertIn(b"Mara Quill" + SAYS, entry)
        for line in LINES:
            self.assertIn(line, entry)
        caller.type(b"\x1b")
        caller.read_until(CHOOSE)
        caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        return caller

    def test_caller_on_a_pty_device(self):
        for name, back_end in BACK_ENDS.items():
            with self.subTest(back_end=name):
                self.run_session(False, back_end)

    def test_emoticon_build_serves_the_same_wall(self):
        for name, back_end in BACK_ENDS.items():
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    self.run_session(on_stdio, back_end, "pinbodx")

    def test_viewer_pages_the_wall(self):
        for name, back_end in BACK_ENDS.items():
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    door = DoorOnLine(self, on_stdio, back_end, "pinview", seeded=True)
                    page = door.caller.read_until("没有了,请按任意键退出".encode("gb2312"))
                    self.assertIn(b"Ilse Varga" + SAYS, page)
                    self.assertIn(b"an older entry", page)
                    door.caller.type(b" ")
                    self.assertEqual(door.wait_for_exit(), 0)

    def test_caller_on_standard_input_and_output(self):
        for name, back_end in BACK_ENDS.items():
            with self.subTest(back_end=name):
                caller = self.run_session(True, back_end)
                settings = termios.tcgetattr(caller.slave)
                self.assertTrue(settings[3] & termios.ICANON and settings[3] & termios.ECHO,
                                "the pty is back in cooked mode")
                self.assertTrue(os.get_blocking(caller.slave), "its flags are back as well")


class HangUpTest(unittest.TestCase):
    def hang_up_while_typing(self, on_stdio, back_end, hang_up):
        door = DoorOnLine(self, on_stdio, back_end)
        door.seed_wall()
        before = door.wall()
        door.caller.read_until(CHOOSE)
        door.caller.type(b"W")
        door.caller.read_until(line_label(1))
        door.caller.type(b"half a li")
        door.caller.read_until(b"half a li")  # echoed: the door has it
        hang_up(door)
        self.assertEqual(door.wait_for_exit(), 0)
        self.assertEqual(door.wall(), before)
        self.assertFalse(os.path.exists(os.path.join(door.node, "temp.dat")))

    def hang_up_everywhere(self, hang_up):
        for name, back_end in BACK_ENDS.items():
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    self.hang_up_while_typing(on_stdio, back_end, hang_up)

    def test_the_caller_closes_the_pty(self):
        self.hang_up_everywhere(lambda door: door.caller.hang_up())

    def test_the_bbs_sends_sighup(self):
        self.hang_up_everywhere(lambda door: door.process.send_signal(signal.SIGHUP))


class PortFailedTest(unittest.TestCase):
    """At the sysop's terminal: the driver finds no line on the caller's COM port."""

    def run_door(self, back_end, last_line):
        control, settings, _ = back_end
        door = DoorTerminal()
        self.addCleanup(door.close)
        prepare_node(door.node, control)
        settings = dict(settings, PINBOD_COM1=os.path.join(door.workdir, "no-such-tty"))
        door.start("pinbod", settings=settings)
        screen = door.wait_for(last_line)
        self.assertEqual(door.wait_for_exit()[0], 0)
        return screen

    def test_fossil(self):
        screen = self.run_door(FOSSIL, "communications routines.")
        self.assertIn("Fossil was not initialized properly! You should change to INTERNAL", screen)

    def test_digi(self):
        self.run_door(BACK_ENDS["digi"], "DigiDriver was not initialized properly!")


if __name__ == "__main__":
    main()
