#!/usr/bin/env bash
# suite-under-load.sh <build folder> <cores> <runs> <output folder>: the whole test suite on a busy
# machine, as CI meets it on a developer's desktop. The suite and twice as many busy loops (nice 0)
# share the given number of cores (the first ones, through taskset); the load average is noted
# every 15 s. Each run's ctest log, its duration and the load seen go into the output folder, and a
# summary line per run is printed. Everything started here ends with the script.
set -euo pipefail
build=$(realpath "$1")
cores=$2
runs=$3
out=$(realpath -m "$4")
mkdir -p "$out"
cpus=0-$((cores - 1))

pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap finish EXIT

for ((i = 0; i < 2 * cores; i++)); do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  pids+=($!)
done
(while :; do echo "$(date +%T) $(cut -d' ' -f1-3 /proc/loadavg)"; sleep 15; done) >"$out/load.txt" &
pids+=($!)

for ((run = 1; run <= runs; run++)); do
  start=$(date +%s)
  status=0
  taskset -c "$cpus" ctest --test-dir "$build" -j "$cores" --timeout 600 >"$out/run-$run.log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  summary=$(grep -E 'tests passed|tests failed' "$out/run-$run.log" | tail -n1)
  echo "run $run on $cores cores: status $status, ${seconds}s, $summary, load $(cut -d' ' -f1-3 /proc/loadavg)" |
    tee -a "$out/summary.txt"
done
