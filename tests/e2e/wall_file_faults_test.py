#!/usr/bin/env python3
"""The wall's files failing under the built programs, at the sysop's terminal. A save that
cannot be made (a node directory the door may not write, a directory in the work file's
place, a wall that cannot be written or is no whole number of records) is found when W
is chosen, before the caller types; one that still fails (a write limit, a full disk, a
failing disk) is found at the save. Either way the caller is told in one line that the
entry was not saved, the menu comes back, the session log says why, and nothing in the
node has changed. A wall the readers cannot read ends the program after one line for
the sysop naming the file and the error, with the error's number; the node is as it
was."""

import os
import subprocess
import time
import unittest

from caller_line import (UNPRIVILEGED_COMMAND, give_to_unprivileged, program_for_unprivileged,
                         snapshot)
from door_terminal import DoorTerminal, main, traced
from wall_record import RECORD_SIZE, encode_record

WALL = b"".join(encode_record(b"Writer %02d" % n, [b"entry %02d" % n, b"", b"", b"", b""])
                for n in range(20))
DENIED = "pinbod.dat: access denied (error 5)"
INCOMPLETE = "pinbod.dat: incomplete record at the end (error 100)"
WRITE_FAILED = "temp.dat: write failed or disk full (error 101)"
TEMP_DENIED = "temp.dat: access denied (error 5)"
WRITE_PROTECTED = "pinbod.dat: write-protected (error 19)"
READ_FAULT = "pinbod.dat: read fault (error 30)"
WRITE_FAULT = "temp.dat: write fault (error 29)"
NOT_WRITABLE = "留言板现在无法存盘, 请按任意键返回"  # the wall cannot save now; any key returns
NOT_SAVED = "存盘失败, 您的留言没有存上! 请按任意键返回"  # the save failed, not saved; any key
BEFORE_TYPING = "the wall cannot take an entry: "
AT_THE_SAVE = "an entry was not saved: "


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


def closed_directory(node):
    """The node's directory the BBS's user may read but not write."""
    wall_file(WALL)(node)
    os.chmod(node, 0o555)


def stale_work_directory(node):
    wall_file(WALL)(node)
    os.mkdir(os.path.join(node, "temp.dat"))


def fifo(node):
    os.mkfifo(os.path.join(node, "pinbod.dat"))


def device(node):
    os.symlink("/dev/zero", os.path.join(node, "pinbod.dat"))


def failing_reads(name):
    """Words that run a program with every read of the file `name` (in the node) failing
    with an input/output error of the disk."""
    return traced("-f", "-qq", "-o", "/dev/null", "-P", name, "-e", "trace=read",
                  "-e", "inject=read:error=EIO")


