#!/usr/bin/env python3
"""Times quarvel-scan --export and --import against a plain scan of the same tree.

    python3 bench/exchange_bench.py [--binary build/bin/quarvel-scan] [--tree /tmp/quarvel-bench/t1m]
                                    [--rounds 5]

Runs, alternately in each round, a plain scan (quarvel-scan --quiet PATH), the export of PATH to
a file, and the import of that file (--top 10); prints for each the median wall time and the peak
memory (ru_maxrss of that process), and the ratio export / scan (median of the per-round ratios).
Make the tree first with bench/run.py (it keeps /tmp/quarvel-bench/t1m)."""

import argparse
import os
import statistics
import subprocess
import tempfile
import time


def timed(args):
    start = time.monotonic()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        raise SystemExit("%s failed (%d)" % (args, status))
    return wall, usage.ru_maxrss / 1024.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(here), "build", "bin", "quarvel-scan"))
    parser.add_argument("--tree", default="/tmp/quarvel-bench/t1m")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        export = os.path.join(scratch, "export.json")
        runs = {
            "scan": [options.binary, "--quiet", options.tree],
            "export": [options.binary, "--export", export, options.tree],
            "import": [options.binary, "--import", export],
        }
        timed(runs["scan"])  # warm the cache
        timed(runs["export"])
        results = {name: [] for name in runs}
        for _ in range(options.rounds):
            for name, args in runs.items():
                results[name].append(timed(args))
        size = os.path.getsize(export)
    for name, rounds in results.items():
        print("%-7s median %6.2f s  peak %7.1f MiB" % (name, statistics.median(w for w, _ in rounds),
                                                      max(m for _, m in rounds)))
    ratios = [e[0] / s[0] for e, s in zip(results["export"], results["scan"])]
    print("export / scan: %.2f (median of %d paired rounds); export file %.1f MiB; load %s"
          % (statistics.median(ratios), options.rounds, size / 1048576.0, os.getloadavg()))


if __name__ == "__main__":
    main()
