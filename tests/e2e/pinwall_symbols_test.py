#!/usr/bin/env python3
"""pinwall is a plain command: it carries the wall's record and file service, never the
doors' virtual PC. Its symbol table names no machine, no chip or resident driver model,
and nothing of a door session."""

import os
import re
import subprocess
import unittest

from door_terminal import ARGS, main

DOOR_ONLY = ["pc::Machine", "pc::Uart", "pc::Pic", "pc::FossilDriver", "pc::DigiDriver",
             "door::UartDriver", "door::Door", "door::EndProgramWithNote"]
DOOR_ONLY_PATTERN = re.compile(r"\b(" + "|".join(DOOR_ONLY) + r")\b")


def symbols(program):
    return subprocess.run(["nm", "-C", os.path.join(ARGS.bin, program)], check=True,
                          capture_output=True, text=True).stdout.splitlines()


class PinwallSymbolsTest(unittest.TestCase):
    def test_pinwall_carries_no_virtual_pc(self):
        found = symbols("pinwall")
        self.assertTrue(any("pinwall::RunTool" in symbol for symbol in found),
                        "pinwall has no symbol table to look at")
        self.assertEqual([symbol for symbol in found if DOOR_ONLY_PATTERN.search(symbol)], [])

    def test_a_door_carries_every_name_looked_for(self):
        # Else a renamed model would pass the test above unseen.
        found = {match.group(1) for symbol in symbols("pinbod")
                 if (match := DOOR_ONLY_PATTERN.search(symbol))}
        self.assertEqual(found, set(DOOR_ONLY))


if __name__ == "__main__":
    main()
