#!/usr/bin/env bash
# Cross-builds the Windows backend and its tests with mingw-w64 and runs them under wine, headless:
#   bash scripts/windows-test.sh [build folder]        (default: build-windows)
# Installs the packages it needs when they are missing (as root, Debian 12), configures with the
# "windows" preset (cmake/mingw-w64.cmake, no desktop program) in the build folder given, builds,
# makes the build folder's own wine prefix once (without drive Z:, so no test can reach the Linux
# root), and runs the suite through ctest. wine's server is stopped at the end in every case. Then the desktop program's sources are compiled for
# Windows, syntax only (scripts/windows-ui-check.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows}"
jobs=$(nproc)

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest qt6-base-dev qt6-charts-dev qt6-svg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "windows-test.sh: missing packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$build"
build="$(cd "$build" && pwd)"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# The "windows" preset of CMakePresets.json, in the build folder given.
cmake --preset windows -B "$build" -DQUARVEL_WINEPREFIX="$WINEPREFIX"
cmake --build "$build" -j "$jobs"
bash scripts/wine-run.sh --setup
# A test that hangs inside wine itself (not a failing assertion) gets one more try; the whole run
# is bounded so that a wedged wine cannot hold CI.
timeout 1200 ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 --repeat after-timeout:2
bash scripts/windows-ui-check.sh "$build"
