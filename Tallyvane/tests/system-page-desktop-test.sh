#!/usr/bin/env bash
# The main window's system page on a real X server (Xvfb + openbox) with a private session bus,
# after the monitors have read this machine for a while: the live period, then "Today" and
# "7 days" in both sections over archives of this machine's own readings moved to now
# (tools/system_page_archives.py), and the pointer over the CPU and history charts. The program
# runs in a network namespace of its own with nothing but a loopback that is down. The two parts
# ("live", "periods") are CTest tests of their own, so they run side by side. Screenshots stay in
# the artefact folder.
#
#   system-page-desktop-test.sh <tallyvane binary> <artefact folder> <live|periods>
set -euo pipefail

program=$1
artefacts=$2
part=$3
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../.." && pwd)
mkdir -p "$artefacts"
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
private_page_run "system-page-$part" "system page ($part)" 1440x2400

# Every meter but the system one off; both periods stored as "now".
settings='{"version":1,"weather":{"collect":false,"visible":false},"bandwidth":{"collect":false,"visible":false},"models":{"collect":false,"visible":false},"fahrenheit":false,"bitsPerSecond":false,"perAppBandwidth":false,"modelIntervalSeconds":300,"weatherIntervalSeconds":1800}'
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"},"window.system.memoryRange":{"text":"month"},"window.system.cpuRange":{"text":"now"}}' \
  "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"
/usr/bin/python3 "$here/tools/system_page_archives.py" "$repository" "$XDG_DATA_HOME/Skyloam/cache"

main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
shot() { import -window root "$artefacts/$1.png"; }
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
stored() { grep -q "\"$1\":{\"text\":\"$2\"}" "$XDG_CONFIG_HOME/Tallyvane/defaults.json"; }

# start <memory period> <cpu period>: the program with both periods stored, its window on the
# left and the sidebar's System row (the fifth) chosen.
start() {
  sed -i -E "s/\"window.system.memoryRange\":\{\"text\":\"[a-z]*\"\}/\"window.system.memoryRange\":{\"text\":\"$1\"}/; s/\"window.system.cpuRange\":\{\"text\":\"[a-z]*\"\}/\"window.system.cpuRange\":{\"text\":\"$2\"}/" \
    "$XDG_CONFIG_HOME/Tallyvane/defaults.json"
  unshare -n -- "$program" >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  wait_for 90 main_window || fail "the main window did not appear"
  window=$(main_window)
  xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1400 2340
  xdotool windowactivate --sync "$window" mousemove --window "$window" 60 126 click 1
  # The page is live (its figures move with every reading), so it is waited for until drawn, not
  # until still.
  wait_for 60 drawn || fail "the system page was not drawn within a minute"
}
drawn() { import -window root "$work/started.png" && (($(convert "$work/started.png" -format '%k' info:) > 300)); }

stop() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  ((status == 0)) || fail "SIGTERM ended the program with status $status"
}

if [[ $part == live ]]; then
  # --- Live: a stored period other than the three reads "now" ---------------------------------
  start month now
  # The monitors read the machine: a gauge pass every 5 s, a process reading every 10 s, and the
  # live CPU chart draws its first column from two. Waited for: coloured pixels in the chart's plot
  # (its grid and labels are grey). "Today" and "7 days" below read the archives and need no wait.
  cpu_drawn() {
    import -window root "$work/live.png" &&
      (($(convert "$work/live.png" -crop 1090x190+250+555 +repage -colorspace HSL -channel G -separate +channel \
        -threshold 50% -format '%[fx:round(mean*w*h)]' info:) > 300))
  }
  wait_for 60 cpu_drawn || { shot system-page-live; fail "the live CPU chart drew no column within a minute"; }
  shot system-page-live
  (($(colours system-page-live) > 300)) || fail "the system page looks empty ($(colours system-page-live) colours)"
  wait_for 30 stored window.system.memoryRange now || fail "a stored period other than the three was not set back to now"

  # The pointer over the live CPU chart: its read-out appears.
  xdotool mousemove --window "$window" 700 540 sleep 0.2 mousemove --window "$window" 740 540
  hovered() { shot system-page-live-cpu-hover && ! cmp -s "$artefacts/system-page-live.png" "$artefacts/system-page-live-cpu-hover.png"; }
  wait_for 30 hovered || fail "hovering the CPU chart changed nothing"

  # The memory section's "7 days" segment (its picker's last segment, at the header's right end,
  # below the frame's Export CSV command).
  xdotool mousemove --window "$window" 1301 237 click 1
  wait_for 30 stored window.system.memoryRange week || fail "the memory period picker did not store week"
  shot system-page-memory-week
  stop
elif [[ $part == periods ]]; then
  # --- Today and 7 days in both sections -----------------------------------------------------
  for period in today week; do
    start "$period" "$period"
    shot "system-page-$period"
    (($(colours "system-page-$period") > 300)) || fail "the $period page looks empty"
    stop
  done
  cmp -s "$artefacts/system-page-today.png" "$artefacts/system-page-week.png" && fail "today and 7 days look the same"
else
  fail "no part \"$part\""
fi
echo "system page desktop test ($part) passed; screenshots in $artefacts"
