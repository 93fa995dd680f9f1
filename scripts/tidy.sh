#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over every C++ source of the tree that a build compiles, using that
# build's compile_commands.json: scripts/tidy.sh [build-dir], build-test by default. Generated
# sources (moc, resources) are left out. Fails on the first finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [[ -z $tidy || ! -f $build/compile_commands.json ]]; then
  echo "tidy: needs run-clang-tidy (scripts/setup-deps.sh installs it) and a configured $build" >&2
  exit 1
fi
# Only our own sources: src/, tests/ and bench/ of this tree.
root=$(pwd)
"$tidy" -p "$build" -quiet -j "$(nproc)" \
  -header-filter="^$root/(src|tests|bench)/" -extra-arg=-Wno-unknown-warning-option \
  "^$root/(src|tests|bench)/.*\.cpp$" > "$build/tidy.log" 2>&1 || true
# run-clang-tidy colours its output: the colour codes go before the findings are picked out.
if sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E "(warning|error): " | sort -u > "$build/tidy-findings.txt" &&
  [[ -s $build/tidy-findings.txt ]]; then
  echo "tidy: findings ($(wc -l < "$build/tidy-findings.txt")):" >&2
  cat "$build/tidy-findings.txt" >&2
  exit 1
fi
echo "tidy: clean"
