#!/usr/bin/env python3
"""A remote caller on a pty: what the wall door costs a caller, next to the plain tools.

1. Key-to-echo latency. pinbod runs in a scratch copy of node/ with the FOSSIL driver
   on COM1, wired to the slave side of a pty (PINBOD_COM1=/dev/pts/N, no sysop view).
   At the menu the caller types W and, at the first line of a new entry, 500 printable
   keys one at a time (erasing the line with backspaces, untimed, every 70 keys, as a
   line holds 80 bytes), timing each from the write on the master until its echo is read
   back. The same is done against `stty raw -echo; cat` on the slave of another pty, key
   by key in turn with the door, so that both meet the same load on the machine.
   Reported: median and p99 in microseconds, and the door's median over cat's (goal:
   within 1.2x).
2. A 1 MiB screen non-stop, through each port back-end: the FOSSIL, the DigiBoard
   driver (DIGI, PINBOD_INT14=digi) and the door's own UART driver (neither keyword). The
   node's pinbod.ans is replaced by 1 MiB of ANSI text (lines of 70 printable bytes in
   SGR colours, CR LF). At the first page prompt the caller answers n and reads as fast
   as it can until the choice prompt; timed from the answer. The same file is written by
   `cat` to a raw pty slave and read by the same reader on the master, timed from
   starting cat (its start-up, about a millisecond, is included) until the last byte; the
   runs of cat and of the three back-ends take turns, so all meet the same load.
   Reported: the times and each back-end's ratio to cat (goal: within 1.5x).
3. Instructions a byte of that screen, per back-end: the same session once under
   valgrind's callgrind, counting only inside the menu's display (--toggle-collect on the door's
   ShowMenu, its two short key waits included), divided by the screen's size. A count does not move with the machine's
   load; it leaves out the kernel's side of the writes. Skipped without valgrind or with
   CALLGRIND=0.
4. A caller whose terminal speaks UTF-8 (PINBOD_CALLER_CHARSET=utf8), FOSSIL: the 1 MiB
   screen above, and the shipped menu screen (node/pinbod.ans, GB2312 text in box lines)
   repeated to 1 MiB. Timed as in 2, in turn with `cat` of the same file, and counted as
   in 3. Reported: the ratio to cat, and the instructions a byte over the FOSSIL's on a
   plain line showing the same screen, counted the same way (goal: at most 1.2x on the
   ASCII screen, 2x on the menu screen).

Figures only, no pass or fail. The door's display runs are repeated (DISPLAY_RUNS,
default 3) and cat's too; the best and the spread of each are shown. The figures also go
to standard output as RESULT<TAB>what<TAB>measured<TAB>goal rows for the benchmark table;
everything else goes to standard error.

    python3 bench/serial_bench.py [path to build/bin]      (default build/bin)
"""

import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import tty

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin")
NODE = os.path.join(ROOT, "node")

# The control file's keyword and the driver resident behind INT 14h for each back-end.
BACK_ENDS = {
    "FOSSIL": (b"FOSSIL\r\n", "fossil"),
    "DigiBoard": (b"DIGI\r\n", "digi"),
    "UART driver": (b"", "none"),
}
# Each back-end's goal for the screen: a ratio to cat, and instructions a byte (None: no
# goal for the count). The door's own UART driver keeps its protocol of one interrupt a
# byte, so it is held to the virtual PC's unit costs rather than to the floor.
SCREEN_GOALS = {
    "FOSSIL": (1.5, None),
    "DigiBoard": (1.5, None),
    "UART driver": (3.0, 300),
}
CHOOSE = "请选择...".encode("gb2312")
FIRST_LINE = "行1: ".encode("gb2312")
PAGE_PROMPT = "C..继续,S..停止,N..不间断 ? ".encode("gb2312")

KEYS = 500
WARM_UP_KEYS = 20
LINE_KEYS = 70  # keys typed on the line before it is erased again
KEY_TEXT = b"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"  # no ';'
SCREEN_SIZE = 1 << 20
DISPLAY_RUNS = int(os.environ.get("DISPLAY_RUNS", "3"))
CALLGRIND = os.environ.get("CALLGRIND", "1") != "0" and shutil.which("valgrind") is not None
DEADLINE = 120  # seconds for any one wait
CALLGRIND_DEADLINE = 600


