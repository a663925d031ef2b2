#!/usr/bin/env python3
"""The door killed (SIGKILL) while it saves, over and over: after each kill the wall is
byte for byte the wall from before the caller's Y or the wall that save makes, never a
part of one, never gone. The kills fall at random moments between the Y and the end of
the save, as long as saves take on the node: measured beforehand, and shortened while
kills come after the save's end, which are tried again until 200 kills have landed
inside saves. Each node restarts its door after every kill, so a
left-over temp.dat meets the next save, as on a real node."""

import os
import random
import select
import signal
import statistics
import sys
import threading
import time
import unittest

from caller_line import CHOOSE, SAVE, LineDoor, Node, line_label
from door_terminal import main
from wall_record import decode_record, encode_record, split_records

WORKERS = 8
KILLS_EACH = 25  # 200 kills inside a save in all
ATTEMPTS_EACH = 4 * KILLS_EACH  # kills that came too late are tried again
STAMP = "在 ".encode("gb2312")
REPLACED_PLACE = b"Northvale Harbor"
OLD_WALL = [encode_record(b"Old Writer%02d" % n, [b"old entry %02d" % n, b"", b"x", b"", b""])
            for n in range(20)]


def name_case(name):
    """The door's caller name from the drop file's: the first word and the rest run
    together, upper-cased, then each word's first letter kept and the others lowered."""
    first, _, last = name.upper().partition(b" ")
    return b" ".join(word[:1] + word[1:].lower() for word in (first, last.replace(b" ", b"")))


def wall_after_save(old_wall, caller, date, time_of_day, lines):
    """The wall a save of `lines` by `caller` makes of `old_wall`."""
    records = split_records(old_wall or b"")
    name = name_case(caller)
    found = [k for k, record in enumerate(records)
             if decode_record(record)["name"].upper() == name.upper()]
    if found:
        k = found[0]
        old = decode_record(records[k])
        entry = encode_record(old["name"], lines, date, time_of_day, REPLACED_PLACE)
        kept = records[:k] + records[k + 1:k + 1 + 19]
    else:
        entry = encode_record(name[:35], lines, date, time_of_day, b"")
        kept = records[:19]
    return entry + b"".join(kept)


def drain(caller):
    """What the door sent after the last marker, up to its end."""
    while select.select([caller.master], [], [], 0.05)[0]:
        caller.received += os.read(caller.master, 65536)
    return caller.received[caller.seen:]


class Round:
    """One save on a node, from W up to the save question."""

    def __init__(self, door, node, caller, randomness):
        self.door, self.caller = door, caller
        self.lines = [b"kill round %d" % randomness.randint(0, 10**9),
                      b"x" * randomness.randint(0, 80), b"", b"last", b""]
        door.caller.type(b"W")
        shown = door.caller.read_until(line_label(1), 60)
        stamp = shown[shown.rindex(STAMP) + len(STAMP):]
        self.date, self.time = stamp[:8], stamp[9:14]
        for number, line in enumerate(self.lines, start=1):
            door.caller.type(line + b"\r")
            door.caller.read_until(line_label(number + 1) if number < 5 else SAVE, 60)
        self.before = node.wall()
        self.after = wall_after_save(self.before, caller, self.date, self.time, self.lines)


class KillDuringSaveTest(unittest.TestCase):
    def test_a_killed_save_leaves_a_whole_wall(self):
        outcomes = {"old wall": 0, "new wall": 0, "menu already back": 0}
        failures = []
        lock = threading.Lock()

        def work(worker):
            randomness = random.Random(worker)
            node = Node(self)
            if worker % 4 != 0:  # some nodes start with no wall at all
                node.set_wall(b"".join(OLD_WALL[:randomness.choice([1, 7, 19, 20])]))
            callers = [b"Mara Quill", b"OLD WRITER05", b"old writer00", b"Old Writer19"]
            try:
                # The length of a save here, Y to the menu, from a few saves not killed.
                door = LineDoor(self, node)
                door.caller.read_until(CHOOSE, 60)
                lengths = []
                for _ in range(4):
                    begun, acknowledged = door.write_entry([b"measure", b"", b"", b"", b""])
                    lengths.append(acknowledged - begun)
                window = statistics.median(lengths)
                door.caller.type(b"Q")
                door.wait_for_exit()
                inside, kill = 0, 0
                # Until this node's share of kills has landed inside a save; a kill that
                # came after the save's end does not count.
                while inside < KILLS_EACH and kill < ATTEMPTS_EACH:
                    kill += 1
                    caller = randomness.choice(callers + [b"Fresh Caller %d" % kill])
                    door = LineDoor(self, node, caller=caller)
                    door.caller.read_until(CHOOSE, 60)
                    save = Round(door, node, caller, randomness)
                    door.caller.type(b"Y")
                    time.sleep(randomness.uniform(0, window))
                    door.process.send_signal(signal.SIGKILL)
                    door.process.wait()
                    seen = drain(door.caller)
                    door.caller.hang_up()
                    wall = node.wall()
                    with lock:
                        if CHOOSE in seen:
                            outcomes["menu already back"] += 1
                        elif wall == save.before:
                            outcomes["old wall"] += 1
                            inside += 1
                        elif wall == save.after:
                            outcomes["new wall"] += 1
                            inside += 1
                        else:
                            size = "no" if wall is None else len(wall)
                            failures.append(f"node {worker}, kill {kill}: a wall of {size} "
                                            f"bytes, neither the old nor the new one")
                            return
                        if CHOOSE in seen and wall != save.after:
                            failures.append(f"node {worker}, kill {kill}: the menu came "
                                            f"back before the new wall was there")
                            return
                    # The machine's load changes how long a save takes: a kill that came
                    # too late makes the next ones sooner, one in time lets them drift on.
                    window *= 0.8 if CHOOSE in seen else 1.05
            except Exception as error:  # reported below, with the node it happened on
                with lock:
                    failures.append(f"node {worker}: {error!r}")

        threads = [threading.Thread(target=work, args=(n,)) for n in range(WORKERS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        print(f"kills: {outcomes}", file=sys.stderr)
        self.assertEqual(failures, [])
        self.assertEqual(outcomes["old wall"] + outcomes["new wall"], WORKERS * KILLS_EACH)


if __name__ == "__main__":
    main()
