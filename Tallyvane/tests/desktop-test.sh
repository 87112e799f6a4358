#!/usr/bin/env bash
# The program on a real X server (Xvfb + openbox) with a private session bus and a logind stand-in
# (python3-dbusmock) on a private system bus: the main window appears, a second launch hands over to
# the first, PrepareForSleep is followed, SIGTERM ends the program cleanly. Keeps a screenshot of the
# window and one of each page.
#
#   desktop-test.sh <tallyvane binary> <artefact folder>
# With TALLYVANE_IDLE_SECONDS=N it also reports the idle program's CPU time and resident memory
# over N seconds (a measurement, not a check). KEEP_WORK=1 keeps the work folder for a look.
set -euo pipefail

program=$1
artefacts=$2
idle_seconds=${TALLYVANE_IDLE_SECONDS:-0}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_stage desktop program 1280x800 system

now_ms() { echo $(($(date +%s%N) / 1000000)); }
main_window() { xdotool search --onlyvisible --name '^Tallyvane$' | head -n1 | grep .; }
no_main_window() { ! main_window; }
journal_has() { grep -q "\"event\":\"$1\"" "$XDG_DATA_HOME/Skyloam/cache/runtime-events.jsonl"; }
logind_called() { [[ $(grep -c "$1" "$work/logind.log" 2>/dev/null) -ge $2 ]]; }

# Setup was completed before: the main window opens at launch (the assistant has a test of its own).
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"setup.completed.v1":{"bool":true}}' >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

started=$(now_ms)
# In a network namespace of its own where one can be made: the running program reads the
# providers' status pages, and nothing may leave the machine.
isolated=()
unshare -n true 2>/dev/null && isolated=(unshare -n --)
"${isolated[@]}" "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 90 main_window || fail "the main window did not appear"
echo "launch to main window: $(($(now_ms) - started)) ms"
window=$(main_window)
# The program takes its sleep inhibitor once it follows PrepareForSleep.
wait_for 30 logind_called Inhibit 1 || fail "no sleep inhibitor taken"
import -window root "$artefacts/main-window.png"

# One screenshot per page, each opened through its View menu shortcut (Settings through Ctrl+,).
for page in 1:overview 2:weather 3:bandwidth 4:models 5:system comma:settings; do
  xdotool windowactivate --sync "$window" key --clearmodifiers "ctrl+${page%%:*}"
  sleep 0.3
  import -window root "$artefacts/page-${page#*:}.png"
done
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+1

if ((idle_seconds > 0)); then
  read -r -a before <"/proc/$app/stat"
  sleep "$idle_seconds"
  read -r -a after <"/proc/$app/stat"
  ticks=$((after[13] + after[14] - before[13] - before[14]))
  echo "idle CPU over ${idle_seconds} s: $ticks ticks of $(getconf CLK_TCK)/s"
  grep VmRSS "/proc/$app/status"
fi

# Closing the window keeps the program; a second launch asks it to show the window again.
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+w
wait_for 30 no_main_window || fail "Ctrl+W did not close the main window"
kill -0 "$app" || fail "closing the window ended the program"
timeout 20 "$program" >"$work/second.log" 2>&1 || fail "the second launch failed: $(cat "$work/second.log")"
wait_for 30 main_window || fail "the first instance did not show its window again"
kill -0 "$app" || fail "the first instance ended"

gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
  --method org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b '[<true>]' >/dev/null
wait_for 30 journal_has willSleep || fail "no willSleep line"
gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
  --method org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b '[<false>]' >/dev/null
wait_for 30 journal_has didWake || fail "no didWake line"
wait_for 30 logind_called Inhibit 2 || fail "the sleep inhibitor was not taken again after wake"

kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
journal_has terminate || fail "no terminate line"
test -f "$XDG_DATA_HOME/Skyloam/cache/traffic.json" || fail "the traffic history was not written"
echo "desktop test passed; screenshots in $artefacts"
