#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""quarvel-scan --export against the real ncdu and gdu, on a tree with the awkward cases: hidden
files, names that are not UTF-8 or hold control characters, hard links, symbolic links, a pipe,
an unreadable folder, a path longer than 4096 bytes and (as root) another file system mounted
below.

    exchange_peers_test.py QUARVEL_SCAN

As root the tools run as the user nobody, so that the unreadable folder is unreadable."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCAN = None
AS_ROOT = os.geteuid() == 0
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if AS_ROOT else []


def run(args, **kwargs):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s: exit %d: %s" % (args, result.returncode, result.stderr.decode(errors="replace")))
    return result


def parse(data):
    """The export's JSON; names that are not UTF-8 come back as lone surrogates."""
    return json.loads(data.decode("utf-8", "surrogateescape"))


def norm(node):
    """A folder or file as a comparable value: its fields but the volatile ones, and the
    folder's entries by name (the order of a listing is no part of the content)."""
    if isinstance(node, list):
        head = norm(node[0])
        return head + (tuple(sorted((norm(child) for child in node[1:]), key=repr)),)
    fields = {k: v for k, v in node.items() if k not in ("dev", "mtime")}  # the peers write no times without -e
    return (tuple(sorted(fields.items())),)


def tree_of(document):
    assert document[0] == 1 and document[1] >= 2, document[:2]
    assert len(document) == 4
    return norm(document[3])


