#!/usr/bin/env bash
# The stored-file trials, on the real program started headless (Qt's offscreen platform, no D-Bus,
# a network namespace of its own) in private data, config and cache folders:
#
#   bad files   every stored file × every kind of bad file: started (journalled "launch") within
#               5 s, ended cleanly on SIGTERM, peak memory under 200 MB, the bad file set aside
#               with its bytes or (a FIFO, a folder, a symbolic link) left alone, one journal line
#               naming it, and every other file still in place and decodable.
#   kill -9     the stores' writer (the DISABLED_WriterForKillTrials test) killed at a random moment
#               while every store writes, then the next start of the program: no torn file, no
#               temporary left, and every record up to the last completed save kept.
#
#   bench/stored-file-trials.sh <tallyvane binary> <TallyvaneAppTests binary> [kill trials] [bad|kill|both]
set -euo pipefail
program=$(realpath "$1")
tests=$(realpath "$2")
trials=${3:-100}
mode=${4:-both}
work=$(mktemp -d /tmp/tallyvane-stored-XXXXXX)
chmod 0755 "$work"
app=
cleanup() {
  [[ -z $app ]] || kill -KILL "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

isolated=()
unshare -n true 2>/dev/null && isolated=(unshare -n --)

# Runs the program on the folders under $1 as user $2 (empty: this user) until it journalled its
# launch, then ends it with SIGTERM. Prints "<seconds to launch> <peak KiB> <exit status>".
run_once() {
  local root=$1 user=$2 as=()
  [[ -z $user ]] || as=(setpriv --reuid="$user" --regid="$user" --clear-groups --)
  local journal=$root/data/Skyloam/cache/runtime-events.jsonl
  local start=$(date +%s.%N) launched=-1 peak=0
  env HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" \
    XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/xdg-cache" TMPDIR="$root/tmp" \
    QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=$root/no-bus \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$root/no-bus \
    "${isolated[@]}" "${as[@]}" "$program" >"$root/program.log" 2>&1 &
  app=$!
  local pid=$app
  for _ in $(seq 1 200); do
    # The program itself, below unshare and setpriv, which exec it.
    local hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
    ((hwm > peak)) && peak=$hwm
    if [[ -f $journal && ! -p $journal ]] && grep -q '"event":"launch"' "$journal" 2>/dev/null; then
      launched=$(echo "$(date +%s.%N) - $start" | bc)
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  # A second of running: the stores' first saves and loads on workers.
  for _ in $(seq 1 10); do
    local hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
    ((hwm > peak)) && peak=$hwm
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  local status=0
  wait "$pid" || status=$?
  app=
  echo "$launched $peak $status"
}

new_root() {
  local root=$1
  mkdir -p "$root"/{home,runtime,data,config,xdg-cache,tmp}
  chmod 0700 "$root/runtime"
}

# Runs the stores' writer until it completed `$1` rounds of saves, then kills it; prints its home.
writer_home() {
  local log=$work/writer.log
  TALLYVANE_KILL_TRIAL=1 "$tests" --gtest_also_run_disabled_tests \
    --gtest_filter='StoredFilesTest.DISABLED_WriterForKillTrials' >"$log" 2>&1 &
  local writer=$!
  for _ in $(seq 1 200); do
    grep -q "^saved $1\$" "$log" 2>/dev/null && break
    sleep 0.05
  done
  kill -KILL "$writer" 2>/dev/null || true
  wait "$writer" 2>/dev/null || true
  awk '/^home / {print $2; exit}' "$log"
}

# ---- Seed: every store's files with records, as the stores wrote them, then the program's own.
seed=$work/seed
mv "$(writer_home 3)" "$seed"
new_root "$seed"
run_once "$seed" "" >/dev/null
cache=$seed/data/Skyloam/cache
# The stored files the trials corrupt: every file of the cache folder the program wrote.
mapfile -t files < <(cd "$cache" && ls | grep -v -e '^runtime-events' -e '\.unreadable-' | sort)
files+=(../../../config/Tallyvane/defaults.json)
echo "stored files: ${#files[@]}: ${files[*]}"

declare -A limit=(
  [traffic.json]=12000000 [models.json]=4000000 [model-analysis.json]=4000000 [forecast.json]=12000000
  [app-ui-history.json]=64000000 [speed-ui-history.json]=64000000 [aggregate-ui-history.json]=64000000
  [network-events.json]=64000000 [system-gauges.json]=64000000 [process-usage.json]=64000000
  [internet-checks.json]=1000000 [model-observations.json]=48000000 [model-ui-history.json]=16000000
  [http-weather.json]=11999999 [global-weather.json]=11999999 [defaults.json]=8000000
)

kinds=(random truncated empty over deep wrong nonfinite fifo symlink mode000 folder)
make_bad() {
  local file=$1 kind=$2 cap=$3 good
  good=$(cat "$file")
  rm -f "$file"
  case $kind in
    random) head -c 512 /dev/urandom >"$file" ;;
    truncated) printf '%s' "${good:0:$((${#good} / 2))}" >"$file" ;;
    empty) : >"$file" ;;
    over) { printf '%s' "$good"; head -c $((cap + 1)) /dev/zero | tr '\0' ' '; } >"$file" ;;
    deep) head -c 1000000 /dev/zero | tr '\0' '[' >"$file" ;;
    wrong) printf '[{"time":"yesterday","id":5},"x",3]' >"$file" ;;
    nonfinite) printf '[1e999,NaN]' >"$file" ;;
    fifo) mkfifo "$file" ;;
    symlink)
      # Another user's file.
      local other=$work/other-user/$(basename "$file")
      mkdir -p "$work/other-user"
      printf '%s' "$good" >"$other"
      chown -R 65534:65534 "$work/other-user"
      chmod 0600 "$other"
      ln -s "$other" "$file" ;;
    mode000) printf '%s' "$good" >"$file"; chmod 000 "$file" ;;
    folder) mkdir "$file" ;;
  esac
}