class Caller:
    """The master side of a pty, read as fast as it comes."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.tail = b""  # what came since the last marker, or its last bytes

    def read_until(self, marker, seconds=DEADLINE):
        deadline = time.monotonic() + seconds
        while marker not in self.tail:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise RuntimeError(f"{marker!r} did not come; last bytes {self.tail[-200:]!r}")
            chunk = os.read(self.master, 65536)
            if not chunk:
                raise RuntimeError("the line closed")
            # Only the end is kept, so a megabyte is never searched again and again.
            self.tail = self.tail[-len(marker):] + chunk
        self.tail = self.tail[self.tail.index(marker) + len(marker):]

    def read_count(self, count):
        deadline = time.monotonic() + DEADLINE
        while count > 0:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise RuntimeError(f"{count} bytes did not come")
            count -= len(os.read(self.master, 65536))

    def type(self, keys):
        os.write(self.master, keys)

    def echo_times(self, keys):
        """Microseconds from each key's write until it is read back."""
        times = []
        for key in keys:
            key = bytes([key])
            start = time.perf_counter_ns()
            os.write(self.master, key)
            self.tail = b""
            while key not in self.tail:
                if not select.select([self.master], [], [], DEADLINE)[0]:
                    raise RuntimeError(f"no echo of {key!r}")
                self.tail += os.read(self.master, 4096)
            times.append((time.perf_counter_ns() - start) / 1000)
        return times

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class Door:
    """pinbod in a scratch node, COM1 on the caller's pty."""

    def __init__(self, screen=None, back_end="FOSSIL", wrapper=(), settings=None):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-serial-bench.")
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(NODE, self.node)
        with open(os.path.join(self.node, "pinbod.ctl"), "wb") as ctl:
            ctl.write(b"BBSTYPE DOORSYS\r\n" + BACK_ENDS[back_end][0])
        with open(os.path.join(NODE, "samples", "DOOR.SYS"), "rb") as sample:
            lines = sample.read().split(b"\r\n")
        lines[0] = b"COM1:"
        lines[1] = lines[4] = b"19200"  # the caller's rate; the door reads the fifth line
        with open(os.path.join(self.node, "DOOR.SYS"), "wb") as door_sys:
            door_sys.write(b"\r\n".join(lines))
        if screen is not None:
            shutil.copyfile(screen, os.path.join(self.node, "pinbod.ans"))
        self.caller = Caller()
        environment = dict(os.environ, PINBOD_CONSOLE="none", PINBOD_COM1=self.caller.path,
                           PINBOD_INT14=BACK_ENDS[back_end][1], TERM="xterm-256color",
                           **(settings or {}))
        self.process = subprocess.Popen(
            [*wrapper, os.path.join(BIN, "pinbod")], cwd=self.node, env=environment,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)

    def close(self, quit_keys=b""):
        """Ends the door with the keys given (back to the menu and Q), else with SIGTERM."""
        if quit_keys and self.process.poll() is None:
            try:
                self.caller.type(quit_keys)
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.caller.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


def keys(count):
    return bytes(KEY_TEXT[i % len(KEY_TEXT)] for i in range(count))


def summary(times):
    ordered = sorted(times)
    p99 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))]
    return statistics.median(ordered), p99


