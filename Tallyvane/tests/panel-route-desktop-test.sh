#!/usr/bin/env bash
# The panel items follow the StatusNotifier watcher whatever the order things start in, on a real X
# server (Xvfb + openbox) with trayer as an XEmbed tray and a private session bus. The program starts
# with no watcher: its two shown items (weather, bandwidth; models and system hidden) embed in
# trayer. A watcher (status-notifier-watcher.py) that starts later gets both registrations, with
# their faces, and the embedded icon windows go away, so no item shows twice. Stopping the watcher
# brings the icons back into trayer; a new watcher gets both registrations again and the icons go
# once more. The hidden items never show. The program runs in a network namespace of its own with
# only a loopback that is down. Screenshots stay in the artefact folder.
#
#   panel-route-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run panel-route "panel route" 1280x800 system

place='{"name":"Oslo","latitude":59.9139,"longitude":10.7522}'
settings="{\"version\":1,\"weather\":{\"collect\":false,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":true},\"models\":{\"collect\":false,\"visible\":false},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"},"system.menu.visible":{"bool":false}}' \
  "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

trayer --edge top --align right --widthtype request --height 28 --transparent false --tint 0x303030 \
  >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 30 tray_selection_owned || fail "trayer did not take the tray selection"

unshare -n -- "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

# The icon windows embedded in trayer.
icons() {
  tray_icon_windows | while read -r w; do window_geometry "$w" | awk '{print $3, $4, $1, $2}'; done
}
icon_count() { icons | wc -l; }
icons_are() { (($(icon_count) == $1)); }
shot() { import -window root "$artefacts/$1.png"; }

watcher=
report=
start_watcher() { # <name>
  report=$work/$1.json
  /usr/bin/python3 "$here/status-notifier-watcher.py" "$report" 2>"$work/$1.log" &
  watcher=$!
  pids+=($watcher)
}
stop_watcher() {
  kill "$watcher"
  wait "$watcher" 2>/dev/null || true
}
# "<title> <pixmap count>" of each item the watcher read, in the order they registered.
registered() {
  /usr/bin/python3 -c "
import json, sys
for item in json.load(open(sys.argv[1])).values():
    print(item.get('Title', item.get('error')), len(item.get('IconPixmap', [])))" "$report" 2>/dev/null
}
both_registered() { [[ $(registered | paste -sd'|') == "Cloudwick "[1-9]*"|Trafficor "[1-9]* ]]; }

# Generous: a sanitizer build on a loaded machine can take a minute to start.
wait_for 120 icons_are 2 || fail "$(icon_count) icons embedded at start, not 2"
# shellcheck disable=SC2046 # one argument per icon window
drawn_shot "$artefacts/1-embedded.png" 1 $(tray_icon_windows) || fail "the embedded icons were never drawn"

start_watcher watcher-1
wait_for 60 both_registered || fail "the first watcher got: $(registered | paste -sd'|')"
wait_for 60 icons_are 0 || fail "$(icon_count) icons still embedded beside the watcher's registrations"
shot 2-registered
echo "first watcher: $(registered | paste -sd'|'); icons embedded: $(icon_count)"

stop_watcher
wait_for 60 icons_are 2 || fail "$(icon_count) icons embedded once the watcher left, not 2"
# shellcheck disable=SC2046 # one argument per icon window
drawn_shot "$artefacts/3-embedded-again.png" 1 $(tray_icon_windows) || fail "the icons embedded again were never drawn"
echo "watcher gone: icons embedded: $(icon_count)"

start_watcher watcher-2
wait_for 60 both_registered || fail "the second watcher got: $(registered | paste -sd'|')"
wait_for 60 icons_are 0 || fail "$(icon_count) icons still embedded beside the second watcher's registrations"
shot 4-registered-again
echo "second watcher: $(registered | paste -sd'|'); icons embedded: $(icon_count)"
# Nothing more comes: the hidden items stay out and no item registers twice.
sleep 2
[[ $(registered | wc -l) == 2 ]] || fail "the second watcher got: $(registered | paste -sd'|')"

kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "panel route desktop test passed; screenshots in $artefacts"
