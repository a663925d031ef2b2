#!/usr/bin/env python3
"""How hosts wire the caller's line, with real processes, sockets and ptys: a host that
runs the door on a pty it relays the caller's socket into, and leaves that socket open in
the door with DOOR32.SYS naming it (PINBOD_COM1=stdio wins: no key is lost to a second
reader); the session log and standard error name the socket the door really uses; a
line given on the command line wins over the environment (a host that connects the door
to a port of its own through its arguments); a remote session whose port has no setting
and no usable serial port stops at once, naming the setting."""

import os
import select
import socket
import subprocess
import tempfile
import threading
import unittest

from caller_line import CHOOSE, SAVE, Node, line_label
from door_terminal import ARGS, main

CONTROL = b"BBSTYPE DOOR32\r\nFOSSIL\r\n"
LINE_FAILED = 69


def door32_sys(handle, comm_type=2):
    lines = [str(comm_type), str(handle), "115200", "Stand-in Host 1.0", "17",
             "Jonas Berger", "Mara Quill", "20", "45", "1", "1"]
    return ("\r\n".join(lines) + "\r\n").encode()


def read_until(sock, marker, received, seconds=30, transcript=None):
    """`received` (a bytearray) grown from `sock` until it holds `marker`, and cut after
    it; every byte read is kept in `transcript` too, when one is given."""
    sock.settimeout(seconds)
    while marker not in received:
        data = sock.recv(65536)
        if not data:
            raise AssertionError(f"the line closed before {marker!r}; got {bytes(received)!r}")
        received += data
        if transcript is not None:
            transcript += data
    start = received.index(marker) + len(marker)
    del received[:start]


def log_lines(path):
    with open(path) as log:
        return log.read().splitlines()


