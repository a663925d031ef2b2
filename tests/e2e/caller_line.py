"""Shared by the end-to-end tests: the caller's side of a pty and the door's prompts it
waits for; the port back ends a control file can pick; programs of the suite started in
a scratch node directory, each with its caller on a pty of its own (through the pty's
path, or as the program's standard input and output) and its own drop file, the sysop's
terminal a pty the test reads or none; and the node given to another user, for the
cases where permissions must stop the program."""

import fcntl
import os
import select
import shutil
import subprocess
import tempfile
import termios
import time

from door_terminal import ARGS, WITHOUT_THE_WALL

CHOOSE = "请选择...".encode("gb2312")
SAVE = "存盘否(Y/N)?".encode("gb2312")
READ_MORE = "任意键继续".encode("gb2312")
SAYS = " 说 ".encode("gb2312")
LINES = [b"first line", b"second", b"third", b"fourth", b"fifth"]


# The serial drivers the control file can pick: its text, the host settings they need,
# and whether the door sets the line rate through them (an extended FOSSIL keeps the
# BBS's; the Digi driver is never told it).
FOSSIL = (b"BBSTYPE DOORSYS\r\nFOSSIL\r\n", {}, True)
BACK_ENDS = {
    "fossil": FOSSIL,
    "extended fossil": (b"BBSTYPE DOORSYS\r\nXFOSSIL\r\n", {}, False),
    "digi": (b"BBSTYPE DOORSYS\r\nDIGI\r\n", {"PINBOD_INT14": "digi"}, False),
    "internal uart": (b"BBSTYPE DOORSYS\r\n", {}, True),
}


def line_label(number):
    return "行".encode("gb2312") + b"%d: " % number


def is_lead(byte):
    return 0x81 <= byte <= 0xFE


def is_trail(byte):
    return 0x40 <= byte <= 0x7E or 0x80 <= byte <= 0xFE


def line_input_keeps(typed, capacity=80):
    """What line input keeps of `typed` keys with no Enter among them: 0 is no key,
    Ctrl-A and Ctrl-N are skipped, DEL is BS; ESC and the sequence it starts (ESC [ or
    ESC O, or the Linux console's ESC [ [, parameter bytes, a final byte) are no text; a lead byte waits for its trail (a GBK pair) and
    is dropped when none follows (a BS right after it takes only it back); other control
    keys but BS and TAB, C1 bytes among them, become '.'; BS takes back one character
    whole; and `capacity` bytes are kept (80 for an entry line): a lead byte only with
    room for its trail, and the trail of a lead that had none is dropped with it."""
    line = bytearray()
    sizes = []  # of the line's characters, read from its start
    escape = None  # "escape" after an ESC, "introduced" after ESC [ or ESC O, "sequence"
    pending_lead = None
    lead_refused = False
    for byte in typed:
        if byte in (0, 1, 14):
            continue
        if byte == 0x7F:
            byte = 8
        if escape == "escape" and byte in b"[O":
            escape = "introduced"
            continue
        if escape == "introduced" and byte == ord("["):
            escape = "sequence"
            continue
        if escape in ("introduced", "sequence") and 0x20 <= byte <= 0x7E:
            escape = None if byte >= 0x40 else "sequence"
            continue
        escape = None
        if pending_lead is not None:
            lead, pending_lead = pending_lead, None
            if is_trail(byte):
                line += bytes([lead, byte])
                sizes.append(2)
                continue
            if byte == 8:
                continue
        if lead_refused:
            lead_refused = False
            if is_trail(byte):
                continue
        if byte == 8:
            if sizes:
                del line[len(line) - sizes.pop():]
            continue
        if byte == 27:
            escape = "escape"
            continue
        if is_lead(byte):
            if len(line) + 2 > capacity:
                lead_refused = True
            else:
                pending_lead = byte
            continue
        if len(line) + 1 > capacity:
            continue
        if (byte < 32 and byte != 9) or 0x7F <= byte <= 0x9F:
            byte = ord(".")
        line.append(byte)
        sizes.append(1)
    return bytes(line)


