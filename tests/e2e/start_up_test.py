#!/usr/bin/env python3
"""The sysop's first minute: a node checked with --check before any caller comes, the
exit statuses and lines a host and its sysop get from a session that never started, and
the help the programs give."""

import os
import shutil
import socket
import subprocess
import tempfile
import unittest

from caller_line import CHOOSE, LineDoor, Node
from door_terminal import ARGS, main

PROGRAMS = ("pinbod", "pinbodx", "pinview")
BAD_SETTING = 22
DROP_FILE_UNUSABLE = 65
DROP_FILE_MISSING = 66
CONTROL_FILE_FAULTY = 78
NO_SYSOP_TERMINAL = 25


def run(program, node, *arguments, **settings):
    return subprocess.run([os.path.join(ARGS.bin, program), *arguments], cwd=node,
                          env=dict(os.environ, PINBOD_CONSOLE="none", **settings),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)


def scratch_node(test, control):
    """A copy of the shipped node with `control` as its control file and no drop file."""
    workdir = tempfile.mkdtemp(prefix="pinbod-start.")
    test.addCleanup(shutil.rmtree, workdir, ignore_errors=True)
    node = os.path.join(workdir, "node")
    shutil.copytree(ARGS.node, node)
    with open(os.path.join(node, "pinbod.ctl"), "wb") as ctl:
        ctl.write(control)
    return node


