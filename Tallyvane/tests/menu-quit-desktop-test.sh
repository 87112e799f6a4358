#!/usr/bin/env bash
# "Quit Tallyvane" chosen in a panel item's menu ends the program at once, also while its requests
# hang in a name lookup. On a real X server with a private session bus and a StatusNotifier watcher,
# the program runs where every lookup hangs (silent-name-server.sh: a name server that never
# answers, the resolver waiting 30 s). Once the weather fetch's lookup is pending, the test chooses
# Quit as a panel does, AboutToShow and then a "clicked" Event over com.canonical.dbusmenu, and
# measures the time until the program has ended: a stopped request that waited for its lookup held
# the end for the lookup's whole time-out.
#
#   menu-quit-desktop-test.sh <tallyvane binary>
set -euo pipefail

program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
if ! unshare -n -m true 2>/dev/null; then
  echo "menu quit desktop test: skipped, no network and mount namespace can be made here"
  exit 0
fi
private_stage menu-quit "menu quit"

# Weather collected for a place, so a forecast is fetched from the start.
place='{"name":"Oslo","latitude":59.9139,"longitude":10.7522}'
settings="{\"version\":1,\"weather\":{\"collect\":true,\"visible\":true},\"bandwidth\":{\"collect\":false,\"visible\":false},\"models\":{\"collect\":false,\"visible\":false},\"place\":$place,\"fahrenheit\":false,\"bitsPerSecond\":false,\"perAppBandwidth\":false,\"modelIntervalSeconds\":300,\"weatherIntervalSeconds\":1800}"
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane"
printf '{"setup.completed.v1":{"bool":true},"settings.v1":{"data":"%s"}}' "$(printf '%s' "$settings" | base64 -w0)" \
  >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

/usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" 2>"$work/watcher.log" &
pids+=($!)
watcher_up() { gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher; }
wait_for 30 watcher_up || fail "the watcher did not start"

unshare -n -m -- "$here/silent-name-server.sh" "$work/lookups.log" "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

item() { /usr/bin/python3 -c "import json; print(list(json.load(open('$work/items.json')).values())[-1]['$1'])"; }
has_menu() { [[ $(item Menu) == /MenuBar ]]; }
# Generous: a sanitizer build on a loaded machine can take a minute to start.
wait_for 120 has_menu || fail "the weather item did not register with its menu"
bus=$(item bus)
layout=$(gdbus call --session --dest "$bus" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
quit=$(grep -o "<([0-9]*, {[^}]*'label': <'Quit Tallyvane'>" <<<"$layout" | grep -o '^<([0-9]*' | tr -dc 0-9)
[[ -n $quit ]] || fail "no Quit entry in the menu: $layout"
weather_lookup() { grep -q 'met\.no\|open-meteo' "$work/lookups.log"; }
wait_for 60 weather_lookup || fail "the weather fetch looked up no name: $(paste -sd' ' "$work/lookups.log")"
echo "pending lookups: $(sort -u "$work/lookups.log" | paste -sd' ')"

chosen=$(date +%s%N)
gdbus call --session --dest "$bus" --object-path /MenuBar --method com.canonical.dbusmenu.AboutToShow -- 0 >/dev/null
gdbus call --session --dest "$bus" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
  "$quit" clicked '<int32 0>' 0 >/dev/null
# The lookups wait 30 s for their answer; a program that waits for them ends after that.
status=0
end_child "$app" 60 || status=$?
milliseconds=$((($(date +%s%N) - chosen) / 1000000))
((status == 0)) || fail "Quit ended the program with status $status"
echo "Quit from the menu: the program ended after $milliseconds ms"
((milliseconds < 10000)) || fail "the program ended $milliseconds ms after Quit, waiting for its pending lookups"
echo "menu quit desktop test passed"
