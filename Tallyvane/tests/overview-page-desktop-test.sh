#!/usr/bin/env bash
# The main window's overview page on a real X server (Xvfb + openbox) with a private session bus,
# after every meter has data: the models' cached readings and Codex ledger
# (tools/models_page_state.py), a stored forecast for Washington (tools/weather_page_forecast.py),
# fourteen hours of this machine's system readings (tools/system_page_archives.py) and two days of
# traffic with four applications and two speed tests (tools/overview_traffic_state.py). Every meter
# is collected and shown and no card is hidden; the clock is set so that it is mid-afternoon, so that
# today's charts and the coming hours have content. Shots with the window 1280 points wide (the meter
# cards in two columns) and with the page itself 760 points wide (one column), each meter card
# checked for the colour its data is drawn in; then edit mode, where the weather card is hidden
# through its control and stays in place, faded. The program runs in a network namespace of its
# own with nothing but a loopback that is down, so the probes and refreshes reach nothing.
# Screenshots stay in the artefact folder.
#
#   overview-page-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run overview-page "overview page" 1440x2800

every_meter_state "$repository"
# The stored layout hides nothing.
defaults=$XDG_CONFIG_HOME/Tallyvane/defaults.json
layout='{"order":["attention","models","network","system","weather","comingUp"],"hidden":[]}'
/usr/bin/python3 - "$defaults" "$layout" <<'PY'
import base64, json, sys
path, layout = sys.argv[1:3]
defaults = json.load(open(path))
defaults["overview.layout.v3"] = {"data": base64.b64encode(layout.encode()).decode()}
json.dump(defaults, open(path, "w"))
PY

