#!/usr/bin/env bash
# Every dropdown opened from a panel on each side of the screen, on a real X server (Xvfb + openbox)
# with trayer as the panel: trayer reserves its strip (a strut), so the desktop's available area
# leaves it out, and Qt embeds the four items (system, weather, bandwidth, models) in it over XEmbed.
# With a panel at one side (top, bottom, left or right) a left click on each item opens its dropdown; once
# settled (its content arrived and it was fitted again) the dropdown must lie inside the available
# area, its side next to the panel touching the panel's strip, and the program's own record of it
# (cache/popover-geometry/<id>-settled.json, written with --capture-menu-bar-previews) must say the
# same. The weather dropdown (a stored forecast of real service answers, with two alerts) is taller
# than the room left and scrolls inside: the scroll bar widens it, nothing of the page is drawn in
# the margin beside the bar, and scrolled to the end the page's bottom margin shows. Or, with "faces-<style>", the faces at the panel sizes hosts
# use: trayer at 22, 24, 32 and 48 px, with the system item in that style. Each run is one CTest
# test, so they run side by side. The program runs in a network namespace of its own with only a
# loopback that is down. Screenshots stay in the artefact folder.
#
#   panel-dropdowns-desktop-test.sh <tallyvane binary> <artefact folder> <top|bottom|left|right|faces-<style>>
set -euo pipefail

program=$1
artefacts=$2
part=$3
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
# 720 px high: under or over a panel the weather dropdown (about 715 px of content) has less room.
private_page_run "panel-$part" "panel dropdowns ($part)" 1280x720 system

# Washington with a stored forecast, bandwidth collected, models from stored readings with
# collection off, and the system item shown.
place='{"name":"Washington","latitude":38.8894,"longitude":-77.0352}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":true,\"visible\":true},\"models\":{\"collect\":false,\"visible\":true},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"},"system.menu.visible":{"bool":true},"connectedAccounts":{"array":[{"text":"claude"},{"text":"codex"}]},"claude.liveCheck":{"bool":true}}' \
  "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
/usr/bin/python3 "$here/tools/weather_page_forecast.py" "$repository" "$XDG_DATA_HOME/Skyloam/cache/forecast.json"
mkdir -p -m 0700 "$HOME/.codex"
printf '{"tokens":{"access_token":"desktop-test-token"}}' >"$HOME/.codex/auth.json"
/usr/bin/python3 - "$XDG_DATA_HOME/Skyloam/cache" <<'PY'
import json, os, sys, time
now = time.time() - 978307200
hour, day = 3600, 86400
def window(title, used, reset_in):
    return {"title": title, "used": used, "reset": now + reset_in}
readings = {
    "claude": {"windows": [window("5 hours", 34, 2.5 * hour), window("7 days", 48, 3 * day)],
               "observed": now - 120, "readAt": now - 60, "confirmed": True},
    "codex": {"windows": [window("5 hours", 12, 4 * hour), window("7 days", 71, 2 * day)],
              "observed": now - 300, "readAt": now - 60, "confirmed": True},
}
json.dump(readings, open(os.path.join(sys.argv[1], "models.json"), "w"))
PY

tray_gone() { ! tray_selection_owned; }
# The desktop's available area, "x y width height", as the window manager publishes it.
workarea() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}'; }

