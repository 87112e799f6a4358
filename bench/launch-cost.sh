#!/usr/bin/env bash
# What the program's launch costs its main thread before the event loop runs, as a user starts it:
# every meter collecting (the stored state of rest-cost.sh), the system item on, on a private
# desktop (Xvfb + openbox, a session bus with a status-notifier watcher and a notification daemon,
# a system bus with a logind stand-in), in pid and network namespaces of its own. The program is
# started several times from the same stored state; each start runs until its status items are
# registered and its window shows, plus two seconds, and is then ended. The stall watchdog
# (TALLYVANE_STALL_LOG) reports the launch whole (wall and the main thread's CPU) and the longest
# stretches of each start; the median and the largest are printed at the end.
#
# With --perf <folder>, each start runs under `perf record` (call graphs from the stack) and the
# main thread's samples before its event loop are summed by the launch's steps: the frames below
# main(), AppDelegate::launch() and the AppDelegate's construction, the five busiest of each start.
#
#   launch-cost.sh [--perf <folder>] <tallyvane binary> [starts, default 5]
set -euo pipefail

profiles=
if [[ ${1:-} == --perf ]]; then
  profiles=$(realpath "$2")
  mkdir -p "$profiles"
  shift 2
fi
program=$(realpath "$1")
starts=${2:-5}
here=$(cd "$(dirname "$0")/../Tallyvane/tests" && pwd)
repository=$(cd "$here/../.." && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
source "$(dirname "$0")/every-meter-desktop.sh"
private_work launch

# A desktop has a system bus: the sleep watcher and the location use theirs at the start.
every_meter_desktop "$repository" system

# Every start begins from the same stored state.
stored=(home config data)
for folder in "${stored[@]}"; do cp -a "$work/$folder" "$work/$folder.kept"; done

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
items_registered() {
  /usr/bin/python3 -c 'import json, sys; sys.exit(0 if len(json.load(open(sys.argv[1]))) >= 2 else 1)' "$work/items.json"
}
# The watcher the desktop set-up started is replaced by one per start: it keeps the items it saw.
watcher=${pids[0]}
for pid in "${pids[@]}"; do
  [[ $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) == *status-notifier-watcher.py* ]] && watcher=$pid
done

wholes=()
for ((run = 1; run <= starts; run++)); do
  for folder in "${stored[@]}"; do
    rm -rf "${work:?}/$folder"
    cp -a "$work/$folder.kept" "$work/$folder"
  done
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  rm -f "$work/items.json"
  /usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" 2>/dev/null &
  watcher=$!
  pids+=($watcher)
  wait_for 10 test -s "$work/items.json"
  export TALLYVANE_STALL_LOG=$work/stalls-$run.log
  load=$(cut -d' ' -f1 /proc/loadavg)
  command=("$program")
  [[ -n $profiles ]] && command=(perf record -q -g --call-graph dwarf,16384 -F 4000 -o "$profiles/launch-$run.data" -- "$program")
  unshare -n -p -f --kill-child --mount-proc -- bash -c '"$@" & wait' launch "${command[@]}" >"$work/app-$run.log" 2>&1 &
  outer=$!
  pids+=($outer)
  app=
  for _ in $(seq 200); do
    init=$(pgrep -P "$outer" -x bash || true)
    [[ -n $init ]] && app=$(pgrep -x tallyvane --ns "$init" --nslist pid || true)
    [[ -n $app ]] && break
    sleep 0.05
  done
  [[ -n $app ]] || { cat "$work/app-$run.log" >&2; echo "the program did not start" >&2; exit 1; }
  wait_for 60 main_window || { echo "start $run: the main window did not appear" >&2; exit 1; }
  wait_for 60 items_registered || { echo "start $run: no status items registered" >&2; exit 1; }
  sleep 2
  kill -TERM "$app"
  wait_for 30 eval "! kill -0 $app 2>/dev/null" || true
  [[ -n $profiles ]] && wait_for 60 eval "! kill -0 $init 2>/dev/null"
  kill -KILL "$init" 2>/dev/null || true
  init=
  wait "$outer" 2>/dev/null || true
  whole=$(grep -m1 $'\tthe launch, before the event loop$' "$work/stalls-$run.log" || true)
  [[ -n $whole ]] || { cat "$work/stalls-$run.log" >&2; echo "start $run: the launch was not reported" >&2; exit 1; }
  wholes+=("$whole")
  echo "start $run (load $load): the launch whole: $(cut -f1,2 <<<"$whole" | tr '\t' ' ')"
  echo "  its longest stretches by the main thread's CPU:"
  sed -n '/^longest by the main thread/,/^work outside/p' "$work/stalls-$run.log" | sed '1d;$d' | sed -n '1,5s/^/    /p'
  if [[ -n $profiles ]]; then
    perf script -i "$profiles/launch-$run.data" --comm tallyvane -F pid,tid,time,period,ip,sym --no-inline 2>/dev/null |
      /usr/bin/python3 "$(dirname "$0")/launch-steps.py" | sed 's/^/  /'
  fi
done

printf '%s\n' "${wholes[@]}" | /usr/bin/python3 -c '
import statistics, sys
rows = [line.split("\t") for line in sys.stdin.read().splitlines()]
wall = [float(r[0].split()[0]) for r in rows]
cpu = [float(r[1].split()[0]) for r in rows]
print(f"the launch over {len(rows)} starts: main thread CPU median {statistics.median(cpu):.1f} ms, largest {max(cpu):.1f} ms;"
      f" wall median {statistics.median(wall):.1f} ms, largest {max(wall):.1f} ms")'
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
