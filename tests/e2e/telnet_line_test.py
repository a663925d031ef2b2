#!/usr/bin/env python3
"""The wall door on a telnet line, its caller a raw socket that speaks the protocol by
hand: on an inherited socket (PINBOD_COM1=telnet:fd:N, or the one a DOOR32.SYS names)
and on a connection the door makes to a waiting host (telnet:tcp:HOST:PORT). The door
opens with its offers (binary both ways, echo, suppress-go-ahead), refuses what it does
not do, and takes an entry typed with negotiations in the middle, an escaped FFh and the
line ends a telnet client sends (CR NUL, CR LF), echoing the FFh doubled. Option data
of any length, a compression start the door never agreed to (followed by a deflate bomb)
and a subnegotiation never closed make no keys and inflate nothing: the keys after them
arrive, and the door's memory stays small. The caller going away ends the door with
status 0 and the wall as it was. A host that refuses the door's connection is named,
with the reason, on the sysop's screen."""

import os
import select
import socket
import subprocess
import unittest
import zlib

from caller_line import CHOOSE, FOSSIL, SAVE, Node, line_label, prepare_node
from door_terminal import ARGS, DoorTerminal, main
from wall_record import decode_record, encode_record

IAC, SB, SE, WILL, WONT, DO, DONT, NOP = b"\xff", b"\xfa", b"\xf0", b"\xfb", b"\xfc", b"\xfd", \
    b"\xfe", b"\xf1"
BINARY, ECHO, SGA, TTYPE, NAWS = b"\x00", b"\x01", b"\x03", b"\x18", b"\x1f"
OFFERS = IAC + WILL + BINARY + IAC + DO + BINARY + IAC + WILL + ECHO + IAC + WILL + SGA
# What telnet(1) answers, with its own wishes: window size and terminal type.
AGREED = (IAC + DO + BINARY + IAC + WILL + BINARY + IAC + DO + ECHO + IAC + DO + SGA +
          IAC + WILL + NAWS + IAC + WILL + TTYPE)
WINDOW = IAC + SB + NAWS + b"\x00\x50\x00\x18" + IAC + SE
TERMINAL = IAC + SB + TTYPE + b"\x00XTERM" + IAC + SE
COMPRESS2 = b"\x56"
# The most option data the door takes of a subnegotiation that is never closed.
OPTION_DATA_LIMIT = 64 * 1024
# Far more than a session needs, far less than what a bomb inflates to.
MEMORY_LIMIT_KB = 32 * 1024


def deflate_bomb():
    """256 MiB of zeros, deflated to some 260 KB."""
    packer = zlib.compressobj(9)
    zeros = bytes(1 << 16)
    return b"".join(packer.compress(zeros) for _ in range(4096)) + packer.flush()


def peak_memory_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return int(fields["VmHWM"].split()[0])


class SocketCaller:
    """The caller's end of the socket: what the door sent, and bytes to send."""

    def __init__(self, connection):
        self.socket = connection
        self.received = b""
        self.seen = 0

    def read_until(self, marker, seconds=20):
        """Everything received since the last marker, up to and with this one."""
        while self.received.find(marker, self.seen) < 0:
            ready, _, _ = select.select([self.socket], [], [], seconds)
            more = self.socket.recv(65536) if ready else b""
            if not more:
                raise AssertionError(f"{marker!r} did not come; after the last marker came:\n"
                                     f"{self.received[self.seen:]!r}")
            self.received += more
        end = self.received.find(marker, self.seen) + len(marker)
        text, self.seen = self.received[self.seen:end], end
        return text

    def send(self, data):
        self.socket.sendall(data)


