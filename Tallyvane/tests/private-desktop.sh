# Sourced by the program's desktop tests and measurements (after wait-for.sh). Each function
# starts daemons of its own, appends their pids to the caller's `pids` array and exports what the
# program needs to find them. `work` is the caller's private folder.

# private_buses [system]: a session bus without service activation (an activated desktop portal
# would stall Qt's start); with "system", a second daemon standing in for the system bus and a
# logind stand-in (python3-dbusmock) on it, logging its calls to $work/logind.log.
private_buses() {
  local bus buses=(session)
  [[ ${1:-} == system ]] && buses+=(system)
  for bus in "${buses[@]}"; do
    cat >"$work/$bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/$bus.bus</listen>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
    dbus-daemon --nofork --config-file="$work/$bus.conf" >/dev/null 2>&1 &
    pids+=($!)
    wait_for 30 test -S "$work/$bus.bus" || return 1
  done
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session.bus"
  [[ ${1:-} == system ]] || return 0
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system.bus"
  /usr/bin/python3 -m dbusmock --system --template logind -l "$work/logind.log" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 30 gdbus introspect --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1
}

# private_display [WIDTHxHEIGHT]: Xvfb at that size (1280 x 800 unless given) with openbox. Both
# may take long to come up while a parallel test run loads the machine; their logs tell why not.
# A server listens on an abstract socket, seen only in its own network namespace, and on the
# socket file /tmp/.X11-unix/X<n>, which is all a program in a namespace of its own can reach.
# A server that exits unlinks its socket file after it released the display, so a server that
# took the number just then may have lost its file: it is replaced by a fresh one (up to three
# times), which is why readiness is checked from a namespace of its own where one can be made.
private_display() {
  local attempt server window_manager probe=()
  unshare -n true 2>/dev/null && probe=(unshare -n --)
  for attempt in 1 2 3; do
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp 3>"$work/display" >>"$work/xvfb.log" 2>&1 &
    server=$!
    pids+=($server)
    wait_for 60 test -s "$work/display" || return 1
    export DISPLAY=:$(head -n1 "$work/display")
    if wait_for 60 "${probe[@]}" xprop -root; then
      openbox --sm-disable >>"$work/openbox.log" 2>&1 &
      window_manager=$!
      pids+=($window_manager)
      wait_for 60 eval "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" && return 0
      kill "$window_manager" 2>/dev/null || true
    fi
    echo "attempt $attempt: display $DISPLAY took no window manager" >>"$work/xvfb.log"
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  return 1
}

