#!/usr/bin/env bash
# Every settings pane on a real X server (Xvfb + openbox) with a private session bus: the preview
# host shows one pane after another over a central model in a private home (Berlin as the weather
# place, bandwidth and models not collected) and each is captured from the screen. The host runs
# in a network namespace of its own with nothing but a loopback that is down. Each pane must paint
# (many colours) and show its whole content without scrolling, except the weather sources tab,
# whose information panels are taller than any window and which is captured at its top and its
# end; the screenshots stay in the artefact folder. A stand-in of the desktop's portal states no
# colour scheme until the last pane, then a dark one: the weather sources tab is shown once more and
# must be drawn dark (weather-sources-dark).
#
#   settings-panes-desktop-test.sh <settings-panes-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run settings-panes "settings panes" 1280x1024

place='{"name":"Berlin, Germany","latitude":52.52,"longitude":13.405}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":true},\"models\":{\"collect\":false,\"visible\":true},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache"
printf '{"settings.v1":{"data":"%s"}}' "$(printf '%s' "$settings" | base64 -w0)" \
  >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

desktop_scheme 0 || fail "the portal stand-in did not start"

mkfifo "$work/commands"
unshare -n -- "$program" <"$work/commands" >"$work/app.log" 2>&1 &
pids+=($!)
exec 3>"$work/commands"
ready() { grep -q '^ready$' "$work/app.log"; }
wait_for 90 ready || fail "the preview host did not start"
host_window() { xdotool search --onlyvisible --name '^Tallyvane settings pane$' | head -n1 | grep .; }
wait_for 60 host_window || fail "the preview window did not appear"
window=$(host_window)
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 720 980

geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w, h, x, y}'
}
# show <pane>: the host shows the pane and reports it painted.
shown_since() { (($(grep -c "^shown $1 " "$work/app.log") > $2)); }
show() {
  local before
  before=$(grep -c "^shown $1 " "$work/app.log" || true)
  echo "$1" >&3
  wait_for 90 shown_since "$1" "$before"
}
# capture <picture>: the host window's part of the screen.
capture() {
  read -r w h x y < <(geometry)
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$artefacts/$1.png"
}
panes=(bandwidth-units bandwidth-monitoring bandwidth-menubar weather-forecast weather-locations weather-sources
  weather-sources-end weather-menubar models-behaviour models-providers models-history models-menubar about about-all privacy appearance)
for pane in "${panes[@]}"; do
  show "$pane" || fail "the host did not show $pane"
  capture "$pane"
  colours=$(convert "$artefacts/$pane.png" -format '%k' info:)
  ((colours > 40)) || fail "$pane looks empty ($colours colours)"
  blue=$(toolkit_blue "$artefacts/$pane.png")
  ((blue == 0)) || fail "$pane draws $blue pixels in the toolkit's own link blue"
  if [[ $pane != weather-sources* ]]; then
    grep -q "^shown $pane fits$" "$work/app.log" || fail "$pane does not fit the ${w}x$h window"
  fi
  echo "$pane: ${w}x$h, $colours colours"
done
desktop_scheme 1
show weather-sources || fail "the host did not show the weather sources again"
dark_capture() { capture "$1" && in_tone "$artefacts/$1.png" dark; }
wait_for 30 dark_capture weather-sources-dark || fail "the pane did not turn dark when the desktop did"
echo >&3
exec 3>&-
echo "settings panes desktop test passed; screenshots in $artefacts"
