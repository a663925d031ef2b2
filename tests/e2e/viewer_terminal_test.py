#!/usr/bin/env python3
"""pinview on a caller's terminal of today (tmux, UTF-8, on the door's standard input and
output): the clear homes the cursor, so the title stands on row 1 whatever the RIP query
left behind, and the entries below it where their rows say."""

import unittest

from caller_line import FOSSIL, prepare_node
from door_terminal import DoorTerminal, main
from wall_record import encode_record

TITLE = "青石市 ＲＯＶＥＮＡ ＢＢＳ 电子留言板 (V2.0)"
NO_MORE = "没有了,请按任意键退出"


class ViewerTerminalTest(unittest.TestCase):
    def test_title_on_row_1_and_entries_below(self):
        terminal = DoorTerminal()
        self.addCleanup(terminal.close)
        prepare_node(terminal.node, FOSSIL[0])
        with open(f"{terminal.node}/pinbod.dat", "wb") as wall:
            wall.write(encode_record(b"Early Writer", [b"the first line", b"", b"", b"", b"5"]))
        terminal.start("pinview", settings={"PINBOD_COM1": "stdio", "PINBOD_CONSOLE": "none",
                                            "PINBOD_CALLER_CHARSET": "utf8"})
        rows = terminal.wait_for(NO_MORE).splitlines()
        self.assertEqual(rows[0].strip(), TITLE)
        self.assertIn("Early Writer 说", rows[2])
        self.assertEqual(rows[3], "    the first line")
        self.assertIn(NO_MORE, rows[21])
        terminal.keys("x")
        self.assertEqual(terminal.wait_for_exit()[0], 0)


if __name__ == "__main__":
    main()
