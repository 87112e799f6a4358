#!/usr/bin/env bash
# The weather dropdown on a real X server (Xvfb + openbox) with a private session bus: the program
# starts from a stored forecast.json made of real service answers (tools/weather_page_forecast.py:
# NWS with two alerts, MET Norway, an air-quality reading) for Washington; Activate on the weather
# item (read back by status-notifier-watcher.py) opens the dropdown, and every section is there:
# alerts, the current hour, chips, tiles, the next 24 hours and the ten-day list, then the whole
# list and an expanded day after clicks. The program runs in a network namespace of its own with
# nothing but a loopback that is down, so the stored forecast stays. Screenshots stay in the
# artefact folder.
#
#   weather-dropdown-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run weather-dropdown "weather dropdown" 1280x1200

/usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" 2>"$work/watcher.log" &
pids+=($!)
watcher_up() { gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher; }
wait_for 30 watcher_up || fail "the watcher did not start"

# Washington in Celsius with km/h, weather collected and shown; the stored forecast of real answers.
place='{"name":"Washington","latitude":38.8894,"longitude":-77.0352}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":false},\"models\":{\"collect\":false,\"visible\":false},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"},"weatherWindKph":{"bool":true}}' \
  "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
/usr/bin/python3 "$here/tools/weather_page_forecast.py" "$repository" "$XDG_DATA_HOME/Skyloam/cache/forecast.json"

TZ=America/New_York unshare -n -- "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
item() { /usr/bin/python3 -c "import json; print(list(json.load(open('$work/items.json')).values())[-1]['$1'])"; }
has_forecast() { item ToolTipTitle | grep -q 'forecast feeds'; }
wait_for 90 has_forecast || { cat "$work/items.json" >&2; false; } || fail "the weather item shows no consensus"

dropdown() { xdotool search --onlyvisible --name '^Tallyvane weather$' | head -n1 | grep .; }
xdotool mousemove 900 20
gdbus call --session --dest "$(item bus)" --object-path "$(item path)" \
  --method org.kde.StatusNotifierItem.Activate -- 900 20 >/dev/null
wait_for 60 dropdown || fail "Activate did not open the dropdown"
# geometry: the dropdown's place and size on the screen.
geometry() {
  xwininfo -id "$(dropdown)" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w, h, x, y}'
}
# shot <name>: the screen, and the dropdown alone.
shot() {
  read -r w h x y < <(geometry)
  import -window root "$work/screen.png"
  cp "$work/screen.png" "$artefacts/$1-screen.png"
  convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$artefacts/$1.png"
}
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
# drawn: a fresh shot of the dropdown at its full width and height with its sections drawn.
drawn() {
  shot dropdown
  read -r width height left top < <(geometry)
  ((width == 320 && height > 700)) && (($(colours dropdown) > 500))
}
wait_settled 60 drawn || : # the checks below tell which part is missing
((width == 320)) || fail "the dropdown is $width px wide"
# Alerts, header, chips, tiles, the strip, five days and the footer take far more than the frame.
((height > 700)) || fail "the dropdown is only $height px tall: a section is missing"
(($(colours dropdown) > 500)) || fail "the dropdown looks empty ($(colours dropdown) colours)"
echo "dropdown: ${width}x$height at $left,$top with $(colours dropdown) colours"

# The lowest text in the dropdown's leading column is the day list's "Show all" button, above the
# footer's row; the rows of the day list are 30 px tall above it.
lowest_text() {
  convert "$artefacts/dropdown.png" -crop "120x$((height - 60))+12+0" +repage -colorspace gray -threshold 50% \
    -negate -trim -format '%h %Y' info: | awk '{split($2, o, "+"); print o[2] + $1}'
}
button_bottom=$(lowest_text)
# taller_than <height> <name>: the dropdown grew past that height; its fresh shot under the name.
taller_than() {
  read -r _ now _ _ < <(geometry)
  ((now > $1)) && shot "$2"
}
xdotool mousemove $((left + 40)) $((top + button_bottom - 6)) click 1
wait_settled 60 taller_than $((height + 100)) dropdown-all-days || :
read -r _ taller _ _ < <(geometry)
((taller > height + 100)) || fail "\"Show all\" did not add the other days ($height -> $taller px)"
echo "all days: $taller px"

# The first day row ("Today") is centred about five 30-px rows (and the button's padding) above
# where the button's text was: expand it.
xdotool mousemove $((left + 160)) $((top + button_bottom - 153)) click 1
wait_settled 60 taller_than "$taller" dropdown-day-details || :
read -r _ expanded _ _ < <(geometry)
((expanded > taller)) || fail "clicking a day did not expand its details ($taller -> $expanded px)"
echo "day details: $expanded px"

xdotool key Escape
kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "weather dropdown desktop test passed; screenshots in $artefacts"
