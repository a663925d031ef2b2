#!/usr/bin/env python3
"""A caller who hangs up at any prompt of any program: pinbod and pinbodx, with and
without -r, at the ask-first question, the menu, the page prompt of a long menu screen,
a page of the wall, each of the five lines, the save question and the about screen; pinview at a page with more to come and
at the last page. The hang-up is the caller's end of the pty closing or the BBS's
SIGHUP; the caller is on the pty's path (the sysop's terminal under tmux) or on the
door's standard input and output (the pty is then the door's own terminal). Every time
the program ends with status 0, the terminals are back as they were, the wall is
unchanged and no temp.dat is left."""

import concurrent.futures
import os
import signal
import termios
import unittest

from caller_line import (CHOOSE, FOSSIL, READ_MORE, SAVE, Caller, LineDoor, Node, line_label,
                         prepare_node)
from door_terminal import DoorTerminal, main
from wall_record import encode_record

ASK_FIRST = "您现在想看大家的留言吗?(Y/n)".encode("gb2312")
ABOUT_END = "Kelmora_works 软件工作室".encode("gb2312")
VIEW_MORE = "请按任意键观看留言".encode("gb2312")
VIEW_LAST = "没有了,请按任意键退出".encode("gb2312")
PAGE_PROMPT = "C..继续,S..停止,N..不间断 ? ".encode("gb2312")
# A menu screen of 30 lines: its display stops for the page prompt after 23.
LONG_MENU = b"".join(b"menu line %d\r\n" % n for n in range(1, 31))
WALL = b"".join(encode_record(b"Writer %02d" % n, [b"entry %02d" % n, b"", b"", b"", b""])
                for n in range(4))


def see(marker):
    return ("see", marker)


def key(keys):
    return ("type", keys)


def door_prompts(read_first):
    """Each prompt of the wall door: its name and the steps that reach it."""
    start = [see(ASK_FIRST), key(b"Y"), see(CHOOSE)] if read_first else [see(CHOOSE)]
    prompts = [("menu", start), ("a page of the wall", start + [key(b"R"), see(READ_MORE)]),
               ("the about screen", start + [key(b"H"), see(ABOUT_END)])]
    if read_first:
        prompts.insert(0, ("the ask-first question", [see(ASK_FIRST)]))
    else:
        prompts.append(("the menu screen's page prompt", [see(PAGE_PROMPT)]))
    typed = start + [key(b"W")]
    for number in range(1, 6):
        prompts.append((f"line {number}", typed + [see(line_label(number))]))
        typed = typed + [see(line_label(number)), key(b"words %d\r" % number)]
    prompts.append(("the save question", typed + [see(SAVE)]))
    return prompts


CASES = [(program, arguments, name, steps)
         for program in ("pinbod", "pinbodx") for arguments in ((), ("-r",))
         for name, steps in door_prompts(bool(arguments))]
CASES += [("pinview", (), "a page with more to come", [see(VIEW_MORE)]),
          ("pinview", (), "the last page", [see(VIEW_MORE), key(b" "), see(VIEW_LAST)])]
HANG_UPS = ("the caller's end closes", "SIGHUP")


def prepare(node, case):
    prepare_node(node, FOSSIL[0])
    with open(os.path.join(node, "pinbod.dat"), "wb") as wall:
        wall.write(WALL)
    if case[2] == "the menu screen's page prompt":
        with open(os.path.join(node, "pinbod.ans"), "wb") as menu:
            menu.write(LONG_MENU)


def follow(caller, steps):
    for action, text in steps:
        if action == "type":
            caller.type(text)
        else:
            caller.read_until(text, 60)


class HangUpAtEveryPromptTest(unittest.TestCase):
    def on_stdio(self, case, hang_up):
        program, arguments, _, steps = case
        node = Node(self)
        prepare(node.path, case)
        door = LineDoor(self, node, program, arguments, on_stdio=True)
        follow(door.caller, steps)
        modes = door.termios_before
        if hang_up == "SIGHUP":
            door.process.send_signal(signal.SIGHUP)
        else:
            door.caller.hang_up()
        status = door.wait_for_exit()
        problems = self.left_behind(node.path, status)
        # A pty whose other end has gone has no modes left to read.
        if hang_up == "SIGHUP" and termios.tcgetattr(door.caller.slave) != modes:
            problems.append("the door's terminal is not back as it was")
        return problems

    def on_device(self, case, hang_up):
        program, arguments, _, steps = case
        terminal = DoorTerminal()
        self.addCleanup(terminal.close)
        prepare(terminal.node, case)
        caller = Caller()
        self.addCleanup(caller.close)
        modes = termios.tcgetattr(caller.slave)
        terminal.start(program, *arguments, settings={"PINBOD_COM1": caller.path})
        follow(caller, steps)
        if hang_up == "SIGHUP":
            os.kill(terminal.pid, signal.SIGHUP)
        else:
            caller.hang_up()
        status, sysop_modes = terminal.wait_for_exit(60)
        problems = self.left_behind(terminal.node, status)
        if sysop_modes != ["icanon", "echo"]:
            problems.append(f"the sysop's terminal is left with {sysop_modes}")
        if hang_up == "SIGHUP":
            now = termios.tcgetattr(caller.slave)
            now[2] |= modes[2] & termios.HUPCL  # the door leaves the line without hanging up
            if now != modes:
                problems.append("the caller's line is not back in its modes")
        return problems

    @staticmethod
    def left_behind(node, status):
        problems = [] if status == 0 else [f"status {status}"]
        with open(os.path.join(node, "pinbod.dat"), "rb") as wall:
            if wall.read() != WALL:
                problems.append("the wall changed")
        if os.path.exists(os.path.join(node, "temp.dat")):
            problems.append("temp.dat is left")
        return problems

    def test_hang_up_at_every_prompt(self):
        runs = [(line, case, hang_up) for line in (self.on_stdio, self.on_device)
                for case in CASES for hang_up in HANG_UPS]

        def run(line, case, hang_up):
            where = f"{case[0]} {' '.join(case[1])} at {case[2]}, {hang_up}, {line.__name__}"
            try:
                return [f"{where}: {problem}" for problem in line(case, hang_up)]
            except Exception as error:  # reported with the case it happened in
                return [f"{where}: {error!r}"]

        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            results = list(pool.map(lambda item: run(*item), runs))
        self.maxDiff = None
        self.assertEqual([problem for problems in results for problem in problems], [])


if __name__ == "__main__":
    main()