class TelnetDoor:
    """pinbod in a scratch node (DOOR.SYS on COM1, the FOSSIL), its COM1 a telnet line
    of the kind `how` names: "fd" or "tcp"; or "door32": a socket DOOR32.SYS passes."""

    def __init__(self, test, how):
        self.node = Node(test)
        environment = dict(os.environ, PINBOD_CONSOLE="none", TERM="xterm-256color")
        passed = ()
        if how in ("fd", "door32"):
            ours, theirs = socket.socketpair()
            test.addCleanup(theirs.close)
            if how == "fd":
                environment["PINBOD_COM1"] = f"telnet:fd:{theirs.fileno()}"
            else:
                self.pass_in_door32_sys(theirs.fileno())
            passed = (theirs.fileno(),)
        else:
            host = socket.create_server(("127.0.0.1", 0))
            test.addCleanup(host.close)
            environment["PINBOD_COM1"] = "telnet:tcp:127.0.0.1:%d" % host.getsockname()[1]
        self.process = subprocess.Popen([os.path.join(ARGS.bin, "pinbod")], cwd=self.node.path,
                                        env=environment, pass_fds=passed,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        test.addCleanup(self.process.wait)
        test.addCleanup(self.process.kill)
        if passed:
            theirs.close()  # the door's now
        else:
            host.settimeout(20)
            ours, _ = host.accept()
        test.addCleanup(ours.close)
        self.caller = SocketCaller(ours)

    def pass_in_door32_sys(self, handle):
        with open(self.node.file("pinbod.ctl"), "wb") as ctl:
            ctl.write(b"BBSTYPE DOOR32\r\nFOSSIL\r\n")
        with open(self.node.file("door32.sys"), "wb") as drop:
            drop.write(b"2\r\n%d\r\n38400\r\nBoard\r\n1\r\nMara Quill\r\n\r\n"
                       b"20\r\n45\r\n1\r\n1\r\n" % handle)


class TelnetLineTest(unittest.TestCase):
    def test_an_entry_typed_through_telnet(self):
        for how in ("fd", "tcp", "door32"):
            with self.subTest(line=how):
                door = TelnetDoor(self, how)
                caller = door.caller
                self.assertEqual(caller.read_until(OFFERS), OFFERS, "the offers come first")
                caller.send(AGREED)
                caller.read_until(CHOOSE)
                self.assertIn(IAC + DONT + TTYPE, caller.received, "terminal type refused")
                self.assertIn(IAC + DONT + NAWS, caller.received, "window size refused")
                caller.send(b"W")
                caller.read_until(line_label(1))
                typed = [
                    b"ab" + WINDOW + b"c" + IAC + IAC + b"d" + IAC + NOP + b"e\r\x00",
                    b"sec" + TERMINAL + b"ond\r\n",
                    b"th" + IAC + DO + TTYPE + b"ird\r",
                    b"fourth\r\n",
                    b"fifth\r\x00",
                ]
                echoes = []
                for number, line in enumerate(typed, start=1):
                    caller.send(line)
                    echoes.append(caller.read_until(line_label(number + 1) if number < 5
                                                    else SAVE))
                self.assertIn(b"abc" + IAC + IAC + b"de", echoes[0], "the FFh echoed doubled")
                self.assertIn(IAC + WONT + TTYPE, echoes[2])
                caller.send(b"Y")
                caller.read_until(CHOOSE)
                entry = decode_record(door.node.wall())
                self.assertEqual([entry[f"line{n}"] for n in range(1, 6)],
                                 [b"abc\xffde", b"second", b"third", b"fourth", b"fifth"])
                caller.send(b"Q")
                self.assertEqual(door.process.wait(timeout=20), 0)

    def test_option_data_makes_no_keys(self):
        cases = [
            # what, sent in the middle of the first line, that line as saved (None: the
            # bomb's bytes are data the line keeps what it can of)
            ("17,000 bytes of option data",
             IAC + SB + TTYPE + b"Q" * 17000 + IAC + SE, b"k"),
            ("a subnegotiation never closed",
             IAC + SB + TTYPE + b"Q" * OPTION_DATA_LIMIT, b"k"),
            ("a compression start and a deflate bomb",
             IAC + SB + COMPRESS2 + IAC + SE + deflate_bomb(), None),
        ]
        for what, sent, first_line in cases:
            with self.subTest(what):
                door = TelnetDoor(self, "fd")
                caller = door.caller
                caller.read_until(CHOOSE)
                caller.send(b"W")
                caller.read_until(line_label(1))
                caller.send(sent + b"k\r")
                caller.read_until(line_label(2))
                self.assertLess(peak_memory_kb(door.process.pid), MEMORY_LIMIT_KB)
                for number in range(3, 6):
                    caller.send(b"\r")
                    caller.read_until(line_label(number))
                caller.send(b"\r")
                caller.read_until(SAVE)
                caller.send(b"Y")
                caller.read_until(CHOOSE)
                if first_line is not None:
                    self.assertEqual(decode_record(door.node.wall())["line1"], first_line)
                caller.send(b"Q")
                self.assertEqual(door.process.wait(timeout=20), 0)

    def test_the_caller_going_away_is_a_hang_up(self):
        door = TelnetDoor(self, "fd")
        before = encode_record(b"Ilse Varga", [b"an older entry", b"", b"", b"", b""])
        door.node.set_wall(before)
        caller = door.caller
        caller.read_until(CHOOSE)
        caller.send(b"W")
        caller.read_until(line_label(1))
        caller.send(b"half a li")
        caller.read_until(b"half a li")
        caller.socket.close()
        self.assertEqual(door.process.wait(timeout=20), 0)
        self.assertEqual(door.node.wall(), before)


class ConnectFailedTest(unittest.TestCase):
    """At the sysop's terminal: a host that does not take the door's connection."""

    def test_a_refused_connection_is_named(self):
        host = socket.create_server(("127.0.0.1", 0))
        address = "127.0.0.1:%d" % host.getsockname()[1]
        host.close()  # nobody listens there now
        door = DoorTerminal()
        self.addCleanup(door.close)
        prepare_node(door.node, FOSSIL[0])
        door.start("pinbod", settings={"PINBOD_COM1": "telnet:tcp:" + address})
        screen = door.wait_for("communications routines.")
        self.assertIn(f"COM1: tcp:{address}: Connection refused", screen)
        self.assertIn("Fossil was not initialized properly!", screen)
        self.assertEqual(door.wait_for_exit()[0], 69)  # the caller's line would not open


if __name__ == "__main__":
    main()
