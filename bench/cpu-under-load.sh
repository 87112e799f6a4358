#!/usr/bin/env bash
# cpu-under-load.sh <tallyvane> <ProcessUsageWatch> <seconds> <output folder>: the system meter
# against the kernel with every core busy. Half the processors run steady loops, in a unit of the
# user manager's ("app-org.example.Loops-….scope"), where one of them is a shell that starts its
# work detached ("sh -c 'work &'"); the other half run a builder each that starts children of 1–3 s
# and waits for them, as a compiler driver does, in an application unit outside the user manager
# ("app-org.example.Builds-….scope"), counted process by process. The program runs on a private
# desktop (every meter on, no network) with its system page open; ProcessUsageWatch prints each
# process snapshot of a meter of its own. Every 10 s the units' cpu.stat and the steady loops'
# /proc/<pid>/stat are noted. Everything started here ends by the given time.
#
# Output: watch.jsonl (the snapshots), kernel.txt (the kernel's figures), system-page.png and
# system-page-cpu.png (the page's top and its CPU table, at two thirds of the run), the stored process-usage.json and system-gauges.json, and report.txt
# (cpu-under-load.py). Needs root and a cgroup v2 hierarchy.
set -euo pipefail
program=$(realpath "$1")
watch=$(realpath "$2")
seconds=$3
out=$(realpath -m "$4")
bench=$(cd "$(dirname "$0")" && pwd)
here=$(cd "$bench/../Tallyvane/tests" && pwd)
repository=$(cd "$here/../.." && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
source "$bench/every-meter-desktop.sh"
mkdir -p "$out"

cgroup2=$(awk '$3 == "cgroup2" {print $2; exit}' /proc/mounts)
[[ -n $cgroup2 && -w $cgroup2 ]] || { echo "needs root and a cgroup v2 hierarchy" >&2; exit 1; }
loops=$cgroup2/user.slice/user-0.slice/user@0.service/app.slice/app-org.example.Loops-$$.scope
builds=$cgroup2/cpu-load-$$.slice/app-org.example.Builds-$$.scope
mkdir -p "$loops" "$builds"

private_work cpu-load
every_meter_desktop "$repository"
# The run's own process history only: what is stored at its end is what it recorded.
find "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -name process-usage.json -delete 2>/dev/null || true
load=()
finish() {
  local group
  kill "${load[@]}" 2>/dev/null || true
  for group in "$loops" "$builds"; do
    xargs -r kill <"$group/cgroup.procs" 2>/dev/null || true
  done
  end_namespace
  sleep 0.5
  # The folders made for the run, and the parents made with them once empty.
  rmdir "$loops" "$builds" "$(dirname "$builds")" 2>/dev/null || true
  local parent=$(dirname "$loops")
  while [[ $parent != "$cgroup2" ]] && rmdir "$parent" 2>/dev/null; do parent=$(dirname "$parent"); done
}
trap finish EXIT

cpus=$(nproc)
half=$((cpus / 2))
until=$(($(date +%s) + seconds))
# Each starts in its unit; what it starts stays there.
in_unit() {
  local unit=$1
  shift
  bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$unit" "$@" &
  load+=($!)
}
for _ in $(seq $((half - 1))); do
  in_unit "$loops" timeout "$seconds" sh -c 'while :; do :; done'
done
timeouts=("${load[@]}")
# The shell that lets go of its work: each piece runs 2 s on a parent that has ended.
in_unit "$loops" bash -c 'while (($(date +%s) < $0)); do sh -c "timeout 2 sh -c \"while :; do :; done\" &"; sleep 2; done' "$until"
for _ in $(seq "$half"); do
  in_unit "$builds" bash -c 'while (($(date +%s) < $0)); do timeout $((1 + RANDOM % 3)) sh -c "while :; do :; done"; done' "$until"
done
# The steady loops themselves, each the child of its timeout.
sleep 0.5
steady=
for parent in "${timeouts[@]}"; do
  steady+=" $(pgrep -P "$parent" | head -n1)"
done

isolated=()
unshare -n true 2>/dev/null && isolated=(unshare -n --)
"${isolated[@]}" "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
"$watch" "$seconds" "$work/watch" >"$out/watch.jsonl" 2>"$work/watch.log" &
watcher=$!
pids+=($watcher)
mkdir -p "$work/watch"

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' 2>/dev/null | head -n1 | grep .; }
to_window() { local window; window=$(main_window) && xdotool windowactivate --sync "$window" key --clearmodifiers "$1"; }
wait_for 90 main_window || { cat "$work/app.log" >&2; echo "the main window did not appear" >&2; exit 1; }
wait_for 30 to_window ctrl+5 || { echo "the system page could not be opened" >&2; exit 1; }

: >"$out/kernel.txt"
shot_at=$(($(date +%s) + seconds * 2 / 3))
shot=false
while (($(date +%s) < until)); do
  line="$(date +%s.%N) loops $(head -n1 "$loops/cpu.stat") builds $(head -n1 "$builds/cpu.stat") steady"
  for pid in $steady; do
    line+=" $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo -)"
  done
  echo "$line" >>"$out/kernel.txt"
  if ! $shot && (($(date +%s) >= shot_at)); then
    import -window root "$out/system-page.png"
    # Down to the CPU table with its busiest processes.
    xdotool mousemove 700 500 click --repeat 8 --delay 50 5
    sleep 1
    import -window root "$out/system-page-cpu.png"
    shot=true
  fi
  sleep 10
done
wait "$watcher" || true
# A stop saves both archives.
kill -TERM "$app"
wait "$app" || true
for file in process-usage.json system-gauges.json; do
  find "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -name "$file" -exec cp {} "$out/" \; 2>/dev/null || true
done
echo "clock ticks $(getconf CLK_TCK) processors $cpus steady $steady" >>"$out/kernel.txt"
/usr/bin/python3 "$bench/cpu-under-load.py" "$out" | tee "$out/report.txt"
