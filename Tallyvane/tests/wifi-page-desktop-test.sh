#!/usr/bin/env bash
# The Wi-Fi link page and the monitoring pane on a real X server (Xvfb + openbox) with a private
# session bus. The system monitor reads a private sysfs with one wireless interface that is up
# (unknown to the kernel, so nl80211 has nothing and /proc/net/wireless, also private, gives its
# signal and noise) and a stored gauge archive of three hours of Wi-Fi readings with a gap:
#  - the page with the link card's figures and both history cards (wifi-page.png);
#  - a click into the signal chart shows the inspection rule and time (wifi-page-inspection.png);
#  - a stand-in of the desktop's portal, light at first, turns dark and light again: the page
#    follows (wifi-page-dark.png, wifi-page-light.png);
#  - the pane (monitoring-pane.png); Space on its switch stores "system.enabled" false;
#  - the interface goes down: the card shows the no-link text, the charts keep the history
#    (wifi-page-no-link.png).
#
#   wifi-page-desktop-test.sh <system-analysis-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_stage wifi-page "wifi page"

root=$work/root
mkdir -p "$root/sys/class/net/wlfake0/wireless" "$root/proc/net" "$root/cache" "$root/config" "$root/labels"
echo up >"$root/sys/class/net/wlfake0/operstate"
cat >"$root/proc/net/wireless" <<'TABLE'
Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE
 face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22
wlfake0: 0000   49.  -61.  -92.        0      0      0      0      0        0
TABLE
# Three hours of minute buckets ending now, without the twenty minutes before the last hour.
/usr/bin/python3 - "$root/cache/system-gauges.json" <<'PY'
import json, math, sys, time
now = math.floor(time.time() / 60) * 60
buckets = []
for minute in range(180, 0, -1):
    if 60 < minute <= 80:
        continue
    start = now - 60 * minute
    rssi = -58 - 6 * math.sin(minute / 9)
    noise = -93 + 2 * math.sin(minute / 5)
    rate = 780 + 260 * math.sin(minute / 17)
    buckets.append({"start": start - 978307200, "seconds": 60,
                    "sums": {"wifi.rssi": rssi * 4, "wifi.noise": noise * 4, "wifi.rate": rate * 4},
                    "counts": {"wifi.rssi": 4, "wifi.noise": 4, "wifi.rate": 4}})
json.dump({"buckets": buckets, "lastRecorded": buckets[-1]["start"] + 59}, open(sys.argv[1], "w"))
PY

desktop_scheme 2 || fail "the portal stand-in did not start"

"$program" "$root" >"$work/app.log" 2>&1 &
pids+=($!)
app=$!
wait_for 90 grep -q '^ready' "$work/app.log" || fail "the page read no Wi-Fi link"
window() { xdotool search --onlyvisible --name "^$1\$" | head -n1 | grep .; }
wait_for 60 window 'Wi-Fi link' || fail "the Wi-Fi window did not appear"
wait_for 60 window 'System monitoring' || fail "the monitoring window did not appear"
page=$(window 'Wi-Fi link')
pane=$(window 'System monitoring')
xdotool windowmove --sync "$page" 0 0
xdotool windowmove --sync "$pane" 712 0
shot() { import -window "$1" "$artefacts/$2.png"; }
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
# drawn <window> <name> <colours>: a fresh shot of the window with more colours than that.
drawn() { shot "$1" "$2" && (($(colours "$2") > $3)); }
wait_settled 60 drawn "$page" wifi-page 200 || fail "the Wi-Fi page looks empty ($(colours wifi-page) colours)"

# The signal chart's centre, given in window coordinates, a little left of the middle.
read -r _ x y < <(grep '^chart' "$work/app.log")
eval "$(xdotool getwindowgeometry --shell "$page")"
xdotool mousemove $((X + x - 60)) $((Y + y)) click 1
inspected() { shot "$page" wifi-page-inspection && ! cmp -s "$artefacts/wifi-page.png" "$artefacts/wifi-page-inspection.png"; }
wait_settled 30 inspected || fail "clicking the chart changed nothing"

desktop_scheme 1
wait_for 30 window_in_tone "$page" "$artefacts/wifi-page-dark.png" dark || fail "the page did not turn dark when the desktop did"
desktop_scheme 2
wait_for 30 window_in_tone "$page" "$artefacts/wifi-page-light.png" light ||
  fail "the page did not turn light again when the desktop did"

wait_settled 60 drawn "$pane" monitoring-pane 20 || fail "the monitoring pane looks empty"
xdotool windowactivate --sync "$pane"
xdotool key --window "$pane" space
wait_for 30 grep -q '"system.enabled":{"bool":false}' "$root/config/defaults.json" ||
  fail "the switch did not store system.enabled"
shot "$pane" monitoring-pane-off

# The switch's restart empties the readings (a "no link" line) until the next pass reads the link
# again; then the interface goes down, and the next Wi-Fi pass (every 15 s) finds none.
readings() { (($(grep -c "^$1" "$work/app.log") >= $2)); }
wait_for 60 readings ready 2 || fail "the link did not come back after the restart"
before=$(grep -c '^no link' "$work/app.log")
echo down >"$root/sys/class/net/wlfake0/operstate"
wait_for 120 readings 'no link' $((before + 1)) || fail "the page did not notice the link going away"
sleep 0.5
shot "$page" wifi-page-no-link
echo "wifi page desktop test passed; screenshots in $artefacts"
