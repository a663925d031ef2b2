#!/usr/bin/env python3
"""The wall door on a board that passes a socket: a loopback board in the test takes the
real `telnet` client's connection (in tmux, a UTF-8 terminal), writes door32.sys and
starts pinbod with the socket as an inherited descriptor. The caller writes an entry in
Chinese typed in UTF-8, reads it back and leaves, and telnet reports the connection
closed; the client killed mid-entry ends the door with the wall as it was. And the ways
hosts that run doors on standard input and output write the file: the caller is on
PINBOD_COM1=stdio all the same."""

import os
import shutil
import signal
import socket
import subprocess
import unittest

from caller_line import CHOOSE, LineDoor, Node
from door_terminal import ARGS, DoorTerminal, main
from wall_record import decode_record, encode_record

CONTROL = b"BBSTYPE DOOR32\r\nFOSSIL\r\n"
ENTRY = ["你好，世界", "second 第二行", "三", "四", "五"]
CLOSED = "Connection closed by foreign host."


def read_wall(node):
    with open(os.path.join(node, "pinbod.dat"), "rb") as stored:
        return stored.read()


def door32_sys(handle, comm_type=2):
    """A caller on descriptor `handle` (a telnet socket with comm type 2), by alias Mara
    Quill."""
    lines = [str(comm_type), str(handle), "115200", "Loopback Board 1.0", "17",
             "Jonas Berger", "Mara Quill", "20", "45", "1", "3"]
    return ("\r\n".join(lines) + "\r\n").encode()


class LoopbackBoard:
    """Listens on 127.0.0.1; the first connection gets a door32.sys in the node and pinbod
    with the connection as its descriptor, as boards that pass a socket do."""

    def __init__(self, test, node):
        self.node = node
        self.server = socket.create_server(("127.0.0.1", 0))
        test.addCleanup(self.server.close)
        self.port = self.server.getsockname()[1]
        self.test = test
        self.door = None

    def serve_one(self):
        self.server.settimeout(20)
        connection, _ = self.server.accept()
        with open(os.path.join(self.node, "pinbod.ctl"), "wb") as ctl:
            ctl.write(CONTROL)
        with open(os.path.join(self.node, "door32.sys"), "wb") as drop:
            drop.write(door32_sys(connection.fileno()))
        environment = dict(os.environ, PINBOD_CONSOLE="none", PINBOD_CALLER_CHARSET="utf8")
        environment.pop("PINBOD_COM1", None)  # the socket is the caller's port all the same
        self.door = subprocess.Popen([os.path.join(ARGS.bin, "pinbod")], cwd=self.node,
                                     env=environment, pass_fds=(connection.fileno(),),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.test.addCleanup(self.door.wait)
        self.test.addCleanup(self.door.kill)
        connection.close()  # the door's now


class Door32TelnetTest(unittest.TestCase):
    def call(self, wall=None):
        """telnet in tmux, connected to a board whose door has come up at its menu."""
        terminal = DoorTerminal()
        self.addCleanup(terminal.close)
        if wall is not None:
            with open(os.path.join(terminal.node, "pinbod.dat"), "wb") as stored:
                stored.write(wall)
        board = LoopbackBoard(self, terminal.node)
        terminal.start(shutil.which("telnet"), "127.0.0.1", str(board.port))
        board.serve_one()
        terminal.wait_for("请选择")
        return terminal, board

    def test_a_chinese_entry_written_read_and_the_caller_leaves(self):
        terminal, board = self.call()
        terminal.keys("W")
        for number, line in enumerate(ENTRY, start=1):
            terminal.wait_for("行%d:" % number)
            terminal.keys("-l", line)
            terminal.wait_for(line)
            terminal.keys("Enter")
        terminal.wait_for("存盘否")
        terminal.keys("Y")
        terminal.wait_for("请选择")
        entry = decode_record(read_wall(terminal.node))
        self.assertEqual([entry[f"line{n}"] for n in range(1, 6)],
                         [line.encode("gb2312") for line in ENTRY])
        self.assertEqual(entry["name"].upper(), b"MARA QUILL", "the alias, not the real name")

        terminal.keys("R")
        shown = terminal.wait_for("任意键继续")
        for line in ENTRY:
            self.assertIn(line, shown)
        self.assertIn("Mara Quill", shown)
        terminal.keys("Escape")
        terminal.wait_for("请选择")
        terminal.keys("Q")
        terminal.wait_for(CLOSED)
        self.assertEqual(board.door.wait(timeout=20), 0)

    def test_a_hang_up_mid_entry_leaves_the_wall_as_it_was(self):
        before = encode_record(b"Ilse Varga", [b"an older entry", b"", b"", b"", b""])
        terminal, board = self.call(before)
        terminal.keys("W")
        terminal.wait_for("行1:")
        terminal.keys("-l", "半行")
        terminal.wait_for("半行")
        os.kill(terminal.pid, signal.SIGKILL)
        self.assertEqual(board.door.wait(timeout=20), 0)
        self.assertEqual(read_wall(terminal.node), before)


class Door32OnStdioTest(unittest.TestCase):
    def test_the_caller_on_standard_input_and_output(self):
        # No socket passed, or the host's own socket number with comm type 0.
        for comm_type, handle in ((0, -1), (2, -1), (2, 0), (0, 9)):
            with self.subTest(comm_type=comm_type, handle=handle):
                node = Node(self, control=CONTROL)
                with open(node.file("door32.sys"), "wb") as drop:
                    drop.write(door32_sys(handle, comm_type))
                door = LineDoor(self, node, on_stdio=True)
                door.caller.read_until(CHOOSE)
                door.caller.type(b"Q")
                self.assertEqual(door.wait_for_exit(), 0)


if __name__ == "__main__":
    main()
