#!/usr/bin/env python3
"""The door layer's folders stay in their floors: a folder includes only from folders
below it, the records in door/state reach the virtual PC through one narrow header, and
the wall, which drives no port, reaches no port back-end's record."""

import os
import re
import unittest

from door_terminal import main

SOURCE = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Top to bottom; a folder may include from its own floor's folders and those below.
FLOORS = [["session"], ["config"], ["comm", "screen"], ["state"], ["text", "fixed_texts"]]
FLOOR_OF = {folder: floor for floor, folders in enumerate(FLOORS) for folder in folders}
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
BACK_END_RECORDS = re.compile(r"door/state/(\w+_port_state|uart_driver_state|port_back_end_states)\.h")


def includes(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as source:
        return INCLUDE.findall(source.read())


def sources(top):
    for directory, _, names in os.walk(os.path.join(SOURCE, top)):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(directory, name), SOURCE)


def reach(paths):
    seen, pending = set(), list(paths)
    while pending:
        path = pending.pop()
        if path in seen or not os.path.exists(os.path.join(SOURCE, path)):
            continue
        seen.add(path)
        pending.extend(includes(path))
    return seen


class DoorLayersTest(unittest.TestCase):
    def test_no_include_runs_up_a_floor(self):
        upward = []
        for path in sources("door"):
            parts = path.split(os.sep)
            self.assertIn(parts[1], FLOOR_OF, f"{path}: a folder with no floor")
            for included in includes(path):
                target = included.split("/")
                if target[0] == "door" and FLOOR_OF[target[1]] < FLOOR_OF[parts[1]]:
                    upward.append(f"{path} -> {included}")
        self.assertEqual(upward, [])

    def test_records_reach_the_pc_through_one_header(self):
        reached = {included for path in sources("door/state") if path.endswith(".h")
                   for included in includes(path) if included.startswith("platform/")}
        self.assertEqual(reached, {"platform/pc/record_types.h"})

    def test_the_wall_reaches_no_back_end_record(self):
        reached = reach(sources("wall"))
        self.assertIn("door/state/door.h", reached)
        self.assertEqual(sorted(path for path in reached if BACK_END_RECORDS.search(path)), [])


if __name__ == "__main__":
    main()