class CheckTest(unittest.TestCase):
    def test_three_planted_faults_are_all_named(self):
        # A typo of FOSSIL, a time that is no number, and no drop file where /P points.
        node = scratch_node(self, b"BBSTYPE DOORSYS\r\nFOSSYL\r\nMAXTIME abc\r\n")
        log = os.path.join(node, "sessions.log")
        for program in PROGRAMS:
            with self.subTest(program):
                checked = run(program, node, "--check", "/Pnode9", PINBOD_LOG=log)
                self.assertEqual(checked.returncode, DROP_FILE_MISSING, checked.stdout)
                self.assertEqual(checked.stdout.splitlines(), [
                    f"{program}: pinbod.ctl, line 2: FOSSYL: no such keyword; the line is ignored",
                    f"{program}: pinbod.ctl, line 3: MAXTIME abc: not a number from 1 to 32767; "
                    "the line is ignored",
                    f"{program}: ERROR: Cannot load DOOR.SYS (NODE9\\DOOR.SYS: path not found)",
                    f"{program}: a session would stop before it starts, with status 66",
                ])
                self.assertEqual(checked.stderr, "")
        self.assertFalse(os.path.exists(log), "a check is no session")

    def test_a_node_ready_for_a_caller_opens_no_line(self):
        node = scratch_node(self, b"BBSTYPE DOORSYS\r\n")
        shutil.copy(os.path.join(node, "samples", "remote", "DOOR.SYS"), node)
        host = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(host.close)
        line = "tcp:127.0.0.1:%d" % host.getsockname()[1]
        checked = run("pinbod", node, "--check", PINBOD_COM1=line)
        self.assertEqual(checked.returncode, 0, checked.stdout)
        self.assertEqual(checked.stdout.splitlines(), [
            "pinbod: pinbod.ctl: no FOSSIL, XFOSSIL or DIGI line, so the door drives the UART "
            "itself (FOSSIL is the faster way to a line that is no serial port)",
            f"pinbod: COM1: the caller's line is {line} (PINBOD_COM1)",
            "pinbod: a session would start",
        ])
        host.setblocking(False)
        with self.assertRaises(BlockingIOError, msg="the check connected"):
            host.accept()

    def test_a_screen_missing_is_named_and_a_session_would_start(self):
        node = scratch_node(self, b"BBSTYPE DOORSYS\r\nFOSSIL\r\n")
        shutil.copy(os.path.join(node, "samples", "remote", "DOOR.SYS"), node)
        os.remove(os.path.join(node, "pinbod.ans"))
        os.remove(os.path.join(node, "hqwrbg.ans"))
        os.mkdir(os.path.join(node, "hqwrbg.ans"))  # no plain file: as missing to a session
        for program in PROGRAMS:
            with self.subTest(program):
                checked = run(program, node, "--check", PINBOD_COM1="stdio")
                self.assertEqual(checked.returncode, 0, checked.stdout)
                missing = [] if program == "pinview" else [  # the viewer shows no screen
                    f"{program}: {screen} is missing: each caller would be asked to tell the "
                    "sysop" for screen in ("pinbod.ans", "hqwrbg.ans")]
                self.assertEqual(checked.stdout.splitlines(), missing + [
                    f"{program}: COM1: the caller's line is stdio (PINBOD_COM1)",
                    f"{program}: a session would start",
                ])

    def test_a_log_a_session_could_not_open_is_named_and_not_made(self):
        node = scratch_node(self, b"BBSTYPE DOORSYS\r\nFOSSIL\r\n")
        shutil.copy(os.path.join(node, "samples", "remote", "DOOR.SYS"), node)
        for log, why in ((os.path.join(node, "logs", "sessions.log"), "No such file or directory"),
                         (node, "Is a directory"), (os.path.join(node, "new.log"), None)):
            with self.subTest(log):
                checked = run("pinbod", node, "--check", PINBOD_COM1="stdio", PINBOD_LOG=log)
                self.assertEqual(checked.returncode, 0, checked.stdout)
                told = f"pinbod: session log {log}: {why}; a session would go on without it"
                self.assertEqual(told in checked.stdout.splitlines(), why is not None,
                                 checked.stdout)
        self.assertFalse(os.path.exists(os.path.join(node, "new.log")), "a check is no session")

    def test_each_fault_a_session_stops_at_gives_its_status(self):
        remote = os.path.join(ARGS.node, "samples", "remote")
        cases = [
            ("a bad STATUS line", b"BBSTYPE DOORSYS\r\nSTATUS MAYBE\r\n", None, {},
             CONTROL_FILE_FAULTY, "pinbod.ctl, line 2: STATUS MAYBE: not ON or OFF; a session "
             "stops at this line"),
            ("a DOOR.SYS cut short", b"BBSTYPE DOORSYS\r\nFOSSIL\r\n", b"COM1:\r\n0\r\n8\r\n", {},
             DROP_FILE_UNUSABLE, "ERROR: DOOR.SYS is too short (DOOR.SYS: line 4 of the 20 the "
             "door reads is missing)"),
            ("a device not there", b"BBSTYPE DOORSYS\r\nFOSSIL\r\n",
             open(os.path.join(remote, "DOOR.SYS"), "rb").read(),
             {"PINBOD_COM1": "/nonexistent/tty"}, 69,
             "COM1: /nonexistent/tty: No such file or directory"),
            ("a setting not understood", b"BBSTYPE LOCAL\r\n", None,
             {"PINBOD_COM1": "telnet:bogus"}, BAD_SETTING,
             "PINBOD_COM1=telnet:bogus is not understood"),
            # A DOOR.SYS whose first line names no port is a local session, and a local
            # session cannot start without the sysop's view.
            ("a local session with no view", b"BBSTYPE DOORSYS\r\nFOSSIL\r\n",
             b"garbage\r\n" * 20, {"PINBOD_COM1": "stdio"}, NO_SYSOP_TERMINAL,
             "a local session needs the sysop's view, and there is none: "),
        ]
        for what, control, drop_file, settings, status, told in cases:
            with self.subTest(what):
                node = scratch_node(self, control)
                if drop_file is not None:
                    with open(os.path.join(node, "DOOR.SYS"), "wb") as door_sys:
                        door_sys.write(drop_file)
                checked = run("pinbod", node, "--check", **settings)
                self.assertEqual(checked.returncode, status, checked.stdout)
                self.assertIn("pinbod: " + told, checked.stdout)


