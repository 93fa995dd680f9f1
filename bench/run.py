#!/usr/bin/env python3
"""Benchmark quarvel-scan against du, ncdu, gdu and a minimal reference walker on generated trees.

    python3 bench/run.py [--trees 1m,flat,comb,chain] [--rounds 7] [--base /tmp/quarvel-bench]
                         [--binary build/bin/quarvel-scan] [--mktree PATH]
                         [--previous OTHER/quarvel-scan] [--peers du,ncdu,gdu,refwalk,rules | --peers none]

Trees (made once and kept under --base): 200k and 1m (mixed shape, below); flat (one folder of
1,000,000 files); comb (10,000 levels, each with a file, a leaf folder holding a file and the
next level, so that every level has a folder waiting while the walk is deep); chain (10,000
nested folders of 20-byte names, one file at the bottom).

For every tree (N files, seed 42, shape mixed, made once by mktree.py and kept under --base):
  1. checks quarvel-scan's result against the generator's figures: every folder's total from the
     manifest (--list --null) and the start's total for each size limit mktree reports;
  2. warms the cache with one untimed run of every tool;
  3. runs the tools alternately, --rounds times (paired: each round runs every tool once, in an
     order that rotates), measuring wall time and peak memory (ru_maxrss of that one process);
  4. prints the median wall time, the fastest, the median CPU time (user + system, all threads),
     the peak memory, the ratio of quarvel-scan's median
     to each peer's, the median of the per-round ratios, and the load average around the runs.

What the peers count: du --apparent-size adds the sizes of folders and links as well; ncdu and
gdu print no exact total here. Their numbers are shown, not checked. refwalk (bench/refwalk.cpp,
built here) is the least a two-thread scan must do: openat, getdents64 and fstatat, no totals.
Targets (median of the paired ratios): on the 1m tree at most 0.55 times du's and ncdu's wall time
and 1.03 times refwalk's, peak memory at most 75 MiB (the scan keeps every file: about 37 bytes a
file above the 33.5 MiB of folder totals alone); on flat at most 0.75 times du's; on comb at
most 2 times du's; on chain peak memory at most 64 MiB. quarvel-scan walks with one thread per
core (two at least): on a busy machine its wall time says less than on a quiet one, which is why
the load average is printed with each table.
Missing peers are installed with apt-get when run as root.

"rules" (a peer of the 1m tree) is quarvel-scan with 21 scan rules: the 20 patterns of
bench/scan_rules.txt (-X; of the usual shapes: node_modules, *.obj, build/tmp, .cache, *.pyc, ...,
none of which matches in the generated tree, so that nothing is spared and the figure is what the
rules cost) and --exclude-caches. Its cost is the median of the paired per-round ratios
rules / quarvel-scan; target at most 1.03.

--previous runs a second quarvel-scan (built from an earlier commit) in the same paired rounds, as
the tool "previous", and prints the median of the per-round ratios new / previous: the cost of a
change to the walk, measured on the same machine at the same moment. --peers limits the other
tools (targets that need a missing peer are reported as not measured).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TREES = {"200k": 200_000, "1m": 1_000_000}
SHAPES = ("flat", "comb", "chain")
SEED = "42"
SHAPE = "mixed"
FLAT_FILES = 1_000_000
DEPTH = 10_000
# (tree, what, limit): what is "du", "ncdu", "refwalk" (ratio of medians' paired ratios) or "peak".
TARGETS = [("1m", "du", 0.55), ("1m", "ncdu", 0.55), ("1m", "refwalk", 1.03), ("1m", "peak", 75), ("1m", "rules-cost", 1.03),
           ("flat", "du", 0.75), ("comb", "du", 2.0), ("chain", "peak", 64)]


def default_mktree():
    shared = os.path.join(REPO, "..", "shared", "bench", "mktree.py")
    return shared if os.path.exists(shared) else os.path.join(HERE, "mktree.py")


def ensure_peers(peers):
    wanted = {"du": "coreutils", "ncdu": "ncdu", "gdu": "gdu", "/usr/bin/time": "time"}
    missing = [pkg for tool, pkg in wanted.items()
               if (tool in peers or tool in ("du", "/usr/bin/time")) and shutil.which(tool) is None]
    if missing:
        if os.geteuid() != 0:
            sys.exit(f"bench: missing {', '.join(missing)}; install them (apt-get install {' '.join(missing)})")
        subprocess.run(["apt-get", "update", "-qq"], check=True)
        subprocess.run(["apt-get", "install", "-y", "-qq", *missing], check=True)


def read_figures(path):
    figures = {}
    with open(path) as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep and value.lstrip("-").isdigit():
                figures[key] = int(value)
    return figures


def make_tree(base, name, files, mktree):
    tree = os.path.join(base, f"t{name}")
    figures_path = os.path.join(base, f"t{name}.figures")
    manifest = os.path.join(base, f"t{name}.manifest")
    if os.path.exists(figures_path) and os.path.exists(manifest):
        return tree, read_figures(figures_path), manifest
    if os.path.exists(tree):
        shutil.rmtree(tree)
    vfs = os.statvfs(base)
    if vfs.f_favail < files * 1.3:
        sys.exit(f"bench: {base} has {vfs.f_favail} free inodes, {int(files * 1.3)} needed")
    print(f"bench: building {tree} ({files} files) ...", flush=True)
    with open(figures_path + ".part", "w") as out:
        subprocess.run([sys.executable, mktree, tree, "--files", str(files), "--seed", SEED,
                        "--shape", SHAPE, "--manifest", manifest], stdout=out, check=True)
    os.rename(figures_path + ".part", figures_path)
    return tree, read_figures(figures_path), manifest


def make_shape(base, name):
    """The flat, comb and chain trees, with their exact total (sum of the files' lengths)."""
    tree = os.path.join(base, f"t{name}")
    done = os.path.join(base, f"t{name}.total")
    if os.path.exists(done):
        with open(done) as f:
            return tree, int(f.read())
    if os.path.exists(tree):
        shutil.rmtree(tree)
    print(f"bench: building {tree} ...", flush=True)
    os.makedirs(tree)
    total = 0

    def make_file(dfd, fname, size):
        fd = os.open(fname, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644, dir_fd=dfd)
        os.ftruncate(fd, size)
        os.close(fd)
        return size

    fd = os.open(tree, os.O_RDONLY | os.O_DIRECTORY)
    if name == "flat":
        for i in range(FLAT_FILES):
            total += make_file(fd, f"file-{i:07d}.dat", (i * 7919) % 100_000 + 1)
    else:
        for level in range(DEPTH):
            sub = "next" if name == "comb" else f"level-{level:014d}"  # 20 bytes
            if name == "comb":
                total += make_file(fd, "f", 1000)
                os.mkdir("leaf", dir_fd=fd)
                leaf = os.open("leaf", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
                total += make_file(leaf, "g", 10)
                os.close(leaf)
            os.mkdir(sub, dir_fd=fd)
            nxt = os.open(sub, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = nxt
        if name == "chain":
            total += make_file(fd, "bottom", 12345)
    os.close(fd)
    with open(done, "w") as f:
        f.write(str(total))
    return tree, total


def start_total(binary, tree):
    """quarvel-scan's exact total of tree: its --list record, read without taking in the keys of
    the whole tree (they come after it)."""
    root = os.path.abspath(tree).encode()
    proc = subprocess.Popen([binary, "--list", "--null", tree], stdout=subprocess.PIPE)
    pending = b""
    total = None
    while total is None:
        chunk = proc.stdout.read(65536)
        if not chunk:
            break
        pending += chunk
        *records, pending = pending.split(b"\0")
        for record in records:
            size, _, key = record.partition(b"\t")
            if key == root:
                total = int(size)
                break
    proc.kill()
    proc.wait()
    return total


def build_refwalk(base):
    out = os.path.join(base, "refwalk")
    source = os.path.join(HERE, "refwalk.cpp")
    if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(source):
        subprocess.run(["c++", "-O2", "-std=c++20", "-pthread", source, "-o", out], check=True)
    return out


TIME = "/usr/bin/time"


def run_once(argv, scratch):
    """Wall time in seconds, peak RSS in KiB and CPU seconds (user + system) of one run.

    The peak comes from /usr/bin/time (GNU time, %M): a child forked from this Python process
    would report Python's own memory as its peak, since the high-water mark survives exec."""
    report = os.path.join(scratch, "time.out")
    start = time.perf_counter()
    done = subprocess.run([TIME, "-f", "%M %U %S", "-o", report, *argv], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"bench: {' '.join(argv)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    with open(report) as f:
        peak, user, system = f.read().split()[-3:]
    return wall, int(peak), float(user) + float(system)


def check_totals(binary, tree, figures, manifest):
    """quarvel-scan's folder totals against the manifest, and its start totals per limit."""
    root = os.path.abspath(tree).encode()
    out = subprocess.run([binary, "--list", "--null", tree], stdout=subprocess.PIPE, check=True).stdout
    got = {}
    for record in out.split(b"\0"):
        if record:
            size, _, key = record.partition(b"\t")
            got[key] = int(size)
    expected = {}
    with open(manifest, "rb") as f:
        for line in f.read().split(b"\n"):
            if not line:
                continue
            size, _, rest = line.partition(b"\t")
            rel = rest.partition(b"\t")[2]
            rel = rel[2:] if rel.startswith(b"./") else rel
            if int(size) > 0:
                expected[root if rel == b"." else root + b"/" + rel] = int(size)
    # The folders above the tree, up to the root of its file system, carry its total.
    above, device = root, os.stat(root).st_dev
    while above != b"/" and root in expected:
        above = os.path.dirname(above)
        if os.stat(above).st_dev != device:
            break
        expected[above] = expected[root]
    wrong = [k for k in expected if got.get(k) != expected[k]]
    extra = [k for k in got if k not in expected]
    problems = []
    if wrong or extra:
        problems.append(f"{len(wrong)} folder totals differ from the manifest, {len(extra)} unexpected keys"
                        + (f" (e.g. {(wrong or extra)[0]!r})" if wrong or extra else ""))
    for key, value in figures.items():
        if key.startswith("file_bytes_gt_"):
            limit = key[len("file_bytes_gt_"):]
            out = subprocess.run([binary, "--list", "--null", "--min-size", limit, tree],
                                 stdout=subprocess.PIPE, check=True).stdout
            total = 0
            for record in out.split(b"\0"):
                size, _, k = record.partition(b"\t")
                if k == root:
                    total = int(size)
            if total != value:
                problems.append(f"limit {limit}: total {total}, expected {value}")
    return len(got), problems


def select(tools, peers):
    """quarvel-scan, previous, and the peers asked for."""
    return {n: argv for n, argv in tools.items() if n in ("quarvel-scan", "previous") or peers is None or n in peers}


def measure(tools, rounds, scratch):
    """Paired rounds: every tool once per round, in an order that rotates."""
    names = list(tools)
    for argv in tools.values():  # warm the cache
        run_once(argv, scratch)
    walls = {n: [] for n in names}
    rss = {n: [] for n in names}
    cpu = {n: [] for n in names}
    load_before = os.getloadavg()
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for n in order:
            wall, peak, seconds = run_once(tools[n], scratch)
            walls[n].append(wall)
            rss[n].append(peak)
            cpu[n].append(seconds)
    load_after = os.getloadavg()
    print(f"{rounds} paired rounds, load average before {load_before[0]:.2f}, after {load_after[0]:.2f} "
          f"({os.cpu_count()} CPUs)")
    print(f"{'tool':<14}{'median s':>10}{'min s':>9}{'cpu s':>8}{'peak MiB':>10}{'q/tool':>9}{'paired':>9}")
    q = statistics.median(walls["quarvel-scan"])
    paired = {}
    for n in names:
        med = statistics.median(walls[n])
        if n == "quarvel-scan":
            ratio = pair = ""
        else:
            paired[n] = statistics.median(x / y for x, y in zip(walls["quarvel-scan"], walls[n]))
            ratio, pair = f"{q / med:.2f}", f"{paired[n]:.2f}"
        print(f"{n:<14}{med:>10.3f}{min(walls[n]):>9.3f}{statistics.median(cpu[n]):>8.2f}"
              f"{max(rss[n]) / 1024:>10.1f}{ratio:>9}{pair:>9}")
    if "rules" in names:
        paired["rules-cost"] = statistics.median(x / y for x, y in zip(walls["rules"], walls["quarvel-scan"]))
    if "previous" in names:
        # CPU time (all threads) moves less than wall time when other work shares the machine.
        paired["previous-cpu"] = statistics.median(x / y for x, y in zip(cpu["quarvel-scan"], cpu["previous"]))
    paired["peak"] = max(rss["quarvel-scan"]) / 1024
    paired["load"] = (load_before[0] + load_after[0]) / 2
    return paired


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--trees", default="1m,flat,comb,chain")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--base", default="/tmp/quarvel-bench")
    ap.add_argument("--binary", default=os.path.join(REPO, "build", "bin", "quarvel-scan"))
    ap.add_argument("--mktree", default=default_mktree())
    ap.add_argument("--previous", help="another quarvel-scan to compare with, run in the same rounds")
    ap.add_argument("--peers", default="du,ncdu,gdu,refwalk,rules", help="peers to run, or 'none'")
    a = ap.parse_args()
    peers = set() if a.peers == "none" else set(a.peers.split(","))
    if a.previous and not os.access(a.previous, os.X_OK):
        sys.exit(f"bench: {a.previous} not found")

    if not os.access(a.binary, os.X_OK):
        sys.exit(f"bench: {a.binary} not found; build it first (cmake --build build --target quarvel-scan)")
    ensure_peers(peers)
    os.makedirs(a.base, exist_ok=True)
    refwalk = build_refwalk(a.base)
    failed = False
    figures_by_tree = {}

    for name in a.trees.split(","):
        if name in SHAPES:
            tree, total = make_shape(a.base, name)
            got = start_total(a.binary, tree)
            print(f"\n== tree {tree}: shape {name}, {total} bytes in files")
            print("totals: " + ("quarvel-scan's total agrees" if got == total else f"MISMATCH: {got} against {total}"))
            failed |= got != total
            tools = {"quarvel-scan": [a.binary, "--top", "0", tree],
                     "du": ["du", "-s", "--apparent-size", "-B1", "-x", tree]}
            if name == "flat":
                tools["ncdu"] = ["ncdu", "-0", "-x", "-o", "/dev/null", tree]
                tools["refwalk"] = [refwalk, tree]
            if a.previous:
                tools["previous"] = [a.previous, "--top", "0", tree]
            figures_by_tree[name] = measure(select(tools, peers), a.rounds, a.base)
            continue
        files = TREES[name]
        tree, figures, manifest = make_tree(a.base, name, files, a.mktree)
        keys, problems = check_totals(a.binary, tree, figures, manifest)
        print(f"\n== tree {tree}: {figures.get('files')} files, {figures.get('dirs')} folders, "
              f"file_bytes={figures.get('file_bytes')}, seed {SEED}, shape {SHAPE}")
        print(f"totals: {keys} keys; " + ("all agree with the manifest and the limits "
              + ", ".join(k[len('file_bytes_gt_'):] for k in figures if k.startswith('file_bytes_gt_'))
              if not problems else "MISMATCH: " + "; ".join(problems)))
        failed |= bool(problems)
        du_total = subprocess.run(["du", "-s", "--apparent-size", "-B1", "-x", tree], stdout=subprocess.PIPE,
                                  text=True, check=True).stdout.split()[0]
        print(f"du's total (folders and links included): {du_total}")
        tools = {
            "quarvel-scan": [a.binary, tree],
            "du": ["du", "-s", "--apparent-size", "-B1", "-x", tree],
            "ncdu": ["ncdu", "-0", "-x", "-o", "/dev/null", tree],
            "gdu": ["gdu", "-n", "-x", "-p", "-s", "-a", tree],
            "refwalk": [refwalk, tree],
            "rules": [a.binary, "-X", os.path.join(HERE, "scan_rules.txt"), "--exclude-caches", tree],
        }
        if a.previous:
            tools["previous"] = [a.previous, tree]
        figures_by_tree[name] = measure(select(tools, peers), a.rounds, a.base)

    if a.previous:
        print(f"\nagainst the previous binary ({a.previous}), median of the paired per-round ratios:")
        for tree, figures in figures_by_tree.items():
            print(f"  {tree:<6}new / previous: wall {figures['previous']:.3f}, cpu {figures['previous-cpu']:.3f}"
                  f"  (load {figures['load']:.2f})")

    print("\ntargets (quarvel-scan; ratios are medians of the paired per-round ratios):")
    for tree, what, limit in TARGETS:
        got = figures_by_tree.get(tree, {}).get(what)
        if got is None:
            print(f"  {tree:<6}{what:<9} target {'<=':>2} {limit:<6} not measured (tree or peer not run)")
            continue
        ok = got <= limit
        failed |= not ok
        unit = " MiB" if what == "peak" else " x"
        print(f"  {tree:<6}{what:<9} {got:8.2f}{unit}  target <= {limit}{unit}  {'met' if ok else 'NOT met'}"
              f"  (load {figures_by_tree[tree]['load']:.2f})")

    print("\nresult:", "targets NOT met or totals wrong" if failed else "all targets met, totals agree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
