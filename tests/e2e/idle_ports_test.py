#!/usr/bin/env python3
"""A COM port's device is opened only when the door opens that port: in a local session
and for the ports a remote session does not use, the devices the settings name are
never opened (closing an idle serial line would drop its DTR). The kernel's own record
of every open of the devices (inotify) is the witness."""

import ctypes
import os
import struct
import subprocess
import unittest

from caller_line import CHOOSE, Caller, Node
from door_terminal import ARGS, DoorTerminal, main

IN_OPEN = 0x20


class OpenWatch:
    """Which of some paths have been opened since the watch began."""

    def __init__(self, test, paths):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.descriptor = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        test.assertGreaterEqual(self.descriptor, 0)
        test.addCleanup(os.close, self.descriptor)
        self.paths = {}
        for path in paths:
            watch = self.libc.inotify_add_watch(self.descriptor, path.encode(), IN_OPEN)
            test.assertGreaterEqual(watch, 0, path)
            self.paths[watch] = path

    def opened(self):
        found = set()
        try:
            events = os.read(self.descriptor, 65536)
        except BlockingIOError:
            return found
        while events:
            watch, _, _, length = struct.unpack_from("iIII", events)
            found.add(self.paths[watch])
            events = events[16 + length:]
        return found


class IdlePortsTest(unittest.TestCase):
    def devices(self):
        """Four ptys whose paths the COM settings name."""
        callers = [Caller() for _ in range(4)]
        for caller in callers:
            self.addCleanup(caller.close)
        return callers

    def test_a_local_session_opens_no_port(self):
        callers = self.devices()
        settings = {f"PINBOD_COM{n}": caller.path for n, caller in enumerate(callers, 1)}
        watch = OpenWatch(self, settings.values())
        door = DoorTerminal()
        self.addCleanup(door.close)
        door.start("pinbod", settings=settings)  # the sample node: BBSTYPE LOCAL
        door.wait_for("Please enter your name")
        door.keys("Enter")
        door.wait_for("请选择...")
        door.keys("q")
        self.assertEqual(door.wait_for_exit()[0], 0)
        self.assertEqual(watch.opened(), set())

    def test_a_remote_session_opens_only_the_callers_port(self):
        callers = self.devices()
        watch = OpenWatch(self, [caller.path for caller in callers])
        node = Node(self)
        environment = dict(os.environ, PINBOD_CONSOLE="none", TERM="xterm-256color")
        for n, caller in enumerate(callers, 1):
            environment[f"PINBOD_COM{n}"] = caller.path
        door = subprocess.Popen([os.path.join(ARGS.bin, "pinbod")], cwd=node.path,
                                env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.addCleanup(door.wait)
        self.addCleanup(door.kill)
        callers[0].read_until(CHOOSE)
        callers[0].type(b"Q")
        self.assertEqual(door.wait(timeout=20), 0)
        self.assertEqual(watch.opened(), {callers[0].path})


if __name__ == "__main__":
    main()
