#!/usr/bin/env python3
"""scripts/run as a new sysop meets it: its usage, a node directory made where none is,
the build's progress, a door switch in the first place, and the install hint when a
package is missing and the user is not root (naming only what building needs).

The scripts run from a scratch copy of the tree that holds them and the shipped node/,
with the programs of this build in its build/bin, and stand-ins for cmake (so nothing
is built again), dpkg-query (every package there, or none) and id (a user who is not
root) first on PATH."""

import os
import shutil
import subprocess
import tempfile
import unittest

from door_terminal import ARGS, DoorTerminal, main

USAGE = "Usage: scripts/run [DIR] [SWITCH...]"
PROGRESS = "[ 42%] Building CXX object door/session/session.cpp.o"
NO_SYSOP_TERMINAL = 25
HINT = "sudo apt-get update && sudo apt-get install -y "


def write_tool(directory, name, script):
    path = os.path.join(directory, name)
    with open(path, "w") as tool:
        tool.write("#!/bin/sh\n" + script + "\n")
    os.chmod(path, 0o755)


class ScratchTree:
    """The scripts beside node/ and build/bin, and a directory of stand-in tools."""

    def __init__(self, test, packages_installed):
        self.root = tempfile.mkdtemp(prefix="pinbod-run.")
        test.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        source = os.path.dirname(os.path.abspath(ARGS.node))
        os.makedirs(os.path.join(self.root, "scripts"))
        for script in ("run", "build", "setup"):
            shutil.copy2(os.path.join(source, "scripts", script),
                         os.path.join(self.root, "scripts", script))
        os.symlink(os.path.abspath(ARGS.node), os.path.join(self.root, "node"))
        os.makedirs(os.path.join(self.root, "build"))
        os.symlink(os.path.abspath(ARGS.bin), os.path.join(self.root, "build", "bin"))
        self.tools = os.path.join(self.root, "tools")
        os.makedirs(self.tools)
        write_tool(self.tools, "cmake", f"echo '{PROGRESS}'")
        write_tool(self.tools, "id", "echo 1000")
        write_tool(self.tools, "dpkg-query",
                   "printf 'install ok installed'" if packages_installed else "exit 1")
        self.run_script = os.path.join(self.root, "scripts", "run")
        self.path = self.tools + os.pathsep + os.environ["PATH"]

    def run(self, *arguments):
        return subprocess.run([self.run_script, *arguments], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60,
                              env=dict(os.environ, PATH=self.path))


class RunScriptTest(unittest.TestCase):
    def test_usage(self):
        tree = ScratchTree(self, packages_installed=True)
        for option in ("--help", "-h"):
            with self.subTest(option=option):
                result = tree.run(option)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(USAGE + "\n"), result.stdout)
                self.assertEqual(result.stderr, "")

    def test_missing_package_hint_for_a_user_who_is_not_root(self):
        tree = ScratchTree(self, packages_installed=False)
        result = tree.run()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("These packages are missing; install them with:", result.stderr)
        self.assertIn(HINT, result.stderr)
        self.assertIn(" cmake ", result.stderr)
        # Trying the door needs only what building it needs: the tests' tools are
        # scripts/test's.
        for tool in ("lintian", "valgrind", "clang-14", "strace", "telnet", "x11-utils"):
            self.assertNotIn(f" {tool} ", result.stderr + " ")

    def test_the_build_shows_its_progress(self):
        tree = ScratchTree(self, packages_installed=True)
        result = tree.run("--check")
        self.assertIn(PROGRESS + "\n", result.stderr)

    def test_a_door_switch_first_is_no_directory(self):
        tree = ScratchTree(self, packages_installed=True)
        for switch in ("/F", "/N3", "/h", "--com1=stdio"):
            with self.subTest(switch):
                made = os.path.exists(switch)
                result = tree.run(switch)
                # With no terminal for the sysop a local session ends at once.
                self.assertEqual(result.returncode, NO_SYSOP_TERMINAL, result.stderr)
                self.assertIn("Node directory: ", result.stderr)
                self.assertNotIn("made as a copy", result.stderr)
                self.assertEqual(os.path.exists(switch), made, f"{switch} was made")

    def test_not_a_directory(self):
        tree = ScratchTree(self, packages_installed=True)
        file = os.path.join(tree.root, "a-file")
        open(file, "w").close()
        result = tree.run(file)
        self.assertEqual(result.returncode, 2)
        self.assertIn(f"{file} is not a directory", result.stderr)

    def test_node_directory_made_from_node(self):
        tree = ScratchTree(self, packages_installed=True)
        door = DoorTerminal()
        self.addCleanup(door.close)
        node = os.path.join(door.workdir, "nodes", "node1")
        # The terminal joins the program's name to the build's bin directory, which leaves
        # an absolute path as it is.
        door.start("/usr/bin/env", f"PATH={tree.path}", tree.run_script, node)
        door.wait_for("Please enter your name")
        door.keys("Enter")
        door.wait_for("请选择...")
        # The new board's empty wall: R shows it and the menu comes back, where H works.
        door.keys("r")
        door.keys("h")
        door.wait_for("关于本软件...")
        door.keys("x")
        door.wait_for("请选择...")
        door.keys("q")
        self.assertEqual(door.wait_for_exit()[0], 0)
        self.assertIn(f"Node directory {node} made as a copy of node/", door.screen())
        for name in ("pinbod.ctl", "pinbod.ans", "hqwrbg.ans", "pinbod.dat", "samples/DOOR.SYS"):
            self.assertTrue(os.path.isfile(os.path.join(node, name)), name)
        self.assertEqual(os.path.getsize(os.path.join(node, "pinbod.dat")), 0)


if __name__ == "__main__":
    main()
