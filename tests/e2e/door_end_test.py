#!/usr/bin/env python3
"""Why a door ended reaches the sysop: its last line is shown again on the sysop's
terminal once the view has closed, so it stays in the scroll-back; with no view it goes
to standard error, unless standard error is the caller's own line. The session log of
PINBOD_LOG, shared by two doors. A control file the disk fails to read is a start-up
error. Setting values that are not understood stop the door
before it starts; --help and --version start no session."""

import os
import re
import signal
import subprocess
import tempfile
import unittest

from caller_line import CHOOSE, FOSSIL, Caller, LineDoor, Node, door_on_line, prepare_node
from door_terminal import ARGS, DoorTerminal, main, traced

CARRIER = "pinbod: Carrier Dropped, returning to BBS."
BAD_SETTING = 22
CALLER_LINE_FAILED = 69
CONTROL_FILE_FAULTY = 78
PROGRAMS = ("pinbod", "pinbodx", "pinview")


def read_all(stream):
    data = stream.read()
    stream.close()
    return data.decode()


class FarewellTest(unittest.TestCase):
    def test_carrier_loss_stays_in_the_scroll_back_after_the_view(self):
        door = DoorTerminal()
        self.addCleanup(door.close)
        prepare_node(door.node, FOSSIL[0])
        caller = Caller()
        self.addCleanup(caller.close)
        door.start("pinbod", settings={"PINBOD_COM1": caller.path})
        caller.read_until(CHOOSE)
        door.wait_for("请选择...")
        caller.hang_up()
        self.assertEqual(door.wait_for_exit(), (0, ["icanon", "echo"]))
        history = door.tmux("capture-pane", "-p", "-J", "-S", "-")
        self.assertIn(CARRIER, history)
        # The line the caller was on is told with it, never over the view.
        self.assertIn(f"pinbod: the caller was on COM1 {caller.path}", history)
        self.assertNotIn("请选择", history, "the door's screen stayed")

    def test_without_a_view_the_line_goes_to_standard_error(self):
        door = door_on_line(self, stderr=subprocess.PIPE)
        door.caller.read_until(CHOOSE)
        door.caller.hang_up()
        self.assertEqual(door.wait_for_exit(), 0)
        self.assertEqual(read_all(door.process.stderr),
                         f"pinbod: the caller is on COM1 {door.caller.path}\n{CARRIER}\n")

    def test_a_start_error_says_which_line_of_which_file(self):
        node = Node(self, b"BBSTYPE DOORSYS\r\nMAXTIME 30\r\nSTATUS MAYBE\r\n")
        door = LineDoor(self, node, stderr=subprocess.PIPE)
        self.assertEqual(door.wait_for_exit(), CONTROL_FILE_FAULTY)
        self.assertEqual(read_all(door.process.stderr),
                         "pinbod: ERROR: Invalid parameter (pinbod.ctl, line 3: STATUS MAYBE: "
                         "not ON or OFF)\n")

    def test_a_control_file_the_disk_fails_to_read_is_a_start_error(self):
        """Not a shorter control file: its BBSTYPE unread would make the session local."""
        node = Node(self)
        strace = traced("-f", "-qq", "-o", "/dev/null", "-P", node.file("pinbod.ctl"),
                        "-e", "trace=read", "-e", "inject=read:error=EIO")
        door = LineDoor(self, node, wrapper=strace, stderr=subprocess.PIPE)
        door.wait_for_exit()
        self.assertIn("pinbod: ERROR: Configuration file, pinbod.ctl, could not be read! "
                      "(pinbod.ctl: read fault (error 30))\n", read_all(door.process.stderr))
        self.assertNotIn(CHOOSE, door.caller.received)

    def test_a_port_that_did_not_open_says_why_the_line_was_not_there(self):
        node = Node(self)
        finished = subprocess.run([os.path.join(ARGS.bin, "pinbod")], cwd=node.path,
                                  env=dict(os.environ, PINBOD_CONSOLE="none",
                                           PINBOD_COM1="/nonexistent/tty"),
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(finished.returncode, CALLER_LINE_FAILED)
        self.assertEqual(finished.stderr.decode(),
                         "pinbod: COM1: /nonexistent/tty: No such file or directory\n"
                         "pinbod: COM1: Fossil was not initialized properly! You should change "
                         "to INTERNAL communications routines.\n")

    def test_nothing_reaches_a_caller_whose_line_is_also_standard_error(self):
        # A host that gives the door one pty for everything: the caller's line is standard
        # input, output and error. Each way out here sends the caller nothing.
        cases = {
            "start error": (b"BBSTYPE DOORSYS\r\nSTATUS MAYBE\r\n", {}, CONTROL_FILE_FAULTY),
            "bad setting": (FOSSIL[0], {"PINBOD_PC": "os2"}, BAD_SETTING),
        }
        for name, (control, settings, status) in cases.items():
            with self.subTest(name):
                door = LineDoor(self, Node(self, control), on_stdio=True, settings=settings,
                                stderr="caller")
                self.assertEqual(door.wait_for_exit(), status)
                os.close(door.caller.slave)  # only the master stays: all that was sent
                door.caller.slave = os.open("/dev/null", os.O_RDONLY)
                received = b""
                while True:
                    try:
                        chunk = os.read(door.caller.master, 65536)
                    except OSError:
                        break
                    if not chunk:
                        break
                    received += chunk
                self.assertNotIn(b"pinbod", received)
                self.assertNotIn(b"ERROR", received)
                self.assertNotIn(b"PINBOD_PC", received)


class SessionLogTest(unittest.TestCase):
    LINE = re.compile(r'(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) (pinbodx?)\[(\d+)\] (start|end) '
                      r'node=(\S+) caller="([^"]*)" line="([^"]*)"(?: how="([^"]*)" status=(\d+))?')

    def test_two_doors_share_one_log_line_by_line(self):
        log = os.path.join(tempfile.mkdtemp(prefix="pinbod-log."), "sessions.log")
        settings = {"PINBOD_LOG": log}
        node = Node(self)
        first = LineDoor(self, node, caller=b"Ada Quill", settings=settings)
        second = LineDoor(self, node, "pinbodx", ("/N2",), caller=b"Bo Lind", settings=settings)
        first.caller.read_until(CHOOSE)
        second.caller.read_until(CHOOSE)
        first.caller.type(b"Q")
        self.assertEqual(first.wait_for_exit(), 0)
        second.caller.hang_up()
        self.assertEqual(second.wait_for_exit(), 0)
        with open(log) as stored:
            lines = stored.read().splitlines()
        entries = [self.LINE.fullmatch(line) for line in lines]
        self.assertTrue(all(entries), lines)
        seen = [entry.groups()[1:] for entry in entries]
        first_pid, second_pid = str(first.process.pid), str(second.process.pid)
        self.assertCountEqual([entry[:6] for entry in seen], [
            ("pinbod", first_pid, "start", "1", "ADA QUILL", "COM1 " + first.caller.path),
            ("pinbodx", second_pid, "start", "2", "BO LIND", "COM1 " + second.caller.path),
            ("pinbod", first_pid, "end", "1", "ADA QUILL", "COM1 " + first.caller.path),
            ("pinbodx", second_pid, "end", "2", "BO LIND", "COM1 " + second.caller.path),
        ])
        ends = {entry[1]: entry[6:] for entry in seen if entry[2] == "end"}
        self.assertEqual(ends, {first_pid: ("normal end", "0"),
                                second_pid: ("carrier lost", "0")})

    def test_a_door_stopped_by_a_signal_logs_so(self):
        log = os.path.join(tempfile.mkdtemp(prefix="pinbod-log."), "sessions.log")
        door = LineDoor(self, Node(self), settings={"PINBOD_LOG": log})
        door.caller.read_until(CHOOSE)
        door.process.send_signal(signal.SIGTERM)
        self.assertEqual(door.wait_for_exit(), 0)
        with open(log) as stored:
            last = self.LINE.fullmatch(stored.read().splitlines()[-1])
        self.assertIsNotNone(last)
        self.assertEqual(last.group(4, 8, 9), ("end", "stopped by a signal", "0"))

    def test_a_log_that_cannot_be_opened_is_a_warning_and_the_session_goes_on(self):
        door = LineDoor(self, Node(self), settings={"PINBOD_LOG": "/nonexistent/sessions.log"},
                        stderr=subprocess.PIPE)
        door.caller.read_until(CHOOSE)
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        self.assertEqual(read_all(door.process.stderr),
                         "pinbod: session log /nonexistent/sessions.log: No such file or "
                         "directory; the session goes on without it\n"
                         f"pinbod: the caller is on COM1 {door.caller.path}\n")


class SettingsTest(unittest.TestCase):
    def test_a_value_not_understood_stops_the_door_before_it_starts(self):
        node = Node(self)
        for program in PROGRAMS:
            with self.subTest(program):
                finished = subprocess.run(
                    [os.path.join(ARGS.bin, program)], cwd=node.path,
                    env=dict(os.environ, PINBOD_CALLER_CHARSET="big5", PINBOD_COM1="stdio"),
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
                self.assertEqual(finished.returncode, BAD_SETTING)
                self.assertEqual(finished.stdout, b"")
                self.assertEqual(finished.stderr.decode(),
                                 f"{program}: PINBOD_CALLER_CHARSET=big5 is not understood: "
                                 "PINBOD_CALLER_CHARSET takes gb2312, gbk, utf8 or utf8-wide\n")

    def test_common_spellings_are_taken(self):
        for spelling in ("UTF-8", "utf-8", "Utf8"):
            with self.subTest(spelling):
                door = LineDoor(self, Node(self), settings={"PINBOD_CALLER_CHARSET": spelling})
                door.caller.read_until("请选择...".encode("utf-8"))
                door.caller.type(b"Q")
                self.assertEqual(door.wait_for_exit(), 0)


class ProgramOptionsTest(unittest.TestCase):
    def run_program(self, *words):
        # An empty directory: a session started here would end with a start error.
        empty = tempfile.mkdtemp(prefix="pinbod-options.")
        self.addCleanup(os.rmdir, empty)
        return subprocess.run([os.path.join(ARGS.bin, words[0]), *words[1:]], cwd=empty,
                              env=dict(os.environ, PINBOD_CONSOLE="none"),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20)

    def test_help_and_version_start_no_session(self):
        for program in (*PROGRAMS, "pinwall"):
            for option, expected in (("--help", f"Usage: {program} "), ("--version", f"{program} ")):
                with self.subTest(program=program, option=option):
                    finished = self.run_program(program, option)
                    self.assertEqual(finished.returncode, 0)
                    self.assertTrue(finished.stdout.decode().startswith(expected),
                                    finished.stdout)
                    self.assertEqual(finished.stderr, b"")
        self.assertEqual(self.run_program("pinwall", "-h").stdout,
                         self.run_program("pinwall", "--help").stdout)
        self.assertIn(b" -r ", self.run_program("pinbod", "--help").stdout)
        self.assertNotIn(b" -r ", self.run_program("pinview", "--help").stdout)
        for program in PROGRAMS:
            self.assertIn(b"[--com1=LINE .. --com4=LINE]",
                          self.run_program(program, "--help").stdout, program)


if __name__ == "__main__":
    main()
