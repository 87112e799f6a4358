#!/usr/bin/env bash
# The system status item on a real X server (Xvfb + openbox) with a private session bus, a
# StatusNotifier watcher that reads the items back (and keeps their pixmaps as PNG files) and a
# logind stand-in (python3-dbusmock) on a private system bus:
#  - no item without "system.menu.visible"; with it, the item with its three-line tooltip;
#  - its image in the compact, graph and numbers styles (system-<style>.png), sent at 16, 22, 24,
#    32 and 48 px, and the item registered before the weather item;
#  - no context menu: Activate and ContextMenu (left and right click) both toggle the 320-px
#    dropdown; opening it closes the weather dropdown;
#  - PrepareForSleep(true) clears the figures and saves the gauge archive, (false) brings them back.
# The program runs in a network namespace of its own, so nothing leaves the machine. Each part is
# one CTest test, so they run side by side: "hidden", a style ("graph", "numbers"), or "compact",
# which goes on with the dropdown, the clicks and sleep.
#
#   system-item-desktop-test.sh <tallyvane binary> <artefact folder> <hidden|graph|numbers|compact>
set -euo pipefail

program=$1
artefacts=$2
part=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run "system-item-$part" "system item ($part)" 1280x800 system
mkdir -m 0700 "$work/pictures"

/usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" "$work/pictures" 2>"$work/watcher.log" &
pids+=($!)
watcher_up() { gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher; }
wait_for 30 watcher_up || fail "the watcher did not start"

# defaults <system visible> <style>: the weather item shown (no place, so it fetches nothing).
defaults() {
  local settings='{"version":1,"weather":{"collect":true,"visible":true},"bandwidth":{"collect":false,"visible":false},"models":{"collect":false,"visible":false},"fahrenheit":false,"bitsPerSecond":false,"perAppBandwidth":false,"modelIntervalSeconds":300,"weatherIntervalSeconds":1800}'
  mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
  printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"},"system.menu.visible":{"bool":%s},"system.menu.style":{"text":"%s"}}' \
    "$(printf '%s' "$settings" | base64 -w0)" "$1" "$2" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
}

app=
start_program() {
  rm -f "$work/items.json"
  unshare -n -- "$program" >"$work/$1.log" 2>&1 &
  app=$!
  started=$SECONDS
  pids+=($app)
}
stop_program() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  ((status == 0)) || fail "SIGTERM ended the program with status $status"
}

# field <item: system|weather> <field>: the field of the newest item whose tooltip starts so.
field() {
  /usr/bin/python3 - "$work/items.json" "$1" "$2" <<'PY'
import json, sys
items = [i for i in json.load(open(sys.argv[1])).values()
         if i.get("ToolTipTitle", "").startswith("System" if sys.argv[2] == "system" else "Cloudwick")]
if not items:
    sys.exit(1)
print(items[-1][sys.argv[3]])
PY
}
tooltip() { field system ToolTipTitle; }
has_item() { field "$1" bus; }
# A tooltip of three lines with both figures read.
tooltip_with_figures() { tooltip | tr '\n' '|' | grep -Eq '^System\|CPU [0-9]+% \(30-second average\)\|Memory [0-9]+% used · pressure (Normal|Warning|Critical) · [0-9.]+ GB swap\|$'; }
tooltip_cleared() { tooltip | grep -q '^Memory — · pressure — ·'; }
dropdown() { xdotool search --onlyvisible --name "^Tallyvane $1\$" | head -n1 | grep .; }
no_dropdown() { ! dropdown "$1"; }
# An item is found by its tooltip, which it has none of while its dropdown is open: each address is
# kept from the first call.
declare -A item_address
call_item() {
  [[ -n ${item_address[$1]:-} ]] || item_address[$1]="$(field "$1" bus) $(field "$1" path)"
  local address=(${item_address[$1]})
  gdbus call --session --dest "${address[0]}" --object-path "${address[1]}" \
    --method "org.kde.StatusNotifierItem.$2" -- 1100 30 >/dev/null
}
shot() { import -window root "$artefacts/$1.png"; }

