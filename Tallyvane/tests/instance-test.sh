#!/usr/bin/env bash
# The start of the program without a display server (Qt's offscreen platform) and without D-Bus:
# a FIFO in place of the journal neither stops the start nor survives as the journal; a later start
# without XDG_RUNTIME_DIR hands over to the running instance of the same data folder, and touches
# none of its files; SIGTERM ends the program cleanly.
#
#   instance-test.sh <tallyvane binary>
set -euo pipefail
program=$1
work=$(mktemp -d /tmp/tallyvane-instance-XXXXXX)
app=

cleanup() {
  [[ -z $app ]] || kill -KILL "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "instance test: $*" >&2
  for log in "$work"/*.log; do sed "s/^/  $(basename "$log"): /" "$log" >&2; done
  exit 1
}

source "$(dirname "$0")/wait-for.sh"

mkdir -m 0700 "$work/home" "$work/runtime" "$work/tmp"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export TMPDIR=$work/tmp QT_QPA_PLATFORM=offscreen
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
cache=$XDG_DATA_HOME/Skyloam/cache
journal=$cache/runtime-events.jsonl
# Never opens the FIFO itself, which would wait for a writer.
launched_once() { [[ -f $journal && $(grep -c '"event":"launch"' "$journal") -eq 1 ]]; }

mkdir -p "$cache"
mkfifo "$journal"
# In a network namespace of its own where one can be made: the running program reads the
# providers' status pages, and nothing may leave the machine.
isolated=()
unshare -n true 2>/dev/null && isolated=(unshare -n --)
"${isolated[@]}" "$program" >"$work/first.log" 2>&1 &
app=$!
wait_for 90 launched_once || fail "the first instance did not journal its launch"
compgen -G "$journal.unreadable-*" >/dev/null || fail "the FIFO was not set aside"
[[ -f $journal && ! -p $journal ]] || fail "the journal is not a regular file"

# What the running instance owns, as a later start must leave it.
mkdir -p "$XDG_CONFIG_HOME/Tallyvane"
leftover=$XDG_CONFIG_HOME/Tallyvane/defaults.json.0123456789abcdef.tmp
echo '{ half' >"$leftover"
printf '{ not json' >"$XDG_CONFIG_HOME/Tallyvane/defaults.json.probe"
mv "$XDG_CONFIG_HOME/Tallyvane/defaults.json.probe" "$XDG_CONFIG_HOME/Tallyvane/defaults.json"

# Another session's environment: no runtime folder, so the socket folder would differ.
timeout 20 env -u XDG_RUNTIME_DIR "$program" >"$work/second.log" 2>&1 ||
  fail "the later start without XDG_RUNTIME_DIR did not hand over (status $?)"
kill -0 "$app" || fail "the first instance ended"
launched_once || fail "a second instance launched on the same data folder"
! compgen -G "$XDG_CONFIG_HOME/Tallyvane/defaults.json.unreadable-*" >/dev/null ||
  fail "the later start read the running instance's defaults"
[[ -f $leftover ]] || fail "the later start swept the running instance's folder"

kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
((status == 0)) || fail "SIGTERM ended the program with status $status"
grep -q '"event":"terminate"' "$journal" || fail "no terminate line"
echo "instance test passed"
