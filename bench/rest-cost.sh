#!/usr/bin/env bash
# What the whole program costs at rest, as a user leaves it: every meter collecting and shown (a
# stored forecast, the models' cached readings, a day of traffic and of this machine's readings),
# the system item on, on a private desktop (Xvfb + openbox, a session bus with a status-notifier
# watcher and a notification daemon), in pid and network namespaces of its own. The main window is
# closed with Ctrl+W (or, with --open, left open on one of its pages); once the start-up work is
# done the program is read from /proc over the rest period, beside a process that does nothing but
# wake once a second: CPU and wake-ups (context switches) per thread, resident and proportional
# memory, the files mapped with their resident size, and the ratio to the bare loop.
#
# With --wakes the program logs each wake-up of its main thread (TALLYVANE_WAKE_LOG) and the report
# ends with its sources: what woke it, how often, at what period and at what CPU cost. With
# --perf <file> the rest period is also recorded by `perf record -g` (DWARF call graphs, every
# thread) into that file; the sampling costs the program CPU, so take figures from a run without it.
# With --churn N the namespace also holds a churn of short-lived processes, as a busy desktop does:
# N new ones a second, each busy on a core for 1–3 s.
#
#   rest-cost.sh [--open <page 1-5>] [--wakes] [--perf <file>] [--churn N] <tallyvane binary> [rest seconds, default 300]
set -euo pipefail

page=
wakes=false
perf_data=
churn=0
while [[ ${1:-} == --* ]]; do
  case $1 in
  --open) page=$2; shift 2 ;;
  --wakes) wakes=true; shift ;;
  --perf) perf_data=$(realpath -m "$2"); shift 2 ;;
  --churn) churn=$2; shift 2 ;;
  *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
program=$(realpath "$1")
rest=${2:-300}
here=$(cd "$(dirname "$0")/../Tallyvane/tests" && pwd)
repository=$(cd "$here/../.." && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
source "$(dirname "$0")/every-meter-desktop.sh"
private_work rest

every_meter_desktop "$repository"

$wakes && export TALLYVANE_WAKE_LOG=$work/wakes.log
# 400 processes in the namespace.
every_meter_start "$program" 400 "$churn"

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' 2>/dev/null | head -n1 | grep .; }
# A window found while the desktop settles may be gone when it is read (BadWindow): asked again.
to_window() { local window; window=$(main_window) && xdotool windowactivate --sync "$window" key --clearmodifiers "$1"; }
wait_for 60 main_window || { echo "the main window did not appear" >&2; exit 1; }
if [[ -n $page ]]; then
  wait_for 30 to_window "ctrl+$page" || { echo "page $page could not be opened" >&2; exit 1; }
  state="the window open on page $page"
else
  wait_for 30 to_window ctrl+w || { echo "the window could not be closed" >&2; exit 1; }
  wait_for 10 eval '! main_window >/dev/null' || { echo "Ctrl+W did not close the window" >&2; exit 1; }
  state="the window closed"
fi

# Start-up work: the first passes and process cycles, the archives loaded, the first scans; and
# the sleepers, started with the program, past the young-process watch (60 s), which a machine at
# rest does not start again. Then up to a minute more until ten seconds pass at under 2 % of a core.
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
sleep 75
for _ in $(seq 6); do
  was=$(ticks)
  sleep 10
  (($(ticks) - was < hz / 5)) && break
done

# Beside it, a process that does nothing but wake once a second: what a single wake-up a second
# costs on this machine (on a virtual machine far more than on hardware), the least any program
# with a one-second watch can cost here.
python3 -c 'import time
while True: time.sleep(1)' &
bare=$!
pids+=($bare)
sleep 1

# "<tid>\t<name>\t<ns on a CPU>\t<context switches>" per thread.
threads() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s\t%s\t%s\t%s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null)" \
      "$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)" \
      "$(awk '/ctxt_switches/ {n += $2} END {print n}' "$task/status" 2>/dev/null)"
  done
}
load_before=$(cut -d' ' -f1 /proc/loadavg)
before=$(ticks)
threads "$app" >"$work/threads.before"
threads "$bare" >"$work/bare.before"
[[ -f $work/wakes.log ]] && : >"$work/wakes.log"
start=$(date +%s.%N)
if [[ -n $perf_data ]]; then
  perf record -q -g --call-graph dwarf,16384 -F 2000 -o "$perf_data" -p "$app" -- sleep "$rest" >/dev/null 2>&1 &
  recorder=$!
fi
load_samples=()
for ((elapsed = 0; elapsed < rest; elapsed += 30)); do
  sleep $((rest - elapsed < 30 ? rest - elapsed : 30))
  load_samples+=("$(cut -d' ' -f1 /proc/loadavg)")
