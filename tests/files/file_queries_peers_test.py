#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""quarvel-scan's questions about files against find, stat and du on one tree: names that are
not UTF-8, hidden files, brackets, hard links, symbolic links, a pipe, sparse files, files changed
days, months and years ago.

    file_queries_peers_test.py QUARVEL_SCAN"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

SCAN = None
DAY = 86400


def run(args, env=None):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    if result.returncode != 0:
        raise AssertionError("%s: exit %d: %s" % (args, result.returncode, result.stderr.decode(errors="replace")))
    return result.stdout


def records(data):
    return [r for r in data.split(b"\0") if r]


def make_tree(root):
    t = os.fsencode(root)
    now = time.time()

    def put(rel, size, days_ago=1.5, data=False):
        path = os.path.join(t, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            if data:
                f.write(b"x" * size)
            else:
                f.truncate(size)
        when = now - days_ago * DAY
        os.utime(path, (when, when))
        return path

    put(b"photos/IMG_0001.JPG", 3000, 10.2)
    put(b"photos/IMG_0002.jpg", 5000, 40.3, data=True)
    put(b"photos/img_12.jpeg", 7000, 400.1)
    put(b"photos/.hidden.jpg", 11, 2.2)
    put(b"photos/[bracket].png", 2048, 95.5)
    put(b"photos/raw/\xff\xfe-not-utf8.JPG", 99, 800.9)
    put(b"docs/report.PDF", 120000, 20.4, data=True)
    put(b"docs/notes", 10, 1.1)
    put(b"docs/.bashrc", 20, 3.3)
    put(b"docs/name.", 30, 5.5)
    put(b"docs/a..b", 40, 6.6)
    put(b"docs/archive.tar.gz", 1 << 20, 700.7)
    put(b"src/main.cpp", 1500, 0.4, data=True)
    put(b"src/deep/er/x.h", 300, 0.3)
    put(b"sparse.img", 64 << 20, 30.8)
    os.link(os.path.join(t, b"photos/IMG_0002.jpg"), os.path.join(t, b"photos/same-as-0002.jpg"))
    os.link(os.path.join(t, b"src/main.cpp"), os.path.join(t, b"src/deep/main-again.cpp"))
    os.symlink(b"../photos", os.path.join(t, b"docs/link.jpg"))
    os.mkfifo(os.path.join(t, b"docs/pipe.jpg"))


class FileQueries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.temp.name, "tree")
        os.mkdir(cls.root)
        make_tree(cls.root)
        cls.troot = os.fsencode(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def find(self, *tests):
        """find's entries below the root that are not folders, with the size a scan gives them."""
        out = run(["find", self.troot, "-mindepth", "1", "!", "-type", "d", *tests, "-print0"],
                  env=dict(os.environ, LC_ALL="C.UTF-8"))
        found = {}
        for path in records(out):
            st = os.lstat(path)
            found[path] = st.st_size if os.path.isfile(path) and not os.path.islink(path) else 0
        return found

    def quarvel(self, *args):
        out = run([SCAN, *args, "--null", self.troot])
        found = {}
        for record in records(out):
            size, path = record.split(b"\t", 1)
            found[path] = int(size)
        return found

    def test_find_matches_as_find_does(self):
        cases = [
            (["*.jpg"], ["-name", "*.jpg"]),
            (["*"], ["-name", "*"]),
            ([".*"], ["-name", ".*"]),
            (["IMG_????.*"], ["-name", "IMG_????.*"]),
            (["[[]*"], ["-name", "[[]*"]),
            (["*.jpg", "-i"], ["-iname", "*.jpg"]),
            (["*\xff*".encode("latin-1").decode("utf-8", "surrogateescape")], ["-name", b"*\xff*"]),
            (["photos/*", "--whole-path"], ["-path", self.troot + b"/photos/*"]),
            (["*/er/*", "--whole-path", "-i"], ["-ipath", self.troot + b"/*/ER/*"]),
            ([r"img_[0-9]+\.(jpg|jpeg)", "--regex", "-i"],
             ["-regextype", "posix-extended", "-iregex", rb".*/img_[0-9]+\.(jpg|jpeg)"]),
            ([r"[^.]+", "--regex"], ["-regextype", "posix-extended", "-regex", rb".*/[^./]+"]),
        ]
        for ours, theirs in cases:
            with self.subTest(ours=ours):
                pattern = os.fsencode(ours[0])
                self.assertEqual(self.quarvel("--find", pattern, *ours[1:]), self.find(*theirs))

    def test_find_orders_biggest_first_and_keeps_the_top(self):
        out = run([SCAN, "--find", "*", self.troot])
        sizes = [int(line.split(b"\t", 1)[0]) for line in out.splitlines()]
        self.assertEqual(sizes, sorted(sizes, reverse=True))
        top = run([SCAN, "--find", "*", "--top", "3", self.troot]).splitlines()
        self.assertEqual(top, out.splitlines()[:3])

    def test_filters_as_find_tests_them(self):
        cases = [
            (["--larger-than", "2K"], ["-size", "+2048c"]),
            (["--larger-than", "0"], ["-size", "+0c"]),
            (["--older-than", "30"], ["-mmin", "+%d" % (30 * 24 * 60)]),
            (["--newer-than", "7"], ["-mmin", "-%d" % (7 * 24 * 60)]),
            (["--type", "jpg,PDF"], ["-type", "f", "(", "-iname", "*?.jpg", "-o", "-iname", "*?.pdf", ")"]),
        ]
        for ours, theirs in cases:
            with self.subTest(ours=ours):
                expected = self.find(*theirs)
                if ours[0] == "--larger-than":  # links and pipes weigh nothing in a scan
                    expected = {p: s for p, s in expected.items() if s > int(theirs[1][1:-1])}
                self.assertEqual(self.quarvel("--find", "*", *ours), expected)

    def extensions(self):
        """(extension, size, mtime) of every regular file, by the program's rule."""
        for path in self.find("-type", "f"):
            name = os.path.basename(path)
            dot = name.rfind(b".")
            ext = name[dot + 1:].lower() if 0 < dot < len(name) - 1 else b""
            st = os.lstat(path)
            yield ext, st.st_size, st.st_mtime

    def test_types_list_every_extension(self):
        expected = {}
        for ext, size, _ in self.extensions():
            files, total = expected.get(ext, (0, 0))
            expected[ext] = (files + 1, total + size)
        out = run([SCAN, "--types", "--list", self.troot])
        got = {}
        for line in out.splitlines():
            size, files, ext = line.split(b"\t", 2)
            got[ext] = (int(files), int(size))
        self.assertEqual(got, expected)
        self.assertIn(b"gz", got)
        self.assertNotIn(b"bashrc", got)

    def test_ages_list_every_local_month(self):
        expected = {}
        for _, size, mtime in self.extensions():
            month = time.strftime("%Y-%m", time.localtime(mtime)).encode()
            files, total = expected.get(month, (0, 0))
            expected[month] = (files + 1, total + size)
        out = run([SCAN, "--ages", "--list", self.troot])
        got = {}
        for line in out.splitlines():
            size, files, month = line.split(b"\t", 2)
            got[month] = (int(files), int(size))
        self.assertEqual(got, expected)

    def test_disk_usage_totals_are_dus(self):
        out = run(["du", "-B1", "-x", "-0", self.troot])
        du = {}
        for record in records(out):
            size, path = record.split(b"\t", 1)
            du[path] = int(size)
        ours = self.quarvel("--disk-usage", "--list")
        # The hard links lie in one folder and below its sibling: the start's total counts each once.
        self.assertEqual(ours[self.troot], du[self.troot])
        for folder in (b"/photos", b"/docs"):
            self.assertEqual(ours[self.troot + folder], du[self.troot + folder])
        # The sparse file counts the little it holds, not its length.
        length = sum(os.lstat(os.path.join(d, f)).st_size for d, _, fs in os.walk(self.troot) for f in fs)
        self.assertLess(ours[self.troot], length // 2)


if __name__ == "__main__":
    SCAN = sys.argv.pop(1)
    unittest.main()