# private_work <name>: a fresh private folder $work (under $TMPDIR, else /tmp) for one run and an
# empty $pids; at exit every daemon in $pids that still runs is stopped and the folder removed
# (kept when KEEP_WORK is set).
private_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/tallyvane-$1-XXXXXX")
  pids=()
  trap private_cleanup EXIT
}
private_cleanup() {
  # Only children of this shell that still run: the number of one that ended and was waited for
  # may already be another program's (another test's X server, say) on a busy machine.
  local pid running
  running=" $(jobs -pr | tr '\n' ' ') "
  for pid in "${pids[@]}"; do [[ $running != *" $pid "* ]] || kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do [[ $running != *" $pid "* ]] || end_child "$pid" || true; done
  [[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"
}

# end_child <pid> [<seconds>]: waits up to 20 s (or the seconds given) for a child sent SIGTERM to
# end, and returns its exit status. One still running then is described (each thread's name, state
# and kernel wait channel) and killed, so a hung program fails its test with that description
# instead of running into the test's timeout.
end_child() {
  local pid=$1 seconds=${2:-20} task
  local deadline=$((SECONDS + seconds))
  state() { sed 's/.*) //' "$1/stat" 2>/dev/null | cut -d' ' -f1; }
  while kill -0 "$pid" 2>/dev/null && [[ $(state "/proc/$pid") != Z ]] && ((SECONDS < deadline)); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null && [[ $(state "/proc/$pid") != Z ]]; then
    echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) did not end within $seconds s of SIGTERM; its threads:" >&2
    for task in /proc/"$pid"/task/*; do
      echo "  $(cat "$task/comm" 2>/dev/null): state $(state "$task"), waiting in $(cat "$task/wchan" 2>/dev/null)" >&2
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null
}

# private_stage <name> <label> [WIDTHxHEIGHT] [system]: the whole stage of a desktop test: a private
# folder, `fail` (which reports with the label, every log of the folder and the status-item
# watcher's record), a private home and session bus (with "system", the system bus and its logind
# stand-in too), and the display.
private_stage() {
  private_work "$1"
  test_label=$2
  fail() {
    local log
    echo "$test_label desktop test: $*" >&2
    for log in "$work"/*.log; do [[ -f $log ]] && sed "s|^|  $(basename "$log" .log): |" "$log" >&2; done
    [[ -f $work/items.json ]] && sed 's/^/  watcher: /' "$work/items.json" >&2
    exit 1
  }
  mkdir -m 0700 "$work/runtime" "$work/home"
  export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
  unset SESSION_MANAGER
  private_buses "${4:-}" || fail "no private buses"
  private_display "${3:-1280x800}" || fail "Xvfb or openbox did not start"
}

# private_page_run <name> <label> [WIDTHxHEIGHT] [system]: private_stage for a program that runs in
# a network namespace of its own; skipped where none can be made.
private_page_run() {
  if ! unshare -n true 2>/dev/null; then
    echo "$2 desktop test: skipped, no network namespace can be made here"
    exit 0
  fi
  private_stage "$@"
}

# stored_forecast <place json> <condition> <celsius> <celsius>: the weather cache the program reads
# at start: two sources fetched a minute ago, hourly for a day from this hour, in that condition at
# those temperatures. Dates in the cache are seconds since 2001.
stored_forecast() {
  mkdir -p -m 0700 "$XDG_DATA_HOME/Skyloam/cache"
  /usr/bin/python3 - "$XDG_DATA_HOME/Skyloam/cache/forecast.json" "$@" <<'PY'
import json, sys, time
path, place, condition, first, second = sys.argv[1:6]
now = time.time() - 978307200
hour = now - now % 3600
def forecast(source, celsius):
    return {"source": source, "fetchedAt": now - 60,
            "points": [{"time": hour + 3600 * i, "temperature": int(celsius), "condition": condition} for i in range(24)]}
json.dump({"place": json.loads(place),
           "forecasts": [forecast("metNorway", first), forecast("openMeteo", second)]}, open(path, "w"))
PY
}

# status_item_field <tooltip prefix> <name> [<pid>]: the field of the newest item in $work/items.json
# (written by status-notifier-watcher.py) whose tooltip title starts with the prefix; fails without
# one. With a pid, only that program's items count (their bus names carry it): the watcher keeps the
# items of a program that ended, and may still write them out after the next program started.
status_item_field() {
  /usr/bin/python3 - "$work/items.json" "$1" "$2" "${3:-}" <<'PY'
import json, sys
report, prefix, name, pid = sys.argv[1:5]
owner = f"org.kde.StatusNotifierItem-{pid}-"
items = [
    i
    for i in json.load(open(report)).values()
    if i.get("ToolTipTitle", "").startswith(prefix) and (not pid or i["bus"].startswith(owner))
]
if not items:
    sys.exit(1)
print(items[-1][name])
PY
}

# toolkit_blue <png>: the pixels in pure blue (#0000FF), the toolkit's link colour where no palette
# of ours sets one; the program draws its links in its palette's own blue.
toolkit_blue() {
  convert "$1" -fill white +opaque '#0000FF' -fill black -opaque '#0000FF' -format '%[fx:round((1-mean)*w*h)]' info:
}

# desktop_scheme <scheme>: a stand-in of the desktop's portal on the session bus stating a colour
# scheme (0 no preference, 1 dark, 2 light), started before the program; `desktop_scheme` again
# switches it as the desktop does.
desktop_scheme() {
  local portal=(--session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop)
  if ! gdbus introspect "${portal[@]}" >/dev/null 2>&1; then
    /usr/bin/python3 -m dbusmock --session --template "$(dirname "${BASH_SOURCE[0]}")/../StatusItems/tests/appearance_portal.py" \
      -p "{\"scheme\": $1}" >"$work/portal.log" 2>&1 &
    pids+=($!)
    wait_for 30 gdbus introspect "${portal[@]}"
    return
  fi
  gdbus call "${portal[@]}" --method org.freedesktop.portal.Settings.SetColorScheme "$1" >/dev/null
}

# in_tone <png> <dark|light>: the picture's mean grey is that of a dark page (below 35%) or of a
# light one (above 65%).
in_tone() {
  local grey
  grey=$(convert "$1" -colorspace Gray -format '%[fx:int(100 * mean)]' info:)
  if [[ $2 == dark ]]; then ((grey < 35)); else ((grey > 65)); fi
}

# window_in_tone <window id> <png> <dark|light>: the window's part of a screenshot of the screen, kept
# at <png>, is in that tone.
window_in_tone() {
  local width height x y
  read -r width height x y < <(window_geometry "$1")
  import -window root "$work/tone-screen.png"
  convert "$work/tone-screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$2" && in_tone "$2" "$3"
}

# settled_shot <path>: a screenshot of the whole screen, taken once two in a row 0.3 s apart are the
# same (a loaded machine may still be laying out a page seconds after the click that opened it);
# fails after 60 s of change.
settled_shot() {
  local previous=$work/settled-previous.png deadline=$((SECONDS + 60))
  import -window root "$previous"
  while sleep 0.3 && import -window root "$1" && ! cmp -s "$previous" "$1"; do
    ((SECONDS < deadline)) || return 1
    mv "$1" "$previous"
  done
}

# wait_settled <seconds> <command...>: wait_for the command, then half a second more for the
# program to finish the frame and the command once again, so a shot it takes is kept only from a
# settled screen (a loaded machine passes a check on the first frame of a change and draws the rest
# later); fails as that last run does.
wait_settled() {
  wait_for "$@" || return 1
  sleep 0.5
  "${@:2}"
}

# window_geometry <window id>: "width height x y" of the window on the screen.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w, h, x, y}'
}

# window_colours <window id> <screenshot>: how many colours the window shows in the screenshot of the
# whole screen; 0 when it is not mapped. A window the program has not painted yet is one colour:
# black, or its parent's background.
window_colours() {
  local width height x y
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || {
    echo 0
    return
  }
  read -r width height x y < <(window_geometry "$1")
  convert "$2" -crop "${width}x${height}+${x}+${y}" +repage -format '%k' info:
}

# drawn_shot <path> <colours> <window id...>: a screenshot of the whole screen in which every window
# given shows more than that many colours. Mapping comes well before the first paint on a slow build
# or a loaded machine, so the shot is taken again until then; fails after 120 s.
drawn_shot() {
  wait_for 120 shot_shows_drawn "$@"
}
shot_shows_drawn() {
  local window
  import -window root "$1"
  for window in "${@:3}"; do
    (($(window_colours "$window" "$1") > $2)) || return 1
  done
}

# tray_icon_windows: the ids of the program's icon windows embedded in a tray: its mapped windows of
# at most 64 x 64 px.
tray_icon_windows() {
  local window width height
  xdotool search --onlyvisible --classname '^tallyvane$' | while read -r window; do
    read -r width height _ < <(window_geometry "$window")
    if ((width <= 64 && height <= 64)); then echo "$window"; fi
  done
}

# tray_selection_owned: whether a system tray (trayer) owns the X selection _NET_SYSTEM_TRAY_S0, so
# a program started now embeds its icons there.
tray_selection_owned() {
  /usr/bin/python3 -c "
import ctypes, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = ctypes.c_void_p(x.XOpenDisplay(None))
sys.exit(0 if x.XGetSelectionOwner(d, ctypes.c_ulong(x.XInternAtom(d, b'_NET_SYSTEM_TRAY_S0', 0))) else 1)"
}

# every_meter_state <repository>: the stored state of a user with every meter collected and shown:
# the models' cached readings and Codex ledger, a forecast for Washington (in Celsius), fourteen
# hours of this machine's system readings and two days of traffic with four applications; each
# meter's settings on. Call after private_stage (or with HOME and the XDG folders set).
every_meter_state() {
  local here cache=$XDG_DATA_HOME/Skyloam/cache
  here=$1/Tallyvane/tests
  mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane" "$cache"
  /usr/bin/python3 "$here/tools/models_page_state.py" "$XDG_CONFIG_HOME/Tallyvane" "$cache" "$HOME"
  /usr/bin/python3 "$here/tools/weather_page_forecast.py" "$1" "$cache/forecast.json"
  /usr/bin/python3 "$here/tools/system_page_archives.py" "$1" "$cache" 14
  /usr/bin/python3 "$here/tools/overview_traffic_state.py" "$cache"
  local place='{"name":"Washington","latitude":38.8894,"longitude":-77.0352}'
  local settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":true,\"visible\":true},\"models\":{\"collect\":true,\"visible\":true},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":true,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
  /usr/bin/python3 - "$XDG_CONFIG_HOME/Tallyvane/defaults.json" "$settings" <<'PY'
import base64, json, sys
path, settings = sys.argv[1:3]
defaults = json.load(open(path))
defaults["settings.v1"] = {"data": base64.b64encode(settings.encode()).decode()}
json.dump(defaults, open(path, "w"))
PY
}
