#!/usr/bin/env python3
"""The wall's files failing under the built programs, at the sysop's terminal: a save
that meets a write limit or a full disk, a wall that cannot be read or written, one
whose length is no whole number of records, a directory, a FIFO or a device in its
place. Each time the sysop sees one line naming the file and the error, the program
ends with the error's number, and nothing in the node has changed: the wall is as it
was and no temp.dat is left."""

import os
import subprocess
import time
import unittest

from caller_line import (UNPRIVILEGED_COMMAND, give_to_unprivileged, program_for_unprivileged,
                         snapshot)
from door_terminal import DoorTerminal, main
from wall_record import RECORD_SIZE, encode_record

WALL = b"".join(encode_record(b"Writer %02d" % n, [b"entry %02d" % n, b"", b"", b"", b""])
                for n in range(20))
DENIED = "pinbod.dat: access denied (error 5)"
INCOMPLETE = "pinbod.dat: incomplete record at the end (error 100)"
WRITE_FAILED = "temp.dat: write failed or disk full (error 101)"


def wall_file(wall):
    def prepare(node):
        with open(os.path.join(node, "pinbod.dat"), "wb") as stored:
            stored.write(wall)
    return prepare


def unreadable(node):
    wall_file(WALL)(node)
    os.chmod(os.path.join(node, "pinbod.dat"), 0)


def read_only(node):
    wall_file(WALL)(node)
    os.chmod(os.path.join(node, "pinbod.dat"), 0o444)


def directory(node):
    os.mkdir(os.path.join(node, "pinbod.dat"))


def fifo(node):
    os.mkfifo(os.path.join(node, "pinbod.dat"))


def device(node):
    os.symlink("/dev/zero", os.path.join(node, "pinbod.dat"))


class WallFileFaultsTest(unittest.TestCase):
    def run_case(self, program, path, prepare, status, line, before=(), shell="",
                 unprivileged=False, on_mount=False):
        door = DoorTerminal()
        self.addCleanup(door.close)
        if on_mount:
            self.mount_small_disk(door)
        prepare(door.node)
        if unprivileged:
            give_to_unprivileged(door.workdir, door.node)
            program = program_for_unprivileged(door.workdir, program)
            before = UNPRIVILEGED_COMMAND
        files = snapshot(door.node)
        door.start(program, before=before, shell=shell)
        door.wait_for("Please enter your name")
        door.keys("Enter")
        if path == "write":
            door.wait_for("请选择...")
            door.keys("w")
            if self.wait_for_either(door, line, "行1:") == "行1:":
                for text in ["one", "two", "three", "four", "five"]:
                    door.keys(text, "Enter")
                door.wait_for("存盘否(Y/N)?")
                door.keys("y")
        elif path == "read":
            door.wait_for("请选择...")
            door.keys("r")
        door.wait_for(line)
        self.assertEqual(door.wait_for_exit(), (status, ["icanon", "echo"]))
        self.assertEqual(snapshot(door.node), files, "the node is as it was")

    @staticmethod
    def wait_for_either(door, first, second, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = door.screen()
            for text in (first, second):
                if text in screen:
                    return text
            time.sleep(0.05)
        raise AssertionError(f"neither {first!r} nor {second!r}; the screen was:\n"
                             f"{door.screen()}")

    def mount_small_disk(self, door):
        """The node on a disk of 64 KiB with room left for less than the new wall."""
        names = os.listdir(door.node)
        saved = {name: open(os.path.join(door.node, name), "rb").read() for name in names
                 if os.path.isfile(os.path.join(door.node, name))}
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                  door.node], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no small disk can be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", door.node], capture_output=True)
        for name, data in saved.items():
            with open(os.path.join(door.node, name), "wb") as copy:
                copy.write(data)
        wall_file(WALL)(door.node)
        filler = os.open(os.path.join(door.node, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, bytes(4096)) > 0:
                pass
        except OSError:
            pass
        os.ftruncate(filler, max(os.fstat(filler).st_size - 4096, 0))
        os.close(filler)

    def test_a_save_that_cannot_be_written(self):
        cases = [
            ("write limit, SIGXFSZ ignored", dict(before=["prlimit", "--fsize=4000"],
                                                   shell="trap '' XFSZ;")),
            ("write limit", dict(before=["prlimit", "--fsize=4000"])),
            ("full disk", dict(on_mount=True)),
        ]
        for what, options in cases:
            with self.subTest(what):
                self.run_case("pinbod", "write", wall_file(WALL), 101, WRITE_FAILED, **options)

    def test_a_wall_that_cannot_be_used(self):
        cases = [
            ("unreadable", unreadable, DENIED, 5, ["write", "read", "view"]),
            ("read-only", read_only, DENIED, 5, ["write"]),
            ("not whole records", wall_file(WALL[:RECORD_SIZE * 2 + 100]), INCOMPLETE, 100,
             ["write"]),
            ("less than one record", wall_file(WALL[:300]), INCOMPLETE, 100,
             ["write", "read", "view"]),
            ("a directory", directory, DENIED, 5, ["write", "read", "view"]),
            ("a FIFO", fifo, DENIED, 5, ["write", "read", "view"]),
            ("a device", device, DENIED, 5, ["write", "read", "view"]),
        ]
        for what, prepare, line, status, paths in cases:
            for path in paths:
                with self.subTest(what, path=path):
                    program = "pinview" if path == "view" else "pinbod"
                    self.run_case(program, path, prepare, status, line, unprivileged=True)


if __name__ == "__main__":
    main()
