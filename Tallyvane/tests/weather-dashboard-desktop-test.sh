#!/usr/bin/env bash
# The weather dashboard's conditions panel on a real X server (Xvfb + openbox) with a private
# session bus: the full variant with its details and alerts and the compact variant of an outdated
# forecast, and the hourly strip (weather-dashboard.png). The program runs in a network namespace of its own.
#
#   weather-dashboard-desktop-test.sh <weather-dashboard-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run weather-dashboard "weather dashboard" 820x760

unshare -n -- "$program" >"$work/app.log" 2>&1 &
pids+=($!)
ready() { grep -q '^ready' "$work/app.log"; }
both_shown() {
  xdotool search --onlyvisible --name '^Weather dashboard$' >/dev/null \
    && xdotool search --onlyvisible --name '^Weather dashboard, compact$' >/dev/null
}
wait_for 30 ready || fail "the panels never came up"
wait_for 30 both_shown || fail "the two windows are not both on screen"
# The windows are mapped; wait until the window manager has drawn both frames' contents.
drawn() {
  import -window root "$artefacts/weather-dashboard.png"
  (($(convert "$artefacts/weather-dashboard.png" -format '%k' info:) > 400))
}
wait_for 30 drawn || fail "the panels look empty"
echo "weather dashboard desktop test passed; screenshot in $artefacts"
