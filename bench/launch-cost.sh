#!/usr/bin/env bash
# What the program's launch costs, as a user starts it: every meter collecting (the stored state of
# rest-cost.sh), the system item on, on a private desktop (Xvfb + openbox, a session bus with a
# status-notifier watcher and a notification daemon, a system bus with a logind stand-in), in pid
# and network namespaces of its own. The program is started several times from the same stored
# state; each start runs until its status items are registered and its window shows, plus two
# seconds, and is then ended. The window, the model and the items are built in turns of the event
# loop, so each start is measured from the command's start (the namespaces' set-up included) to
# the first window shown (mapped and exposed, as the stall watchdog, TALLYVANE_STALL_LOG, notes it,
# with the main thread's CPU up to then) and to the last status item's registration (the watcher's
# RegisterStatusNotifierItem calls as the session bus carries them); the part before the event loop
# (wall and the main thread's CPU) and the longest stretches are reported too. The median and the
# largest of each are printed at the end.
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
  wait_for 60 test -s "$work/items.json" || { echo "start $run: the status-notifier watcher did not start" >&2; exit 1; }
  export TALLYVANE_STALL_LOG=$work/stalls-$run.log
  load=$(cut -d' ' -f1 /proc/loadavg)
  command=("$program")
  [[ -n $profiles ]] && command=(perf record -q -g --call-graph dwarf,16384 -F 4000 -o "$profiles/launch-$run.data" -- "$program")
  dbus-monitor --session --profile "type='method_call',interface='org.kde.StatusNotifierWatcher',member='RegisterStatusNotifierItem'" \
    >"$work/registrations-$run.log" 2>/dev/null &
  monitor=$!
  pids+=($monitor)
  # Its own NameAcquired signal shows it listens.
  wait_for 60 grep -q NameAcquired "$work/registrations-$run.log" || { echo "start $run: dbus-monitor did not start" >&2; exit 1; }
  launched=$EPOCHREALTIME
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
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  whole=$(grep -m1 $'\tthe launch, before the event loop$' "$work/stalls-$run.log" || true)
  [[ -n $whole ]] || { cat "$work/stalls-$run.log" >&2; echo "start $run: the launch was not reported" >&2; exit 1; }
  # wall ms and CPU ms before the event loop, then ms from the start to the first window shown, the
  # main thread's CPU by then, and ms to the last item registered with the number of items
  measures=$(/usr/bin/python3 - "$launched" "$work/stalls-$run.log" "$work/registrations-$run.log" "$whole" <<'PY'
import re, sys
launched = float(sys.argv[1])
whole = sys.argv[4].split("\t")
shown = re.search(r"^the first window shown at ([0-9.]+) s since the epoch, after ([0-9.]+) ms", open(sys.argv[2]).read(), re.M)
if not shown:
    sys.exit("the first window shown was not reported")
calls = [float(line.split("\t")[1]) for line in open(sys.argv[3])
         if line.startswith("mc\t") and line.rstrip("\n").endswith("\tRegisterStatusNotifierItem")]
if not calls:
    sys.exit("no status item registration was seen on the bus")
print(whole[0].split()[0], whole[1].split()[0], f"{(float(shown[1]) - launched) * 1e3:.1f}", shown[2],
      f"{(max(calls) - launched) * 1e3:.1f}", len(calls))
PY
  ) || { cat "$work/stalls-$run.log" "$work/registrations-$run.log" >&2; echo "start $run: not measured" >&2; exit 1; }
  wholes+=("$measures")
  read -r loop_wall loop_cpu shown_wall shown_cpu items_wall items <<<"$measures"
  echo "start $run (load $load): the first window shown at $shown_wall ms ($shown_cpu ms of the main thread's CPU);" \
    "$items status items registered, the last at $items_wall ms; before the event loop $loop_wall ms ($loop_cpu ms CPU)"
  echo "  its longest stretches by the main thread's CPU:"
  sed -n '/^longest by the main thread/,/^work outside/p' "$work/stalls-$run.log" | sed '1d;$d' | sed -n '1,5s/^/    /p'
  if [[ -n $profiles ]]; then
    perf script -i "$profiles/launch-$run.data" --comm tallyvane -F pid,tid,time,period,ip,sym --no-inline 2>/dev/null |
      /usr/bin/python3 "$(dirname "$0")/launch-steps.py" | sed 's/^/  /'
  fi
done

printf '%s\n' "${wholes[@]}" | /usr/bin/python3 -c '
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin.read().splitlines()]
def both(column):
    values = [row[column] for row in rows]
    return f"median {statistics.median(values):.1f} ms, largest {max(values):.1f} ms"
print(f"over {len(rows)} starts, from the command'"'"'s start:")
print(f"  the first window shown: {both(2)}; the main thread'"'"'s CPU by then: {both(3)}")
print(f"  the status items registered: {both(4)}")
print(f"  before the event loop: wall {both(0)}; the main thread'"'"'s CPU {both(1)}")'
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
