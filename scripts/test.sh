#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, with the presets of
# CMakePresets.json: the format check, the normal build (clang-tidy over every source, engine + UI
# tests offscreen, replays of every fuzz corpus, then the Debian package installed and started),
# then the engine and UI tests under AddressSanitizer + UndefinedBehaviorSanitizer, then the engine
# tests under ThreadSanitizer, then the platform layer and engine cross-built for Windows with their
# tests run under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
jobs=$(nproc)

bash scripts/format-check.sh

for preset in normal asan tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = normal ]; then
    bash scripts/tidy.sh build-test
  fi
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = normal ]; then
    # The Debian package: built, installed with apt-get, started from /usr/bin, removed.
    bash scripts/package-test.sh build-test
  fi
done

# Windows: mingw-w64 cross-build of the platform layer, the engine and tests/windows, run under wine.
bash scripts/windows-test.sh build-windows