def write_drop_file(directory, caller_name=None):
    """The sample DOOR.SYS on COM1: at 19200 bps; with `caller_name`, the name the caller
    gave the BBS instead of the sample's (Mara Quill)."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(ARGS.node, "samples", "DOOR.SYS"), "rb") as sample:
        lines = sample.read().split(b"\r\n")
    lines[0], lines[4] = b"COM1:", b"19200"
    if caller_name is not None:
        lines[9] = caller_name
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as door_sys:
        door_sys.write(b"\r\n".join(lines))


def prepare_node(node, control, caller_name=None):
    """The control file, and the sample DOOR.SYS on COM1: at 19200 bps."""
    with open(os.path.join(node, "pinbod.ctl"), "wb") as ctl:
        ctl.write(control)
    write_drop_file(node, caller_name)


class Caller:
    """The caller's side of a pty: what the door sent, and keys to type."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.received = b""
        self.seen = 0

    def read_until(self, marker, seconds=20):
        """Everything received since the last marker, up to and with this one."""
        deadline = time.monotonic() + seconds
        while self.received.find(marker, self.seen) < 0:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if not ready:
                raise AssertionError(f"{marker!r} did not come; after the last marker came:\n"
                                     f"{self.received[self.seen:]!r}")
            self.received += os.read(self.master, 65536)
        end = self.received.find(marker, self.seen) + len(marker)
        text, self.seen = self.received[self.seen:end], end
        return text

    def type(self, keys):
        os.write(self.master, keys)

    def hang_up(self):
        os.close(self.master)
        self.master = -1

    def close(self):
        if self.master >= 0:
            os.close(self.master)
        os.close(self.slave)


def read_file(path):
    try:
        with open(path, "rb") as stored:
            return stored.read()
    except FileNotFoundError:
        return None


def snapshot(top):
    """Everything under `top`: each file's mode and bytes, each directory's mode."""
    found = {}
    for directory, names, files in os.walk(top):
        for name in names + files:
            path = os.path.join(directory, name)
            mode = os.lstat(path).st_mode
            try:
                data = read_file(path) if os.path.isfile(path) else None
            except PermissionError:  # not root: an unreadable file shows only its mode
                data = None
            found[os.path.relpath(path, top)] = (mode, data)
    return found


class Node:
    """A scratch node directory: the control file (DOOR.SYS and the FOSSIL unless
    `control` says otherwise), the screens, the sample DOOR.SYS (Mara Quill, or
    `caller_name`), and `wall` when one is given (no wall file otherwise)."""

    def __init__(self, test, control=FOSSIL[0], wall=None, caller_name=None, parent=None):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-node.", dir=parent)
        test.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)
        self.path = os.path.join(self.workdir, "node")
        shutil.copytree(ARGS.node, self.path, ignore=WITHOUT_THE_WALL)
        prepare_node(self.path, control, caller_name)
        if wall is not None:
            self.set_wall(wall)

    def file(self, name):
        return os.path.join(self.path, name)

    def wall(self):
        return read_file(self.file("pinbod.dat"))

    def set_wall(self, wall):
        with open(self.file("pinbod.dat"), "wb") as stored:
            stored.write(wall)