# --- Hidden unless "system.menu.visible" ------------------------------------------------------
if [[ $part == hidden ]]; then
  defaults false compact
  start_program app-hidden
  wait_for 90 has_item weather || fail "the weather item did not register"
  sleep 3
  has_item system && fail "a system item registered while system.menu.visible is false"
  stop_program
  echo "system item desktop test (hidden) passed: only the weather item registered"
  exit 0
fi

# --- The three styles -------------------------------------------------------------------------
case $part in graph | numbers | compact) ;; *) fail "no part \"$part\"" ;; esac
style=$part
defaults true "$style"
start_program "app-$style"
wait_for 120 tooltip_with_figures || fail "$style: no three-line tooltip with figures: $(tooltip || true)"
sleep 1
cp "$(field system png)" "$artefacts/system-$style.png"
pixmaps=$(field system IconPixmap)
echo "$style: pixmaps $pixmaps"
# Every size a panel picks from, each drawn for it (Qt sends what the icon holds).
[[ $pixmaps == "[[16, 16, 1024], [22, 22, 1936], [24, 24, 2304], [32, 32, 4096], [48, 48, 9216]]" ]] ||
  fail "$style: the panel was sent $pixmaps"
# The items register in their fixed order: the system item first, then the weather item.
wait_for 30 has_item weather || fail "$style: no weather item"
[[ $(field system png) == */item-0.png && $(field weather png) == */item-1.png ]] ||
  fail "$style: registered out of order: system $(field system png), weather $(field weather png)"
echo "tooltip: $(tooltip | paste -sd'/')"
if [[ $style != compact ]]; then
  stop_program
  echo "system item desktop test ($style) passed; its picture in $artefacts"
  exit 0
fi

# No context menu: the item offers no dbusmenu entries.
menu=$(field system Menu)
if [[ -n $menu && $menu != /NO_DBUSMENU ]]; then
  layout=$(gdbus call --session --dest "$(field system bus)" --object-path "$menu" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' 2>/dev/null || true)
  grep -q "'label'" <<<"$layout" && fail "the system item has a context menu: $layout"
fi

# Opening the system dropdown closes the weather dropdown.
xdotool mousemove 1100 30
call_item weather Activate
wait_for 30 dropdown weather || fail "Activate did not open the weather dropdown"
call_item system Activate
wait_for 30 dropdown system || fail "Activate did not open the system dropdown"
wait_for 30 no_dropdown weather || fail "opening the system dropdown left the weather dropdown open"
width=$(xwininfo -id "$(dropdown system)" | awk '/Width:/ {print $2}')
((width == 320)) || fail "the system dropdown is $width px wide"
# The open dropdown follows the monitors: 14 s after the start the process monitor has read twice
# (10 s apart) and lists the apps.
((SECONDS - started >= 14)) || sleep $((14 - (SECONDS - started)))
shot system-dropdown

# Both clicks toggle: a right click (ContextMenu) closes it and opens it again.
call_item system ContextMenu
wait_for 30 no_dropdown system || fail "a right click did not close the dropdown"
sleep 0.5 # past the guard that keeps a closing click from reopening
call_item system ContextMenu
wait_for 30 dropdown system || fail "a right click did not open the dropdown"
call_item system Activate
wait_for 30 no_dropdown system || fail "a left click did not close the dropdown"

# Sleep clears the figures and saves the archive; waking brings them back.
gauges=$XDG_DATA_HOME/Skyloam/cache/system-gauges.json
rm -f "$gauges"
emit() { gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
  --method org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]" >/dev/null; }
emit true
wait_for 45 tooltip_cleared || fail "PrepareForSleep(true) did not clear the figures: $(tooltip)"
wait_for 30 test -s "$gauges" || fail "PrepareForSleep(true) did not save the gauge archive"
echo "asleep: $(tooltip | paste -sd'/'); archive $(stat -c %s "$gauges") bytes"
emit false
wait_for 60 tooltip_with_figures || fail "PrepareForSleep(false) did not bring the figures back: $(tooltip)"
echo "awake: $(tooltip | paste -sd'/')"
stop_program
echo "system item desktop test passed; pictures in $artefacts"
