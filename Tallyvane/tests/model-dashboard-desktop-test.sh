#!/usr/bin/env bash
# The models dashboard and its provider zones on a real X server (Xvfb + openbox) with a private
# session bus and home. The preview publishes readings (Codex and Claude connected, Gemini switched
# on without an account) and a week of synthetic usage history with a gap:
#  - the zones on their own, full cards (the first open) and overview rows (provider-zones.png);
#  - the dashboard with the history below the cards (model-dashboard.png);
#  - the pointer over the history chart shows the rule and the read-out (model-dashboard-inspect.png);
#  - a click on the first zone's disclosure opens its details (model-dashboard-details.png);
#  - a click on "Available" stores the choice and shows available shares (model-dashboard-available.png).
#
#   model-dashboard-desktop-test.sh <model-dashboard-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_work model-dashboard

fail() {
  echo "model dashboard desktop test: $*" >&2
  [[ -f $work/app.log ]] && sed 's/^/  app: /' "$work/app.log" >&2
  exit 1
}

mkdir -m 0700 "$work/runtime" "$work/home"
# US English, so the times read like "3:41 PM" whatever this machine's locale.
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
unset SESSION_MANAGER
private_buses || fail "no private session bus"
private_display 1280x1000 || fail "no X server with a window manager"

"$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 30 grep -q '^available' "$work/app.log" || fail "the dashboard did not come up"
window() { xdotool search --onlyvisible --name "^$1\$" | head -n1 | grep .; }
wait_for 10 window 'Provider zones' || fail "the zones window did not appear"
wait_for 10 window 'Models dashboard' || fail "the dashboard window did not appear"
zones=$(window 'Provider zones')
dashboard=$(window 'Models dashboard')
xdotool windowmove --sync "$zones" 0 0
xdotool windowmove --sync "$dashboard" 400 0
sleep 0.5

shot() { import -window "$1" "$artefacts/$2.png"; }
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
place() { grep "^$1 " "$work/app.log" | tail -n1 | cut -d' ' -f2-; }
# click <window> <x> <y>: a click at a point given in the window's coordinates.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

shot "$zones" provider-zones
(($(colours provider-zones) > 200)) || fail "the zones window looks empty ($(colours provider-zones) colours)"
shot "$dashboard" model-dashboard
(($(colours model-dashboard) > 200)) || fail "the dashboard looks empty ($(colours model-dashboard) colours)"

read -r x y < <(place chart)
xdotool mousemove --window "$dashboard" $((x - 40)) "$y" sleep 0.2 mousemove --window "$dashboard" $((x - 30)) "$y"
sleep 0.5
shot "$dashboard" model-dashboard-inspect
cmp -s "$artefacts/model-dashboard.png" "$artefacts/model-dashboard-inspect.png" && fail "hovering the chart changed nothing"

read -r x y < <(place zone)
click "$dashboard" "$x" "$y"
sleep 0.5
shot "$dashboard" model-dashboard-details
cmp -s "$artefacts/model-dashboard-inspect.png" "$artefacts/model-dashboard-details.png" && fail "the disclosure opened nothing"

read -r x y < <(place available)
click "$dashboard" "$x" "$y"
wait_for 10 grep -q '"dashboardShowsAvailable":{"bool":true}' "$XDG_CONFIG_HOME/Tallyvane/defaults.json" ||
  fail "the Available choice was not stored"
sleep 0.5
shot "$dashboard" model-dashboard-available
echo "model dashboard desktop test passed; screenshots in $artefacts"