# Words that run a program with every flush to the disk failing as a failing disk fails
# it (only a save flushes).
FAILING_FLUSH = traced("-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                       "inject=fsync:error=EIO")


class WallFileFaultsTest(unittest.TestCase):
    def start_door(self, program, prepare, before=(), shell="", unprivileged=False,
                   on_mount=False):
        """The door in a node made by `prepare`, at the local log-on's name prompt; the
        session log beside the node."""
        door = DoorTerminal()
        self.addCleanup(door.close)
        if on_mount:
            self.mount_small_disk(door)
        prepare(door.node)
        log = os.path.join(door.workdir, "session.log")
        open(log, "w").close()
        os.chmod(log, 0o666)
        if unprivileged:
            give_to_unprivileged(door.workdir, door.node)
            program = program_for_unprivileged(door.workdir, program)
            before = UNPRIVILEGED_COMMAND
        files = snapshot(door.node)
        door.start(program, before=before, shell=shell, settings={"PINBOD_LOG": log})
        door.wait_for("Please enter your name")
        door.keys("Enter")
        return door, files, log

    def run_case(self, program, path, prepare, status, line, **options):
        """A reader's path on a wall it cannot read: the program ends."""
        door, files, _ = self.start_door(program, prepare, **options)
        if path == "read":
            door.wait_for("请选择...")
            door.keys("r")
        door.wait_for(line)
        self.assertEqual(door.wait_for_exit(), (status, ["icanon", "echo"]))
        self.assertEqual(snapshot(door.node), files, "the node is as it was")

    def run_save(self, prepare, told, why, typed, **options):
        """W on a node where the save cannot be made: the caller is told `told`, found
        before the first line unless `typed`; any key brings the menu back, and Q ends
        the door as usual. The log and the sysop's last lines say `why`."""
        door, files, log = self.start_door("pinbod", prepare, **options)
        door.wait_for("请选择...")
        door.keys("w")
        if typed:
            door.wait_for("行1:")
            for text in ["one", "two", "three", "four", "five"]:
                door.keys(text, "Enter")
            door.wait_for("存盘否(Y/N)?")
            door.keys("y")
        screen = door.wait_for(told)
        self.assertEqual("行1:" in screen, typed, "asked for a line only when it could be saved")
        door.keys("x")
        door.wait_for("请选择...")
        door.keys("q")
        self.assertEqual(door.wait_for_exit(), (0, ["icanon", "echo"]))
        self.assertEqual(snapshot(door.node), files, "the node is as it was")
        with open(log) as lines:
            notes = [entry for entry in lines.read().splitlines() if " notice " in entry]
        self.assertEqual(len(notes), 1, notes)
        self.assertTrue(notes[0].endswith(f' what="{why}"'), notes[0])
        self.assertIn(f"pinbod: {why}", door.text(), "the sysop's last lines")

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

    def test_a_save_that_cannot_be_made(self):
        not_writable = (NOT_WRITABLE, False)
        cases = [
            ("node directory not writable", closed_directory, not_writable,
             BEFORE_TYPING + TEMP_DENIED, dict(unprivileged=True)),
            ("a directory named temp.dat", stale_work_directory, not_writable,
             BEFORE_TYPING + TEMP_DENIED, {}),
            ("wall not writable", read_only, not_writable, BEFORE_TYPING + DENIED,
             dict(unprivileged=True)),
            ("wall not readable", unreadable, not_writable, BEFORE_TYPING + DENIED,
             dict(unprivileged=True)),
            ("a directory in the wall's place", directory, not_writable,
             BEFORE_TYPING + DENIED, {}),
            ("a FIFO in the wall's place", fifo, not_writable, BEFORE_TYPING + DENIED, {}),
            ("a device in the wall's place", device, not_writable, BEFORE_TYPING + DENIED, {}),
            ("a cut-off wall", wall_file(WALL[:RECORD_SIZE * 2 + 100]), not_writable,
             BEFORE_TYPING + INCOMPLETE, {}),
            ("less than one record", wall_file(WALL[:300]), not_writable,
             BEFORE_TYPING + INCOMPLETE, {}),
            ("write limit, SIGXFSZ ignored", wall_file(WALL), (NOT_SAVED, True),
             AT_THE_SAVE + WRITE_FAILED,
             dict(before=["prlimit", "--fsize=4000"], shell="trap '' XFSZ;")),
            ("write limit", wall_file(WALL), (NOT_SAVED, True), AT_THE_SAVE + WRITE_FAILED,
             dict(before=["prlimit", "--fsize=4000"])),
            ("full disk", wall_file(WALL), (NOT_SAVED, True), AT_THE_SAVE + WRITE_FAILED,
             dict(on_mount=True)),
            ("a disk failing at the save", wall_file(WALL), (NOT_SAVED, True),
             AT_THE_SAVE + WRITE_FAULT, dict(before=FAILING_FLUSH)),
        ]
        for what, prepare, (told, typed), why, options in cases:
            with self.subTest(what):
                self.run_save(prepare, told, why, typed, **options)

    def test_a_read_only_filesystem(self):
        """Told apart from a denied permission: DOS's write-protected disk."""
        def remount_read_only(node):
            subprocess.run(["mount", "-o", "remount,ro", node], check=True)
        self.run_save(remount_read_only, NOT_WRITABLE, BEFORE_TYPING + WRITE_PROTECTED, False,
                      on_mount=True)

    def test_a_wall_that_cannot_be_read(self):
        cases = [
            ("unreadable", unreadable, DENIED, 5, ["read", "view"]),
            ("less than one record", wall_file(WALL[:300]), INCOMPLETE, 100, ["read", "view"]),
            ("a directory", directory, DENIED, 5, ["read", "view"]),
            ("a FIFO", fifo, DENIED, 5, ["read", "view"]),
            ("a device", device, DENIED, 5, ["read", "view"]),
        ]
        for what, prepare, line, status, paths in cases:
            for path in paths:
                with self.subTest(what, path=path):
                    program = "pinview" if path == "view" else "pinbod"
                    self.run_case(program, path, prepare, status, line, unprivileged=True)

    def test_a_disk_that_fails_to_read(self):
        """An input/output error of the disk is no access denied: DOS's read fault."""
        for program, path in [("pinbod", "read"), ("pinview", "view")]:
            with self.subTest(program):
                self.run_case(program, path, wall_file(WALL), 30, READ_FAULT,
                              before=failing_reads("pinbod.dat"))

if __name__ == "__main__":
    main()
