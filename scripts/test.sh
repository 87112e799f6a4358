#!/usr/bin/env bash
# Everything on a fresh Debian 12 machine: install, configure, build, run every test. The tree is
# built for its tests once: under AddressSanitizer + UndefinedBehaviorSanitizer on a machine with
# four cores or more, which also builds the program as the run command does (release, so -O2's
# warnings are seen) and ends with a short libFuzzer run of every fuzz target when clang is
# present; a smaller machine builds the release and runs every test there (the fuzz seeds as
# replays), which is what fits in CI's time on two cores. The benchmarks measure and never fail, so
# CI does not run them; with four cores or more the release build compiles them beside the program,
# as a developer's build does, so that one that no longer compiles is seen (left out on two cores,
# to keep within CI's time there). CI runs each test program as a few shards rather than each case
# on its own (cmake/TallyvaneTargets.cmake).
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
ci=(-DTALLYVANE_TEST_SHARDS=ON)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYVANE_BENCHMARKS=$((full ? 1 : 0)) "${ci[@]}"
if ((!full)); then
  cmake --build build/release -j "$jobs"
  exec ctest --test-dir build/release -j "$jobs" --timeout 300
fi
cmake --build build/release -j "$jobs" --target tallyvane benchmarks

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYVANE_SANITIZE=ON -DTALLYVANE_BENCHMARKS=OFF "${ci[@]}"
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt" \
  ctest --test-dir build/sanitize -j "$jobs" --timeout 600

if command -v clang++ >/dev/null; then
  JOBS=$jobs FUZZ_SECONDS=${FUZZ_SECONDS:-4} scripts/fuzz.sh
fi
