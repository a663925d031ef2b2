#!/usr/bin/env python3
"""The Debian package, as a sysop gets it: cpack builds it from this build, dpkg installs
it into a scratch root, the installed viewer pages a wall in a node made from the
installed sample node, every installed man page renders without a warning, and removing
the package takes all its files away again. lintian finds nothing in it but what the
packaging page's notes on lintian explain.

The scratch root's dpkg database knows no other package, so the shared libraries the
package depends on are unknown there, though the host has them and the installed
programs run against the host's: dpkg is told --force-depends."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from caller_line import Caller
from door_terminal import ARGS, main
from wall_record import encode_record

PACKAGE = "pinbod"
PROGRAMS = ["pinbod", "pinbodx", "pinview", "pinwall"]
MAN_PAGES = ["man1/pinbod.1.gz", "man1/pinbodx.1.gz", "man1/pinview.1.gz",
             "man1/pinwall.1.gz", "man5/pinbod.ctl.5.gz"]
NODE = "usr/share/pinbod/node"
# The README points at these pages, so the package carries them beside it.
DOC_PAGES = ["wiring.md", "charsets.md", "reliability.md", "settings.md", "pinwall.md",
             "screens.md", "packaging.md", "performance.md", "testing.md", "code-map.md"]
NODE_FILES = ["pinbod.ctl", "pinbod.ans", "hqwrbg.ans", "samples/DOOR.SYS",
              "samples/DORINFO1.DEF", "samples/chain.txt", "samples/remote/DOOR.SYS",
              "samples/remote/DOOR32.SYS"]
MORE = "请按任意键观看留言".encode("gb2312")
NO_MORE = "没有了,请按任意键退出".encode("gb2312")
SAYS = " 说 ".encode("gb2312")
# Four callers: a full first page and one entry on the second.
CALLERS = [b"Ilse Varga", b"Tomas Rell", b"Wen Hollis", b"Adah Morrow"]
# "E: pinbod: embedded-library ncurses [usr/bin/pinbod]": level, package, tag, context.
LINTIAN_TAG = re.compile(r"^([EWIPXO]): ([^\s:]+)(?: \w+)?: (\S+)")
LINTIAN_NOTES = "### What lintian says"


def build_dir():
    return os.path.dirname(os.path.abspath(ARGS.bin))


def cpack_command():
    """The cpack of the cmake that configured this build."""
    with open(os.path.join(build_dir(), "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_CPACK_COMMAND:"):
                return line.split("=", 1)[1].strip()
    return "cpack"


def library_packages():
    """The host's packages that hold the shared libraries the built programs link
    themselves (a library's own needs are its package's Depends)."""
    packages = set()
    for program in PROGRAMS:
        binary = os.path.join(ARGS.bin, program)
        dynamic = run(["readelf", "-d", binary]).stdout
        needed = set(re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic))
        for line in run(["ldd", binary]).stdout.splitlines():
            name, _, found = line.strip().partition(" => ")
            path = found.split("(")[0].strip()
            if name not in needed or not path.startswith("/"):
                continue  # the kernel's vdso, the loader, what the libraries load
            owner = run(["dpkg", "-S", path])
            if owner.returncode != 0:  # merged /usr: the package names the other path
                owner = run(["dpkg", "-S", os.path.realpath(path)])
            packages.add(owner.stdout.split(":")[0])
    return packages


def explained_lintian_tags():
    """The tags the packaging page's notes on lintian explain: each note is a list item
    that starts with the tag in backquotes."""
    page = os.path.join(os.path.dirname(os.path.abspath(ARGS.node)), "docs", "packaging.md")
    with open(page, encoding="utf-8") as text:
        _, found, notes = text.read().partition(LINTIAN_NOTES + "\n")
    if not found:
        raise AssertionError(f"docs/packaging.md has no {LINTIAN_NOTES!r}")
    notes = re.split(r"^#", notes, maxsplit=1, flags=re.M)[0]
    return set(re.findall(r"^- `([a-z0-9-]+)`", notes, flags=re.M))


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.strip()


def as_root(command):
    # dpkg insists on root; fakeroot stands in for it in an unprivileged build.
    if os.geteuid() == 0:
        return command
    if shutil.which("fakeroot") is None:
        raise unittest.SkipTest("dpkg needs root or fakeroot")
    return ["fakeroot", *command]


def stop(process):
    if process.poll() is None:
        process.kill()
        process.wait()


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=240, **options)


class InstalledPackage:
    """The package unpacked by dpkg into a scratch root with an empty database of its own."""

    def __init__(self, test, deb):
        self.root = tempfile.mkdtemp(prefix="pinbod-root.")
        test.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        admin = os.path.join(self.root, "var", "lib", "dpkg")
        for directory in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, directory))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
        # dpkg logs to the host's own log unless told otherwise.
        os.makedirs(os.path.join(self.root, "var", "log"))
        self.log = os.path.join(self.root, "var", "log", "dpkg.log")
        self.test = test
        result = self.dpkg("--force-depends", "-i", deb)
        test.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def dpkg(self, *arguments):
        return run(as_root(["dpkg", "--root", self.root, "--log", self.log, *arguments]))

    def path(self, relative):
        return os.path.join(self.root, relative)

    def listed_files(self):
        result = self.dpkg("-L", PACKAGE)
        self.test.assertEqual(result.returncode, 0, result.stderr)
        # "/." is the root itself, which is not the package's.
        return [self.root + line for line in result.stdout.splitlines()
                if line.startswith("/") and line != "/."]


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="pinbod-package.")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        result = run([cpack_command(), "-G", "DEB", "--config",
                      os.path.join(build_dir(), "CPackConfig.cmake"), "-B", cls.scratch])
        if result.returncode != 0:
            raise AssertionError("cpack failed:\n" + result.stdout + result.stderr)
        debs = glob.glob(os.path.join(cls.scratch, "*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}")
        cls.deb = debs[0]

    def test_control_fields(self):
        fields = {}
        for line in run(["dpkg-deb", "--field", self.deb]).stdout.splitlines():
            name, _, value = line.partition(": ")
            if value and not line.startswith(" "):
                fields[name] = value
        self.assertEqual(fields["Package"], PACKAGE)
        self.assertEqual(fields["Section"], "comm")
        self.assertTrue(fields["Maintainer"])
        depends = {entry.split()[0] for entry in fields["Depends"].split(", ")}
        self.assertEqual(depends, library_packages(), "Depends, against what the programs link")
        # Every program carries the C++ runtime.
        self.assertFalse(depends & {"libstdc++6", "libgcc-s1"}, fields["Depends"])

    def test_lintian_finds_only_what_the_readme_explains(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is missing: scripts/setup --test installs it")
        # Errors and warnings, lintian's own choice of what a distribution must mend;
        # no user configuration; the status tells only whether lintian itself ran.
        result = run(["lintian", "--no-cfg", "--fail-on", "none", self.deb])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        tags = set()
        for line in result.stdout.splitlines():
            match = LINTIAN_TAG.match(line)
            self.assertTrue(match or not line.strip(), f"not a lintian tag: {line!r}")
            if match:
                tags.add(match.group(3))
        unexplained = tags - explained_lintian_tags()
        self.assertFalse(unexplained, "tags docs/packaging.md does not explain:\n" + result.stdout)

    def test_installs_where_a_sysop_looks(self):
        package = InstalledPackage(self, self.deb)
        for program in PROGRAMS:
            self.assertTrue(os.access(package.path("usr/bin/" + program), os.X_OK), program)
        for page in MAN_PAGES:
            self.assertTrue(os.path.isfile(package.path("usr/share/man/" + page)), page)
        for name in NODE_FILES:
            self.assertTrue(os.path.isfile(package.path(f"{NODE}/{name}")), name)
        # A new board's wall, empty whatever a run in the source tree left there.
        self.assertEqual(os.path.getsize(package.path(f"{NODE}/pinbod.dat")), 0)
        self.assertTrue(os.path.isfile(package.path("usr/share/doc/pinbod/README.md")))
        for page in DOC_PAGES:
            self.assertTrue(os.path.isfile(package.path("usr/share/doc/pinbod/docs/" + page)), page)
        with open(package.path("usr/share/doc/pinbod/copyright")) as copyright:
            self.assertIn("Copyright: 2026 the pinbod authors\nLicense: Expat\n",
                          copyright.read())
        with gzip.open(package.path("usr/share/doc/pinbod/changelog.gz"), "rt") as changelog:
            release, maintainer = changelog.readline(), changelog.read().split("\n -- ")[1]
        self.assertTrue(release.startswith(f"pinbod ({field(self.deb, 'Version')}) "), release)
        self.assertTrue(maintainer.startswith(field(self.deb, "Maintainer") + "  "), maintainer)

    def test_installed_viewer_pages_a_wall(self):
        package = InstalledPackage(self, self.deb)
        node = os.path.join(package.root, "srv", "node1")
        shutil.copytree(package.path(NODE), node)
        with open(os.path.join(node, "pinbod.ctl"), "wb") as control:
            control.write(b"BBSTYPE DOORSYS\r\nFOSSIL\r\n")
        with open(os.path.join(node, "samples", "DOOR.SYS"), "rb") as sample:
            lines = sample.read().split(b"\r\n")
        lines[0], lines[4] = b"COM1:", b"19200"
        with open(os.path.join(node, "DOOR.SYS"), "wb") as door_sys:
            door_sys.write(b"\r\n".join(lines))
        with open(os.path.join(node, "pinbod.dat"), "wb") as wall:
            for number, name in enumerate(CALLERS, start=1):
                wall.write(encode_record(name, [b"entry %d" % number, b"", b"", b"", b""]))

        caller = Caller()
        self.addCleanup(caller.close)
        environment = dict(os.environ, PINBOD_CONSOLE="none", PINBOD_COM1=caller.path)
        viewer = subprocess.Popen([package.path("usr/bin/pinview")], cwd=node, env=environment,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(stop, viewer)
        first = caller.read_until(MORE)
        for number, name in enumerate(CALLERS[:3], start=1):
            self.assertIn(name + SAYS, first)
            self.assertIn(b"entry %d" % number, first)
        caller.type(b" ")
        second = caller.read_until(NO_MORE)
        self.assertIn(CALLERS[3] + SAYS, second)
        self.assertIn(b"entry 4", second)
        caller.type(b" ")
        self.assertEqual(viewer.wait(timeout=20), 0)

    def test_man_pages_render(self):
        package = InstalledPackage(self, self.deb)
        environment = dict(os.environ, LANG="C.UTF-8", MANWIDTH="80")
        for page in MAN_PAGES:
            with self.subTest(page=page):
                result = run(["man", "--warnings", "-l", package.path("usr/share/man/" + page)],
                             env=environment)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "", "groff's warnings")
                self.assertIn("NAME", result.stdout)
                self.assertIn("DESCRIPTION", result.stdout)

    def test_removal_takes_every_file(self):
        package = InstalledPackage(self, self.deb)
        files = package.listed_files()
        self.assertIn(package.path("usr/bin/pinbod"), files)
        result = package.dpkg("-r", PACKAGE)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        left = [path for path in files if os.path.lexists(path)]
        self.assertEqual(left, [])
        self.assertNotEqual(package.dpkg("-s", PACKAGE).returncode, 0, "still known to dpkg")


if __name__ == "__main__":
    main()