done
after=$(ticks)
threads "$app" >"$work/threads.after"
threads "$bare" >"$work/bare.after"
end=$(date +%s.%N)
[[ -n $perf_data ]] && wait "$recorder"
cp "/proc/$app/smaps_rollup" "$work/rollup"
cp "/proc/$app/smaps" "$work/smaps"
processes=$(find "/proc/$app/root/proc" -maxdepth 1 -name '[0-9]*' | wc -l)

echo "at rest with $state for $rest s, all four meters on, $processes processes in the namespace," \
  "$churn new busy ones a second"
echo "load average: $load_before at the start, $(printf '%s ' "${load_samples[@]}")every 30 s after"
# Per thread: CPU and wake-ups over the period, busiest first; the bare loop's the same way.
awk -F'\t' -v wall="$(awk -v s="$start" -v e="$end" 'BEGIN {print e - s}')" -v stat="$(((after - before)))" -v hz="$hz" '
  FILENAME ~ /before$/ { was[FILENAME ~ /bare/, $1] = $3; switched[FILENAME ~ /bare/, $1] = $4; next }
  { bare = FILENAME ~ /bare/
    cpu = ($3 - ((bare, $1) in was ? was[bare, $1] : 0)) / 1e9
    wakes = $4 - ((bare, $1) in switched ? switched[bare, $1] : 0)
    if (bare) { bareCpu += cpu; bareWakes += wakes; next }
    total += cpu; totalWakes += wakes; count++
    if (cpu > 0 || wakes > 0) line[++n] = sprintf("%.6f\t  %-16s %6d  %8.1f ms  %7.4f %%  %6.2f wake-ups/s", cpu, $2, $1, 1e3 * cpu, 100 * cpu / wall, wakes / wall) }
  END {
    printf "program: %.3f s of CPU in %.0f s: %.4f %% of one core (%.4f %% by the kernel'\''s ticks, exited threads too), %.2f wake-ups/s, %d threads\n", total, wall, 100 * total / wall, 100 * stat / hz / wall, totalWakes / wall, count
    printf "bare one-second loop beside it: %.1f ms, %.4f %% of one core, %.2f wake-ups/s, %.0f us per wake-up\n", 1e3 * bareCpu, 100 * bareCpu / wall, bareWakes / wall, bareWakes ? 1e6 * bareCpu / bareWakes : 0
    printf "ratio to the bare loop: %.1f x\n", bareCpu ? total / bareCpu : 0
    print "threads (name, id, CPU, share of a core, wake-ups a second):"
    cmd = "sort -t\"\t\" -k1,1gr | cut -f2-"
    for (i = 1; i <= n; i++) print line[i] | cmd
    close(cmd) }' "$work/threads.before" "$work/bare.before" "$work/threads.after" "$work/bare.after"
awk '/^(Rss|Pss|Pss_Anon|Pss_File|Anonymous):/ { printf "%s %.1f MB  ", $1, $2 / 1024 } END { print "" }' "$work/rollup"
echo "resident memory by file mapped (MB, above 0.2 MB; the rest summed):"
awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]"; sub(".*/", "", name) }
  /^Rss:/ { rss[name] += $2 }
  END { for (name in rss) if (rss[name] >= 205) printf "  %7.1f  %s\n", rss[name] / 1024, name; else rest += rss[name]
        printf "  %7.1f  (%s)\n", rest / 1024, "everything else" }' "$work/smaps" | sort -k1,1gr
echo "libraries mapped: $(grep -o '/[^ ]*\.so[.0-9]*$' "$work/smaps" | sort -u | wc -l)"

if [[ -f $work/wakes.log ]]; then
  # Lines of "<seconds> <CPU us> <source>[;<source>…]" per turn of the main thread's event loop.
  echo "main thread wake-ups by source (turns, a second, median period, CPU per turn, CPU in all):"
  python3 - "$work/wakes.log" "$rest" <<'PY'
import collections, statistics, sys
turns = collections.defaultdict(list)
for line in open(sys.argv[1]):
    at, cpu, sources = line.split(maxsplit=2)
    turns[sources.strip().replace("_", " ")].append((float(at), float(cpu)))
rest = float(sys.argv[2])
rows = []
for sources, seen in turns.items():
    gaps = [b[0] - a[0] for a, b in zip(seen, seen[1:])]
    cpu = sum(c for _, c in seen)
    rows.append((cpu, f"  {len(seen):5d}  {len(seen) / rest:5.2f}/s  {statistics.median(gaps) if gaps else 0:7.2f} s"
                      f"  {cpu / len(seen):7.0f} us  {cpu / 1e3:8.1f} ms  {sources}"))
for _, row in sorted(rows, reverse=True)[:25]:
    print(row)
PY
fi
