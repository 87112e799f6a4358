#!/usr/bin/env bash
# The bandwidth status item on a real X server (Xvfb + openbox) with a private session bus and a
# StatusNotifier watcher that reads the items back (and keeps their pixmaps as PNG files):
#  - the item with its three-line tooltip ("Trafficor", "↓ …", "↑ …") and its drawn rates;
#  - with bandwidth collection off, the pause sign "Ⅱ" on a square face;
#  - a left click (Activate) opens the 320-px dropdown, which lists the live per-app traffic of a
#    download made while it is open, the interface totals (its Download tile, the tooltip's "↓")
#    count that download, and the per-app accounting keeps it under curl.
# The program and the download run in network namespaces of the test's own joined by a veth pair
# (10.79.0.1 and 10.79.0.2, addresses that exist only inside them), so nothing leaves the machine.
#
#   bandwidth-item-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_stage bandwidth-item "bandwidth item"
client=tallyvane-bw-client-$$
server=tallyvane-bw-server-$$
remove_namespaces() {
  ip netns del "$client" 2>/dev/null || true
  ip netns del "$server" 2>/dev/null || true
  private_cleanup
}
trap remove_namespaces EXIT

if ((EUID != 0)) || ! command -v ip >/dev/null || ! ip netns add "$client" 2>/dev/null; then
  echo "bandwidth item desktop test: skipped, network namespaces need root and the ip tool"
  exit 0
fi
ip netns add "$server" || fail "cannot make the server namespace"
ip link add tvbw-c$$ netns "$client" type veth peer name tvbw-s$$ netns "$server" || fail "cannot make a veth pair"
ip -n "$client" addr add 10.79.0.1/30 dev tvbw-c$$
ip -n "$server" addr add 10.79.0.2/30 dev tvbw-s$$
for ns in "$client" "$server"; do ip -n "$ns" link set lo up; done
ip -n "$client" link set tvbw-c$$ up
ip -n "$server" link set tvbw-s$$ up
# The interface totals count the interfaces of the default route, as on a real machine: the
# client's way out is the veth to the server namespace, which routes nowhere further.
ip -n "$client" route add default via 10.79.0.2 || fail "cannot route the client namespace"

mkdir -m 0700 "$work/pictures" "$work/served"

# 2 GB served from the server namespace; the client fetches it at a limited rate, for longer than
# every wait below may take together. The file is sparse: written out, it would be disk writes that
# each parallel run waits for.
truncate -s 2000000000 "$work/served/file"
ip netns exec "$server" /usr/bin/python3 -m http.server --bind 10.79.0.2 8080 --directory "$work/served" \
  >"$work/server.log" 2>&1 &
