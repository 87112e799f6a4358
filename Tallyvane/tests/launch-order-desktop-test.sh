#!/usr/bin/env bash
# What a user waits for at the start comes first: on a real X server (Xvfb + openbox) with a
# StatusNotifier watcher on a private session bus, the first window (the main window after the
# setup, the setup window at a first start) is exposed before any panel item registers, and every
# item then registers once, with its faces. The first window's exposure is the one the stall
# watchdog records (TALLYVANE_STALL_LOG), the registrations are the watcher's calls as dbus-monitor
# sees them. The program runs in a network namespace of its own with only a loopback that is down.
# Screenshots stay in the artefact folder.
#
#   launch-order-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run launch-order "launch order"

# settings <place entry>: the weather and bandwidth items shown, nothing collecting.
settings() {
  printf '%s' "{\"version\":1,\"weather\":{\"collect\":false,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":true},\"models\":{\"collect\":false,\"visible\":false},$1\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
}

# "<title> <pixmap count>" of each item the watcher read, in the order they registered.
registered() {
  /usr/bin/python3 -c "
import json, sys
for item in json.load(open(sys.argv[1])).values():
    print(item.get('Title', item.get('error')), len(item.get('IconPixmap', [])))" "$work/items.json" 2>/dev/null
}
both_registered() { [[ $(registered | paste -sd'|') == "Cloudwick "[1-9]*"|Trafficor "[1-9]* ]]; }
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n1 | grep .; }

# start <case> <window title> <setup completed> <place entry>: one start from a fresh home; checks
# the order. The setup window opens while the setup is not completed and no place is chosen.
start() {
  local case=$1 title=$2 completed=$3 place=$4
  rm -rf "${XDG_CONFIG_HOME:?}" "${XDG_DATA_HOME:?}"
  mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
  printf '{"setup.completed.v1":{"bool":%s},"settings.v1":{"data":"%s"},"system.menu.visible":{"bool":false}}' \
    "$completed" "$(settings "$place" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
  rm -f "$work/items.json"
  /usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" 2>"$work/watcher-$case.log" &
  local watcher=$!
  pids+=($watcher)
  wait_for 60 test -s "$work/items.json" || fail "$case: the watcher did not start"
  dbus-monitor --session --profile \
    "type='method_call',interface='org.kde.StatusNotifierWatcher',member='RegisterStatusNotifierItem'" \
    >"$work/registrations-$case.log" 2>/dev/null &
  local monitor=$!
  pids+=($monitor)
  wait_for 60 grep -q NameAcquired "$work/registrations-$case.log" || fail "$case: dbus-monitor did not start"

  TALLYVANE_STALL_LOG=$work/stalls-$case.log unshare -n -- "$program" >"$work/app-$case.log" 2>&1 &
  local app=$!
  pids+=($app)
  wait_for 120 window_named "$title" >/dev/null || fail "$case: the window '$title' did not open"
  wait_for 60 both_registered || fail "$case: the watcher got: $(registered | paste -sd'|')"
  sleep 2
  import -window root "$artefacts/$case.png"
  local items
  items=$(registered | paste -sd'|')
  # Nothing more comes: no item registers twice.
  [[ $(registered | wc -l) == 2 ]] || fail "$case: the watcher got: $items"
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  ((status == 0)) || fail "$case: SIGTERM ended the program with status $status"
  kill "$monitor" "$watcher"
  wait "$monitor" "$watcher" 2>/dev/null || true

  local order
  order=$(/usr/bin/python3 - "$work/stalls-$case.log" "$work/registrations-$case.log" <<'PY'
import re, sys
shown = re.search(r"^the first window shown at ([0-9.]+) s since the epoch", open(sys.argv[1]).read(), re.M)
calls = [float(line.split("\t")[1]) for line in open(sys.argv[2])
         if line.startswith("mc\t") and line.rstrip("\n").endswith("\tRegisterStatusNotifierItem")]
if not shown or not calls:
    sys.exit(f"window shown: {bool(shown)}, registrations: {len(calls)}")
print(f"{(min(calls) - float(shown[1])) * 1e3:.1f}")
PY
  ) || fail "$case: not measured: $order"
  echo "$case: items $items; the first registration $order ms after the first window was exposed"
  [[ $order != -* ]] || fail "$case: an item registered $order ms after (before) the first window was exposed"
}

start main Tallyvane true '"place":{"name":"Oslo","latitude":59.9139,"longitude":10.7522},'
start setup "Set Up Tallyvane" false ""
echo "launch order desktop test passed; screenshots in $artefacts"
