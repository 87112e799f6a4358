#!/usr/bin/env bash
# The weather status item on a real X server (Xvfb + openbox) with a private session bus, in two
# set-ups, since Qt picks one tray route at start:
#  1. A StatusNotifier watcher (status-notifier-watcher.py) reads the item back over D-Bus: pixmap
#     and the tooltip without a consensus, then (second run, a saved forecast.json) with one; the
#     context menu's entries; Activate opens the 320-px dropdown; Ctrl+, on it opens the weather
#     settings.
#  2. trayer (XEmbed): the icon is drawn in the tray; a left click opens the dropdown under it, a
#     right click the context menu.
# The program runs in a network namespace of its own with nothing but a loopback that is down, so
# its weather task fails at once and nothing leaves the machine. Screenshots stay in the artefact
# folder.
#
#   weather-item-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run weather-item "weather item"

# The settings: Oslo, weather collected and shown.
place='{"name":"Oslo","latitude":59.9139,"longitude":10.7522}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":false},\"models\":{\"collect\":false,\"visible\":false},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"}}' "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

app=
start_program() {
  unshare -n -- "$program" >"$work/$1.log" 2>&1 &
  app=$!
  pids+=($app)
}
stop_program() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  ((status == 0)) || fail "SIGTERM ended the program with status $status"
}
main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
dropdown() { xdotool search --onlyvisible --name '^Tallyvane weather$' | head -n1 | grep .; }
no_dropdown() { ! dropdown; }
shot() { import -window root "$artefacts/$1.png"; }

# --- 1. StatusNotifier -----------------------------------------------------------------------
/usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" 2>"$work/watcher.log" &
watcher=$!
pids+=($watcher)
watcher_up() { gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher; }
wait_for 30 watcher_up || fail "the watcher did not start"

item() { /usr/bin/python3 -c "import json; print(list(json.load(open('$work/items.json')).values())[-1]['$1'])"; }
has_tooltip() { [[ $(item ToolTipTitle) == "$1" ]]; }
has_pixmap() { item IconPixmap | grep -q '\[\[[1-9]'; }

start_program app-no-forecast
wait_for 90 has_pixmap || fail "the weather item did not register with a pixmap"
wait_for 30 has_tooltip "Cloudwick" || fail "without a consensus the tooltip is not the meter's name: $(item ToolTipTitle)"
[[ $(item Status) == Active ]] || fail "the item is not active"
echo "without a consensus: tooltip \"$(item ToolTipTitle)\", pixmaps $(item IconPixmap)"
stop_program

# Two sources, 18 °C and 21 °C with rain.
stored_forecast "$place" Rain 18 21
start_program app-forecast
# The square face shows no words: the tooltip's first line is the whole title, then the summary.
expected="2 forecast feeds · Mixed agreement · Source range 18°C–21°C"
tooltip_lines() { [[ $(item ToolTipTitle | sed -n 2p) == "$expected" ]] && item ToolTipTitle | head -n1 | grep -qE '^-?[0-9]+° .+ · Mixed$'; }
wait_for 90 tooltip_lines || fail "with a consensus the tooltip is \"$(item ToolTipTitle)\", not a title over \"$expected\""
has_pixmap || fail "no pixmap with a consensus"
echo "with a consensus: tooltip \"$(item ToolTipTitle)\", pixmaps $(item IconPixmap)"
bus=$(item bus)
path=$(item path)
menu=$(item Menu)

# The context menu as the host reads it over dbusmenu.
layout=$(gdbus call --session --dest "$bus" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
labels=$(grep -o "'label': <'[^']*'>" <<<"$layout" | sed "s/'label': <'\(.*\)'>/\1/" | paste -sd'|')
[[ $labels == "Refresh|Settings…|Quit Tallyvane" ]] || fail "context menu entries: $labels"
echo "context menu: $labels"

# A left click is Activate: the dropdown opens, 320 px wide, at the cursor (the host gives no place).
xdotool mousemove 1100 30
gdbus call --session --dest "$bus" --object-path "$path" --method org.kde.StatusNotifierItem.Activate -- 1100 30 >/dev/null
wait_for 30 dropdown || fail "Activate did not open the dropdown"
width=$(xwininfo -id "$(dropdown)" | awk '/Width:/ {print $2}')
((width == 320)) || fail "the dropdown is $width px wide"
sleep 0.3
shot sni-dropdown

# Ctrl+, on the dropdown closes it and opens the weather settings in the main window.
xdotool key --clearmodifiers ctrl+comma
wait_for 30 no_dropdown || fail "Ctrl+, did not close the dropdown"
wait_for 30 main_window || fail "Ctrl+, did not show the main window"
settings_section() { grep -q '"window.settingsSection":{"text":"weather"}' "$XDG_CONFIG_HOME/Tallyvane/defaults.json"; }
wait_for 30 settings_section || fail "Ctrl+, did not select the weather settings"
sleep 0.3
shot sni-ctrl-comma-settings
stop_program
kill "$watcher" # the next run takes the XEmbed route

# --- 2. XEmbed under trayer ------------------------------------------------------------------
watcher_gone() { ! watcher_up; }
wait_for 30 watcher_gone || fail "the watcher did not end"
trayer --edge top --align right --widthtype request --height 28 --SetDockType true --transparent false \
  --tint 0x303030 >/dev/null 2>&1 &
pids+=($!)
wait_for 30 tray_selection_owned || fail "trayer did not take the tray selection"

start_program app-trayer
# The icon is embedded once a child window of trayer's is mapped with our pixmap drawn in it.
tray_icon() { tray_icon_windows | head -n1 | grep .; }
wait_for 90 tray_icon || fail "no icon embedded in trayer"
drawn_shot "$artefacts/trayer.png" 1 "$(tray_icon)" || fail "the embedded icon was never drawn"
read -r x y < <(xwininfo -id "$(tray_icon)" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')
import -window root -crop 320x40+$((x - 280))+0 "$artefacts/trayer-icon.png"

xdotool mousemove $((x + 8)) $((y + 8)) click 1
wait_for 30 dropdown || fail "a left click on the tray icon did not open the dropdown"
sleep 0.3
shot trayer-dropdown
xdotool key Escape
wait_for 30 no_dropdown || fail "Escape did not close the dropdown"

xdotool mousemove $((x + 8)) $((y + 8)) click 3
# The menu is an override-redirect window of ours, wider and lower than the tray icon.
menu_shown() { xwininfo -root -tree | grep -E '"Tallyvane": \("tallyvane" "Tallyvane"\) +[0-9]+x[0-9]+' |
  grep -oE '[0-9]+x[0-9]+\+' | tr 'x+' '  ' | awk '$1 > 100 && $1 < 400 && $2 > 40 && $2 < 200 {found=1} END {exit !found}'; }
wait_for 30 menu_shown || fail "a right click did not open the context menu"
sleep 0.3
shot trayer-context-menu
xdotool key Escape
stop_program
echo "weather item desktop test passed; screenshots in $artefacts"
