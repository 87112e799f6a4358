#!/usr/bin/env bash
# The main thread's longest stretches while the program runs as a user keeps it: every meter
# collecting (the stored state of rest-cost.sh), the system item on, on a private desktop (Xvfb +
# openbox, a session bus with a status-notifier watcher and a notification daemon), in pid and
# network namespaces of its own. The window is open and shows each of its pages in turn; on each
# page a status item's dropdown is opened for part of its turn. The program's own watchdog
# (TALLYVANE_STALL_LOG) notes every stretch over 16 ms in which the main thread began no event;
# its report (count, the five longest and what ran) is printed at the end.
#
#   stall-run.sh <tallyvane binary> [seconds, default 600]
set -euo pipefail

program=$(realpath "$1")
length=${2:-600}
here=$(cd "$(dirname "$0")/../Tallyvane/tests" && pwd)
repository=$(cd "$here/../.." && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
source "$(dirname "$0")/every-meter-desktop.sh"
private_work stall

every_meter_desktop "$repository"

export TALLYVANE_STALL_LOG=$work/stalls.log
every_meter_start "$program" 200

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
wait_for 60 main_window || { echo "the main window did not appear" >&2; exit 1; }
window=$(main_window)

# item_call <index> <method>: calls a method of the n-th registered status item (0: the first).
item_call() {
  /usr/bin/python3 - "$work/items.json" "$1" >"$work/item" <<'PY' || return 1
import json, sys
items = list(json.load(open(sys.argv[1])).values())
item = items[int(sys.argv[2]) % len(items)]
print(item["bus"], item["path"])
PY
  read -r bus path <"$work/item"
  gdbus call --session --dest "$bus" --object-path "$path" --method "org.kde.StatusNotifierItem.$2" -- 1100 30 \
    >/dev/null
}
wait_for 60 test -s "$work/items.json" || { echo "no status item registered" >&2; exit 1; }

start=$(date +%s)
load_samples=()
turn=0
# Each page for a fifth of the run: shown alone first, then with a dropdown open over it.
slot=$((length / 5))
while (($(date +%s) - start < length)); do
  page=$((turn % 5 + 1))
  xdotool windowactivate --sync "$window" key --clearmodifiers "ctrl+$page" || true
  sleep $((slot / 2))
  item_call "$turn" Activate || true
  sleep $((slot - slot / 2))
  item_call "$turn" Activate || true
  load_samples+=("$(cut -d' ' -f1 /proc/loadavg)")
  turn=$((turn + 1))
done

kill -TERM "$app"
wait_for 30 eval "! kill -0 $app 2>/dev/null" || true
echo "stall run of $length s: each of the 5 pages for $slot s, a dropdown open over the second half of each"
echo "load average at the end of each turn: ${load_samples[*]}"
cat "$work/stalls.log"
