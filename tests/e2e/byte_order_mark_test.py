#!/usr/bin/env python3
"""A control file or a drop file saved by a Windows editor begins with a UTF-8
byte-order mark: the door reads it as the same file without the mark, so the caller on
the line gets the session the file describes."""

import unittest

from caller_line import CHOOSE, LineDoor, Node
from door_terminal import main
from wall_record import wall_names

MARK = b"\xef\xbb\xbf"


class ByteOrderMarkTest(unittest.TestCase):
    def test_a_marked_file_reads_as_the_file(self):
        for name in ("pinbod.ctl", "DOOR.SYS"):
            with self.subTest(name):
                node = Node(self)
                with open(node.file(name), "rb") as file:
                    text = file.read()
                with open(node.file(name), "wb") as file:
                    file.write(MARK + text)
                door = LineDoor(self, node)
                door.caller.read_until(CHOOSE, 20)  # a remote session, on the caller's line
                door.write_entry()
                door.caller.type(b"Q")
                self.assertEqual(door.wait_for_exit(), 0)
                self.assertEqual(wall_names(node.wall()), [b"Mara Quill"])


if __name__ == "__main__":
    main()
