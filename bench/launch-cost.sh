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
# With --callgrind <folder>, each start runs under callgrind, which writes the main thread's counts
# up to the end of the first expose it handles to launch-<start>[-<program>].1-01 in the folder,
# and their instructions are printed. On some starts that expose comes before the window is exposed
# and drawn, and the turns that ran before it differ from start to start: compare the launch's
# steps (callgrind_annotate --inclusive=yes) rather than the totals of single starts. With --against <other binary>, each start runs
# both programs in turn (the given one first), so a change is measured against the same load; the
# medians are printed for each. With --bare, each start also times a loop of fixed instructions
# beside it and prints each program's main-thread CPU to the first window in units of that loop,
# which takes most of the machine's load out of a comparison between runs.
#
#   launch-cost.sh [--perf <folder>] [--callgrind <folder>] [--against <other binary>] [--bare]
#                  <tallyvane binary> [starts, default 5]
set -euo pipefail

profiles=
counts=
bare=
programs=()
while [[ ${1:-} == --* ]]; do
  case $1 in
  --perf) profiles=$(realpath "$2") && mkdir -p "$profiles" && shift 2 ;;
  --callgrind) counts=$(realpath "$2") && mkdir -p "$counts" && shift 2 ;;
  --against) programs+=("$(realpath "$2")") && shift 2 ;;
  --bare) bare=1 && shift ;;
  *) echo "unknown option $1" >&2 && exit 2 ;;
  esac
done
programs=("$(realpath "$1")" "${programs[@]}")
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

# A loop of fixed instructions; prints the CPU ms it took.
bare_loop() {
  /usr/bin/python3 -c '
import time
began = time.thread_time()
total = 0
for i in range(3_000_000):
    total += i
print(f"{(time.thread_time() - began) * 1e3:.1f}")'
}