# A fixed zone whose clock reads about 15:00 now, so that today has fifteen hours behind it and
# its evening ahead: 15 hours less the UTC hour, brought into -12..11 (Etc/GMT-N lies N hours east).
east=$(((27 - 10#$(date -u +%H)) % 24 - 12))
if ((east > 0)); then zone=Etc/GMT-$east; elif ((east < 0)); then zone=Etc/GMT+$((-east)); else zone=Etc/GMT; fi

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
# shot <name>: the window's own contents, so that its points are those xdotool takes.
shot() { import -window "$window" "$artefacts/$1.png"; }
# cards <name>: the six cards of a shot in reading order, "x y width height" each (in edit mode,
# their frames with the controls' band): attention, models, bandwidth, system, weather, coming up.
cards() {
  /usr/bin/python3 "$here/tools/overview_cards.py" "$artefacts/$1.png" >"$work/cards" || return 1
  (($(wc -l <"$work/cards") == 6))
}
card() { sed -n "$(($1 + 1))p" "$work/cards"; }
# colour_pixels <name> <"x y width height"> <colour> <fuzz %>: the pixels of the rectangle near the colour.
colour_pixels() {
  local x y width height
  read -r x y width height <<<"$2"
  convert "$artefacts/$1.png" -crop "${width}x${height}+$x+$y" +repage -fuzz "$4%" -fill '#ff00ff' -opaque "$3" \
    -fuzz 0 -fill black +opaque '#ff00ff' -format '%[fx:round(mean.r*w*h)]' info:
}
# Each meter card, the colour the seeded data is drawn in there and the fewest pixels of it that
# data leaves in the card less its lowest points: the models' tokens per hour and projects, the
# traffic per hour and the apps, the archive's CPU line of today (less the list under it, which is
# of the live processes) and the coming hours' rain chances.
meters=(
  "1 models #9C580A 12 0 2000"
  "2 bandwidth #006AC3 12 0 2000"
  "3 system #9C580A 12 125 200"
  "4 weather #006AC3 12 0 40"
)
# card_counts <name>: "meter count least" for each meter card of the shot.
card_counts() {
  local entry index name colour fuzz cut least x y width height
  for entry in "${meters[@]}"; do
    read -r index name colour fuzz cut least <<<"$entry"
    read -r x y width height <<<"$(card "$index")"
    echo "$name $(colour_pixels "$1" "$x $y $width $((height - cut))" "$colour" "$fuzz") $least"
  done
}
# filled <name>: a fresh shot whose six cards are found and each meter card holds its data.
filled() {
  shot "$1"
  cards "$1" || return 1
  card_counts "$1" >"$work/counts"
  awk '$2 < $3 { exit 1 }' "$work/counts"
}
# page_at <window width> <name> <columns>: the window resized, then the page shot once every card
# has its data (the system card's list waits for the monitor's second process read, which on a
# loaded machine under the sanitizers took over a minute once), the meter cards in as many columns.
page_at() {
  xdotool windowsize --sync "$window" "$1" 2100
  wait_for 150 filled "$2" ||
    fail "the cards at $1 points did not all fill: $(tr '\n' ';' <"$work/cards") pixels: $(tr '\n' ';' <"$work/counts")"
  local columns
  columns=$(for index in 1 2 3 4; do card "$index" | cut -d' ' -f1; done | sort -u | wc -l)
  ((columns == $3)) || fail "the meter cards at $1 points stand in $columns columns: $(tr '\n' ';' <"$work/cards")"
}

TZ=$zone unshare -n -- "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 90 main_window || fail "the main window did not appear"
window=$(main_window)
xdotool windowmove --sync "$window" 0 0
touch "$work/cards" "$work/counts"
page_at 1280 overview-1280 2
# The page itself 760 points wide: the sidebar's width more for the window.
page_at 980 overview-760 1

# "Edit Overview" is the window toolbar's button at the right end of the page's title row; once
# pressed it reads "Done". The meters keep updating, so the title row alone tells edit mode. The
# button is shot and clicked once the page is laid out at that width again.
page_at 1280 overview-before-edit 2
sleep 0.5
toolbar_shot() { import -window "$window" -crop "240x90+$((1280 - 240))+0" "$work/$1.png"; }
toolbar_shot toolbar-before
# The weather card's frame out of edit mode, as the page stands now.
wait_for 60 eval 'shot overview-before-edit && cards overview-before-edit' ||
  fail "the cards of the overview before edit mode were not found: $(tr '\n' ';' <"$work/cards")"
weather_frame=$(card 4)
xdotool windowactivate --sync "$window" mousemove --window "$window" $((1280 - 76)) 46 click 1
# Edit mode is in once the button changed and the outlines and controls have sprung in: the
# frames, which take in the controls' band, grew and stand still from one shot to the next. (On a
# loaded machine a shot half a second after the button changed showed the frames without their
# controls, and the card's "Open Weather" link was taken for its "Hide".)
edit_shown() {
  toolbar_shot toolbar-after
  ! cmp -s "$work/toolbar-before.png" "$work/toolbar-after.png" || return 1
  shot overview-editing
  cards overview-editing || return 1
  local now
  now=$(card 4)
  [[ $now != "$weather_frame" ]] || return 1
  [[ $now == "${edit_frame:-}" ]] || { edit_frame=$now; return 1; }
}
# A loaded machine takes several seconds a round (two shots and the frames found), so the wait is long.
wait_for 180 edit_shown ||
  fail "the toolbar button did not turn edit mode on (toolbar changed: $(cmp -s "$work/toolbar-before.png" \
"$work/toolbar-after.png" && echo no || echo yes); weather card before $weather_frame, last ${edit_frame:-none})"

# The weather card's "Hide" control: the last of the controls in the band at the top right of its
# frame, found as the rightmost patch of other colours there.
read -r hide_x hide_y < <(/usr/bin/python3 "$here/tools/overview_cards.py" "$artefacts/overview-editing.png" \
  --control "$(card 4)") || fail "no controls above the weather card: $(card 4)"
xdotool mousemove --window "$window" "$hide_x" "$hide_y" click 1
hidden_stored() {
  /usr/bin/python3 - "$defaults" <<'PY'
import base64, json, sys
layout = json.loads(base64.b64decode(json.load(open(sys.argv[1]))["overview.layout.v3"]["data"]))
sys.exit(0 if layout["hidden"] == ["weather"] else 1)
PY
}
wait_for 60 hidden_stored || fail "hiding the weather card was not stored: $(grep -o '"overview.layout.v3":{[^}]*}' "$defaults")"
# Still shown while editing, faded: its rain chances are no longer drawn in the full colour.
faded() {
  shot overview-edit
  cards overview-edit || return 1
  (($(colour_pixels overview-edit "$(card 4)" '#006AC3' 25) < 10))
}
wait_for 60 faded || fail "the hidden weather card is not shown faded in edit mode: $(tr '\n' ';' <"$work/cards")"

kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "overview page desktop test passed; screenshots in $artefacts"
