#!/usr/bin/env bash
# The program's CPU at rest with the system meter shown: the 5-s machine passes, the 10-s process
# cycles with the young-process watch between them and the 2-s panel updates. Runs the program on
# Xvfb with a private session bus and a StatusNotifier watcher, in network and pid namespaces of its own,
# lets it settle, then reads its user and system time from /proc/<pid>/stat over the idle period,
# and each thread's share from /proc/<pid>/task/<tid>/stat. With --floor the system item is hidden
# and system monitoring is off: what the idle application costs without the meter.
#
#   system-rest-cpu.sh [--floor] <tallyvane binary> [idle seconds, default 600]
set -euo pipefail

meter=true
if [[ ${1:-} == --floor ]]; then
  meter=false
  shift
fi
program=$1
idle=${2:-600}
here=$(cd "$(dirname "$0")/../Tallyvane/tests" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
work=$(mktemp -d /tmp/tallyvane-rest-XXXXXX)
pids=()
init=
cleanup() {
  local pid
  # The namespace's first process ignores SIGTERM, and unshare waits for it: end it, and with it
  # every process of the namespace, with SIGKILL.
  [[ -n $init ]] && kill -KILL "$init" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 0700 "$work/runtime" "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
unset SESSION_MANAGER
private_buses
private_display
/usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" 2>/dev/null &
pids+=($!)

settings='{"version":1,"weather":{"collect":false,"visible":false},"bandwidth":{"collect":false,"visible":false},"models":{"collect":false,"visible":false},"fahrenheit":false,"bitsPerSecond":false,"perAppBandwidth":false,"modelIntervalSeconds":300,"weatherIntervalSeconds":1800}'
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"settings.v1":{"data":"%s"},"system.menu.visible":{"bool":%s},"system.enabled":{"bool":%s}}' \
  "$(printf '%s' "$settings" | base64 -w0)" "$meter" "$meter" \
  >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

# A pid namespace of its own with 400 processes (the program, its shell and idle sleepers), so the
# process table it reads is the same on every machine, whatever else runs there.
unshare -n -p -f --kill-child --mount-proc -- \
  bash -c 'for i in $(seq 398); do sleep infinity & done; "$0" & wait' "$program" >"$work/app.log" 2>&1 &
outer=$!
pids+=($outer)
app=
for _ in $(seq 120); do
  init=$(pgrep -P "$outer" -x bash || true)
  [[ -n $init ]] && app=$(pgrep -x tallyvane -P "$init" || true)
  [[ -n $app ]] && break
  sleep 0.5
done
[[ -n $app ]] || { echo "the program did not start" >&2; exit 1; }
# Launch, first passes and process cycles, archives loaded; and the sleepers, started with the
# program, are past the young-process watch (60 s), which an idle machine never starts again.
sleep 75
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
# "<tid>\t<name>\t<ns on a CPU>" per thread, from schedstat, finer than stat's ticks.
threadTimes() {
  local task
  for task in /proc/"$app"/task/*; do
    printf '%s\t%s\t%s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null)" "$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)"
  done
}
hz=$(getconf CLK_TCK)
before=$(ticks)
threadTimes >"$work/threads.before"
start=$(date +%s.%N)
# Beside it, a process that does nothing but wake once a second: what a single wake-up a second
# costs on this machine (on a virtual machine it can be far more than on hardware), the least
# any program with a one-second watch can cost here.
python3 -c 'import os, sys, time
n = int(sys.argv[1]); t = os.times()
for _ in range(n): time.sleep(1)
u = os.times(); cpu = u.user + u.system - t.user - t.system
print(f"a bare one-second wake-up loop beside it: {1e6 * cpu / n:.0f} us per wake-up, {100 * cpu / n:.4f} % of one core")' \
  "$idle" >"$work/wake.txt" &
wake=$!
sleep "$idle"
after=$(ticks)
threadTimes >"$work/threads.after"
end=$(date +%s.%N)
processes=$(find "/proc/$app/root/proc" -maxdepth 1 -name '[0-9]*' | wc -l)
awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v hz="$hz" -v n="$processes" 'BEGIN {
  cpu = (a - b) / hz; wall = e - s
  printf "%.2f s of CPU in %.0f s at rest: %.4f %% of one core (%d processes on the machine)\n", cpu, wall, 100 * cpu / wall, n }'
awk -F'\t' -v s="$start" -v e="$end" 'NR == FNR { was[$1] = $3; next }
  { cpu = ($3 - ($1 in was ? was[$1] : 0)) / 1e9
    if (cpu > 0) printf "  thread %s (%s): %.3f s, %.4f %% of one core\n", $1, $2, cpu, 100 * cpu / (e - s) }' \
  "$work/threads.before" "$work/threads.after"
wait "$wake"
cat "$work/wake.txt"
