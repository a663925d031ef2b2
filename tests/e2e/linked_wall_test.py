#!/usr/bin/env python3
"""Nodes that share one wall through a symbolic link to it: the doors and pinwall
read, lock and replace the wall where its file is, with the work file beside it, and
every link stays as it was. A link that points nowhere is an error for each of them
(W tells the caller so before the first line, and the menu comes back), and nothing is
made at its target."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from caller_line import CHOOSE, LineDoor, Node
from door_terminal import ARGS, main
from wall_record import wall_names

FILE_NOT_FOUND = 2  # the door's status for a wall that is not there
NOT_WRITABLE = "留言板现在无法存盘".encode("gb2312")  # W: the wall cannot save now


class LinkedWallTest(unittest.TestCase):
    def setUp(self):
        self.shared = tempfile.mkdtemp(prefix="pinbod-shared.")
        self.addCleanup(shutil.rmtree, self.shared, ignore_errors=True)
        self.wall = os.path.join(self.shared, "pinbod.dat")

    def linked_node(self, target):
        node = Node(self)
        os.symlink(target, node.file("pinbod.dat"))
        return node

    def save(self, node, caller):
        door = LineDoor(self, node, caller=caller)
        door.caller.read_until(CHOOSE, 60)
        door.write_entry()
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)

    def pinwall(self, node, *command, stdin=b""):
        return subprocess.run([os.path.join(ARGS.bin, "pinwall"), *command], input=stdin,
                              capture_output=True, cwd=node.path, timeout=60)

    def assert_links_kept(self, *nodes):
        for node in nodes:
            self.assertTrue(os.path.islink(node.file("pinbod.dat")))
            self.assertFalse(os.path.lexists(node.file("temp.dat")))
        self.assertFalse(os.path.lexists(os.path.join(self.shared, "temp.dat")))

    def test_nodes_share_the_wall_they_link_to(self):
        with open(self.wall, "wb"):
            pass
        first = self.linked_node(self.wall)
        second = Node(self)
        os.symlink(os.path.relpath(self.wall, second.path), second.file("pinbod.dat"))

        self.save(first, b"ADA LINKED")
        self.save(second, b"BO LINKED")
        with open(self.wall, "rb") as wall:
            self.assertEqual(wall_names(wall.read()), [b"Bo Linked", b"Ada Linked"])
        self.assert_links_kept(first, second)

        result = self.pinwall(first, "delete", "1")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.wall, "rb") as wall:
            self.assertEqual(wall_names(wall.read()), [b"Ada Linked"])
        document = json.loads(self.pinwall(second, "export").stdout)
        document["entries"][0]["name"] = "Imported"
        result = self.pinwall(second, "import", stdin=json.dumps(document).encode())
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.wall, "rb") as wall:
            self.assertEqual(wall_names(wall.read()), [b"Imported"])
        self.assert_links_kept(first, second)

    def test_a_link_that_points_nowhere(self):
        for program, keys in [("pinbod", b"W"), ("pinbod", b"R"), ("pinview", b"")]:
            with self.subTest(program, keys=keys):
                node = self.linked_node(self.wall)
                door = LineDoor(self, node, program)
                if keys:
                    door.caller.read_until(CHOOSE, 60)
                    door.caller.type(keys)
                if keys == b"W":  # the caller is told before typing, and the menu comes back
                    door.caller.read_until(NOT_WRITABLE)
                    door.caller.type(b"x")
                    door.caller.read_until(CHOOSE)
                    door.caller.type(b"Q")
                    self.assertEqual(door.wait_for_exit(), 0)
                else:
                    self.assertEqual(door.wait_for_exit(), FILE_NOT_FOUND)
                self.assertEqual(os.listdir(self.shared), [])
                self.assertEqual(os.readlink(node.file("pinbod.dat")), self.wall)
        for command in (["import"], ["delete", "1"], ["list"], ["check"]):
            with self.subTest("pinwall", command=command):
                node = self.linked_node(self.wall)
                result = self.pinwall(node, *command, stdin=b'{"version": 1, "entries": []}')
                self.assertEqual((result.returncode, result.stderr),
                                 (3, b"pinwall: pinbod.dat: no such file\n"))
                self.assertEqual(os.listdir(self.shared), [])


if __name__ == "__main__":
    main()
