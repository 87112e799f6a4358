#!/usr/bin/env bash
# The models status item and its dropdown on a real X server (Xvfb + openbox) with a private session
# bus: the program starts from stored readings of Claude, Codex and Gemini (models.json, all three
# connected and switched on) and three days of allowance rows, with models collection off so
# nothing replaces them or disconnects the providers whose tools are not installed here. The item's tooltip names the meter with each provider's figure; Activate on it (read
# back by status-notifier-watcher.py) opens the dropdown with a card per provider and the weekly
# chart, then "24 h" switches the chart. The program runs in a network namespace of its own with
# nothing but a loopback that is down. Screenshots stay in the artefact folder.
#
#   models-dropdown-desktop-test.sh <tallyvane binary> <artefact folder>
set -euo pipefail

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wait-for.sh"
source "$here/private-desktop.sh"
mkdir -p "$artefacts"
private_page_run models-dropdown "models dropdown" 1280x1000

mkdir "$work/pictures"
/usr/bin/python3 "$here/status-notifier-watcher.py" "$work/items.json" "$work/pictures" 2>"$work/watcher.log" &
pids+=($!)
watcher_up() { gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher; }
wait_for 30 watcher_up || fail "the watcher did not start"

# Only the models item shown; the three providers connected (Codex by a sign-in file, Claude by the
# live check, both found again at launch), Gemini switched on too.
settings='{"version":1,"weather":{"collect":false,"visible":false},"bandwidth":{"collect":false,"visible":false},"models":{"collect":false,"visible":true},"fahrenheit":false,"bitsPerSecond":false,"perAppBandwidth":false,"modelIntervalSeconds":300,"weatherIntervalSeconds":1800}'
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/cache"
printf '{"settings.v1":{"data":"%s"},"connectedAccounts":{"array":[{"text":"claude"},{"text":"codex"},{"text":"gemini"}]},"provider.gemini.enabled":{"bool":true},"claude.liveCheck":{"bool":true}}' \
  "$(printf '%s' "$settings" | base64 -w0)" >"$XDG_CONFIG_HOME/Tallyvane/defaults.json"

mkdir -p -m 0700 "$HOME/.codex"
printf '{"tokens":{"access_token":"desktop-test-token"}}' >"$HOME/.codex/auth.json"

# The readings, and three days of hourly weekly rows rising toward them; dates are seconds since 2001.
/usr/bin/python3 - "$XDG_DATA_HOME/Skyloam/cache" <<'PY'
import json, os, sys, time
folder = sys.argv[1]
now = time.time() - 978307200
hour, day = 3600, 86400
def window(title, used, reset_in):
    return {"title": title, "used": used, "reset": now + reset_in}
readings = {
    "claude": {"windows": [window("5 hours", 34, 2.5 * hour), window("7 days", 48, 3 * day)],
               "observed": now - 120, "readAt": now - 60, "confirmed": True},
    "codex": {"windows": [window("5 hours", 12, 4 * hour), window("7 days", 71, 2 * day)],
              "observed": now - 300, "readAt": now - 60, "confirmed": True},
    "gemini": {"windows": [window("Daily", 18, 9 * hour), window("Monthly", 40, 20 * day)],
               "observed": now - 600, "readAt": now - 60, "confirmed": True},
}
rows = []
for name, final, reset_in in (("Claude", 48, 3 * day), ("Codex", 71, 2 * day)):
    for step in range(72, 0, -1):
        at = now - step * hour
        rows.append({"provider": name, "window": "7 days", "used": round(final * (72 - step) / 72, 1),
                     "fetchedAt": at, "observedAt": at, "reset": now + reset_in, "confirmed": True})
json.dump(readings, open(os.path.join(folder, "models.json"), "w"))
json.dump(rows, open(os.path.join(folder, "model-observations.json"), "w"))
PY

