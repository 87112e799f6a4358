#!/usr/bin/env bash
# The program's first launch on a real X server (Xvfb + openbox) with a fresh home and a private
# session bus: the setup window opens alone, a later start while it is minimised shows it again
# (and not the main window), Return walks its steps, closing it midway completes the setup and
# opens the main window on the overview, and a second run opens no assistant; a later start while
# its window is minimised ends with status 0 and shows that window again (WM state Normal, the
# active window). The
# program runs in a network namespace of its own with nothing but a loopback that is down.
# Screenshots stay in the artefact folder.
#
#   setup-launch-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run setup-launch "setup launch"

setup_window() { xdotool search --onlyvisible --name '^Set Up Tallyvane$' | head -n1 | grep .; }
no_setup_window() { ! setup_window; }
main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
completed() { grep -q '"setup.completed.v1":{"bool":true}' "$XDG_CONFIG_HOME/Tallyvane/defaults.json"; }
shot() { import -window root "$artefacts/$1.png"; }
# drawn <name>: a fresh shot with the window's page drawn (a blank window has a handful of colours).
drawn() { shot "$1" && (($(convert "$artefacts/$1.png" -format '%k' info:) > 200)); }
# left <name> <former>: a fresh shot that differs from the former one.
left() { shot "$1" && ! cmp -s "$artefacts/$2.png" "$artefacts/$1.png"; }

start() {
  unshare -n -- "$program" >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
}
stop() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  ((status == 0)) || fail "SIGTERM ended the program with status $status"
}

# --- First launch: the assistant alone, 640 x 600 ---------------------------------------------
start
wait_for 90 setup_window || fail "the setup window did not open at first launch"
window=$(setup_window)
main_window >/dev/null && fail "the main window opened beside the assistant"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ $geometry == 640x600 ]] || fail "the setup window is $geometry, not 640x600"
wait_settled 60 drawn setup-launch-welcome || fail "the setup window's welcome page looks empty"

# A later start while the assistant is minimised brings the assistant back, active; the main
# window still waits for it.
state_of() { xprop -id "$1" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'; }
setup_in_state() { [[ $(state_of "$window") == "$1" ]]; }
setup_active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]]; }
xdotool windowminimize --sync "$window"
wait_for 30 setup_in_state Iconic || fail "minimising the assistant left its WM state $(state_of "$window")"
status=0
timeout 60 unshare -n -- "$program" >"$work/later-setup.log" 2>&1 || status=$?
((status == 0)) || fail "the later start during the setup ended with status $status"
wait_for 30 setup_in_state Normal || fail "the later start left the assistant $(state_of "$window")"
wait_for 30 setup_active || fail "the assistant is not the active window after the later start"
main_window >/dev/null && fail "the later start showed the main window beside the assistant"
wait_settled 60 drawn setup-launch-later-start || fail "the assistant looks empty after the later start"

# Return presses the primary button: welcome to AI tools, then on to the weather step.
xdotool windowactivate --sync "$window" key --clearmodifiers Return
wait_settled 60 left setup-launch-ai-tools setup-launch-welcome || fail "Return did not leave the welcome page"
xdotool windowactivate --sync "$window" key --clearmodifiers Return
wait_settled 60 left setup-launch-weather setup-launch-ai-tools || fail "Return did not leave the AI tools page"

# Closing the window on the weather step, without a place, completes the setup.
# Alt+F4 asks openbox to close the window, as its close button does.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
wait_for 30 no_setup_window || fail "the setup window did not close"
wait_for 60 main_window || fail "the main window did not open after the assistant"
wait_for 30 completed || fail "closing the assistant did not store setup.completed.v1"
sleep 0.5
shot setup-launch-overview
stop

# --- Second launch: no assistant although no place is set -------------------------------------
start
wait_for 90 main_window || fail "the main window did not open on the second launch"
setup_window >/dev/null && fail "the assistant opened again"

# --- A later start while the window is minimised shows it again -------------------------------
window=$(main_window)
wm_state() { xprop -id "$window" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'; }
in_state() { [[ $(wm_state) == "$1" ]]; }
active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]]; }
wait_for 30 in_state Normal || fail "the window's WM state is $(wm_state), not Normal"
for round in 1 2; do
  xdotool windowminimize --sync "$window"
  wait_for 30 in_state Iconic || fail "round $round: minimising left the WM state $(wm_state)"
  shot "second-start-minimised-$round"
  status=0
  timeout 60 unshare -n -- "$program" >"$work/later-$round.log" 2>&1 || status=$?
  ((status == 0)) || fail "round $round: the later start ended with status $status"
  wait_for 30 in_state Normal || fail "round $round: the window stayed $(wm_state) after the later start"
  wait_for 30 active || fail "round $round: the window is not the active one after the later start"
  sleep 0.5
  shot "second-start-shown-$round"
done
stop
echo "setup launch desktop test passed; screenshots in $artefacts"
