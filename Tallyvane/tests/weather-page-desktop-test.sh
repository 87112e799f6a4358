#!/usr/bin/env bash
# The main window's weather page on a real X server (Xvfb + openbox) with a private session bus,
# drawn from a stored forecast.json made of real service answers (tools/weather_page_forecast.py):
# every section is shown (the window is as tall as the screen allows, then the page is scrolled),
# the pointer over the lanes chart shows its read-out. The program runs in a network namespace of
# its own with nothing but a loopback that is down, so its weather task fails at once and the
# stored forecast stays. Screenshots stay in the artefact folder.
#
#   weather-page-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run weather-page "weather page" 1440x2400

# Washington, weather collected and shown, in Celsius; the stored forecast of real answers.
place='{"name":"Washington","latitude":38.8894,"longitude":-77.0352}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":false},\"models\":{\"collect\":false,\"visible\":false},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"},"weatherWindKph":{"bool":true}}' \
  "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
/usr/bin/python3 "$here/tools/weather_page_forecast.py" "$repository" "$XDG_DATA_HOME/Skyloam/cache/forecast.json"

TZ=America/New_York unshare -n -- "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
wait_for 90 main_window || fail "the main window did not appear"
window=$(main_window)
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1400 2340
# The sidebar's Weather row (the second row).
xdotool windowactivate --sync "$window" mousemove 60 74 click 1
shot() { import -window root "$artefacts/$1.png"; }
# A page with content has many colours; a blank or an empty page a handful.
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
page_drawn() { settled_shot "$artefacts/weather-page.png" && (($(colours weather-page) > 400)); }
wait_for 90 page_drawn || fail "the weather page looks empty ($(colours weather-page) colours)"

# A click on the lanes chart selects its hour: the rule and the read-out line show it and stay when
# the pointer has left the chart.
chart_x=700 chart_y=900
xdotool mousemove "$chart_x" "$chart_y" click 1
xdotool mousemove 60 2000
selection_shown() { shot weather-page-lanes-selected && ! cmp -s "$artefacts/weather-page.png" "$artefacts/weather-page-lanes-selected.png"; }
wait_for 30 selection_shown || fail "clicking the chart selected nothing"

# The hourly data opened: its disclosure is the lowest text of the page, in the column of the
# sections' leading edge, looked for on a settled shot until it is there (a loaded machine shows the
# page before its last sections are laid out); then the page is scrolled to its end (again while the
# table is laid out).
lowest=0
disclosure_found() {
  settled_shot "$artefacts/weather-page-end.png" || return 1
  convert "$artefacts/weather-page-end.png" -crop 70x1030+255+1300 +repage -colorspace gray -threshold 50% \
    -negate "$artefacts/weather-page-column.png"
  # An empty column trims to nothing; text makes some of it white.
  (($(convert "$artefacts/weather-page-column.png" -format '%[fx:int(mean*1000000)]' info:) > 0)) &&
    lowest=$(convert "$artefacts/weather-page-column.png" -trim -format '%h' info:) && ((lowest > 10))
}
wait_for 60 disclosure_found || fail "the hourly data's disclosure did not appear at the end of the page"
xdotool mousemove 283 $((1300 + lowest - 7)) click 1
hourly_at_end() {
  xdotool mousemove 900 1200 click --repeat 30 --delay 20 5
  settled_shot "$artefacts/weather-page-hourly.png" &&
    (($(convert "$artefacts/weather-page-hourly.png" -crop 1100x40+240+2250 -format '%k' info:) > 20))
}
wait_for 60 hourly_at_end || fail "the hourly table did not open at the end of the page"

kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "weather page desktop test passed; screenshots in $artefacts"
