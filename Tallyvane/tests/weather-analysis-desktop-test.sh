#!/usr/bin/env bash
# The older full weather page on a real X server (Xvfb + openbox) with a private session bus, over
# forecasts made by the preview host, beside the weather dashboard's next-hours chart and day list:
# the forecast view (then a click on the temperature chart, which sets the inspection time of every
# chart), the source comparison and the hourly data, one screenshot each. A stand-in of the desktop's
# portal states a dark colour scheme, in which both windows of each view must be drawn, and switches
# to light while the last view is up, which both windows must follow. The host runs in a network
# namespace of its own with nothing but a loopback that is down.
#
#   weather-analysis-desktop-test.sh <weather-analysis-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run weather-analysis "weather analysis page" 1400x1320

both_shown() {
  xdotool search --onlyvisible --name '^Weather analysis$' >/dev/null \
    && xdotool search --onlyvisible --name '^Weather dashboard panels$' >/dev/null
}
colours() { convert "$artefacts/$1.png" ${2:+-crop "$2" +repage} -format '%k' info:; }
# The frame of the window named $1 as a crop geometry of the screen.
frame() {
  local width height x y
  read -r width height x y < <(window_geometry "$(xdotool search --onlyvisible --name "$1" | head -n1)")
  echo "${width}x${height}+${x}+${y}"
}
# Both windows drawn: the page and the panels have many colours (antialiased text, charts); a blank window a
# handful.
drawn() {
  import -window root "$artefacts/$1.png"
  (($(colours "$1" "$(frame '^Weather analysis$')") > 150)) \
    && (($(colours "$1" "$(frame '^Weather dashboard panels$')") > 100))
}
# in_tone_both <name> <dark|light>: both windows in that tone.
in_tone_both() {
  window_in_tone "$(xdotool search --onlyvisible --name '^Weather analysis$' | head -n1)" "$artefacts/$1-page.png" "$2" \
    && window_in_tone "$(xdotool search --onlyvisible --name '^Weather dashboard panels$' | head -n1)" \
      "$artefacts/$1-panels.png" "$2"
}
desktop_scheme 1 || fail "the portal stand-in did not start"
for view in forecast sources data; do
  unshare -n -- "$program" "$view" >"$work/app-$view.log" 2>&1 &
  app=$!
  pids+=($app)
  ready() { grep -q '^ready' "$work/app-$view.log"; }
  wait_for 90 ready || fail "the $view view never came up"
  wait_for 90 both_shown || fail "the $view view and the panels are not both on screen"
  wait_for 90 drawn "weather-analysis-$view" || fail "the $view view looks empty ($(colours "weather-analysis-$view") colours)"
  wait_for 30 in_tone_both "weather-analysis-$view-dark" dark || fail "the $view view is not dark under the desktop's dark scheme"
  if [[ $view == data ]]; then
    desktop_scheme 2
    wait_for 30 in_tone_both weather-analysis-data-light light || fail "the data view did not turn light when the desktop did"
  fi
  if [[ $view == forecast ]]; then
    # The temperature chart stands under the conditions; a press in its plot draws the inspection
    # rule in every chart and moves the read-out.
    window=$(xdotool search --onlyvisible --name '^Weather analysis$' | head -n1)
    xdotool windowactivate --sync "$window" mousemove 520 420 click 1
    changed() {
      import -window root "$artefacts/weather-analysis-inspected.png"
      ! cmp -s "$artefacts/weather-analysis-forecast.png" "$artefacts/weather-analysis-inspected.png"
    }
    wait_for 90 changed || fail "a press on the temperature chart changed nothing"
  fi
  kill -TERM "$app"
  wait "$app" || true
done
echo "weather analysis desktop test passed; screenshots in $artefacts"
