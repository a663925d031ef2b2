#!/usr/bin/env python3
"""A caller whose name is longer than the 35 bytes a record keeps of it: every save
replaces the caller's own entry, found again by the name as the wall stores it, so the
caller never pushes the others off the wall."""

import unittest

from caller_line import CHOOSE, LineDoor, Node
from door_terminal import main
from wall_record import decode_record, encode_record, split_records

LONG_NAME = b"BARTHOLOMEW-ALEXANDER MONTGOMERY-FITZWILLIAMS"
STORED = b"Bartholomew-alexander Montgomery-fi"  # its first 35 bytes, name-cased
OLDER = [encode_record(b"Older %02d" % n, [b"entry %02d" % n]) for n in range(19)]


class LongNameTest(unittest.TestCase):
    def test_every_save_replaces_the_own_entry(self):
        node = Node(self)
        node.set_wall(b"".join(OLDER))
        door = LineDoor(self, node, caller=LONG_NAME)
        door.caller.read_until(CHOOSE, 60)
        for save in (b"first", b"second", b"third"):
            door.write_entry([save, b"", b"", b"", b""])
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        records = split_records(node.wall())
        self.assertEqual([decode_record(record)["name"] for record in records[:2]],
                         [STORED, b"Older 00"])
        self.assertEqual(decode_record(records[0])["line1"], b"third")
        self.assertEqual(records[1:], OLDER)


if __name__ == "__main__":
    main()