class LineDoor:
    """A program in `node`, its COM1 wired to a caller's pty of its own; with `caller`,
    the name in a DOOR.SYS in a directory of its own. `settings`: the environment a
    port's back end needs. The sysop's terminal is `sysop`, a PtyTerminal, or none;
    `wrapper` are words put before the program (a tracer); `stderr` where its standard
    error goes (as subprocess takes it; "caller" for the caller's pty)."""

    def __init__(self, test, node, program="pinbod", arguments=(), on_stdio=False,
                 caller=None, settings=None, sysop=None, wrapper=(),
                 stderr=subprocess.DEVNULL):
        self.node = node
        self.caller = Caller()
        test.addCleanup(self.caller.close)
        self.termios_before = termios.tcgetattr(self.caller.slave)
        environment = dict(os.environ, TERM="xterm-256color", **(settings or {}))
        environment.pop("PINBOD_CONSOLE", None)
        if on_stdio:
            # No PINBOD_CONSOLE: the sysop's view must stay off by itself, or the caller
            # would see it drawn.
            environment["PINBOD_COM1"] = "stdio"
            streams = dict(stdin=self.caller.slave, stdout=self.caller.slave)
        elif sysop is not None:
            environment["PINBOD_COM1"] = self.caller.path
            environment["LANG"] = "C.UTF-8"  # the sysop's terminal is a UTF-8 one
            environment.pop("LC_ALL", None)
            streams = dict(stdin=sysop.slave, stdout=sysop.slave)
        else:
            environment["PINBOD_CONSOLE"] = "none"
            environment["PINBOD_COM1"] = self.caller.path
            streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        words = list(arguments)
        if caller is not None:
            directory = os.path.join(node.workdir, "drop", caller.decode())
            write_drop_file(directory, caller)
            words.append("/P" + directory + "/")

        def prepare():
            os.setsid()
            if on_stdio:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        if stderr == "caller":
            stderr = self.caller.slave
        self.process = subprocess.Popen([*wrapper, os.path.join(ARGS.bin, program), *words],
                                        cwd=node.path, env=environment, stderr=stderr,
                                        preexec_fn=prepare, **streams)
        test.addCleanup(self.stop)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def wait_for_exit(self, seconds=60):
        return self.process.wait(timeout=seconds)

    def write_entry(self, lines=LINES, answer=b"Y", each_line=None):
        """W, the five lines (each followed by `each_line(n)` once it is in), then
        `answer`; the door is at its menu afterwards. Returns the moments the answer went
        out and the menu came back."""
        self.caller.type(b"W")
        self.caller.read_until(line_label(1), 60)
        for number, line in enumerate(lines, start=1):
            self.caller.type(line + b"\r")
            self.caller.read_until(line_label(number + 1) if number < 5 else SAVE, 60)
            if each_line:
                each_line(number)
        begun = time.monotonic()
        self.caller.type(answer)
        self.caller.read_until(CHOOSE, 60)
        return begun, time.monotonic()


def door_on_line(test, program="pinbod", back_end=FOSSIL, wall=None, caller_name=None,
                 **door):
    """`program` in a fresh Node, its COM1 served by `back_end` (one of BACK_ENDS);
    `door`: what else LineDoor takes."""
    control, settings, _ = back_end
    return LineDoor(test, Node(test, control, wall, caller_name), program, settings=settings,
                    **door)


UNPRIVILEGED = 65534  # nobody, for the cases where root would ignore permissions


def give_to_unprivileged(workdir, node):
    """The node (and the way to it) for the user the program runs as after
    `drop_privileges`."""
    if os.geteuid() != 0:
        return
    os.chmod(workdir, 0o755)
    for directory, names, files in os.walk(node):
        os.chown(directory, UNPRIVILEGED, UNPRIVILEGED)
        for name in names + files:
            os.chown(os.path.join(directory, name), UNPRIVILEGED, UNPRIVILEGED,
                     follow_symlinks=False)


def program_for_unprivileged(workdir, program):
    """`program` where that user can run it: a copy in `workdir`, since the build may lie
    in a directory only root may enter (a checkout in a `mktemp -d` directory)."""
    if os.geteuid() != 0:
        return program
    copy = os.path.join(workdir, program)
    shutil.copy2(os.path.join(ARGS.bin, program), copy)
    return copy


# The words that start a program as that user, when the tests run as root (whom
# permissions do not stop).
UNPRIVILEGED_COMMAND = (["setpriv", f"--reuid={UNPRIVILEGED}", f"--regid={UNPRIVILEGED}",
                         "--clear-groups"] if os.geteuid() == 0 else [])
