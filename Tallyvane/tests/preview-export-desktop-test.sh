#!/usr/bin/env bash
# The developer's preview export on a real X server (Xvfb + openbox) with a private session bus:
# started with "--capture-menu-bar-previews --export-images-after 3", the program writes the
# pictures of every status item, every dropdown, the meter pages, the dashboards and the analysis
# pages into "previews" of its data folder, at twice the point size; without the first flag it
# writes nothing. The weather meter reads a stored forecast of real service answers
# (tools/weather_page_forecast.py), the bandwidth meter a stored day of traffic
# (tools/overview_traffic_state.py), the models meter the stored readings of the models page test
# (tools/models_page_state.py) with collection off: no provider is read in this run, so the launch
# capture into "cache/ui-previews" never comes due. The program runs in a network namespace of its
# own, so nothing leaves the machine. The pictures stay in the artefact folder.
#
#   preview-export-desktop-test.sh <tallyvane binary> <artefact folder> [seconds before the export]
#
# The export starts 3 s after launch by default; the README's pictures wait 25 s, so that the
# system meter has read this machine's processes twice and its dropdown lists apps.
set -euo pipefail

program=$1
artefacts=$2
export_after=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run preview-export "preview export" 1440x1000

# Weather (Washington, from the stored forecast), bandwidth, the models (stored readings of three
# connected providers, not collected) and the system item shown.
place='{"name":"Washington","latitude":38.8894,"longitude":-77.0352}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":true,\"visible\":true},\"models\":{\"collect\":false,\"visible\":true},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
/usr/bin/python3 "$here/tools/models_page_state.py" "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache" "$HOME"
/usr/bin/python3 - "$XDG_CONFIG_HOME/Tallyvane/defaults.json" "$settings" <<'PY'
import base64, json, sys
path, settings = sys.argv[1:3]
defaults = json.load(open(path))
defaults["settings.v1"] = {"data": base64.b64encode(settings.encode()).decode()}
defaults["system.menu.visible"] = {"bool": True}
json.dump(defaults, open(path, "w"))
PY
/usr/bin/python3 "$here/tools/weather_page_forecast.py" "$repository" "$XDG_DATA_HOME/Skyloam/cache/forecast.json"
/usr/bin/python3 "$here/tools/overview_traffic_state.py" "$XDG_DATA_HOME/Skyloam/cache"

previews=$XDG_DATA_HOME/Skyloam/previews
expected=(weather-menu-bar bandwidth-menu-bar models-menu-bar system-menu-bar weather-dropdown bandwidth-dropdown
  models-dropdown system-dropdown weather-page bandwidth-page bandwidth-network-page bandwidth-speed-page models-page
  system-page weather-dashboard bandwidth-dashboard weather-analysis models-analysis overview overview-narrow
  setup-0-welcome setup-1-ai-tools setup-2-weather setup-3-extra-forecasts setup-4-menu-bar)
main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
all_written() {
  local name
  for name in "${expected[@]}"; do [[ -s $previews/$name.png ]] || return 1; done
}
stop() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  ((status == 0)) || fail "SIGTERM ended the program with status $status"
}

# --- Without the preview flag the delayed export writes nothing -------------------------------
TZ=America/New_York unshare -n -- "$program" --export-images-after 0 >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 90 main_window || fail "the main window did not appear"
# The export would have been due at once; give the event loop a moment to run it.
sleep 3
[[ -e $previews ]] && fail "without --capture-menu-bar-previews the export wrote $(ls "$previews")"
stop

# --- With it, every picture ---------------------------------------------------------------------
TZ=America/New_York unshare -n -- "$program" --capture-menu-bar-previews --export-images-after "$export_after" \
  >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
# A picture per turn of the event loop, 1.5 s after the export starts; a loaded machine may take
# minutes over the two dozen.
wait_for 200 all_written || fail "not every picture was written: $(ls "$previews" 2>/dev/null | tr '\n' ' ')"
[[ $(stat -c %a "$previews") == 700 ]] || fail "the previews folder is not private"
# The readings were all taken before this launch: the capture at each update never came due.
[[ -e $XDG_DATA_HOME/Skyloam/cache/ui-previews ]] && fail "the launch capture ran without a reading of this run"
stop

# One pass over every picture (decoding the large pages once each is most of this test's time):
# width, height and number of colours by name.
declare -A widths heights colour_counts
while read -r name w h k; do
  widths[$name]=$w heights[$name]=$h colour_counts[$name]=$k
done < <(cd "$previews" && identify -format '%t %w %h %k\n' "${expected[@]/%/.png}")
width() { echo "${widths[$1]}"; }
height() { echo "${heights[$1]}"; }
colours() { echo "${colour_counts[$1]}"; }
for name in weather-dropdown bandwidth-dropdown models-dropdown system-dropdown; do
  (($(width "$name") == 640)) || fail "$name is $(width "$name") pixels wide, not 640"
  (($(colours "$name") > 100)) || fail "$name looks empty ($(colours "$name") colours)"
  # As tall as its content, as the open dropdown is: below the footer only the page's margin and
  # the footer's own padding (about 16 points), not the height of blocks it had before a reading.
  read -r _ inked_bottom < <(convert "$previews/$name.png" -fuzz 3% -trim -format '%h %[fx:page.y+h]\n' info:)
  (($(height "$name") - inked_bottom <= 40)) ||
    fail "$name leaves $(($(height "$name") - inked_bottom)) pixels empty under its content"
done
for name in weather-page bandwidth-page bandwidth-network-page bandwidth-speed-page models-page system-page \
  weather-analysis models-analysis overview; do
  (($(width "$name") == 2480)) || fail "$name is $(width "$name") pixels wide, not 2480"
  (($(colours "$name") > 100)) || fail "$name looks empty ($(colours "$name") colours)"
done
for size in weather-dashboard:760x1280 bandwidth-dashboard:880x1720; do
  name=${size%:*}
  [[ $(width "$name")x$(height "$name") == "${size#*:}" ]] ||
    fail "$name is $(width "$name")x$(height "$name") pixels, not ${size#*:}"
  (($(colours "$name") > 100)) || fail "$name looks empty ($(colours "$name") colours)"
done
# The bandwidth meter's three pages, each its own picture.
for name in bandwidth-network-page bandwidth-speed-page; do
  cmp -s "$previews/bandwidth-page.png" "$previews/$name.png" && fail "$name is the traffic page's picture"
done
cmp -s "$previews/bandwidth-network-page.png" "$previews/bandwidth-speed-page.png" &&
  fail "the network and speed-test pages' pictures are the same"
(($(width overview-narrow) == 1200)) || fail "the narrow overview is $(width overview-narrow) pixels wide, not 1200"
(($(colours overview-narrow) > 100)) || fail "the narrow overview looks empty"
for name in setup-0-welcome setup-1-ai-tools setup-2-weather setup-3-extra-forecasts setup-4-menu-bar; do
  (($(width "$name") == 1280)) || fail "$name is $(width "$name") pixels wide, not 1280"
  (($(colours "$name") > 20)) || fail "$name looks empty ($(colours "$name") colours)"
done
# Twice the point size: the models face is at least 18 points high, the others at least 20.
for face in weather-menu-bar:40 bandwidth-menu-bar:40 models-menu-bar:36 system-menu-bar:40; do
  name=${face%:*}
  (($(height "$name") >= ${face#*:})) || fail "$name is $(height "$name") pixels high: not twice the point size"
  (($(colours "$name") > 2)) || fail "$name is blank"
done
cp "$previews"/*.png "$artefacts/"
echo "preview export desktop test passed; pictures in $artefacts"
