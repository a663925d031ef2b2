#!/usr/bin/env python3
"""The sysop's view on the terminals sysops have. On a terminal of fewer than 25 rows the
status row keeps the last row and the rows above follow the cursor; a terminal without an
alternate screen is cleared when the door ends; a terminal curses cannot address (TERM
unset, unknown or dumb) is said so, and then a local session ends with status 25 while a
remote one goes on without the view; with no terminal at all a local session ends at
once."""

import os
import re
import subprocess
import time
import unittest

from door_terminal import ARGS, DoorTerminal, main
from caller_line import CHOOSE, FOSSIL, Caller, prepare_node

NO_SYSOP_TERMINAL = 25
LOCAL_NEEDS_VIEW = "a local session needs the sysop's view, and there is none: "
# Terminal types curses cannot draw the view on, and what the door says of each.
FAULTS = {
    None: "TERM is not set",
    "no-such-terminal": "curses does not know the terminal type TERM=no-such-terminal",
    "dumb": "the terminal type TERM=dumb cannot move the cursor",
}


class TerminalTest(unittest.TestCase):
    def door(self):
        door = DoorTerminal()
        self.addCleanup(door.close)
        return door

    def test_status_row_stays_on_the_last_row_and_the_rows_above_follow_the_cursor(self):
        for rows in (12, 24, 25):
            with self.subTest(rows=rows):
                door = self.door()
                door.start("pinbod", rows=rows)
                door.wait_for("Please enter your name")
                door.keys("Enter")
                door.wait_for("请选择...")
                status = door.screen().splitlines()[rows - 1]
                self.assertTrue(status.startswith("ORVAN TELMIK"), status)
                self.assertRegex(status, r"\d+:\d\d\s*$")
                door.keys("w")
                # Keys typed while the background screen is shown would stop its display.
                door.wait_for("行1:")
                for number in range(1, 6):
                    door.keys(f"typed line {number}")
                    screen = door.wait_for(f"typed line {number}")
                    lines = screen.splitlines()
                    self.assertEqual(len(lines), rows, screen)
                    self.assertTrue(lines[-1].startswith("ORVAN TELMIK"), screen)
                    # The cursor stands behind the text just typed.
                    cursor = door.tmux("display-message", "-p", "#{cursor_y} #{cursor_x}")
                    row, column = map(int, cursor.split())
                    self.assertIn(f"typed line {number}", lines[row][:column])
                    door.keys("Enter")
                door.wait_for("存盘否(Y/N)?")
                door.keys("y")
                door.wait_for("请选择...")
                door.keys("q")
                self.assertEqual(door.wait_for_exit(), (0, ["icanon", "echo"]))

    def test_a_terminal_without_an_alternate_screen_is_cleared_at_the_end(self):
        for term in ("vt100", "linux", "xterm-256color"):
            with self.subTest(term=term):
                door = self.door()
                door.start("pinbod", term=term)
                door.wait_for("Please enter your name")
                door.keys("Enter")
                door.wait_for("请选择...")
                door.keys("q")
                self.assertEqual(door.wait_for_exit(), (0, ["icanon", "echo"]))
                self.assertEqual(door.screen().strip(), "", "the door's screen stayed")

    def test_a_terminal_curses_cannot_address_ends_a_local_session(self):
        for term, fault in FAULTS.items():
            with self.subTest(term=term):
                door = self.door()
                door.start("pinbod", term=term)
                self.assertEqual(door.wait_for_exit(seconds=10),
                                 (NO_SYSOP_TERMINAL, ["icanon", "echo"]))
                screen = door.text()
                self.assertIn("pinbod: no sysop's view: " + fault, screen)
                # Why is told once, at the start; the end says only what it means.
                self.assertIn("pinbod: " + LOCAL_NEEDS_VIEW.rstrip(": ") + "\n", screen)
                self.assertEqual(screen.count(fault), 1, screen)

    def test_a_terminal_curses_cannot_address_leaves_a_remote_session_without_the_view(self):
        for term, fault in FAULTS.items():
            with self.subTest(term=term):
                door = self.door()
                prepare_node(door.node, FOSSIL[0])
                caller = Caller()
                self.addCleanup(caller.close)
                door.start("pinbod", term=term, settings={"PINBOD_COM1": caller.path})
                caller.read_until(CHOOSE)
                self.assertIn(f"pinbod: no sysop's view: {fault}", door.text())
                caller.type(b"Q")
                status, _ = door.wait_for_exit()
                self.assertEqual(status, 0)
                self.assertNotIn(LOCAL_NEEDS_VIEW, door.text())


class NoTerminalTest(unittest.TestCase):
    """Standard input from /dev/null or the view turned off: a local session, which only
    the sysop could type at, ends at once; a remote one goes on as before."""

    def run_door(self, environment, stdin):
        workdir = DoorTerminal()
        self.addCleanup(workdir.close)
        started = time.monotonic()
        finished = subprocess.run([os.path.join(ARGS.bin, "pinbod")], cwd=workdir.node,
                                  env=dict(os.environ, **environment), stdin=stdin,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  timeout=30)
        return finished, time.monotonic() - started

    def test_a_local_session_without_a_terminal_ends_at_once(self):
        cases = [
            ({}, subprocess.DEVNULL, "standard input is not a terminal"),
            ({"PINBOD_CONSOLE": "none"}, subprocess.DEVNULL, "PINBOD_CONSOLE=none turns it off"),
        ]
        for environment, stdin, reason in cases:
            with self.subTest(reason):
                finished, seconds = self.run_door(environment, stdin)
                self.assertEqual(finished.returncode, NO_SYSOP_TERMINAL)
                self.assertEqual(finished.stderr.decode(), f"pinbod: {LOCAL_NEEDS_VIEW}{reason}\n")
                self.assertLess(seconds, 10, "it waited")


if __name__ == "__main__":
    main()
