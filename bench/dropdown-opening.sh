#!/usr/bin/env bash
# What opening a dropdown costs, as a panel opens it: the program runs as a user keeps it (every
# meter collecting and shown, the system item on) on a private desktop (Xvfb + openbox, a session
# bus with a status-notifier watcher); dropdown-opening.py then calls each item's Activate over the
# bus, several rounds, and times each opening from the call to the dropdown mapped and painted, with
# the main thread's CPU (the program's popup log, TALLYVANE_POPUP_LOG, notes each popup's expose).
#
#   dropdown-opening.sh [--scale <factor>] [--load <cores>] [--perf <file>] [--reference <OpeningReferencePopup>]
#                       <tallyvane> [openings per item, default 6]
#
# --scale runs the program with QT_SCALE_FACTOR set. --load pins the program to the cores named
# (taskset's list, e.g. 6,7) together with eight busy loops and two shells that each keep starting
# a busy child of 1–3 s, all started here and ended by their ids at the end. --perf records the
# main thread's openings with `perf record` (call graphs) into the file named. --reference also
# opens a panel's own popup stand-in in each round, pinned like the program.
set -euo pipefail
scale= cores= profile= reference=
while [[ ${1:-} == --* ]]; do
  case $1 in
  --scale) scale=$2 ;;
  --load) cores=$2 ;;
  --perf) profile=$(realpath -m "$2") ;;
  --reference) reference=$(realpath "$2") ;;
  *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
program=$(realpath "$1")
openings=${2:-6}
bench=$(cd "$(dirname "$0")" && pwd)
here=$(cd "$bench/../Tallyvane/tests" && pwd)
repository=$(cd "$here/../.." && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
source "$bench/every-meter-desktop.sh"
private_work opening
every_meter_desktop "$repository"

load=()
finish() {
  [[ ${#load[@]} -eq 0 ]] || kill "${load[@]}" 2>/dev/null || true
  end_namespace
}
trap finish EXIT

[[ -n $scale ]] && export QT_SCALE_FACTOR=$scale
export TALLYVANE_POPUP_LOG=$work/popups.log
: >"$TALLYVANE_POPUP_LOG"
every_meter_start "$program" 40
items_registered() {
  /usr/bin/python3 -c 'import json, sys; sys.exit(0 if len(json.load(open(sys.argv[1]))) >= 4 else 1)' "$work/items.json"
}
wait_for 60 items_registered || { cat "$work/app.log" >&2; echo "the four status items did not register" >&2; exit 1; }
# The stored state is read and the first readings are in.
sleep 5

compared=()
if [[ -n $reference ]]; then
  "$reference" org.example.ReferencePopup >"$work/reference.log" 2>&1 &
  pids+=($!)
  compared=(org.example.ReferencePopup $!)
  wait_for 60 gdbus introspect --session --dest org.example.ReferencePopup --object-path /StatusNotifierItem
fi

label="scale ${scale:-1}"
if [[ -n $cores ]]; then
  taskset -a -p -c "$cores" "$app" >/dev/null
  [[ -z $reference ]] || taskset -a -p -c "$cores" "${compared[1]}" >/dev/null
  for _ in 1 2 3 4 5 6 7 8; do
    taskset -c "$cores" sh -c 'while :; do :; done' &
    load+=($!)
  done
  for _ in 1 2; do
    taskset -c "$cores" bash -c 'while :; do bash -c "end=\$((SECONDS + 1 + RANDOM % 3)); while ((SECONDS < end)); do :; done"; done' &
    load+=($!)
  done
  sleep 5
  label+=", under load on cores $cores (load average $(cut -d' ' -f1 /proc/loadavg))"
fi

recorder=
if [[ -n $profile ]]; then
  perf record -q -g --call-graph dwarf,16384 -F 2000 -t "$app" -o "$profile" 2>/dev/null &
  recorder=$!
  sleep 1
fi
/usr/bin/python3 "$bench/dropdown-opening.py" "$app" "$TALLYVANE_POPUP_LOG" "$openings" "$label" "${compared[@]}"
if [[ -n $recorder ]]; then
  kill -INT "$recorder"
  wait "$recorder" || true
fi
