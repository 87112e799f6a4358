#!/usr/bin/env bash
# The main window's overview page on a real X server (Xvfb + openbox) with a private session bus:
# the system meter reads this machine, the other meters are off, and the stored layout hides the
# weather card. Shots at 1280 and 760 points wide (two columns, then one) and in edit mode, where
# the hidden card returns faded with its controls. The program runs in a network namespace of its
# own with nothing but a loopback that is down, so the probes reach nothing. Screenshots stay in
# the artefact folder.
#
#   overview-page-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run overview-page "overview page" 1440x1500

settings='{"version":1,"weather":{"collect":false,"visible":false},"bandwidth":{"collect":false,"visible":false},"models":{"collect":false,"visible":false},"fahrenheit":false,"bitsPerSecond":false,"perAppBandwidth":false,"modelIntervalSeconds":300,"weatherIntervalSeconds":1800}'
layout='{"order":["attention","models","network","system","weather","comingUp"],"hidden":["weather"]}'
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"},"overview.layout.v3":{"data":"%s"}}' \
  "$(printf '%s' "$settings" | base64 -w0)" "$(printf '%s' "$layout" | base64 -w0)" \
  >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
# shot <name>: the window as it stands (a window may refuse to be narrower than its content).
shot() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+0+0" "$artefacts/$1.png"
}
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
# The page drawn: many colours in the right part of the window (cards, charts, tags).
page_drawn() {
  import -window root -crop "$(($1 - 300))x1000+300+0" "$work/probe.png"
  (($(convert "$work/probe.png" -format '%k' info:) > 200))
}

unshare -n -- "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 30 main_window || fail "the main window did not appear"
window=$(main_window)
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1280 1400
wait_for 60 page_drawn 1280 || fail "the overview page was not drawn at 1280 points"
sleep 1
shot overview-1280
(($(colours overview-1280) > 300)) || fail "the overview page looks empty ($(colours overview-1280) colours)"

# The page itself 760 points wide: the sidebar's width more for the window.
xdotool windowsize --sync "$window" 980 1400
sleep 1.5
shot overview-760
(($(colours overview-760) > 300)) || fail "the narrow overview page looks empty"

# "Edit Overview" is the window toolbar's button at the right end of the page's title row; once
# pressed it reads "Done". The meters keep updating, so the title row alone tells edit mode.
xdotool windowsize --sync "$window" 1280 1400
sleep 1
toolbar_shot() { import -window root -crop "240x90+$((1280 - 240))+0" "$work/$1.png"; }
toolbar_shot toolbar-before
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowactivate --sync "$window" mousemove --window "$window" $((WIDTH - 76)) 46 click 1
# Edit mode is in once the button changed and the outlines and controls have sprung in.
edit_shown() {
  toolbar_shot toolbar-after
  ! cmp -s "$work/toolbar-before.png" "$work/toolbar-after.png" || return 1
  sleep 0.5
  shot overview-edit
}
wait_for 20 edit_shown || fail "the toolbar button did not turn edit mode on"

kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "overview page desktop test passed; screenshots in $artefacts"
