"""Shared by the end-to-end tests: programs of the suite started in a node directory of
the test's choosing, each with its caller on a pty of its own (through the pty's path,
or as the program's standard input and output) and its own drop file, the sysop's
terminal a pty the test reads or none; and the node given to another user, for the
cases where permissions must stop the program."""

import fcntl
import os
import shutil
import subprocess
import tempfile
import termios
import time

from door_terminal import ARGS
from serial_test import CHOOSE, FOSSIL, LINES, SAVE, Caller, line_label, prepare_node

UNPRIVILEGED = 65534  # nobody, for the cases where root would ignore permissions


def read_file(path):
    try:
        with open(path, "rb") as stored:
            return stored.read()
    except FileNotFoundError:
        return None


def write_drop_file(directory, caller_name):
    """DOOR.SYS for a caller on COM1: at 19200 bps, the name the caller gave the BBS."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(ARGS.node, "samples", "DOOR.SYS"), "rb") as sample:
        lines = sample.read().split(b"\r\n")
    lines[0], lines[4], lines[9] = b"COM1:", b"19200", caller_name
    with open(os.path.join(directory, "DOOR.SYS"), "wb") as door_sys:
        door_sys.write(b"\r\n".join(lines))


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
    the name in a DOOR.SYS in a directory of its own. The sysop's terminal is `sysop`, a
    PtyTerminal, or none; `wrapper` are words put before the program (a tracer)."""

    def __init__(self, test, node, program="pinbod", arguments=(), on_stdio=False,
                 caller=None, sysop=None, wrapper=()):
        self.node = node
        self.caller = Caller()
        test.addCleanup(self.caller.close)
        self.termios_before = termios.tcgetattr(self.caller.slave)
        environment = dict(os.environ, TERM="xterm-256color")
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

        self.process = subprocess.Popen([*wrapper, os.path.join(ARGS.bin, program), *words],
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
