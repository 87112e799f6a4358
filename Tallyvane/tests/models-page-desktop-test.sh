#!/usr/bin/env bash
# The main window's models page on a real X server (Xvfb + openbox) with a private session bus:
# the summary of Codex, Claude and Gemini from cached readings and three weeks of allowance rows,
# with the tokens per day of a synthetic 14-day Codex ledger, then the Codex page opened from its
# summary row (weekly cycle, heat map, daily bars, past cycles) with the pointer over the cycle
# chart, and the reading details at the foot of that page. Models collection is off and the program runs in a network namespace of its own with
# nothing but a loopback that is down. Screenshots stay in the artefact folder.
#
#   models-page-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run models-page "models page" 1440x1800

/usr/bin/python3 "$here/tools/models_page_state.py" "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache" "$HOME"

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
shot() { import -window root "$artefacts/$1.png"; }
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
stored() { grep -q "\"$1\":{\"text\":\"$2\"}" "$XDG_CONFIG_HOME/Tallyvane/defaults.json"; }
# The screenshot differs from another one.
differs() { ! cmp -s "$artefacts/$1.png" "$artefacts/$2.png"; }
# Takes the shot until it differs from the other one (a loaded machine repaints late), then once
# more after the page has had time to settle.
shot_changed() { # <name> <other>
  changed() { shot "$1" && differs "$1" "$2"; }
  wait_for 30 changed "$1" "$2" || return 1
  sleep 0.5
  shot "$1"
  differs "$1" "$2"
}

unshare -n -- "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 90 main_window || fail "the main window did not appear"
window=$(main_window)
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1400 1740
shot models-blank
# The sidebar's Models row (the fourth).
xdotool windowactivate --sync "$window" mousemove --window "$window" 60 109 click 1
summary_shown() { shot models-summary && differs models-summary models-blank; }
wait_for 90 summary_shown || fail "the models page did not appear"
sleep 1
shot models-summary
(($(colours models-summary) > 300)) || fail "the summary page looks empty ($(colours models-summary) colours)"

# The Codex row of the summary table (second of three) opens the Codex page and keeps the choice.
xdotool mousemove --window "$window" "${CODEX_ROW_X:-600}" "${CODEX_ROW_Y:-170}" click 1
wait_for 90 stored window.models.page codex || fail "clicking the Codex row did not open its page"
shot_changed models-codex models-summary || fail "the Codex page looks like the summary"
(($(colours models-codex) > 300)) || fail "the Codex page looks empty"

# The pointer over the weekly cycle chart: the pointer rule and the read-out row appear.
xdotool mousemove --window "$window" "${CYCLE_X:-700}" "${CYCLE_Y:-420}" sleep 0.2 \
  mousemove --window "$window" "$((${CYCLE_X:-700} + 30))" "${CYCLE_Y:-420}"
shot_changed models-codex-hover models-codex || fail "hovering the cycle chart changed nothing"

# The foot of the Codex page, scrolled into view (the wheel turned beside the page's column, off
# every slider): the closed reading details, then the details opened on the last line of the page.
xdotool mousemove --window "$window" 1300 900 click --repeat 80 --delay 20 5
shot_changed models-codex-limits models-codex-hover || fail "scrolling to the foot of the Codex page changed nothing"
# The toggle is the page's last line wherever the page's length puts it: found in the shot.
# xwininfo, since xdotool counts the frame's offset into the position of a framed window.
frame=$(xwininfo -id "$window" | awk -F: '/Absolute upper-left X|Absolute upper-left Y|Width|Height/ { printf "%d ", $2 }')
read -r details_x details_y < <(/usr/bin/python3 "$here/tools/models_page_foot.py" "$artefacts/models-codex-limits.png" \
  "$frame") || fail "no last line on the Codex page (window $frame)"
xdotool mousemove "$details_x" "$details_y" click 1
sleep 0.5
xdotool mousemove --window "$window" 1300 900 click --repeat 40 --delay 20 5
shot_changed models-codex-details models-codex-limits || fail "the reading details did not open"

kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "models page desktop test passed; screenshots in $artefacts"
