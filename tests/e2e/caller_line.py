"""Shared by the fault tests: programs of the suite started in a node directory of the
test's choosing, each with its caller on a pty of its own (through the pty's path, or
as the program's standard input and output) and its own drop file; the wall record as
the door stores it; and a sysop's terminal under tmux, where the program may run with a
write limit or as another user, for the lines the sysop must see."""

import fcntl
import os
import shlex
import shutil
import subprocess
import tempfile
import termios
import time

from door_terminal import ARGS, DoorTerminal
from serial_test import CHOOSE, FOSSIL, SAVE, Caller, line_label, prepare_node

RECORD_SIZE = 492
# The fields of a record: offset of the length byte and the capacity after it.
FIELDS = {"name": (0, 35), "date": (36, 8), "time": (45, 5), "place": (51, 35)}
FIELDS.update({f"line{n}": (87 + (n - 1) * 81, 80) for n in range(1, 6)})
UNPRIVILEGED = 65534  # nobody, for the cases where root would ignore permissions


def encode_record(name, lines, date=b"01-02-95", time_of_day=b"10:20", place=b"Elsewhere"):
    texts = {"name": name, "date": date, "time": time_of_day, "place": place}
    texts.update({f"line{n}": line for n, line in enumerate(lines, start=1)})
    record = bytearray(RECORD_SIZE)
    for field, (offset, capacity) in FIELDS.items():
        text = texts[field][:capacity]
        record[offset] = len(text)
        record[offset + 1:offset + 1 + len(text)] = text
    return bytes(record)


def split_records(wall):
    return [wall[i:i + RECORD_SIZE] for i in range(0, len(wall), RECORD_SIZE)]


def decode_record(record):
    return {field: record[offset + 1:offset + 1 + min(record[offset], capacity)]
            for field, (offset, capacity) in FIELDS.items()}


def malformed(record):
    """What is wrong with a record as the door writes it: a length byte beyond its
    field, or a byte after the text that is not 0. Empty when it is well formed."""
    if len(record) != RECORD_SIZE:
        return f"a record of {len(record)} bytes"
    for field, (offset, capacity) in FIELDS.items():
        length = record[offset]
        if length > capacity:
            return f"{field} has length {length} in a field of {capacity}"
        if any(record[offset + 1 + length:offset + 1 + capacity]):
            return f"{field} has bytes after its text"
    return ""


def read_file(path):
    try:
        with open(path, "rb") as stored:
            return stored.read()
    except FileNotFoundError:
        return None


def write_drop_file(directory, caller_name):
    """DOOR.SYS for a caller on COM1: at 19200 bps, in a directory of its own."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(ARGS.node, "samples", "DOOR.SYS"), "rb") as sample:
        lines = sample.read().split(b"\r\n")
    lines[0], lines[4], lines[9] = b"COM1:", b"19200", caller_name
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as door_sys:
        door_sys.write(b"\r\n".join(lines))
    return "/P" + directory + "/"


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
    """A scratch node directory: control file for DOOR.SYS and the FOSSIL, the screens,
    the sample DOOR.SYS (Mara Quill)."""

    def __init__(self, test, control=FOSSIL[0], parent=None):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-faults.", dir=parent)
        test.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)
        self.path = os.path.join(self.workdir, "node")
        shutil.copytree(ARGS.node, self.path)
        prepare_node(self.path, control)

    def file(self, name):
        return os.path.join(self.path, name)

    def wall(self):
        return read_file(self.file("pinbod.dat"))

    def set_wall(self, wall):
        with open(self.file("pinbod.dat"), "wb") as stored:
            stored.write(wall)


class LineDoor:
    """A program in `node`, its COM1 wired to a caller's pty of its own; with `caller`,
    the name in a DOOR.SYS of its own."""

    def __init__(self, test, node, program="pinbod", arguments=(), on_stdio=False,
                 caller=None):
        self.caller = Caller()
        test.addCleanup(self.caller.close)
        self.on_stdio = on_stdio
        self.termios_before = termios.tcgetattr(self.caller.slave)
        environment = dict(os.environ, TERM="xterm-256color")
        if on_stdio:
            environment.pop("PINBOD_CONSOLE", None)
            environment["PINBOD_COM1"] = "stdio"
            streams = dict(stdin=self.caller.slave, stdout=self.caller.slave)
        else:
            environment["PINBOD_CONSOLE"] = "none"
            environment["PINBOD_COM1"] = self.caller.path
            streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        words = list(arguments)
        if caller is not None:
            words.append(write_drop_file(os.path.join(node.workdir, "drop", caller.decode()),
                                         caller))

        def prepare():
            os.setsid()
            if on_stdio:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([os.path.join(ARGS.bin, program), *words],
                                        cwd=node.path, env=environment,
                                        stderr=subprocess.DEVNULL, preexec_fn=prepare,
                                        **streams)
        test.addCleanup(self.stop)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def wait_for_exit(self, seconds=60):
        return self.process.wait(timeout=seconds)

    def write_entry(self, lines, answer=b"Y"):
        """W, the five lines, then `answer`; the door is at its menu afterwards. Returns
        the moments the answer went out and the menu came back."""
        self.caller.type(b"W")
        self.caller.read_until(line_label(1), 60)
        for number, line in enumerate(lines, start=1):
            self.caller.type(line + b"\r")
            self.caller.read_until(line_label(number + 1) if number < 5 else SAVE, 60)
        begun = time.monotonic()
        self.caller.type(answer)
        self.caller.read_until(CHOOSE, 60)
        return begun, time.monotonic()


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


# The words that start a program as that user, when the tests run as root (whom
# permissions do not stop).
UNPRIVILEGED_COMMAND = (["setpriv", f"--reuid={UNPRIVILEGED}", f"--regid={UNPRIVILEGED}",
                         "--clear-groups"] if os.geteuid() == 0 else [])


class SysopTerminal(DoorTerminal):
    """DoorTerminal with settings for the program and words put before it (a command
    that limits it or runs it as another user); `pid` is the program's process id."""

    def start(self, program="pinbod", *arguments, settings=None, before=(), shell=""):
        """`shell`: shell commands run first, in the shell that starts the program."""
        pid_file = os.path.join(self.workdir, "pid")
        command = shlex.join([*before, os.path.join(ARGS.bin, program), *arguments])
        options = []
        for name, value in (settings or {}).items():
            options += ["-e", f"{name}={value}"]
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-e", "LANG=C.UTF-8",
                  "-e", "TERM=xterm-256color", *options,
                  f"cd {self.node} && {shell} sh -c 'echo $$ > {pid_file}; exec \"$@\"' "
                  f"sh {command}; echo $? > {self.status}; "
                  f"stty -a | grep -o -- ' icanon\\| echo ' | tr -d ' ' | tr '\\n' ' ' "
                  f"> {self.status}.tty; sleep 60")
        deadline = time.monotonic() + 20
        while read_file(pid_file) in (None, b""):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not start")
            time.sleep(0.02)
        self.pid = int(read_file(pid_file))
