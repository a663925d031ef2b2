#!/usr/bin/env python3
"""A caller flooding the door with 10 MB of random bytes while typing a line: the door
takes the bytes at its own pace (the kernel holds back the rest), its memory stays flat,
the line keeps what line input keeps of them, and afterwards a well-formed session on
the same connection still writes and reads an entry. The flood stops after two minutes
of sending if the door is slower than that; what got through is reported. The flood at
the menu is in menu_flood_test.py, so both can run at once."""

import os
import random
import select
import sys
import threading
import time
import unittest

from caller_line import CHOOSE, READ_MORE, SAVE, SAYS, LineDoor, Node, line_input_keeps, line_label
from door_terminal import main
from wall_record import decode_record, encode_record, split_records

FLOOD_BYTES = 10 * 1024 * 1024
FLOOD_SECONDS = 120
CHUNK = 65536
# Memory the door may gain while flooded: far less than the flood, which it must not keep.
MEMORY_SLACK_KB = 4096
WALL = b"".join(encode_record(b"Writer %02d" % n, [b"entry %02d" % n, b"", b"", b"", b""])
                for n in range(5))


def memory_kb(pid):
    """VmRSS and VmHWM of the process, in kB."""
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def random_bytes(randomness, size, left_out):
    data = bytearray(randomness.randbytes(size))
    return bytes(data).translate(None, left_out) if left_out else bytes(data)


class Flood:
    """Sends random bytes from one thread while another drains what the door sends back
    and a third samples the door's memory."""

    def __init__(self, door, randomness, left_out):
        self.door, self.randomness, self.left_out = door, randomness, left_out
        self.sent = bytearray()
        self.samples = []
        self.sending = True

    def run(self):
        caller = self.door.caller
        threads = [threading.Thread(target=self.send), threading.Thread(target=self.sample)]
        for thread in threads:
            thread.start()
        start = time.monotonic()
        while self.sending or threads[0].is_alive():
            if select.select([caller.master], [], [], 0.1)[0]:
                os.read(caller.master, CHUNK)
        # The door works off what the kernel still holds, then goes quiet.
        while select.select([caller.master], [], [], 3)[0]:
            os.read(caller.master, CHUNK)
        for thread in threads:
            thread.join()
        caller.received, caller.seen = b"", 0
        seconds = time.monotonic() - start
        print(f"flood of {len(self.sent)} bytes in {seconds:.1f} s; memory (VmRSS, VmHWM) "
              f"from {self.samples[0]} to {self.samples[-1]} kB", file=sys.stderr)

    def send(self):
        deadline = time.monotonic() + FLOOD_SECONDS
        try:
            while len(self.sent) < FLOOD_BYTES and time.monotonic() < deadline:
                chunk = random_bytes(self.randomness, CHUNK, self.left_out)
                view = memoryview(chunk)
                while view and time.monotonic() < deadline:
                    if select.select([], [self.door.caller.master], [], 0.1)[1]:
                        written = os.write(self.door.caller.master, view)
                        self.sent += view[:written]
                        view = view[written:]
        finally:
            self.sending = False

    def sample(self):
        while self.sending:
            self.samples.append(memory_kb(self.door.process.pid))
            time.sleep(0.2)
        self.samples.append(memory_kb(self.door.process.pid))


class FloodedSession(unittest.TestCase):
    """A door at its menu, with what a test needs to flood it and to check it after."""

    def setUp(self):
        self.node = Node(self)
        self.node.set_wall(WALL)
        self.door = LineDoor(self, self.node)
        self.door.caller.read_until(CHOOSE, 60)

    def flood(self, left_out):
        flood = Flood(self.door, random.Random(len(left_out)), left_out)
        flood.run()
        self.assertIsNone(self.door.process.poll(), "the door is still there")
        # AddressSanitizer keeps freed memory in quarantine, so only a plain build's
        # memory says anything.
        if not os.environ.get("PINBOD_SANITIZERS"):
            rss, hwm = zip(*flood.samples)
            self.assertLess(max(rss) - rss[0], MEMORY_SLACK_KB, "resident memory stays flat")
            self.assertLess(hwm[-1] - hwm[0], MEMORY_SLACK_KB, "peak memory stays flat")
        return bytes(flood.sent)

    def write_and_read(self, lines):
        """A well-formed session: the entry is written, read back and on the wall."""
        self.door.write_entry(lines)
        caller = self.door.caller
        caller.type(b"R")
        caller.read_until(SAYS, 60)
        shown = caller.read_until(READ_MORE, 60)
        for line in lines:
            self.assertIn(line, shown)
        caller.type(b"\x1b")
        caller.read_until(CHOOSE, 60)
        newest = decode_record(split_records(self.node.wall())[0])
        self.assertEqual([newest[f"line{n}"] for n in range(1, 6)], lines)

    def end_session(self):
        self.door.caller.type(b"Q")
        self.assertEqual(self.door.wait_for_exit(), 0)


class LineFloodTest(FloodedSession):
    def test_flood_while_typing_a_line(self):
        caller = self.door.caller
        caller.type(b"W")
        caller.read_until(line_label(1), 60)
        # Without CR and LF, which would end the line, and ';', which stacks what follows
        # it for later lines: the whole flood goes into line 1.
        flood = self.flood(b"\r\n;")
        caller.type(b"\r")
        caller.read_until(line_label(2), 60)
        for number, line in enumerate([b"two", b"three", b"four", b"five"], start=2):
            caller.type(line + b"\r")
            caller.read_until(line_label(number + 1) if number < 5 else SAVE, 60)
        caller.type(b"Y")
        caller.read_until(CHOOSE, 60)
        newest = decode_record(split_records(self.node.wall())[0])
        self.assertEqual(newest["line1"], line_input_keeps(flood))
        self.write_and_read([b"after the flood", b"", b"still", b"here", b""])
        self.end_session()


if __name__ == "__main__":
    main()
