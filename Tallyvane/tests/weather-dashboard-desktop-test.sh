#!/usr/bin/env bash
# The weather dashboard on a real X server (Xvfb + openbox) with a private session bus: the
# conditions panel, full with its details and alerts and compact for an outdated forecast, the
# hourly strip, and the whole resizable dashboard over a forecast held by the central model
# (weather-dashboard.png); then a drag of the dashboard's grip that grows its window by the drag
# and is kept in the preview's defaults (weather-dashboard-grown.png). A stand-in of the desktop's
# portal states a dark colour scheme from the start, in which every window must be drawn, then
# switches to light, which the resizable dashboard must follow (weather-dashboard-light.png). The
# program runs in a network namespace of its own.
#
#   weather-dashboard-desktop-test.sh <weather-dashboard-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run weather-dashboard "weather dashboard" 1300x900

desktop_scheme 1 || fail "the portal stand-in did not start"

unshare -n -- "$program" >"$work/app.log" 2>&1 &
pids+=($!)
ready() { grep -q '^ready$' "$work/app.log"; }
names=('Weather dashboard' 'Weather dashboard, compact' 'Weather dashboard, resizable')
windows() {
  local name
  for name in "${names[@]}"; do
    xdotool search --onlyvisible --name "^$name\$" | head -n1 | grep . || return 1
  done
}
wait_for 90 ready || fail "the panels never came up"
wait_for 90 windows || fail "the three windows are not all on screen"
# Each window must be painted in the picture on its own: the first two fill the screen with colours
# while the last one mapped can still be black. A painted panel shows over a thousand.
# shellcheck disable=SC2046 # one argument per window
drawn_shot "$artefacts/weather-dashboard.png" 400 $(windows) || {
  for window in $(windows); do
    echo "$(xdotool getwindowname "$window"): $(window_colours "$window" "$artefacts/weather-dashboard.png") colours"
  done
  fail "a panel looks empty"
}
# Each window drawn dark under the desktop's dark scheme.
for name in "${names[@]}"; do
  dark() { window_in_tone "$(xdotool search --onlyvisible --name "^$name\$" | head -n1)" "$artefacts/dark-${name//[ ,]/}.png" dark; }
  wait_for 30 dark || fail "\"$name\" is not dark under the desktop's dark scheme"
done

dashboard() { xdotool search --onlyvisible --name '^Weather dashboard, resizable$' | head -n1; }
dashboard_size() {
  read -r width height _ < <(window_geometry "$(dashboard)")
  echo "${width}x${height}"
}
[[ $(dashboard_size) == 380x640 ]] || fail "the dashboard started at $(dashboard_size)"
# The grip's centre: 5 points in from the bottom-right corner, 20 points square.
read -r width height x y < <(window_geometry "$(dashboard)")
grip_x=$((x + width - 15))
grip_y=$((y + height - 15))
xdotool mousemove "$grip_x" "$grip_y" mousedown 1 mousemove $((grip_x + 20)) $((grip_y + 10)) \
  mousemove $((grip_x + 60)) $((grip_y + 40)) mouseup 1
grown() { [[ $(dashboard_size) == 440x680 ]] && grep -q '^size 440 680$' "$work/app.log"; }
wait_for 30 grown || fail "dragging the grip 60 x 40 left the dashboard at $(dashboard_size)"
kept() { grep -rqs '"weatherDashboard.width":{"number":440' "$XDG_DATA_HOME"; }
wait_for 30 kept || fail "the grown size was not kept in the preview's defaults"
import -window root "$artefacts/weather-dashboard-grown.png"
desktop_scheme 2
light() { window_in_tone "$(dashboard)" "$artefacts/weather-dashboard-light.png" light; }
wait_for 30 light || fail "the dashboard did not turn light when the desktop did"
echo "weather dashboard desktop test passed; screenshots in $artefacts"
