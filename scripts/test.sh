#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: the normal build (engine + UI
# tests offscreen, then the Debian package installed and started), then the engine tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the threaded engine tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
jobs=$(nproc)

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WARNINGS_AS_ERRORS=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 300
# The Debian package: built, installed with apt-get, started from /usr/bin, removed.
bash scripts/package-test.sh build-test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_BUILD_UI=OFF \
  -DQUARVEL_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_BUILD_UI=OFF \
  -DQUARVEL_WARNINGS_AS_ERRORS=ON -DCMAKE_CXX_FLAGS="-fsanitize=thread"
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -L engine