cases=0 held=0 failures=()
max_launch=0 max_peak=0
[[ $mode == kill ]] && files=()
for name in "${files[@]}"; do
  base=$(basename "$name")
  for kind in "${kinds[@]}"; do
    cases=$((cases + 1))
    root=$work/case
    rm -rf "$root"
    cp -a "$seed" "$root"
    target=$root/data/Skyloam/cache/$name
    mkdir -p "$(dirname "$target")"
    [[ -e $target ]] || echo '{}' >"$target"
    make_bad "$target" "$kind" "${limit[$base]:-64000000}"
    before=$( [[ -f $target && ! -L $target ]] && sha256sum <"$target" | cut -d' ' -f1 || echo none)
    user=
    if [[ $kind == mode000 ]]; then
      # Root reads a file of mode 000: the case runs as an unprivileged user, who cannot.
      user=65534
      chown -R 65534:65534 "$root"
    fi
    read -r launched peak status < <(run_once "$root" "$user")
    problem=
    [[ $launched != -1 ]] || problem="did not journal its launch"
    [[ -n $problem ]] || (($(echo "$launched < 5" | bc))) || problem="launch took ${launched}s"
    ((status == 0)) || problem+=" exit status $status"
    ((peak < 204800)) || problem+=" peak ${peak} KiB"
    journal=$root/data/Skyloam/cache/runtime-events.jsonl
    grep -q "\"trigger\":\"$base\"" "$journal" || problem+=" no journal line"
    case $kind in
      fifo) [[ -p $target ]] || problem+=" FIFO not left alone" ;;
      symlink) [[ -L $target ]] || problem+=" link not left alone" ;;
      folder) [[ -d $target ]] || problem+=" folder not left alone" ;;
      *)
        aside=$(compgen -G "$target.unreadable-*" | head -1 || true)
        if [[ -z $aside ]]; then
          problem+=" not set aside"
        elif [[ $(sha256sum <"$aside" | cut -d' ' -f1) != "$before" ]]; then
          problem+=" set aside with other bytes"
        fi ;;
    esac
    # No data lost in the other files: each still in place, decodable, never set aside.
    for other in "${files[@]}"; do
      [[ $other == "$name" ]] && continue
      path=$root/data/Skyloam/cache/$other
      [[ -f $seed/data/Skyloam/cache/$other ]] || continue
      if [[ ! -f $path ]] || compgen -G "$path.unreadable-*" >/dev/null ||
        ! python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$path" 2>/dev/null; then
        problem+=" lost $(basename "$other")"
      fi
    done
    (($(echo "$launched > $max_launch" | bc))) && max_launch=$launched
    ((peak > max_peak)) && max_peak=$peak
    if [[ -z $problem ]]; then
      held=$((held + 1))
    else
      failures+=("$base/$kind:$problem")
      echo "FAIL $base $kind:$problem"
    fi
  done