def connected_pair():
    """Both ends of a loopback TCP connection: the caller's and the host's."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller = socket.create_connection(server.getsockname())
        host, _ = server.accept()
    return caller, host


def usable_serial_port(number):
    """Whether /dev/ttyS<number-1> is a UART that is not the console, as the kernel says."""
    name = f"ttyS{number - 1}"
    try:
        with open(f"/sys/class/tty/{name}/type") as kind:
            if int(kind.read()) == 0:
                return False
    except (OSError, ValueError):
        return False
    try:
        with open("/sys/class/tty/console/active") as active:
            return name not in active.read().split()
    except OSError:
        return True


class PtyRelayHost:
    """A host that runs the door on a pty and relays the caller's socket into it, while
    the socket stays open in the door under the handle its DOOR32.SYS names."""

    def __init__(self, test, node, settings):
        self.caller, self.socket = connected_pair()
        test.addCleanup(self.caller.close)
        test.addCleanup(self.socket.close)
        with open(node.file("door32.sys"), "wb") as drop:
            drop.write(door32_sys(self.socket.fileno()))
        self.master, slave = os.openpty()
        self.door = subprocess.Popen(
            [os.path.join(ARGS.bin, "pinbod")], cwd=node.path,
            env=dict(os.environ, TERM="xterm-256color", **settings),
            stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
            pass_fds=(self.socket.fileno(),), start_new_session=True)
        os.close(slave)
        test.addCleanup(self.door.wait)
        test.addCleanup(self.door.kill)
        self.stop_reading, self.wake = os.pipe()
        self.relay = threading.Thread(target=self.run_relay, daemon=True)
        self.relay.start()
        test.addCleanup(self.finish)

    def run_relay(self):
        sources = {self.socket.fileno(): self.master, self.master: self.socket.fileno()}
        while True:
            ready, _, _ = select.select([*sources, self.stop_reading], [], [])
            if self.stop_reading in ready:
                return
            for source in ready:
                try:
                    data = os.read(source, 65536)
                except OSError:  # the pty's door side is gone
                    return
                if not data:
                    return
                os.write(sources[source], data)

    def finish(self):
        os.write(self.wake, b"x")
        self.relay.join()
        for descriptor in (self.master, self.stop_reading, self.wake):
            os.close(descriptor)


class HostWiringTest(unittest.TestCase):
    def setUp(self):
        self.log = os.path.join(tempfile.mkdtemp(prefix="pinbod-log."), "sessions.log")

    def test_a_pty_host_that_leaves_its_socket_open_loses_no_key(self):
        node = Node(self, control=CONTROL)
        host = PtyRelayHost(self, node, {"PINBOD_COM1": "stdio", "PINBOD_LOG": self.log})
        received, transcript = bytearray(), bytearray()
        read_until(host.caller, CHOOSE, received, transcript=transcript)
        lines = [b"abcdefghijklmnopqrst", b"second line", b"3", b"4", b"the fifth"]
        host.caller.sendall(b"W")
        read_until(host.caller, line_label(1), received, transcript=transcript)
        for number, line in enumerate(lines, start=1):
            for key in line + b"\r":  # one key at a time, as a caller types
                host.caller.sendall(bytes([key]))
            read_until(host.caller, line_label(number + 1) if number < 5 else SAVE, received,
                       transcript=transcript)
        host.caller.sendall(b"Y")
        read_until(host.caller, CHOOSE, received, transcript=transcript)
        # All of it came through the host's pty: the door never spoke telnet on the socket.
        self.assertFalse(b"\xff" in transcript, "the door spoke telnet on the host's socket")
        host.caller.sendall(b"Q")
        self.assertEqual(host.door.wait(timeout=30), 0)
        wall = node.wall()
        for line in lines:
            self.assertIn(line, wall)
        handle = host.socket.fileno()
        self.assertIn(f'line="COM1 stdio (door32.sys\'s fd:{handle} not used)"',
                      log_lines(self.log)[0])

    def test_the_log_and_standard_error_name_the_inherited_socket(self):
        node = Node(self, control=CONTROL)
        caller, host = connected_pair()
        self.addCleanup(caller.close)
        with open(node.file("door32.sys"), "wb") as drop:
            drop.write(door32_sys(host.fileno()))
        with host:
            environment = dict(os.environ, PINBOD_CONSOLE="none", PINBOD_LOG=self.log)
            environment.pop("PINBOD_COM1", None)
            door = subprocess.Popen([os.path.join(ARGS.bin, "pinbod")], cwd=node.path,
                                    env=environment, pass_fds=(host.fileno(),),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            self.addCleanup(door.kill)
            line = f"COM1 telnet:fd:{host.fileno()} (from door32.sys)"
        read_until(caller, CHOOSE, bytearray())
        caller.sendall(b"Q")
        self.assertEqual(door.wait(timeout=30), 0)
        self.assertEqual(door.stderr.read().decode(), f"pinbod: the caller is on {line}\n")
        door.stderr.close()
        self.assertIn(f'line="{line}"', log_lines(self.log)[0])

    def test_a_line_on_the_command_line_wins_over_the_environment(self):
        # As a host that opens a port for the door and says so only in its arguments.
        node = Node(self)
        with socket.create_server(("127.0.0.1", 0)) as server:
            port = server.getsockname()[1]
            environment = dict(os.environ, PINBOD_CONSOLE="none", PINBOD_LOG=self.log,
                               PINBOD_COM1="/nonexistent/tty")
            door = subprocess.Popen(
                [os.path.join(ARGS.bin, "pinbod"), f"--com1=tcp:127.0.0.1:{port}", "/N1"],
                cwd=node.path, env=environment, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(door.kill)
            server.settimeout(30)
            connection, _ = server.accept()
        with connection:
            read_until(connection, CHOOSE, bytearray())
            connection.sendall(b"Q")
            self.assertEqual(door.wait(timeout=30), 0)
        self.assertIn(f'line="COM1 tcp:127.0.0.1:{port}"', log_lines(self.log)[0])
        checked = subprocess.run(
            [os.path.join(ARGS.bin, "pinbod"), f"--com1=tcp:127.0.0.1:{port}", "--check"],
            cwd=node.path, env=environment, stdin=subprocess.DEVNULL, capture_output=True,
            text=True, timeout=30)
        self.assertIn(f"pinbod: COM1: the caller's line is tcp:127.0.0.1:{port} (--com1)",
                      checked.stdout.splitlines())

    def test_a_port_with_no_setting_and_no_serial_port_stops_at_once(self):
        unusable = [n for n in range(1, 5) if not usable_serial_port(n)]
        if not unusable:
            self.skipTest("every /dev/ttyS0..3 of this machine is a serial port of its own")
        number = unusable[0]
        node = Node(self)
        with open(node.file("DOOR.SYS"), "rb") as stored:
            lines = stored.read().split(b"\r\n")
        lines[0] = b"COM%d:" % number
        with open(node.file("DOOR.SYS"), "wb") as stored:
            stored.write(b"\r\n".join(lines))
        environment = dict(os.environ, PINBOD_CONSOLE="none", PINBOD_LOG=self.log)
        for port in range(1, 5):
            environment.pop(f"PINBOD_COM{port}", None)
        finished = subprocess.run([os.path.join(ARGS.bin, "pinbod")], cwd=node.path,
                                  env=environment, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=30)
        self.assertEqual(finished.returncode, LINE_FAILED)
        told = finished.stderr.decode()
        self.assertRegex(told, rf"pinbod: COM{number}: PINBOD_COM{number} is not set, and "
                               rf"/dev/ttyS{number - 1} (is|has) .*: set PINBOD_COM{number} to "
                               "the caller's line\n")
        self.assertNotIn("the caller is on", told)
        end = log_lines(self.log)[-1]
        self.assertRegex(end, r' how="no line" status=69 ')
        checked = subprocess.run([os.path.join(ARGS.bin, "pinbod"), "--check"], cwd=node.path,
                                 env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=30)
        self.assertEqual(checked.returncode, LINE_FAILED)
        self.assertIn(told.splitlines()[0], checked.stdout.decode().splitlines())

    def test_a_check_says_a_set_line_wins_over_the_socket(self):
        node = Node(self, control=CONTROL)
        with open(node.file("door32.sys"), "wb") as drop:
            drop.write(door32_sys(1))  # standard output: the check tells of it
        checked = subprocess.run([os.path.join(ARGS.bin, "pinbod"), "--check"], cwd=node.path,
                                 env=dict(os.environ, PINBOD_COM1="stdio"),
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(checked.returncode, 0, checked.stdout)
        self.assertIn("pinbod: COM1: the caller's line is stdio (PINBOD_COM1); the socket "
                      "DOOR32.SYS names is not used", checked.stdout.decode().splitlines())


if __name__ == "__main__":
    main()