# start <run> <index of the program>: one start of the program; appends its measures to $wholes.
wholes=()
start() {
  local run=$1 which=$2 program=${programs[$2]} name=$1
  ((${#programs[@]} > 1)) && name=$run-$which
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
  wait_for 60 test -s "$work/items.json" || { echo "start $name: the status-notifier watcher did not start" >&2; exit 1; }
  export TALLYVANE_STALL_LOG=$work/stalls-$name.log
  local load reference=0 patience=60
  load=$(cut -d' ' -f1 /proc/loadavg)
  [[ -n $bare ]] && reference=$(bare_loop)
  local command=("$program")
  [[ -n $profiles ]] && command=(perf record -q -g --call-graph dwarf,16384 -F 4000 -o "$profiles/launch-$name.data" -- "$program")
  if [[ -n $counts ]]; then
    # The counts are dumped as each expose returns, each thread's in a file of its own.
    command=(valgrind --tool=callgrind --separate-threads=yes --dump-instr=no
      "--dump-after=QGuiApplicationPrivate::processExposeEvent*" "--callgrind-out-file=$counts/launch-$name"
      "$program")
    patience=600
  fi
  dbus-monitor --session --profile "type='method_call',interface='org.kde.StatusNotifierWatcher',member='RegisterStatusNotifierItem'" \
    >"$work/registrations-$name.log" 2>/dev/null &
  local monitor=$!
  pids+=($monitor)
  # Its own NameAcquired signal shows it listens.
  wait_for 60 grep -q NameAcquired "$work/registrations-$name.log" || { echo "start $name: dbus-monitor did not start" >&2; exit 1; }
  local launched=$EPOCHREALTIME
  unshare -n -p -f --kill-child --mount-proc -- bash -c '"$@" & wait' launch "${command[@]}" >"$work/app-$name.log" 2>&1 &
  local outer=$!
  pids+=($outer)
  local app=
  for _ in $(seq 200); do
    init=$(pgrep -P "$outer" -x bash || true)
    # Under callgrind the program runs as valgrind's tool, with the tool's name.
    [[ -n $init ]] && app=$(pgrep -x tallyvane --ns "$init" --nslist pid || { [[ -n $counts ]] && pgrep -P "$init"; } || true)
    [[ -n $app ]] && break
    sleep 0.05
  done
  [[ -n $app ]] || { cat "$work/app-$name.log" >&2; echo "the program did not start" >&2; exit 1; }
  wait_for $patience main_window || { echo "start $name: the main window did not appear" >&2; exit 1; }
  wait_for $patience items_registered || { echo "start $name: no status items registered" >&2; exit 1; }
  sleep 2
  kill -TERM "$app"
  wait_for $patience eval "! kill -0 $app 2>/dev/null" || true
  [[ -n $profiles ]] && wait_for 60 eval "! kill -0 $init 2>/dev/null"
  kill -KILL "$init" 2>/dev/null || true
  init=
  wait "$outer" 2>/dev/null || true
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  local whole
  whole=$(grep -m1 $'\tthe launch, before the event loop$' "$work/stalls-$name.log" || true)
  [[ -n $whole ]] || { cat "$work/stalls-$name.log" >&2; echo "start $name: the launch was not reported" >&2; exit 1; }
  # wall ms and CPU ms before the event loop, then ms from the start to the first window shown, the
  # main thread's CPU by then, and ms to the last item registered with the number of items, then
  # the bare loop's CPU ms and which program ran
  local measures
  measures=$(/usr/bin/python3 - "$launched" "$work/stalls-$name.log" "$work/registrations-$name.log" "$whole" <<'PY'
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
  ) || { cat "$work/stalls-$name.log" "$work/registrations-$name.log" >&2; echo "start $name: not measured" >&2; exit 1; }
  wholes+=("$measures $reference $which")
  local loop_wall loop_cpu shown_wall shown_cpu items_wall items
  read -r loop_wall loop_cpu shown_wall shown_cpu items_wall items <<<"$measures"
  echo "start $name of ${program} (load $load${bare:+, the bare loop $reference ms}): the first window shown at" \
    "$shown_wall ms ($shown_cpu ms of the main thread's CPU); $items status items registered, the last at" \
    "$items_wall ms; before the event loop $loop_wall ms ($loop_cpu ms CPU)"
  echo "  its longest stretches by the main thread's CPU:"
  sed -n '/^longest by the main thread/,/^work outside/p' "$work/stalls-$name.log" | sed '1d;$d' | sed -n '1,5s/^/    /p'
  if [[ -n $profiles ]]; then
    perf script -i "$profiles/launch-$name.data" --comm tallyvane -F pid,tid,time,period,ip,sym --no-inline 2>/dev/null |
      /usr/bin/python3 "$(dirname "$0")/launch-steps.py" | sed 's/^/  /'
  fi
  if [[ -n $counts ]]; then
    echo "  the main thread's instructions to the end of its first expose:" \
      "$(sed -n 's/^summary: //p' "$counts/launch-$name.1-01")"
  fi
}

for ((run = 1; run <= starts; run++)); do
  for which in "${!programs[@]}"; do start "$run" "$which"; done
done

printf '%s\n' "${wholes[@]}" | /usr/bin/python3 -c '
import statistics, sys
programs = sys.argv[1:]
rows = [list(map(float, line.split())) for line in sys.stdin.read().splitlines()]
for which, program in enumerate(programs):
    mine = [row for row in rows if row[7] == which]
    def both(column):
        values = [row[column] for row in mine]
        return f"median {statistics.median(values):.1f} ms, largest {max(values):.1f} ms"
    print(f"{program}, over {len(mine)} starts, from the command'"'"'s start:")
    print(f"  the first window shown: {both(2)}; the main thread'"'"'s CPU by then: {both(3)}")
    print(f"  the status items registered: {both(4)}")
    print(f"  before the event loop: wall {both(0)}; the main thread'"'"'s CPU {both(1)}")
    if all(row[6] > 0 for row in mine):
        ratios = [row[3] / row[6] for row in mine]
        print(f"  the main thread'"'"'s CPU to the first window in bare loops: median {statistics.median(ratios):.2f},"
              f" largest {max(ratios):.2f} (the loop itself: median {statistics.median(row[6] for row in mine):.1f} ms)")' \
  "${programs[@]}"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
