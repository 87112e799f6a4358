#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (every library instrumented, ASan + UBSan that
# stop at the first fault) and fuzzes each one for a short while from its seed corpus.
#   FUZZ_SECONDS  time per target (default 4)
#   FUZZ_TARGETS  targets to run (default: every fuzz/*Fuzz.cpp)
# Targets run side by side, one per job. What a run finds goes to build/libfuzzer/scratch/<target>/ (new inputs in corpus/, crash reproducers
# in artifacts/), never into the committed seeds in fuzz/corpus/; copy an input there by hand
# once it is worth keeping. A crash, a sanitizer report, a time-out or more than 1 GB of memory
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-4}
jobs=${JOBS:-$(nproc)}
build=build/libfuzzer
targets=${FUZZ_TARGETS:-$(basename -s .cpp fuzz/*Fuzz.cpp)}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLYVANE_LIBFUZZER=ON -DTALLYVANE_BENCHMARKS=OFF >/dev/null
# shellcheck disable=SC2086 # one argument per target
cmake --build "$build" -j "$jobs" --target $targets

# One target per core at a time; each prints one line of figures, or its log's tail and fails.
fuzz_one() {
  local target=$1 scratch="$build/scratch/$1"
  rm -rf "$scratch"
  mkdir -p "$scratch/corpus" "$scratch/artifacts"
  # The first corpus folder receives new inputs; the seed folder is only read.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" "fuzz/corpus/$target" 2>"$scratch/log"; then
    echo "fuzzing $target failed:"
    tail -n 60 "$scratch/log"
    return 1
  fi
  echo "$target ${seconds}s: $(grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$scratch/log" | tr '\n' ' ')"
}
export -f fuzz_one
export build seconds
# shellcheck disable=SC2086 # one argument per target
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'fuzz_one {}'