done
[[ $mode == kill ]] || echo "bad-file run: $cases cases, $held held; slowest launch ${max_launch}s, peak ${max_peak} KiB"
for failure in "${failures[@]}"; do echo "  $failure"; done

# ---- kill -9 trials.
[[ $mode == bad ]] && exit 0
torn=0 leftover=0 lost=0 done_trials=0
for trial in $(seq 1 "$trials"); do
  log=$work/writer.log
  TALLYVANE_KILL_TRIAL=1 "$tests" --gtest_also_run_disabled_tests \
    --gtest_filter='StoredFilesTest.DISABLED_WriterForKillTrials' >"$log" 2>&1 &
  writer=$!
  # A random moment while the stores write: 0 to 1.5 s after they opened.
  for _ in $(seq 1 200); do
    grep -q '^home ' "$log" 2>/dev/null && break
    sleep 0.02
  done
  sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 500)))"
  kill -KILL "$writer" 2>/dev/null || true
  wait "$writer" 2>/dev/null || true
  home=$(awk '/^home / {print $2; exit}' "$log")
  last=$(awk '/^saved / {n=$2} END {print n+0}' "$log")
  [[ -n $home && -d $home ]] || { echo "trial $trial: the writer had not opened its stores"; continue; }
  done_trials=$((done_trials + 1))
  cache=$home/data/Skyloam/cache
  check=$(python3 - "$cache" "$last" <<'EOF'
import json, os, sys
cache, last = sys.argv[1], int(sys.argv[2])
torn = lost = 0
for name in os.listdir(cache):
    if not name.endswith(".json"):
        continue
    try:
        json.load(open(os.path.join(cache, name)))
    except Exception:
        torn += 1
checks = events = None
try:
    checks = json.load(open(os.path.join(cache, "internet-checks.json")))
    events = json.load(open(os.path.join(cache, "network-events.json")))
except Exception:
    pass
if last > 0:
    if not checks or max(c["milliseconds"] for c in checks) < last:
        lost += 1
    if not events or max((int(e["detail"]) for e in events if e["detail"].isdigit()), default=0) < last:
        lost += 1
print(torn, lost)
EOF
)
  read -r t l <<<"$check"
  torn=$((torn + t))
  # The next start: real program on the same folders, then the same records must still be there.
  mkdir -p "$home/runtime" "$home/tmp" "$home/xdg-cache" && chmod 0700 "$home/runtime"
  run_once "$home" "" >/dev/null
  temporaries=$(find "$cache" -name '*.tmp' | wc -l)
  leftover=$((leftover + temporaries))
  after=$(python3 - "$cache" "$last" <<'EOF'
import json, os, sys
cache, last = sys.argv[1], int(sys.argv[2])
lost = 0
if last > 0:
    try:
        checks = json.load(open(os.path.join(cache, "internet-checks.json")))
        events = json.load(open(os.path.join(cache, "network-events.json")))
    except Exception:
        checks = events = []
    if not any(c["milliseconds"] == last for c in checks):
        lost += 1
    if not any(e["detail"] == str(last) for e in events):
        lost += 1
aside = [n for n in os.listdir(cache) if ".unreadable-" in n]
print(lost + len(aside))
EOF
)
  lost=$((lost + l + after))
  rm -rf "$home"
done
echo "kill -9 trials: $done_trials run, $torn torn or truncated files, $leftover temporaries after the next start, $lost records lost"
