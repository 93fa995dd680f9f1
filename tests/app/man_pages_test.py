#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The man pages and --help cannot drift apart: every option that a program's --help lists under
"Options:" is listed in its man page's OPTIONS section and the other way round. --help and --version run
without a display, as a desktop program's must. Each page renders without a warning from man.

Usage: man_pages_test.py QUARVEL QUARVEL_SCAN MAN_FOLDER
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*|--)(?![\w-])")


def without_display():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def run(args, env=None):
    return subprocess.run(args, capture_output=True, text=True, env=env or without_display(), timeout=60)


def help_options(text):
    """Options that the help text's "Options:" part lists: the terms of lines indented by exactly
    two spaces ("  -h, --help  print ..."), not options of other commands named in the prose."""
    part = text.split("\nOptions:\n", 1)
    if len(part) != 2:
        return None
    found = set()
    for line in part[1].splitlines():
        term = re.match(r"^  (-\S.*?)(?:  |$)", line)
        if term:
            found.update(OPTION.findall(term.group(1)))
    return found


def man_options(source):
    """Options that the man page's OPTIONS section lists: the tag lines after ".TP" (roff's \\- is
    a dash)."""
    match = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH )", source, re.S | re.M)
    if not match:
        return None
    found = set()
    for tag in re.findall(r"^\.TP\n(.*)$", match.group(1), re.M):
        found.update(OPTION.findall(re.sub(r"\\f[BIRP]", "", tag).replace("\\-", "-")))
    return found


def main():
    quarvel, quarvel_scan, man_folder = sys.argv[1:4]
    failures = []

    for program in (quarvel, quarvel_scan):
        name = os.path.basename(program)
        shown = run([program, "--help"])
        if shown.returncode != 0 or not shown.stdout.startswith("Usage: " + name):
            failures.append(f"{name} --help without a display: exit {shown.returncode}, {shown.stderr!r}")
            continue
        page_path = os.path.join(man_folder, name + ".1")
        with open(page_path, encoding="utf-8") as page:
            in_page = man_options(page.read())
        in_help = help_options(shown.stdout)
        if in_page is None or in_help is None:
            failures.append(f"{name}: no OPTIONS section in the man page or no 'Options:' in --help")
        else:
            if in_help - in_page:
                failures.append(f"{name}: in --help, not in the man page: {sorted(in_help - in_page)}")
            if in_page - in_help:
                failures.append(f"{name}: in the man page, not in --help: {sorted(in_page - in_help)}")

        rendered = subprocess.run(["man", "--warnings", "-l", page_path], capture_output=True, text=True,
                                  env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"), timeout=60)
        if rendered.returncode != 0 or rendered.stderr.strip():
            failures.append(f"{name}.1 renders with warnings: {rendered.stderr.strip()}")

    version = run([quarvel, "--version"])
    if version.returncode != 0 or not re.fullmatch(r"quarvel \d+\.\d+\.\d+\n", version.stdout):
        failures.append(f"quarvel --version without a display: exit {version.returncode}, {version.stdout!r}")
    # Unknown options are told apart from Qt's own once Qt has taken those: this one needs a screen.
    wrong = run([quarvel, "--no-such-option"], dict(without_display(), QT_QPA_PLATFORM="offscreen"))
    if wrong.returncode != 2 or "--no-such-option" not in wrong.stderr:
        failures.append(f"quarvel --no-such-option: exit {wrong.returncode}, {wrong.stderr!r}")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
