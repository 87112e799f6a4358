#!/usr/bin/env bash
# The start of the real program, headless (Qt's offscreen platform, no D-Bus, a network namespace
# of its own where one can be made), over a large valid per-application history: the stored form
# of <applications> applications' hourly traffic for 29 days (600: 417,600 buckets, about 60 MB,
# under the 64 MB the store reads). Prints, for each of <runs> starts on a fresh copy of the file:
#   launch      seconds from the start to the journalled "launch"
#   loaded      seconds from the start to the history's first rewrite (its load is in and saved)
#   peak        the program's peak resident memory (/usr/bin/time -v), KiB
#   kept        buckets in the rewritten file (the history was kept, not replaced)
#
#   bench/large-history-start.sh <tallyvane binary> [runs] [applications]
set -euo pipefail
program=$(realpath "$1")
runs=${2:-3}
applications=${3:-600}
work=$(mktemp -d /tmp/tallyvane-large-history-XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
isolated=()
unshare -n true 2>/dev/null && isolated=(unshare -n --)

python3 - "$work/history.json" "$applications" <<'EOF'
import json, sys, time
path, applications = sys.argv[1], int(sys.argv[2])
reference = 978307200  # the stored dates count seconds from 2001-01-01
hour = int(time.time()) // 3600 * 3600
with open(path, "w") as out:
    out.write("[")
    first = True
    for h in range(29 * 24):
        start = hour - 30 * 86400 + (h + 1) * 3600 - reference
        for app in range(applications):
            name = f"application-{app:03d}-renderer"
            pid = 20000 + app
            record = {"download": h * 1000003 + app, "id": f"{pid}:{name}", "minute": float(start),
                      "name": name, "pid": pid, "upload": app * 7}
            out.write(("" if first else ",") + json.dumps(record, separators=(",", ":"), sort_keys=True))
            first = False
    out.write("]")
EOF
echo "history: $(stat -c %s "$work/history.json") bytes, $((29 * 24 * applications)) buckets; load: $(cut -d' ' -f1-3 /proc/loadavg)"

for run in $(seq 1 "$runs"); do
  root=$work/run-$run
  mkdir -p "$root"/{home,runtime,data/Skyloam/cache,config,xdg-cache,tmp}
  chmod 0700 "$root/runtime"
  history=$root/data/Skyloam/cache/app-ui-history.json
  cp "$work/history.json" "$history"
  touch -d '2001-01-01' "$history"
  before=$(stat -c %Y "$history")
  journal=$root/data/Skyloam/cache/runtime-events.jsonl
  start=$(date +%s.%N)
  env HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" \
    XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/xdg-cache" TMPDIR="$root/tmp" \
    QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=$root/no-bus \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$root/no-bus \
    /usr/bin/time -v -o "$root/time.txt" "${isolated[@]}" "$program" >"$root/program.log" 2>&1 &
  pid=$!
  launch=- loaded=-
  for _ in $(seq 1 2400); do
    now=$(date +%s.%N)
    if [[ $launch == - ]] && grep -q '"event":"launch"' "$journal" 2>/dev/null; then
      launch=$(echo "$now - $start" | bc)
    fi
    if [[ $loaded == - && $(stat -c %Y "$history" 2>/dev/null || echo "$before") != "$before" ]]; then
      loaded=$(echo "$now - $start" | bc)
    fi
    [[ $launch != - && $loaded != - ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  sleep 1
  # The program is the child of time (and of unshare, which execs it).
  for child in $(pgrep -P "$pid"); do kill -TERM "$child" 2>/dev/null || true; done
  wait "$pid" || true
  pid=
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$root/time.txt")
  kept=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$history" 2>/dev/null || echo -)
  echo "run $run: launch ${launch} s, loaded ${loaded} s, peak ${peak} KiB, kept ${kept} buckets"
done