class StartFailureTest(unittest.TestCase):
    """What a host and its sysop get from a session that never started."""

    def end_line(self, log):
        with open(log) as stored:
            return stored.read().splitlines()[-1]

    def test_a_missing_drop_file_ends_non_zero_with_its_name_in_the_log(self):
        node = scratch_node(self, b"BBSTYPE DOORSYS\r\nFOSSIL\r\n")
        log = os.path.join(node, "sessions.log")
        ended = run("pinbod", node, "/Pnode9", PINBOD_LOG=log, PINBOD_COM1="stdio")
        self.assertEqual(ended.returncode, DROP_FILE_MISSING)
        self.assertRegex(self.end_line(log),
                         r' end node=- .* how="start error" status=66 why="ERROR: Cannot load '
                         r'DOOR.SYS \(NODE9\\DOOR.SYS: path not found\)"$')

    def test_a_door_sys_cut_short_names_its_first_missing_line(self):
        with open(os.path.join(ARGS.node, "samples", "remote", "DOOR.SYS"), "rb") as sample:
            lines = sample.read().split(b"\r\n")
        for kept in (3, 9):
            with self.subTest(lines=kept):
                node = scratch_node(self, b"BBSTYPE DOORSYS\r\nFOSSIL\r\n")
                with open(os.path.join(node, "DOOR.SYS"), "wb") as door_sys:
                    door_sys.write(b"\r\n".join(lines[:kept]) + b"\r\n")
                ended = run("pinbod", node, PINBOD_COM1="stdio")
                self.assertEqual(ended.returncode, DROP_FILE_UNUSABLE)
                self.assertEqual(ended.stderr,
                                 f"pinbod: ERROR: DOOR.SYS is too short (DOOR.SYS: line "
                                 f"{kept + 1} of the 20 the door reads is missing)\n")

    def test_a_malformed_setting_stops_the_door_before_any_port(self):
        node = scratch_node(self, b"BBSTYPE DOORSYS\r\nFOSSIL\r\n")
        shutil.copy(os.path.join(node, "samples", "remote", "DOOR.SYS"), node)
        for setting in ("telnet:bogus", "tcp:nohost", "telnet:tcp:nohost", "fd:x", "ttyS0"):
            with self.subTest(setting):
                ended = run("pinbod", node, PINBOD_COM1=setting)
                self.assertEqual(ended.returncode, BAD_SETTING)
                # Only the setting is told: the door never came to its port.
                self.assertEqual(ended.stderr.splitlines(), [
                    f"pinbod: PINBOD_COM1={setting} is not understood: PINBOD_COM1 takes stdio, "
                    "fd:N, tcp:HOST:PORT, any of these after telnet:, or a device's path such "
                    "as /dev/ttyS0"])

    def test_a_log_that_cannot_be_written_is_told_once(self):
        door = LineDoor(self, Node(self), settings={"PINBOD_LOG": "/dev/full"},
                        stderr=subprocess.PIPE)
        door.caller.read_until(CHOOSE)
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        told = door.process.stderr.read().decode()
        door.process.stderr.close()
        self.assertEqual(told, f"pinbod: the caller is on COM1 {door.caller.path}\n"
                               "pinbod: session log /dev/full: No space left on device; "
                               "nothing more is written to it\n")

    def test_a_log_that_is_a_fifo_nobody_reads_is_not_waited_for(self):
        node = Node(self)
        fifo = node.file("sessions.fifo")
        os.mkfifo(fifo)
        door = LineDoor(self, node, settings={"PINBOD_LOG": fifo}, stderr=subprocess.PIPE)
        door.caller.read_until(CHOOSE)
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        told = door.process.stderr.read().decode()
        door.process.stderr.close()
        self.assertIn(f"pinbod: session log {fifo}: No such device or address; the session "
                      "goes on without it\n", told)

    def test_a_missing_menu_screen_is_told_to_the_sysop_and_the_log(self):
        node = Node(self)
        os.remove(node.file("pinbod.ans"))
        log = os.path.join(node.workdir, "sessions.log")
        door = LineDoor(self, node, settings={"PINBOD_LOG": log}, stderr=subprocess.PIPE)
        door.caller.read_until(b"File pinbod.ans missing - please inform sysop")
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        told = door.process.stderr.read().decode()
        door.process.stderr.close()
        notice = "pinbod.ans is missing: the caller was asked to tell the sysop"
        self.assertEqual(told, f"pinbod: the caller is on COM1 {door.caller.path}\n"
                               f"pinbod: {notice}\n")
        with open(log) as stored:
            notices = [line for line in stored.read().splitlines() if " notice " in line]
        self.assertEqual(len(notices), 1, notices)
        self.assertTrue(notices[0].endswith(f'what="{notice}"'), notices)


class HelpTest(unittest.TestCase):
    def test_every_spelling_of_help_shows_it_and_starts_no_session(self):
        empty = tempfile.mkdtemp(prefix="pinbod-help.")
        self.addCleanup(os.rmdir, empty)
        for program in PROGRAMS:
            expected = run(program, empty, "--help").stdout
            self.assertTrue(expected.startswith(f"Usage: {program} "), expected)
            self.assertIn("--check", expected)
            for option in ("-h", "/?"):
                with self.subTest(program=program, option=option):
                    answered = run(program, empty, option)
                    self.assertEqual((answered.returncode, answered.stdout, answered.stderr),
                                     (0, expected, ""))


if __name__ == "__main__":
    main()