tray=
app=
start_panel() { # <edge> <thickness>
  trayer --edge "$1" --align center --widthtype request --height "$2" --SetDockType true --SetPartialStrut true \
    --transparent false --tint 0x303030 >"$work/trayer.log" 2>&1 &
  tray=$!
  pids+=($tray)
  wait_for 10 tray_selection_owned || fail "trayer did not take the tray selection ($1)"
}
stop_panel() {
  kill "$tray"
  wait "$tray" 2>/dev/null || true
  wait_for 10 tray_gone || fail "trayer did not give the tray selection up"
}
start_program() {
  rm -rf "$XDG_DATA_HOME/Skyloam/cache/popover-geometry"
  TZ=America/New_York unshare -n -- "$program" --capture-menu-bar-previews >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
}
stop_program() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  ((status == 0)) || fail "SIGTERM ended the program with status $status"
}
# The embedded icons: "x y width height" of each, in panel order.
icons() {
  tray_icon_windows | while read -r w; do window_geometry "$w" | awk '{print $3, $4, $1, $2}'; done |
    sort -n -k1,1 -k2,2
}
four_icons() { (($(icons | wc -l) == 4)); }
open_dropdown() { xdotool search --onlyvisible --name '^Tallyvane (system|weather|bandwidth|models)$' | head -n1 | grep .; }
no_dropdown() { ! open_dropdown; }
# The dropdown as the program placed it, "width height x y", from its settled record.
record_placement() { # <id>
  /usr/bin/python3 -c "import json, sys; r = json.load(open(sys.argv[1]))['popover']; print(r['width'], r['height'], r['x'], r['y'])" \
    "$XDG_DATA_HOME/Skyloam/cache/popover-geometry/$1-settled.json"
}
# The vertical scroll bar as the program placed it, "x y width height" (all zero while nothing scrolls).
record_scroll_bar() { # <id>
  /usr/bin/python3 -c "import json, sys; r = json.load(open(sys.argv[1]))['scrollBar']; print(r['x'], r['y'], r['width'], r['height'])" \
    "$XDG_DATA_HOME/Skyloam/cache/popover-geometry/$1-settled.json"
}
# Pixels of a band of the screenshot that differ from the page's background: the colour of the
# page's left margin (5 px inside the popup's left side) on the same row. Prints "<count> <first x,y>".
foreign_pixels() { # <screenshot> <popup x> <band x> <band y> <band width> <band height>
  convert "$1" -depth 8 rgb:- | /usr/bin/python3 -c '
import sys
data = sys.stdin.buffer.read()
screen, left, x0, y0, w, h = map(int, sys.argv[1:])
pixel = lambda x, y: data[3 * (y * screen + x):3 * (y * screen + x) + 3]
foreign = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pixel(x, y) != pixel(left + 5, y)]
print(len(foreign), "%d,%d" % foreign[0] if foreign else "-")
' "$(identify -format %w "$1")" "$2" "$3" "$4" "$5" "$6"
}
record_field() { # <id> <key>
  /usr/bin/python3 -c "import json, sys; v = json.load(open(sys.argv[1]))[sys.argv[2]]; print(str(v).lower() if isinstance(v, bool) else v)" \
    "$XDG_DATA_HOME/Skyloam/cache/popover-geometry/$1-settled.json" "$2"
}