class CatEcho:
    """`stty raw -echo; cat` on the slave of a pty of its own."""

    def __init__(self):
        self.caller = Caller()
        tty.setraw(self.caller.slave)  # raw before cat runs, so no key meets the line discipline
        self.process = subprocess.Popen(["sh", "-c", "stty raw -echo; exec cat"],
                                        stdin=self.caller.slave, stdout=self.caller.slave,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def close(self):
        self.process.kill()
        self.process.wait()
        self.caller.close()


def echo_times():
    """Each key is timed on cat and then on the door, so both meet the same machine."""
    cat = CatEcho()
    try:
        door = Door()
        try:
            door.caller.read_until(CHOOSE)
            door.caller.type(b"W")
            door.caller.read_until(FIRST_LINE)
            cat_times, door_times = [], []
            for number, key in enumerate(keys(WARM_UP_KEYS + KEYS)):
                if number > 0 and number % LINE_KEYS == 0:
                    # A line takes 80 bytes and echoes no more: erase it, untimed.
                    door.caller.type(b"\b" * LINE_KEYS)
                    door.caller.read_count(len(b"\b \b") * LINE_KEYS)
                cat_time = cat.caller.echo_times([key])
                door_time = door.caller.echo_times([key])
                if number >= WARM_UP_KEYS:
                    cat_times += cat_time
                    door_times += door_time
        finally:
            # Five lines, not saved, then Q at the menu.
            door.close(b"\r" * 5 + b"N" + b"Q")
    finally:
        cat.close()
    return cat_times, door_times


def write_screen(path):
    """1 MiB of ANSI text: lines of 70 printable bytes, each in its own SGR colour."""
    body = bytes(range(0x21, 0x7F)) * 2
    out = bytearray()
    n = 0
    while True:
        line = b"\x1b[%d;%dm" % (n % 2, 31 + n % 7) + body[n % 94:n % 94 + 70] + b"\r\n"
        if len(out) + len(line) > SCREEN_SIZE:
            break
        out += line
        n += 1
    padding = SCREEN_SIZE - len(out) - 2
    out += b"." * padding + b"\r\n"
    with open(path, "wb") as screen:
        screen.write(out)


def write_menu_screen(path):
    """1 MiB of the shipped menu screen, GB2312 text in box lines, over and over."""
    with open(os.path.join(NODE, "pinbod.ans"), "rb") as shipped:
        menu = shipped.read()
    out = menu * (SCREEN_SIZE // len(menu))
    out += b"." * (SCREEN_SIZE - len(out) - 2) + b"\r\n"
    with open(path, "wb") as screen:
        screen.write(out)


def caller_settings(charset):
    """The door's settings for a caller whose terminal speaks `charset`."""
    return {} if charset == "gb2312" else {"PINBOD_CALLER_CHARSET": charset}


def prompts(charset):
    """The page prompt and the choice prompt as a caller with `charset` receives them."""
    encoded = "utf-8" if charset.startswith("utf8") else "gb2312"
    return (PAGE_PROMPT.decode("gb2312").encode(encoded), CHOOSE.decode("gb2312").encode(encoded))


def door_display(screen, back_end, charset="gb2312"):
    page_prompt, choose = prompts(charset)
    door = Door(screen, back_end, settings=caller_settings(charset))
    try:
        door.caller.read_until(page_prompt)
        start = time.perf_counter()
        door.caller.type(b"n")
        door.caller.read_until(choose)
        return time.perf_counter() - start
    finally:
        door.close(b"Q")


def display_instructions(screen, back_end, scratch, charset="gb2312"):
    """Instructions inside the display, under callgrind, for the 1 MiB screen."""
    page_prompt, choose = prompts(charset)
    out = os.path.join(scratch, f"callgrind.{back_end.split()[0]}.{charset}")
    door = Door(screen, back_end, ("valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                                   "--toggle-collect=door::ShowMenu*"), caller_settings(charset))
    try:
        door.caller.read_until(page_prompt, CALLGRIND_DEADLINE)
        door.caller.type(b"n")
        door.caller.read_until(choose, CALLGRIND_DEADLINE)
    finally:
        door.close(b"Q")
    with open(out) as counts:
        total = re.search(r"^summary:\s+(\d+)", counts.read(), re.M)
    return int(total.group(1)) / SCREEN_SIZE


def cat_display(screen):
    caller = Caller()
    tty.setraw(caller.slave)  # as the door sets its line: no CR added to LF
    try:
        start = time.perf_counter()
        cat = subprocess.Popen(["cat", screen], stdout=caller.slave)
        caller.read_count(SCREEN_SIZE)
        elapsed = time.perf_counter() - start
        cat.wait()
        return elapsed
    finally:
        caller.close()


def spread(values):
    return f"best {min(values):.3f} s, median {statistics.median(values):.3f} s, worst {max(values):.3f} s"


def report(text):
    print(text, file=sys.stderr)


def result(what, measured, goal):
    print(f"RESULT\t{what}\t{measured}\t{goal}", flush=True)


def main():
    if not os.access(os.path.join(BIN, "pinbod"), os.X_OK):
        sys.exit(f"serial_bench: no pinbod in {BIN}")
    report(f"serial_bench: pinbod from {BIN}, FOSSIL on a pty; load average "
          f"{os.getloadavg()[0]:.2f} on {os.cpu_count()} CPUs")

    cat_times, door_times = echo_times()
    cat_median, cat_p99 = summary(cat_times)
    door_median, door_p99 = summary(door_times)
    ratio = door_median / cat_median
    report(f"  key to echo, {KEYS} keys (after {WARM_UP_KEYS} to warm up)")
    report(f"    stty raw -echo; cat  median {cat_median:8.1f} us   p99 {cat_p99:8.1f} us")
    report(f"    pinbod (line 1)      median {door_median:8.1f} us   p99 {door_p99:8.1f} us")
    report(f"    ratio (medians)      {ratio:.2f}x   goal <= 1.2x: {'met' if ratio <= 1.2 else 'MISSED'}")
    result("Caller's key to its echo, FOSSIL on a pty",
           f"median {door_median:.0f} us, p99 {door_p99:.0f} us, {ratio:.2f}x a `stty raw -echo; cat` "
           f"loop (median {cat_median:.0f} us, p99 {cat_p99:.0f} us)",
           "within 1.2x of a plain echo loop")

    scratch = tempfile.mkdtemp(prefix="pinbod-screen-bench.")
    try:
        screen = os.path.join(scratch, "pinbod.ans")
        write_screen(screen)
        menu = os.path.join(scratch, "menu.ans")
        write_menu_screen(menu)
        cat_runs, door_runs = screen_runs(screen, [(back_end, "gb2312") for back_end in BACK_ENDS]
                                          + [("FOSSIL", "utf8")])
        menu_cat_runs, menu_runs = screen_runs(menu, [("FOSSIL", "utf8")])
        instructions = {(back_end, charset): display_instructions(screen, back_end, scratch, charset)
                        for back_end, charset in door_runs} if CALLGRIND else {}
        menu_instructions = {(back_end, charset): display_instructions(menu, back_end, scratch, charset)
                             for back_end, charset in [("FOSSIL", "gb2312"), ("FOSSIL", "utf8")]
                             } if CALLGRIND else {}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    report(f"  1 MiB screen non-stop, {DISPLAY_RUNS} runs each")
    report(f"    cat to the pty       {spread(cat_runs)}")
    for back_end in BACK_ENDS:
        runs = door_runs[(back_end, "gb2312")]
        ratio = min(runs) / min(cat_runs)
        most_ratio, most_instructions = SCREEN_GOALS[back_end]
        count = instructions.get((back_end, "gb2312"))
        counted = f", {count:.0f} instructions a byte" if count is not None else ""
        goal = f"within {most_ratio:g}x of cat"
        met = ratio <= most_ratio
        if most_instructions is not None:
            goal += f", at most {most_instructions} instructions a byte"
            met = met and (count or 0) <= most_instructions
        report(f"    pinbod, {back_end:11s} {spread(runs)}")
        report(f"      ratio (best)       {ratio:.2f}x{counted}   goal {goal}: "
               f"{'met' if met else 'MISSED'}")
        result(f"1 MiB screen non-stop to a pty caller, {back_end}",
               f"{min(runs) * 1000:.0f} ms (best of {DISPLAY_RUNS}), {ratio:.1f}x `cat` "
               f"({min(cat_runs) * 1000:.1f} ms){counted}",
               goal)
    report(f"  UTF-8 caller (PINBOD_CALLER_CHARSET=utf8), FOSSIL, {DISPLAY_RUNS} runs each")
    utf8_row("ASCII screen", door_runs[("FOSSIL", "utf8")], cat_runs,
             instructions.get(("FOSSIL", "utf8")), instructions.get(("FOSSIL", "gb2312")), 1.2)
    report(f"    cat of the menu screen {spread(menu_cat_runs)}")
    utf8_row("GB2312-heavy menu screen", menu_runs[("FOSSIL", "utf8")], menu_cat_runs,
             menu_instructions.get(("FOSSIL", "utf8")), menu_instructions.get(("FOSSIL", "gb2312")),
             2.0)


def screen_runs(screen, doors):
    """Runs of cat and of each (back-end, caller charset) in `doors`, taking turns."""
    cat_runs = []
    door_runs = {door: [] for door in doors}
    for _ in range(DISPLAY_RUNS):
        cat_runs.append(cat_display(screen))
        for (back_end, charset), runs in door_runs.items():
            runs.append(door_display(screen, back_end, charset))
    return cat_runs, door_runs


def utf8_row(screen, runs, cat_runs, count, fossil_count, most_times_fossil):
    """A UTF-8 caller's screen, held to the FOSSIL's instructions a byte on a plain line."""
    ratio = min(runs) / min(cat_runs)
    goal = f"at most {most_times_fossil:g}x the FOSSIL's instructions a byte on a plain line"
    counted, verdict = "", ""
    if count is not None:
        times_fossil = count / fossil_count
        counted = (f", {count:.0f} instructions a byte, {times_fossil:.2f}x the FOSSIL's "
                   f"{fossil_count:.0f} on a plain line")
        verdict = f"   goal {goal}: {'met' if times_fossil <= most_times_fossil else 'MISSED'}"
    report(f"    pinbod, {screen} {spread(runs)}")
    report(f"      ratio (best)       {ratio:.2f}x cat{counted}{verdict}")
    result(f"1 MiB {screen} non-stop to a UTF-8 caller on a pty, FOSSIL",
           f"{min(runs) * 1000:.0f} ms (best of {DISPLAY_RUNS}), {ratio:.1f}x `cat` of the same "
           f"file ({min(cat_runs) * 1000:.1f} ms){counted}",
           goal)

if __name__ == "__main__":
    main()
