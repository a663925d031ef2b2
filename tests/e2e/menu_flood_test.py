#!/usr/bin/env python3
"""A caller flooding the door's menu with 10 MB of random bytes: the flood reads,
writes and saves entries of random lines as it goes, the door takes it at its own pace,
its memory stays flat, and afterwards a well-formed session on the same connection
still writes and reads an entry. As with the line flood, sending stops after two minutes
if the door is slower than that."""

import os
import select
import time

from caller_flood_test import CHUNK, FloodedSession
from caller_line import CHOOSE, SAVE
from door_terminal import main


class MenuFloodTest(FloodedSession):
    def back_to_the_menu(self):
        """From wherever the flood left the door, one key at a time, each once the door
        is quiet: CR ends a line or turns a page, N declines a save, and the menu only
        shows itself again. Done when the menu waits for its key."""
        caller = self.door.caller
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            quiet = not select.select([caller.master], [], [], 2)[0]
            if quiet and caller.received.endswith(CHOOSE):
                caller.seen = len(caller.received)
                return
            if quiet:
                caller.type(b"N" if caller.received.endswith(SAVE) else b"\r")
            else:
                caller.received += os.read(caller.master, CHUNK)
        raise AssertionError("the door did not come back to its menu")

    def test_flood_at_the_menu(self):
        # Without Q and q, which end the session at the menu, and ';', which would leave
        # lines stacked for the session after the flood. The flood itself reads, writes
        # and saves entries of random lines as it goes.
        self.flood(b"Qq;")
        self.back_to_the_menu()
        self.write_and_read([b"after the menu flood", b"one", b"", b"", b"two"])
        self.end_session()


if __name__ == "__main__":
    main()
