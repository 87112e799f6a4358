#!/usr/bin/env bash
# Everything on a fresh Debian 12 machine: install, configure, build, run every test; then every
# test once more under AddressSanitizer + UndefinedBehaviorSanitizer; then a short libFuzzer run of
# every fuzz target when clang is present. A machine with fewer than four cores cannot build the
# tree three times within CI's time: there the sanitizer build alone runs every test (the fuzz
# seeds included, as replays), and the release build and the libFuzzer run are left out. The
# benchmarks measure and never fail, so CI does not build them (a developer's build does). CI runs
# each test program as a few shards rather than each case on its own (cmake/TallyvaneTargets.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# ccache (when installed) finds objects of an earlier build of the same sources in another clone:
# paths are hashed relative to the clone, so a CI run after a developer's build reuses its work.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CTEST_OUTPUT_ON_FAILURE=1

full=1
((jobs >= 4)) || full=0

if ((full)); then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_BENCHMARKS=OFF \
    -DTALLYVANE_TEST_SHARDS=ON
  cmake --build build/release -j "$jobs"
  ctest --test-dir build/release -j "$jobs" --timeout 300
fi

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYVANE_SANITIZE=ON \
  -DTALLYVANE_BENCHMARKS=OFF -DTALLYVANE_TEST_SHARDS=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt" \
  ctest --test-dir build/sanitize -j "$jobs" --timeout 600

if ((full)) && command -v clang++ >/dev/null; then
  JOBS=$jobs FUZZ_SECONDS=${FUZZ_SECONDS:-4} scripts/fuzz.sh
fi
