#!/usr/bin/env bash
# The status items' faces as xfce4-panel's tray draws them, at panel heights of 22 and 48 px, in
# the desktop's dark and light schemes, then with panel and program at twice the scale (one panel
# height: the tray's icon side does not follow it): the tray draws every icon at one side whatever
# the panel's size, from the largest picture it is sent, so a face reaches the screen unscaled only
# when that largest picture is drawn for that side in device pixels. Each face's plate on screen
# keeps a ring of plain plate around its ink, and the face fills more than half that side's height
# (a face drawn for 1x shows at half size at 2x). The program runs in a network namespace of its
# own; screenshots stay in the artefact folder.
#
#   xfce-panel-faces-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
if ! command -v xfce4-panel >/dev/null || [[ ! -x /usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd ]]; then
  echo "xfce panel faces desktop test: skipped, xfce4-panel is not installed"
  exit 0
fi
mkdir -p "$artefacts"
private_page_run xfce-panel-faces "xfce panel faces"

# The weather item, with a forecast so that its face shows a temperature.
place='{"name":"Oslo","latitude":59.9139,"longitude":10.7522}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":false},\"models\":{\"collect\":false,\"visible\":false},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"}}' "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
stored_forecast "$place" Cloudy 7 7

# The panel along the top edge: an expanding separator, then the tray.
xfconf=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
mkdir -p "$xfconf"
panel=
# start_panel <height> <scale>
start_panel() {
  cat >"$xfconf/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array"><value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=640;y=12"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="$1"/>
      <property name="plugin-ids" type="array"><value type="int" value="2"/><value type="int" value="3"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-2" type="string" value="separator"><property name="expand" type="bool" value="true"/></property>
    <property name="plugin-3" type="string" value="systray"/>
  </property>
</channel>
XML
  /usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd >>"$work/xfconfd.log" 2>&1 &
  xfconfd=$!
  pids+=($xfconfd)
  GDK_SCALE=$2 xfce4-panel --disable-wm-check >>"$work/panel.log" 2>&1 &
  panel=$!
  pids+=($panel)
}
stop_panel() {
  kill "$panel" "$xfconfd"
  end_child "$panel" || true
  end_child "$xfconfd" || true
}

# faces <png> <panel height in pixels> <dark|light>: every face in the panel's top strip (4-connected
# pixels off the panel's colour); for each, its plate box (the plate: the face's commonest grey of
# the look's lightness) and the pixels of the plate's outermost ring, the rounded corners aside, that
# are not plate: ink, or plate blurred with ink or with the panel by a rescale (more than 24 grey
# levels off). A plate's corners round by up to a fifth of its shorter side, so a wide plate at 2x
# bends over four pixels of each edge. Prints "W H off plate digest" per face.
faces() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import math, re, subprocess, sys
from collections import Counter
png, height, look = sys.argv[1], int(sys.argv[2]), sys.argv[3]
text = subprocess.run(["convert", png, "-crop", f"1280x{height}+0+0", "-depth", "8", "txt:-"],
                      capture_output=True, text=True, check=True).stdout
grey = {}
for line in text.splitlines()[1:]:
    m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
    if m:
        x, y, r, g, b = map(int, m.groups())
        grey[x, y] = (r + g + b) / 3
panel = grey[5, height // 2]
seen = set()
for start in sorted(grey):
    if start in seen or abs(grey[start] - panel) <= 3:
        continue
    stack, part = [start], []
    seen.add(start)
    while stack:
        x, y = stack.pop()
        part.append((x, y))
        for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if n in grey and n not in seen and abs(grey[n] - panel) > 3:
                seen.add(n)
                stack.append(n)
    if len(part) < 40:
        continue
    xs, ys = [p[0] for p in part], [p[1] for p in part]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    plate = Counter(round(grey[p]) for p in part if (grey[p] < 128) == (look == "dark")).most_common(1)[0][0]
    bend = math.ceil(min(x1 - x0 + 1, y1 - y0 + 1) / 5)
    ring = {(x, y) for x in range(x0 + bend, x1 + 1 - bend) for y in (y0, y1)}
    ring |= {(x, y) for y in range(y0 + bend, y1 + 1 - bend) for x in (x0, x1)}
    off = sum(1 for p in ring if p in grey and abs(grey[p] - plate) > 24)
    print(x1 - x0 + 1, y1 - y0 + 1, off, plate, hash(tuple(round(grey[p]) for p in sorted(part))) & 0xFFFFFFFF)
PY
}

# The desktop's scheme from the portal stand-in: dark (1) first, light (2) after.
/usr/bin/python3 -m dbusmock --template "$here/../StatusItems/tests/appearance_portal.py" -p '{"scheme": 1}' \
  >"$work/portal.log" 2>&1 &
pids+=($!)
wait_for 30 gdbus introspect --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop ||
  fail "the portal stand-in did not start"
set_scheme() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.portal.Settings.SetColorScheme "$1" >/dev/null
}

faults=
# scale <factor> <panel heights>: the program and panels at that scale, each panel in both looks.
scale() {
  local factor=$1 height look device app
  shift
  unshare -n -- env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$factor" "$program" >>"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  for height in "$@"; do
    start_panel "$height" "$factor"
    device=$((height * factor))
    for look in dark light; do
      set_scheme "$([[ $look == dark ]] && echo 1 || echo 2)"
      # The first face in the panel, or (after a switch of scheme) one that differs from the last look's.
      a_face() {
        import -window root "$work/now.png" && faces "$work/now.png" "$device" "$look" >"$work/now.txt" &&
          awk '$1 >= 12 && $2 >= 12' "$work/now.txt" | grep -q . && [[ $(awk '{print $5}' "$work/now.txt") != "${shown:-}" ]]
      }
      wait_for 90 a_face || fail "no $look face showed in the $height px panel at ${factor}x"
      shown=$(awk '{print $5}' "$work/now.txt")
      sleep 1
      local name=panel-$height-$look
      ((factor == 1)) || name=panel-${factor}x-$height-$look
      import -window root "$artefacts/$name.png"
      import -window root -crop $((140 * factor))x$device+$((1280 - 140 * factor))+0 "$artefacts/$name-tray.png"
      measured=$(faces "$artefacts/$name.png" "$device" "$look" | awk '$1 >= 12 && $2 >= 12')
      echo "$height px panel at ${factor}x, $look look, faces (width height off-plate-in-ring plate):" \
        $(cut -d' ' -f1-4 <<<"$measured")
      while read -r w h off plate digest; do
        local face="in the $height px panel at ${factor}x a ${w}x$h $look face"
        ((off == 0)) || faults+="$face has $off px off its plate in the plate's ring; "
        ((2 * h > 22 * factor)) || faults+="$face is not half the tray's icon side high; "
      done <<<"$measured"
    done
    stop_panel
    shown=
  done
  kill -TERM "$app"
  wait "$app" || true
}
scale 1 22 48
scale 2 22
[[ -z $faults ]] || fail "$faults"
echo "xfce panel faces desktop test passed; screenshots in $artefacts"