pids+=($!)
served() { ip netns exec "$client" curl -s -o /dev/null -r 0-9 http://10.79.0.2:8080/file; }
wait_for 120 served || fail "the download server did not start"

/usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" "$work/pictures" 2>"$work/watcher.log" &
pids+=($!)
watcher_up() { gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher; }
wait_for 120 watcher_up || fail "the watcher did not start"

# defaults <collect>: only the bandwidth item shown, per-app traffic on.
defaults() {
  local settings='{"version":1,"weather":{"collect":false,"visible":false},"bandwidth":{"collect":'$1',"visible":true},"models":{"collect":false,"visible":false},"fahrenheit":false,"bitsPerSecond":false,"perAppBandwidth":true,"modelIntervalSeconds":300,"weatherIntervalSeconds":1800}'
  mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
  printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"}}' \
    "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
}

app=
start_program() {
  rm -f "$work/items.json"
  ip netns exec "$client" "$program" >"$work/$1.log" 2>&1 &
  app=$!
  pids+=($app)
}
# stop_program: SIGTERM, after which the program must end on its own with status 0; a loaded
# machine may take a while to save and join its threads, a hung program is described.
stop_program() {
  kill -TERM "$app"
  local status=0
  end_child "$app" 120 || status=$?
  ((status == 0)) || fail "SIGTERM ended the program with status $status"
}

# field <name>: the field of the running program's bandwidth item.
field() { status_item_field Trafficor "$1" "$app"; }
tooltip() { field ToolTipTitle; }
three_lines() { tooltip | tr '\n' '|' | grep -Eq '^Trafficor\|↓ [0-9.]+ [KMG]?B/s\|↑ [0-9.]+ [KMG]?B/s\|$'; }
# picture <png>: "width height inked-pixels" of a pixmap the watcher kept.
picture() {
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height = struct.unpack(">II", body[:8])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * 4 + 1
inked = sum(1 for y in range(height) for x in range(width) if raw[y * stride + 1 + x * 4 + 3] > 0)
print(width, height, inked)
PY
}
dropdown() { xdotool search --onlyvisible --name '^Tallyvane bandwidth$' | head -n1 | grep .; }
# call_item <method>: on the item found by its tooltip before the dropdown opened and hid that.
item_bus= item_path=
call_item() { gdbus call --session --dest "$item_bus" --object-path "$item_path" \
  --method "org.kde.StatusNotifierItem.$1" -- 1100 30 >/dev/null; }
shot() { import -window root "$artefacts/$1.png"; }

# --- Collection off: the pause sign ---------------------------------------------------------------
defaults false
start_program app-paused
wait_for 120 three_lines || fail "paused: no three-line tooltip: $(tooltip || true)"
sleep 1
cp "$(field png)" "$artefacts/bandwidth-paused.png"
read -r width height inked < <(picture "$artefacts/bandwidth-paused.png")
((width == height && inked > 0)) || fail "paused: the face is ${width}x$height with $inked inked pixels"
echo "paused: ${width}x$height face, $inked inked pixels; tooltip $(tooltip | paste -sd'/')"
stop_program

# --- Collecting: rates, the dropdown and a download ------------------------------------------------
defaults true
start_program app-live
wait_for 120 three_lines || fail "live: no three-line tooltip: $(tooltip || true)"
sleep 1
cp "$(field png)" "$artefacts/bandwidth-item.png"
read -r width height inked < <(picture "$artefacts/bandwidth-item.png")
# Trays take square pixmaps: the rates are drawn into the square, unlike the pause sign.
((width == height && inked > 0)) || fail "live: the face is ${width}x$height with $inked inked pixels"
cmp -s "$artefacts/bandwidth-item.png" "$artefacts/bandwidth-paused.png" && fail "live: the face shows the pause sign"
echo "live: ${width}x$height face, $inked inked pixels; tooltip $(tooltip | paste -sd'/')"

# The main window opens with the program and takes the focus once the window manager maps it, on a
# loaded machine well after the item is up: a dropdown opened before that can lose the focus to it
# and close, so the item is activated once the focus has settled there.
main_window_active() {
  local window
  window=$(xdotool search --onlyvisible --name '^Tallyvane$' | head -n1)
  [[ -n $window && $(xdotool getactivewindow) == "$window" ]]
}
wait_for 120 main_window_active || fail "the main window did not open and take the focus"
xdotool mousemove 1100 30
item_bus=$(field bus) item_path=$(field path)
call_item Activate || fail "the item did not take Activate"
wait_for 90 dropdown || fail "Activate did not open the bandwidth dropdown"
dropdown_width=$(xwininfo -id "$(dropdown)" | awk '/Width:/ {print $2}')
((dropdown_width == 320)) || fail "the bandwidth dropdown is $dropdown_width px wide"
shot bandwidth-dropdown-idle

# A download of about 2 MB/s, made in the program's own namespace; it runs until the program has
# stopped, so the last samples still see it.
ip netns exec "$client" curl -s -o /dev/null --limit-rate 2M --max-time 300 http://10.79.0.2:8080/file &
download=$!
pids+=($download)
# rows_shown: the blue of an application row's share bar, right of the names in the list's band
# of the open dropdown (the chart above it has the same blue). The bar is one flat colour, matched
# closely: the list's range picker in that band has its selected segment in a paler blue, which a
# loose match counts as a row while the list is still empty.
rows_shown() {
  import -window "$(dropdown)" "$work/dropdown.png"
  local height
  height=$(identify -format %h "$work/dropdown.png")
  local blue
  blue=$(convert "$work/dropdown.png" -crop "110x$((height * 19 / 100))+150+$((height * 66 / 100))" +repage \
    -fuzz 5% -fill '#FF00FF' -opaque '#006AC3' -fuzz 0 -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
    -format '%[fx:round(mean*w*h)]' info:)
  ((blue > 20))
}
# The open dropdown follows each publish of the per-app loop.
wait_for 90 rows_shown || { shot bandwidth-dropdown-download; fail "the dropdown lists no application row"; }
shot bandwidth-dropdown-download
# Eight seconds at 2 MB/s is three times what the check below asks of the per-app accounting:
# counted from the first rows, as the passes before them only lay the baseline, which a loaded
# machine may take most of the download's first seconds to reach.
rows_at=$SECONDS
while ((SECONDS - rows_at < 8)); do sleep 0.2; done

# The tooltip's "↓" rate is the interface total the dropdown's Download tile shows; the download
# crosses the client's way out, so it reads above zero. The item has no tooltip while its dropdown
# is open: a second Activate closes the dropdown, the download still running.
call_item Activate || fail "the item did not take the second Activate"
dropdown_closed() { ! dropdown; }
wait_for 90 dropdown_closed || fail "a second Activate did not close the bandwidth dropdown"
download_counted() {
  local rate
  rate=$(tooltip | sed -n 2p | awk '{print $2}')
  awk -v rate="$rate" 'BEGIN { exit !(rate + 0 > 0) }'
}
wait_for 90 download_counted || fail "the interface totals miss the download: $(tooltip | paste -sd/)"
echo "interface totals during the download: $(tooltip | sed -n 2p)"
stop_program
kill "$download" 2>/dev/null || true
wait "$download" || true

# The per-app accounting saw the download under its process.
buckets=$XDG_DATA_HOME/Skyloam/cache/app-ui-history.json
test -s "$buckets" || fail "no per-app buckets were saved"
curl_bytes=$(/usr/bin/python3 - "$buckets" <<'PY'
import json, sys
document = json.load(open(sys.argv[1]))
buckets = document if isinstance(document, list) else document.get("buckets", [])
print(sum(b.get("download", 0) for b in buckets if b.get("name") == "curl"))
PY
)
((curl_bytes > 5000000)) || fail "the buckets hold $curl_bytes bytes for curl"
echo "download: $curl_bytes bytes under curl"
echo "bandwidth item desktop test passed; pictures in $artefacts"
