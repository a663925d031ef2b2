#!/usr/bin/env python3
"""A long menu screen sent to a remote caller on a pty, as fast as the line takes it: every
byte arrives, in order, with each serial driver; and a caller who hangs up in the middle
of the screen ends the door (status 0) instead of leaving it sending to nobody."""

import unittest

from caller_line import BACK_ENDS, CHOOSE, LineDoor, Node
from door_terminal import main

PAGE_PROMPT = "C..继续,S..停止,N..不间断 ? ".encode("gb2312")
LINES_PER_PAGE = 23


def screen_of(size):
    """ANSI text of about `size` bytes: numbered lines in changing SGR colours, CR LF."""
    out = bytearray()
    number = 0
    while len(out) < size:
        out += b"\x1b[%d;%dm%08d " % (number % 2, 31 + number % 7, number)
        out += bytes(range(0x21 + number % 50, 0x21 + number % 50 + 60)) + b"\r\n"
        number += 1
    return bytes(out)


def after_first_page(screen):
    """What the door still sends of the screen once the first page prompt is answered."""
    at = 0
    for _ in range(LINES_PER_PAGE):
        at = screen.index(b"\n", at) + 1
    return screen[at:]


class LongScreenTest(unittest.TestCase):
    def door_with_screen(self, screen, on_stdio, back_end):
        """The door on a node whose menu is `screen`."""
        control, settings, _ = back_end
        node = Node(self, control)
        with open(node.file("pinbod.ans"), "wb") as menu:
            menu.write(screen)
        return LineDoor(self, node, on_stdio=on_stdio, settings=settings)

    def test_every_byte_arrives_in_order(self):
        screen = screen_of(150_000)
        for name, back_end in BACK_ENDS.items():
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    door = self.door_with_screen(screen, on_stdio, back_end)
                    door.caller.read_until(PAGE_PROMPT, seconds=60)
                    door.caller.type(b"n")
                    shown = door.caller.read_until(CHOOSE, seconds=120)
                    self.assertIn(after_first_page(screen), shown)
                    door.caller.type(b"Q")
                    self.assertEqual(door.wait_for_exit(), 0)

    def test_a_hang_up_in_the_middle_of_the_screen_ends_the_door(self):
        # Far more than the caller reads before hanging up, so the door is still sending.
        screen = screen_of(1_000_000)
        for name in ("fossil", "internal uart"):
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    door = self.door_with_screen(screen, on_stdio, BACK_ENDS[name])
                    door.caller.read_until(PAGE_PROMPT, seconds=60)
                    door.caller.type(b"n")
                    door.caller.read_until(b"%08d " % 2000, seconds=60)
                    door.caller.hang_up()
                    self.assertEqual(door.wait_for_exit(seconds=120), 0)


if __name__ == "__main__":
    main()