def make_tree(root):
    """The awkward tree in root (root itself mode 0755 so that nobody may read it)."""
    os.chmod(root, 0o755)
    t = os.fsencode(root)

    def p(*names):
        return os.path.join(t, *names)

    os.makedirs(p(b"sub", b".hidden"))
    with open(p(b"a"), "wb") as f:
        f.write(b"hello")
    os.link(p(b"a"), p(b"sub", b"hl"))
    os.link(p(b"a"), p(b"a2"))
    with open(p(b"bad\xff\x01\"\\name"), "wb") as f:
        f.write(b"x" * 3000)
    with open(p(b"new\nline\t\x7f"), "wb") as f:
        f.write(b"12")
    with open(p(b"\xc3\xa9t\xc3\xa9"), "wb") as f:
        f.write(b"")
    with open(p(b"sub", b".hidden", b".dot"), "wb") as f:
        f.write(b"y" * 70000)
    with open(p(b"sparse"), "wb") as f:
        f.truncate(1 << 20)
    os.symlink(b"a", p(b"link-to-file"))
    os.symlink(b"sub", p(b"link-to-folder"))
    os.mkfifo(p(b"pipe"))
    os.makedirs(p(b"locked", b"inner"))
    with open(p(b"locked", b"inner", b"f"), "wb") as f:
        f.write(b"z" * 10)
    os.chmod(p(b"locked"), 0o000)
    # A path longer than 4096 bytes, and deeper than the levels whose folders the export keeps
    # open: 80 levels of 60-byte names, each with files beside the next level.
    fd = os.open(t, os.O_RDONLY | os.O_DIRECTORY)
    for level in range(80):
        name = (b"%03d" % level) + b"d" * 57
        os.mkdir(name, dir_fd=fd)
        for extra in (b"x", b"y"):
            f = os.open(extra + b"%03d" % level, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.write(f, extra * (level + 1))
            os.close(f)
        sub = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = sub
    bottom = os.open(b"deep-file", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
    os.write(bottom, b"d" * 123)
    os.close(bottom)
    os.close(fd)


def gdu_total(path):
    out = run(NOBODY + ["gdu", "--no-progress", "-n", "-s", "-a", "--no-prefix", "-f", path],
              cwd="/").stdout
    return int(out.split()[0])


class ExportAgainstPeers(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="quarvel-exchange-")
        os.chmod(self.base, 0o755)
        self.tree = os.path.join(self.base, "tree")
        os.mkdir(self.tree)
        self.env = dict(os.environ, HOME=self.base)

    def tearDown(self):
        # chmod and rm walk by descriptors: the deep path is no trouble for them.
        subprocess.run(["chmod", "-R", "u+rwx", self.base], check=True)
        subprocess.run(["rm", "-rf", self.base], check=True)

    def out(self, name):
        return os.path.join(self.base, name)

    def export(self, *extra):
        path = self.out("quarvel.json")
        result = subprocess.run(NOBODY + [SCAN, "--export", path, *extra, self.tree], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def ncdu_export(self, args, name):
        path = self.out(name)
        run(NOBODY + ["ncdu", "--ignore-config", "-0", "-x", *args, "-o", path], env=self.env, cwd="/")
        with open(path, "rb") as f:
            return parse(f.read())

    def test_awkward_tree_matches_ncdu_and_gdu(self):
        make_tree(self.tree)
        os.chmod(self.base, 0o777)  # nobody writes the exports here
        ours_path = self.export()
        with open(ours_path, "rb") as f:
            data = f.read()
        self.assertIn(b"bad\xff\\u0001\\\"\\\\name", data)  # raw byte, escapes as ncdu writes them
        ours = parse(data)
        self.assertEqual(ours[2]["progname"], "quarvel")
        theirs = self.ncdu_export([self.tree], "ncdu.json")
        self.assertEqual(tree_of(ours), tree_of(theirs))
        # ncdu reads ours and writes back the same tree.
        again = self.ncdu_export(["-f", ours_path], "again.json")
        self.assertEqual(tree_of(ours), tree_of(again))
        # gdu reads ours and finds the same total as in ncdu's.
        self.assertEqual(gdu_total(ours_path), gdu_total(self.out("ncdu.json")))
        # With no memory for the record of the files, it goes through a scratch file beside the
        # export (which vanishes), and the export is the same.
        limited = self.export("--memory-limit", "0")
        with open(limited, "rb") as f:
            self.assertEqual(tree_of(parse(f.read())), tree_of(theirs))
        self.assertEqual(sorted(os.listdir(self.base)), ["again.json", "ncdu.json", "quarvel.json", "tree"])
        if AS_ROOT:
            text = json.dumps(ours)
            self.assertIn('"read_error": true', text)

    def test_rules_in_the_header_leave_the_peers_reading(self):
        # The scan rules go into the header, where ncdu and gdu pass over what they do not know.
        make_tree(self.tree)
        os.makedirs(os.path.join(self.tree, "obj"))
        with open(os.path.join(self.tree, "obj", "x.o"), "wb") as f:
            f.write(b"o" * 5000)
        os.chmod(self.base, 0o777)
        ours_path = self.export("--exclude-hidden", "--exclude", "*.o", "--exclude", "50% \"q\"")
        with open(ours_path, "rb") as f:
            ours = parse(f.read())
        self.assertEqual(ours[2]["quarvel_scan_rules"], ["pattern:1:*.o", "pattern:1:50%25 \"q\"", "hidden:1"])
        again = self.ncdu_export(["-f", ours_path], "again.json")
        self.assertEqual(tree_of(ours), tree_of(again))
        self.assertNotIn("quarvel_scan_rules", again[2])
        # gdu counts what the export counts: the tree without the hidden files and the object file.
        with_rules = gdu_total(ours_path)
        self.assertEqual(with_rules, gdu_total(self.export()) - 70000 - 5000)

    def test_standard_output_and_errors(self):
        with open(os.path.join(self.tree, "f"), "wb") as f:
            f.write(b"abc")
        out = run([SCAN, "--export", "-", self.tree]).stdout
        document = parse(out)
        self.assertEqual(document[3][0]["name"], os.path.realpath(self.tree))
        self.assertEqual((document[3][1]["name"], document[3][1]["asize"]), ("f", 3))
        missing = subprocess.run([SCAN, "--export", "-", self.out("missing")], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        self.assertEqual((missing.returncode, missing.stdout), (1, b""))
        os.symlink(self.tree, self.out("link"))
        link = subprocess.run([SCAN, "--export", self.out("l.json"), self.out("link")],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(link.returncode, 1)
        self.assertFalse(os.path.exists(self.out("l.json")))
        bad = subprocess.run([SCAN, "--export", "-", "--min-size", "5", self.tree], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        self.assertEqual(bad.returncode, 2)
        for args in (["--export", "-", "--memory-limit", "5Q"], ["--memory-limit", "1G"]):
            refused = subprocess.run([SCAN, *args, self.tree], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual((refused.returncode, refused.stdout), (2, b""), args)
            self.assertIn(b"--memory-limit", refused.stderr)
        # On standard output the scratch file goes to TMPDIR.
        scratch = self.out("scratch")
        os.mkdir(scratch)
        limited = run([SCAN, "--export", "-", "--memory-limit", "0", self.tree],
                      env=dict(os.environ, TMPDIR=scratch)).stdout
        self.assertEqual(tree_of(parse(limited)), tree_of(document))
        self.assertEqual(os.listdir(scratch), [])

    def test_export_is_compressed_as_the_file_name_asks(self):
        with open(os.path.join(self.tree, "f"), "wb") as f:
            f.write(b"abc")
        plain = parse(run([SCAN, "--export", "-", self.tree]).stdout)
        for name, magic, tool in (("q.json.gz", b"\x1f\x8b", "gzip"), ("q.json.zst", b"\x28\xb5\x2f\xfd", "zstd")):
            with self.subTest(name=name):
                path = self.out(name)
                run([SCAN, "--export", path, self.tree])
                with open(path, "rb") as f:
                    self.assertEqual(f.read(len(magic)), magic)
                self.assertEqual(tree_of(parse(run([tool, "-dc", path]).stdout)), tree_of(plain))
                self.assertEqual(self.folder_list(["--import", path], 0), self.folder_list([self.tree], 0))

    def folder_list(self, args, min_size, stdin=None):
        """(total, folder) pairs of --list --null, the folders at and below the tree only."""
        out = run(NOBODY + [SCAN, "--list", "--null", "--min-size", str(min_size), *args], env=self.env,
                  stdin=stdin).stdout
        root = os.fsencode(os.path.realpath(self.tree))
        pairs = [tuple(line.split(b"\t", 1)) for line in out.split(b"\0") if line]
        return [(size, path) for size, path in pairs if path == root or path.startswith(root + b"/")]

    def test_import_lists_what_a_scan_lists(self):
        make_tree(self.tree)
        os.chmod(self.base, 0o777)
        ours = self.export()
        self.ncdu_export([self.tree], "ncdu.json")
        run(["gzip", "-k", ours])
        run(["zstd", "-q", self.out("ncdu.json")])

        def utf8(pairs):  # gdu writes U+FFFD for what is not UTF-8
            return [(s, p.decode("utf-8", "replace").encode()) for s, p in pairs]

        for min_size in (0, 100):
            with self.subTest(min_size=min_size):
                scan = self.folder_list([self.tree], min_size)
                self.assertIn(b"123", [size for size, _ in scan])  # the file below 4096 bytes of path
                self.assertEqual(self.folder_list(["--import", ours], min_size), scan)
                self.assertEqual(self.folder_list(["--import", self.out("ncdu.json")], min_size), scan)
                with open(ours + ".gz", "rb") as f:
                    self.assertEqual(self.folder_list(["--import", "-"], min_size, stdin=f), scan)
                self.assertEqual(self.folder_list(["--import", self.out("ncdu.json.zst")], min_size), scan)
        # gdu stops at paths longer than 4096 bytes: it gets the tree without them.
        run(["rm", "-rf", os.path.join(self.tree, "000" + "d" * 57)])
        gdu = self.out("gdu.json")
        run(NOBODY + ["gdu", "--no-progress", "-n", "-x", "-o", gdu, self.tree], env=self.env, cwd="/")
        for min_size in (0, 100):
            with self.subTest(gdu=True, min_size=min_size):
                scan = self.folder_list([self.tree], min_size)
                self.assertEqual(utf8(self.folder_list(["--import", gdu], min_size)), utf8(scan))

    @unittest.skipUnless(AS_ROOT and shutil.which("unshare"), "mounts need root")
    def test_other_file_system_is_excluded(self):
        os.makedirs(os.path.join(self.tree, "mnt"))
        with open(os.path.join(self.tree, "f"), "wb") as f:
            f.write(b"abc")
        script = ('mount -t tmpfs none "$1/mnt" && echo x > "$1/mnt/inside" && '
                  '"$2" --export "$3" "$1" && ncdu --ignore-config -0 -x -o "$4" "$1"')
        run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", self.tree, SCAN,
             self.out("q.json"), self.out("n.json")], env=self.env)
        with open(self.out("q.json"), "rb") as f:
            ours = parse(f.read())
        with open(self.out("n.json"), "rb") as f:
            theirs = parse(f.read())
        self.assertEqual(tree_of(ours), tree_of(theirs))
        mnt = [node for node in ours[3][1:] if isinstance(node, list)]
        self.assertEqual([(m[0]["name"], m[0]["excluded"], len(m)) for m in mnt], [("mnt", "othfs", 1)])


if __name__ == "__main__":
    SCAN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
