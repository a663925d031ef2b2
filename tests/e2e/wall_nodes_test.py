#!/usr/bin/env python3
"""Eight nodes saving on one wall at once: eight processes of the built door in one node
directory, each with its caller on a pty of its own, 50 saves each, first as eight
different callers, then as three callers shared between the nodes (the name comes from
each node's DOOR.SYS). The wall starts with 20 older entries. Afterwards it must be what
some order of the saves gives: whole, well-formed records, no caller twice, each
caller's entry its last save, newest first in the order the saves were acknowledged,
and the older entries pushed out from the end, in their order."""

import random
import threading
import unittest

from caller_line import CHOOSE, LineDoor, Node
from door_terminal import main
from wall_record import RECORD_SIZE, decode_record, encode_record, malformed, split_records

NODES = 8
SAVES = 50
KEPT = 20
OLD_WALL = [encode_record(b"Old Writer %02d" % n, [b"old entry %02d" % n, b"", b"", b"", b""])
            for n in range(KEPT)]


class Save:
    def __init__(self, caller, lines):
        self.caller, self.lines = caller, lines
        self.begun = self.acknowledged = None

    def stored_lines(self):
        return [line[:80] for line in self.lines]


def typed_lines(node, number, randomness):
    """Line 1 names the save; the others vary in length, one of them past 80 bytes."""
    def text(length):
        return bytes(randomness.choice(b"abcdefghijklmnopqrstuvwxyz0123456789 .,!-")
                     for _ in range(length))
    return [b"node %d save %02d" % (node, number), text(randomness.randint(0, 80)), b"",
            text(randomness.randint(70, 90)), text(randomness.randint(0, 10))]


class NodesSavingTogetherTest(unittest.TestCase):
    def run_nodes(self, callers):
        node = Node(self)
        node.set_wall(b"".join(OLD_WALL))
        doors = [LineDoor(self, node, caller=caller) for caller in callers]
        saves = {}
        failures = []

        def run(index, door):
            randomness = random.Random(index)
            try:
                door.caller.read_until(CHOOSE, 60)
                for number in range(SAVES):
                    save = Save(callers[index], typed_lines(index, number, randomness))
                    saves[save.lines[0]] = save
                    save.begun, save.acknowledged = door.write_entry(save.lines)
                door.caller.type(b"Q")
                failures.extend([] if door.wait_for_exit() == 0 else [f"node {index} status"])
            except Exception as error:  # reported below, with the node it happened on
                failures.append(f"node {index}: {error}")

        threads = [threading.Thread(target=run, args=item) for item in enumerate(doors)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])
        self.check_wall(node.wall(), saves, set(callers))

    def check_wall(self, wall, saves, callers):
        self.assertEqual(len(wall) % RECORD_SIZE, 0, "whole records")
        records = split_records(wall)
        self.assertLessEqual(len(records), KEPT)
        for number, record in enumerate(records):
            self.assertEqual(malformed(record), "", f"record {number}")
        entries = [decode_record(record) for record in records]
        names = [entry["name"].upper() for entry in entries]
        self.assertEqual(len(names), len(set(names)), "no caller twice")

        # The saves' entries first, then what is left of the older wall, from its front.
        new = [saves.get(entry["line1"]) for entry in entries]
        count = sum(save is not None for save in new)
        self.assertTrue(all(new[:count]), "the older entries follow every new one")
        self.assertEqual(records[count:], OLD_WALL[:KEPT - count], "older entries in order")

        # Every caller saved less than 20 callers ago, so each one has an entry: its last.
        present = {save.caller: save for save in new if save is not None}
        self.assertEqual(set(present), callers, "every caller's entry is there")
        for entry, save in zip(entries, new[:count]):
            self.assertEqual(entry["name"], save.caller.title())
            self.assertEqual([entry[f"line{n}"] for n in range(1, 6)], save.stored_lines())
            self.assertRegex(entry["date"], rb"^\d\d-\d\d-\d\d$")
            self.assertRegex(entry["time"], rb"^\d\d:\d\d$")
            later = [other.lines[0] for other in saves.values()
                     if other.caller == save.caller and other.begun > save.acknowledged]
            self.assertEqual(later, [], f"{save.lines[0]!r} is not its caller's last save")
        # Newest first: no entry stands before one whose save began after it was done.
        for place, newer in enumerate(new[:count]):
            for older in new[place + 1:count]:
                self.assertLess(older.begun, newer.acknowledged,
                                f"{newer.lines[0]!r} stands before {older.lines[0]!r}")

    def test_different_callers(self):
        self.run_nodes([b"Node%d Caller" % n for n in range(NODES)])

    def test_the_same_callers_on_several_nodes(self):
        shared = [b"Shared One", b"Shared Two", b"Shared Three"]
        self.run_nodes([shared[n % len(shared)] for n in range(NODES)])


if __name__ == "__main__":
    main()
