#!/usr/bin/env bash
# The models dashboard and its provider zones on a real X server (Xvfb + openbox) with a private
# session bus and home. The preview publishes readings (Codex and Claude connected, Gemini switched
# on without an account) and a week of synthetic usage history with a gap:
#  - the zones on their own, full cards (the first open) and overview rows (provider-zones.png);
#  - the dashboard with the history below the cards (model-dashboard.png);
#  - the pointer over the history chart shows the rule and the read-out (model-dashboard-inspect.png);
#  - a click on the first zone's disclosure opens its details (model-dashboard-details.png);
#  - a click on "Available" stores the choice and shows available shares (model-dashboard-available.png);
#  - a stand-in of the desktop's portal, light at first, turns dark and light again: both windows
#    follow (model-dashboard-dark.png, provider-zones-dark.png, model-dashboard-light.png), the
#    chosen segments in the accent as the program draws them.
#
#   model-dashboard-desktop-test.sh <model-dashboard-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run model-dashboard "model dashboard" 1280x1000
# US English, so the times read like "3:41 PM" whatever this machine's locale.
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8

desktop_scheme 2 || fail "the portal stand-in did not start"

"$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 90 grep -q '^available' "$work/app.log" || fail "the dashboard did not come up"
window() { xdotool search --onlyvisible --name "^$1\$" | head -n1 | grep .; }
wait_for 60 window 'Provider zones' || fail "the zones window did not appear"
wait_for 60 window 'Models dashboard' || fail "the dashboard window did not appear"
zones=$(window 'Provider zones')
dashboard=$(window 'Models dashboard')
xdotool windowmove --sync "$zones" 0 0
xdotool windowmove --sync "$dashboard" 400 0

shot() { import -window "$1" "$artefacts/$2.png"; }
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
# painted <window> <name>: a screenshot with more than a blank window's colours.
painted() { shot "$1" "$2" && (($(colours "$2") > 200)); }
# changed <window> <name> <former>: a screenshot that differs from the former one.
changed() { shot "$1" "$2" && ! cmp -s "$artefacts/$2.png" "$artefacts/$3.png"; }
place() { grep "^$1 " "$work/app.log" | tail -n1 | cut -d' ' -f2-; }

wait_for 30 painted "$zones" provider-zones || fail "the zones window looks empty ($(colours provider-zones) colours)"
wait_for 30 painted "$dashboard" model-dashboard || fail "the dashboard looks empty ($(colours model-dashboard) colours)"

read -r x y < <(place chart)
xdotool mousemove --window "$dashboard" $((x - 40)) "$y" sleep 0.2 mousemove --window "$dashboard" $((x - 30)) "$y"
wait_for 30 changed "$dashboard" model-dashboard-inspect model-dashboard || fail "hovering the chart changed nothing"

read -r x y < <(place zone)
xdotool mousemove --window "$dashboard" "$x" "$y" click 1
wait_for 30 changed "$dashboard" model-dashboard-details model-dashboard-inspect || fail "the disclosure opened nothing"

read -r x y < <(place available)
xdotool mousemove --window "$dashboard" "$x" "$y" click 1
wait_for 30 grep -q '"dashboardShowsAvailable":{"bool":true}' "$XDG_CONFIG_HOME/Tallyvane/defaults.json" ||
  fail "the Available choice was not stored"
wait_for 30 changed "$dashboard" model-dashboard-available model-dashboard-details || fail "Available changed nothing"
desktop_scheme 1
for pair in "$dashboard model-dashboard" "$zones provider-zones"; do
  read -r id name <<<"$pair"
  wait_for 30 window_in_tone "$id" "$artefacts/$name-dark.png" dark || fail "$name did not turn dark when the desktop did"
done
# The program's style: the chosen segments ("Available", "7d") filled with the accent, as plain in
# dark as in light.
accent=$(convert "$artefacts/model-dashboard-dark.png" -fx '(b-r>0.6)' -format '%[fx:int(mean*w*h)]' info:)
((accent > 1000)) || fail "the chosen segments do not stand out in dark ($accent accent pixels)"
desktop_scheme 2
wait_for 30 window_in_tone "$dashboard" "$artefacts/model-dashboard-light.png" light ||
  fail "the dashboard did not turn light again when the desktop did"
echo "model dashboard desktop test passed; screenshots in $artefacts"