unshare -n -- "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
field() { status_item_field Quotalune "$1"; }
# The tooltip carries the entry text: an entry per provider, paused while collection is off.
has_entries() { field ToolTipTitle | tr '\n' '|' | grep -Eq '^Quotalune\|C .+  Cl .+  G.? .+$'; }
wait_for 120 has_entries || { cat "$work/items.json" >&2 || true; fail "the models item shows no entries"; }
echo "item tooltip: $(field ToolTipTitle | paste -sd'/')"
cp "$(field png)" "$artefacts/models-item.png"
# With Gemini connected the idle program still carries no browser engine: only the sign-in window's
# module brings it, and nothing opened that.
grep -q libQt6Widgets "/proc/$app/maps" || fail "cannot read the program's mappings"
! grep -q libQt6WebEngine "/proc/$app/maps" || fail "the idle program maps the browser engine"

dropdown() { xdotool search --onlyvisible --name '^Tallyvane models$' | head -n1 | grep .; }
xdotool mousemove 1100 20
gdbus call --session --dest "$(field bus)" --object-path "$(field path)" \
  --method org.kde.StatusNotifierItem.Activate -- 1100 20 >/dev/null
wait_for 60 dropdown || fail "Activate did not open the dropdown"
geometry() { window_geometry "$(dropdown)"; }
# settled: the dropdown has kept its height for one look after another.
last_height=0
settled() {
  local h
  read -r _ h _ _ < <(geometry)
  [[ $h == "$last_height" ]] && return 0
  last_height=$h
  return 1
}
wait_for 60 settled || fail "the dropdown did not settle"
shot() {
  read -r w h x y < <(geometry)
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$artefacts/$1.png"
}
colours() { convert "$artefacts/$1.png" -format '%k' info:; }
# drawn: a fresh shot of the dropdown at its full width and height with its sections drawn.
drawn() {
  shot models-dropdown-week
  read -r width height left top < <(geometry)
  ((width == 320 && height > 560)) && (($(colours models-dropdown-week) > 300))
}
wait_settled 60 drawn || : # the checks below tell which part is missing
((width == 320)) || fail "the dropdown is $width px wide"
# Three cards, the section header, the 132-px chart, the legend and the footer.
((height > 560)) || fail "the dropdown is only $height px tall: a section is missing"
(($(colours models-dropdown-week) > 300)) || fail "the dropdown looks empty ($(colours models-dropdown-week) colours)"
echo "dropdown: ${width}x$height at $left,$top with $(colours models-dropdown-week) colours"

# "24 h" is the right half of the 130-px picker at the right end of the section header, which sits
# about 210 px above the dropdown's bottom (the chart, the legend and the footer below it have fixed
# heights): click up that column across the band where it can be, then wait for the choice to be
# stored (settings are written within a second). The cards, the chart and the legend take no clicks;
# steps of 6 px are beyond the double-click distance.
range_stored() {
  /usr/bin/python3 -c "import json, sys; sys.exit(json.load(open(sys.argv[1])).get('models.menu.range') != {'text': '24h'})" \
    "$XDG_CONFIG_HOME/Tallyvane/defaults.json"
}
clicks=()
for ((y = height - 150; y > height - 290 && y > 40; y -= 6)); do
  clicks+=(mousemove $((left + 320 - 12 - 30)) $((top + y)) click 1 sleep 0.1)
done
xdotool "${clicks[@]}"
wait_for 30 range_stored || fail "no click stored the \"24 h\" choice: $(cat "$XDG_CONFIG_HOME/Tallyvane/defaults.json")"
xdotool mousemove $((left + 20)) $((top + 20))
changed() {
  shot models-dropdown-day
  ! cmp -s "$artefacts/models-dropdown-day.png" "$artefacts/models-dropdown-week.png"
}
wait_for 30 changed || fail "\"24 h\" did not change the chart"
echo "24 h chart: stored and drawn"

xdotool key Escape
kill -TERM "$app"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "models dropdown desktop test passed; screenshots in $artefacts"
