#!/usr/bin/env bash
# The bandwidth dashboard on a real X server (Xvfb + openbox) with a private session bus, fed by
# fakes (tools in the preview host): the dashboard with the stored hour, every reading of it loaded,
# and live readings (bandwidth-dashboard.png), a drag of its resize grip that grows the window by the
# drag, and the details with the speed tests (bandwidth-dashboard-details.png). A stand-in of the
# desktop's portal states a light colour scheme, then dark and light again while the dashboard is
# open, which it must follow (bandwidth-dashboard-dark.png, -light.png). The program runs in a
# network namespace of its own.
#
#   bandwidth-dashboard-desktop-test.sh <bandwidth-dashboard-preview binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run bandwidth-dashboard "bandwidth dashboard" 1280x1000

desktop_scheme 2 || fail "the portal stand-in did not start"

shot() { import -window root "$artefacts/$1.png"; }
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
ready() { grep -q '^ready ' "$work/app.log"; }
window_size() { xdotool search --onlyvisible --name '^Bandwidth dashboard$' getwindowgeometry | sed -n 's/ *Geometry: //p'; }

unshare -n -- "$program" >"$work/app.log" 2>&1 &
pids+=($!)
wait_for 90 ready || fail "the dashboard never showed a live reading"
read -r _ grip_x grip_y _ _ < <(grep '^ready ' "$work/app.log" | head -n1)
# The hour the host stored before the start is in the store the traffic history chart draws from.
read -r _ stored _ written < <(grep '^stored ' "$work/app.log" | head -n1)
((written > 900 && stored == written)) || fail "the store holds ${stored:-no} of the ${written:-?} stored readings"
shot bandwidth-dashboard
(($(colours bandwidth-dashboard) > 200)) || fail "the dashboard looks empty ($(colours bandwidth-dashboard) colours)"

before=$(window_size)
[[ $before == 440x860 ]] || fail "the window started at $before"
xdotool mousemove "$grip_x" "$grip_y" mousedown 1 mousemove $((grip_x + 20)) $((grip_y + 10)) \
  mousemove $((grip_x + 60)) $((grip_y + 40)) mouseup 1
grown() { [[ $(window_size) == 500x900 ]] && grep -q '^size 500 900 ' "$work/app.log"; }
wait_for 30 grown || fail "dragging the grip 60 x 40 left the window at $(window_size)"

shot bandwidth-dashboard-grown
read -r _ _ _ details_x details_y < <(grep '^size 500 900 ' "$work/app.log" | tail -n1)
xdotool mousemove "$details_x" "$details_y" click 1
details_shown() {
  shot bandwidth-dashboard-details
  # compare exits 1 when the pictures differ; only its count of differing pixels matters here.
  local differing
  differing=$(compare -metric AE "$artefacts/bandwidth-dashboard-grown.png" "$artefacts/bandwidth-dashboard-details.png" null: 2>&1 || true)
  awk -v n="$differing" 'BEGIN { exit !(n > 20000) }'
}
wait_for 45 details_shown || fail "pressing Details did not open the details panel"
dashboard() { xdotool search --onlyvisible --name '^Bandwidth dashboard$' | head -n1; }
desktop_scheme 1
dark() { window_in_tone "$(dashboard)" "$artefacts/bandwidth-dashboard-dark.png" dark; }
wait_for 30 dark || fail "the dashboard did not turn dark when the desktop did"
desktop_scheme 2
light() { window_in_tone "$(dashboard)" "$artefacts/bandwidth-dashboard-light.png" light; }
wait_for 30 light || fail "the dashboard did not turn light again when the desktop did"
echo "bandwidth dashboard desktop test passed; screenshots in $artefacts"