dropdowns_at() { # <edge>
  local edge=$1 ax ay aw ah ix iy iw ih w h x y window id bx by bw bh count first
  start_panel "$edge" 28
  start_program
  # Generous: a sanitizer build on a loaded machine can take a minute to start.
  wait_for 120 four_icons || fail "$edge panel: $(icons | wc -l) icons embedded, not 4"
  # shellcheck disable=SC2046 # one argument per icon window
  drawn_shot "$artefacts/$edge-panel.png" 1 $(tray_icon_windows) || fail "$edge panel: the icons were never drawn"
  read -r ax ay aw ah < <(workarea)
  echo "$edge panel: available area ${aw}x$ah+$ax+$ay"
  case $edge in
    top) ((ay > 0)) ;; bottom) ((ah < 800)) ;; left) ((ax > 0)) ;; right) ((aw < 1280)) ;;
  esac || fail "$edge panel: trayer reserved no strip (available area ${aw}x$ah+$ax+$ay)"

  while read -r -u 3 ix iy iw ih; do
    # Each open writes its own settled record: one left from another panel must not count.
    rm -f "$XDG_DATA_HOME"/Skyloam/cache/popover-geometry/*-settled.json
    xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
    wait_for 30 open_dropdown || fail "$edge panel: a click on the icon at $ix,$iy opened no dropdown"
    window=$(open_dropdown)
    id=$(xdotool getwindowname "$window" | sed 's/^Tallyvane //')
    settled() { [[ -f $XDG_DATA_HOME/Skyloam/cache/popover-geometry/$id-settled.json ]]; }
    wait_for 30 settled || fail "$edge panel: no settled record of the $id dropdown"
    # The window manager applies the last move and resize when it gets to them: on a loaded machine
    # the window can still stand where the content's first size put it.
    placed() { [[ "$(window_geometry "$window")" == "$(record_placement "$id")" ]]; }
    wait_for 30 placed || echo "$edge panel, $id: placed at $(record_placement "$id"), the window stands at $(window_geometry "$window")"
    read -r w h x y < <(window_geometry "$window")
    import -window root "$artefacts/$edge-$id.png"
    echo "$edge panel, $id: ${w}x$h+$x+$y (content $(record_field "$id" contentHeight) px tall)"
    read -r bx by bw bh < <(record_scroll_bar "$id")
    if ((bw > 0)); then
      ((bx + bw == x + w - 1 && by > y && by + bh < y + h)) ||
        fail "$edge panel: the $id scroll bar ${bw}x$bh+$bx+$by is not at the right of ${w}x$h+$x+$y"
      # The page keeps its margin beside the bar: nothing of it is drawn in the ten columns left of
      # the bar, on any row.
      read -r count first < <(foreign_pixels "$artefacts/$edge-$id.png" "$x" $((bx - 10)) "$by" 10 "$bh")
      echo "$edge panel, $id: scroll bar ${bw}x$bh+$bx+$by; $count pixels of the page beside it (first $first)"
      ((count == 0)) || fail "$edge panel: the $id page runs under its scroll bar ($count pixels beside it, first at $first)"
      # Scrolled to the end, the page's bottom margin shows above the popup's lower side: the end of
      # the page (its footer) can be reached on the screen.
      xdotool mousemove $((bx + bw / 2)) $((by + bh / 2))
      for _ in $(seq 40); do xdotool click 5; done
      sleep 0.5
      import -window root "$artefacts/$edge-$id-end.png"
      read -r count first < <(foreign_pixels "$artefacts/$edge-$id-end.png" "$x" $((x + 1)) $((y + h - 11)) $((bx - x - 1)) 10)
      echo "$edge panel, $id scrolled to the end: $count pixels in the bottom margin (first $first)"
      ((count == 0)) || fail "$edge panel: scrolled to the end, the $id page is cut at ${w}x$h+$x+$y"
    fi
    # 320 wide, and wider by the scroll bar while the content scrolls.
    ((w == 320 + bw)) || fail "$edge panel: the $id dropdown is $w px wide (scroll bar ${bw} px)"
    ((x >= ax && y >= ay && x + w <= ax + aw && y + h <= ay + ah)) ||
      fail "$edge panel: the $id dropdown ${w}x$h+$x+$y leaves the available area ${aw}x$ah+$ax+$ay"
    case $edge in
      top) ((y == ay)) ;; bottom) ((y + h == ay + ah)) ;; left) ((x == ax)) ;; right) ((x + w == ax + aw)) ;;
    esac || fail "$edge panel: the $id dropdown ${w}x$h+$x+$y does not meet the panel's side of ${aw}x$ah+$ax+$ay"
    [[ $(record_field "$id" panelEdge) == "$edge" ]] || fail "$edge panel: the $id record says $(record_field "$id" panelEdge)"
    [[ $(record_field "$id" insideAvailableArea) == true && $(record_field "$id" fullyOnScreen) == true ]] ||
      fail "$edge panel: the $id record says it is not inside the screen"
    # Opened by the click on the embedded icon, whose rectangle the panel tells.
    [[ $(record_field "$id" event) == Trigger && $(record_field "$id" buttonFlipped) == true ]] ||
      fail "$edge panel: the $id record says event $(record_field "$id" event), buttonFlipped $(record_field "$id" buttonFlipped)"
    # Under or over a panel the weather dropdown asks for more than the room left: it is capped and
    # scrolls (beside a side panel the whole height is there for it).
    if [[ $id == weather && ($edge == top || $edge == bottom) ]]; then
      (($(record_field weather contentHeight) > h)) || fail "$edge panel: the weather content fits ($h px); nothing to scroll"
    fi
    xdotool key Escape
    wait_for 30 no_dropdown || fail "$edge panel: Escape did not close the $id dropdown"
    sleep 0.35 # past the guard that keeps a closing click from opening it again
  done 3< <(icons)
  for id in system weather bandwidth models; do
    [[ -f $XDG_DATA_HOME/Skyloam/cache/popover-geometry/$id-shown.json ]] || fail "$edge panel: no dropdown of $id was opened"
  done
  stop_program
  stop_panel
}

# The faces at the panel sizes hosts use, with the system item in the given style.
set_system_style() {
  /usr/bin/python3 - "$XDG_CONFIG_HOME/Tallyvane/defaults.json" "$1" <<'PY'
import json, sys
defaults = json.load(open(sys.argv[1]))
defaults["system.menu.style"] = {"text": sys.argv[2]}
json.dump(defaults, open(sys.argv[1], "w"))
PY
}
# ink_outside_square <png> <x> <y> <width> <height>: the pixels of that place, outside the largest
# square centred in it, that differ from the place's corner: a face is drawn for that square alone.
ink_outside_square() {
  local side=$(($4 < $5 ? $4 : $5)) left top ground
  left=$((($4 - side) / 2))
  top=$((($5 - side) / 2))
  ground=$(convert "$1" -format "%[pixel:p{$2,$3}]" info:)
  convert "$1" -crop "$4x$5+$2+$3" +repage -fill "$ground" \
    -draw "rectangle $left,$top $((left + side - 1)),$((top + side - 1))" \
    -fill white +opaque "$ground" -fill black -opaque "$ground" -format '%[fx:round(mean*w*h)]' info:
}
faces_of() { # <style>
  local style=$1 size left top right width sides x y w h outside
  set_system_style "$style"
  for size in 22 24 32 48; do
    start_panel top "$size"
    start_program
    wait_for 120 four_icons || fail "$size-px panel: $(icons | wc -l) icons embedded, not 4"
    # shellcheck disable=SC2046 # one argument per icon window
    drawn_shot "$work/faces-drawn.png" 1 $(tray_icon_windows) || fail "$size-px panel: the icons were never drawn"
    sleep 1.5
    read -r left top _ _ < <(icons | head -n1)
    read -r right _ width _ < <(icons | tail -n1)
    sides=$(icons | awk '{print $3 "x" $4}' | sort -u | paste -sd' ')
    echo "$size-px panel, system item $style: icons $sides"
    import -window root "$work/panel.png"
    convert "$work/panel.png" -crop "$((right + width - left))x$size+$left+$top" +repage "$work/faces.png"
    # Four times as large, without smoothing, to look at.
    convert "$work/faces.png" -filter point -resize 400% "$artefacts/faces-$size-system-$style.png"
    # Each face keeps to its square: none runs into its neighbours or off its place's edge.
    while read -r x y w h; do
      outside=$(ink_outside_square "$work/panel.png" "$x" "$y" "$w" "$h")
      ((outside == 0)) || fail "$size-px panel, system item $style: the face in the ${w}x$h place at $x,$y draws $outside pixels outside its square"
    done < <(icons)
    stop_program
    stop_panel
  done
}

case $part in
  top | bottom | left | right) dropdowns_at "$part" ;;
  faces-compact | faces-graph | faces-numbers) faces_of "${part#faces-}" ;;
  *) fail "no part \"$part\"" ;;
esac
echo "panel dropdowns desktop test ($part) passed; screenshots in $artefacts"
