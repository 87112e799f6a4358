#!/usr/bin/env bash
# The stored-file trials, on the real program started headless (Qt's offscreen platform, no D-Bus,
# a network namespace of its own) in private data, config and cache folders:
#
#   bad files   every stored file (the settings and the two usage-log caches of granted log
#               folders included) × every kind of bad file (a cache file also with every number
#               made absurd: 1e30, -1.7e308): started (journalled "launch") within 5 s, ended
#               cleanly on SIGTERM, peak memory under 200 MB, the bad file set aside with its bytes
#               or (a FIFO, a folder, a symbolic link) left alone, one journal line naming it, and
#               every other file still in place and decodable.
#   kill -9     the stores' writer (the DISABLED_WriterForKillTrials test) killed at a random moment
#               while every store writes, then the next start of the program: no torn file, no
#               temporary left, and every record up to the last completed save kept.
#
#   unreadable  a granted usage-log folder with one log that cannot be read, past the first scan:
#               the log named in the journal, the rest counted into the cache.
#
#   starts      three starts over a usage log and stored files holding values beyond the stores'
#               bounds: the number of set-aside files after each start.
#
#   bench/stored-file-trials.sh <tallyvane binary> <TallyvaneAppTests binary> [kill trials] [bad|kill|both|unreadable|starts]
#
# Cases run side by side, at most $JOBS at once (default 4); each has folders of its own. The kill
# moments come from $SEED (default 46), so a run can be repeated. $FILES and $KINDS (space-separated)
# narrow the bad-file run to those stored files and kinds, to repeat a case.
set -euo pipefail
program=$(realpath "$1")
tests=$(realpath "$2")
trials=${3:-100}
mode=${4:-both}
jobs_at_once=${JOBS:-4}
RANDOM=${SEED:-46}
work=$(mktemp -d /tmp/tallyvane-stored-XXXXXX)
chmod 0755 "$work"
mkdir "$work/pids" "$work/results"
cleanup() {
  local file
  for file in "$work"/pids/*; do
    [[ -f $file ]] && kill -KILL "$(cat "$file")" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One interpreter start per check: a version manager's shim takes seconds on a loaded machine.
python=$(command -v /usr/bin/python3 || command -v python3)
isolated=()
unshare -n true 2>/dev/null && isolated=(unshare -n --)

# Waits until fewer than $jobs_at_once cases run.
bounded() {
  while (($(jobs -rp | wc -l) >= jobs_at_once)); do wait -n || true; done
}

# Runs the program on the folders under $1 as user $2 (empty: this user) until it journalled its
# launch, then $3 seconds more (default 1), and ends it with SIGTERM. Prints "<seconds to launch>
# <peak KiB> <exit status>".
run_once() {
  local root=$1 user=$2 running=${3:-1} as=()
  [[ -z $user ]] || as=(setpriv --reuid="$user" --regid="$user" --clear-groups --)
  local journal=$root/data/Skyloam/cache/runtime-events.jsonl
  local start=$(date +%s.%N) launched=-1 peak=0 pid hwm
  env HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" \
    XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/xdg-cache" TMPDIR="$root/tmp" \
    QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=$root/no-bus \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$root/no-bus \
    "${isolated[@]}" "${as[@]}" "$program" >"$root/program.log" 2>&1 &
  pid=$!
  echo "$pid" >"$work/pids/$BASHPID"
  for _ in $(seq 1 200); do
    # The program itself, below unshare and setpriv, which exec it.
    hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
    ((hwm > peak)) && peak=$hwm
    if [[ -f $journal && ! -p $journal ]] && grep -q '"event":"launch"' "$journal" 2>/dev/null; then
      launched=$(echo "$(date +%s.%N) - $start" | bc)
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  # A second of running: the stores' first saves and loads on workers.
  for _ in $(seq 1 $((running * 10))); do
    hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
    ((hwm > peak)) && peak=$hwm
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  local status=0
  wait "$pid" || status=$?
  rm -f "$work/pids/$BASHPID"
  echo "$launched $peak $status"
}

new_root() {
  local root=$1
  mkdir -p "$root"/{home,runtime,data,config,xdg-cache,tmp}
  chmod 0700 "$root/runtime"
}

# Starts the stores' writer, logging to $1; its pid is in $writer.
start_writer() {
  TALLYVANE_KILL_TRIAL=1 "$tests" --gtest_also_run_disabled_tests \
    --gtest_filter='StoredFilesTest.DISABLED_WriterForKillTrials' >"$1" 2>&1 &
  writer=$!
  echo "$writer" >"$work/pids/$BASHPID"
}

stop_writer() {
  kill -KILL "$writer" 2>/dev/null || true
  wait "$writer" 2>/dev/null || true
  rm -f "$work/pids/$BASHPID"
}

# Runs the stores' writer until it completed `$1` rounds of saves, then kills it; prints its home.
writer_home() {
  local log=$work/writer.log
  start_writer "$log"
  for _ in $(seq 1 400); do
    grep -q "^saved $1\$" "$log" 2>/dev/null && break
    sleep 0.05
  done
  stop_writer
  awk '/^home / {print $2; exit}' "$log"
}

# Usage logs of both tools below $1 (a home), dated today, and the settings granting both folders.
seed_usage_logs() {
  local home=$1 config=$2 now
  now=$(date -u +%Y-%m-%dT%H:00:00.000Z)
  mkdir -p "$home/.claude/projects/app" "$home/.codex/sessions/2026/12" "$config/Tallyvane"
  printf '{"type":"assistant","timestamp":"%s","sessionId":"s1","cwd":"/home/u/app","requestId":"r1","message":{"id":"m1","role":"assistant","model":"claude-sonnet-5-5","usage":{"input_tokens":100,"cache_creation_input_tokens":0,"cache_read_input_tokens":0,"output_tokens":20}}}\n' \
    "$now" >"$home/.claude/projects/app/s1.jsonl"
  printf '{"timestamp":"%s","type":"turn_context","payload":{"cwd":"/home/u/api","model":"gpt-6"}}\n{"timestamp":"%s","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"total_tokens":300}}}}\n' \
    "$now" "$now" >"$home/.codex/sessions/2026/12/rollout-a.jsonl"
  printf '{"localUsage.claude.bookmark":{"text":"%s"},"localUsage.codex.bookmark":{"text":"%s"}}' \
    "$home/.claude/projects" "$home/.codex/sessions" >"$config/Tallyvane/defaults.json"
}

# ---- One usage log another user left (mode 000, as running the tool with sudo leaves it), run as
# an unprivileged user past the first scan: the log is named once in the journal and the rest is
# counted into the cache.
if [[ $mode == unreadable ]]; then
  root=$work/unreadable
  new_root "$root"
  seed_usage_logs "$root/home" "$root/config"
  locked=$root/home/.claude/projects/app/locked.jsonl
  sed 's/"m1"/"m2"/; s/"r1"/"r2"/' "$root/home/.claude/projects/app/s1.jsonl" >"$locked"
  chown -R 65534:65534 "$root"
  chmod 000 "$locked"
  read -r launched peak status < <(run_once "$root" 65534 25)
  echo "unreadable log: launched in ${launched}s, exit status $status"
  grep -h localUsageLogUnreadable "$root/data/Skyloam/cache/runtime-events.jsonl" | sed 's/^/  journal: /' ||
    echo "  journal: no line names an unreadable log"
  "$python" - "$root/data/Skyloam/cache/local-usage-claude.json" <<'PY'
import json, os, sys
if not os.path.exists(sys.argv[1]):
    sys.exit(print("  cache: none written"))
ledger = json.load(open(sys.argv[1]))
buckets = ledger["buckets"]
buckets = buckets.values() if isinstance(buckets, dict) else buckets
print("  cache: %d tokens counted from %s" % (sum(b["tokens"] for b in buckets), sorted(ledger["files"])))
PY
  exit 0
fi

# ---- Seed: every store's files with records, as the stores wrote them, then the program's own,
# kept running past its first scan of the granted usage logs (20 s after the start).
seed=$work/seed
mv "$(writer_home 3)" "$seed"
new_root "$seed"
seed_usage_logs "$seed/home" "$seed/config"
run_once "$seed" "" 25 >/dev/null
for tool in claude codex; do
  [[ -f $seed/data/Skyloam/cache/local-usage-$tool.json ]] || echo "seed: no usage-log cache of $tool" >&2
done
cache=$seed/data/Skyloam/cache
# The stored files the trials corrupt: every file of the cache folder the program wrote.
mapfile -t files < <(cd "$cache" && ls | grep -v -e '^runtime-events' -e '\.unreadable-' | sort)
files+=(../../../config/Tallyvane/defaults.json)
all_files=("${files[@]}")
if [[ -n ${FILES:-} ]]; then
  chosen=()
  for name in "${files[@]}"; do [[ " $FILES " == *" $(basename "$name") "* ]] && chosen+=("$name"); done
  files=("${chosen[@]}")
fi
echo "stored files: ${#files[@]}: ${files[*]}"

# ---- Three starts over values beyond what the stores hold: a Codex log with a total of
# 5,000,000,023,334 tokens and a resets_at in milliseconds, and one field of 1e30 or -1.7e308 in
# each of six stored files, as an earlier version could have written them. Each start prints the
# files set aside so far: the six at the first start, then no more (what a start writes, the next
# one loads).
if [[ $mode == starts ]]; then
  root=$work/starts
  cp -a "$seed" "$root"
  sed -i "s#$seed/#$root/#g" "$root/config/Tallyvane/defaults.json"
  cache=$root/data/Skyloam/cache
  now=$(date -u +%Y-%m-%dT%H:%M:00.000Z)
  printf '%s\n' \
    "{\"timestamp\":\"$now\",\"type\":\"turn_context\",\"payload\":{\"cwd\":\"/home/u/big\",\"model\":\"gpt-6\"}}" \
    "{\"timestamp\":\"$now\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":{\"total_tokens\":5000000023334}}}}" \
    "{\"timestamp\":\"$now\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":{\"total_tokens\":700}},\"rate_limits\":{\"primary\":{\"used_percent\":10,\"resets_at\":1797100000000,\"window_minutes\":300}}}}" \
    >"$root/home/.codex/sessions/2026/12/rollout-b.jsonl"
  "$python" - "$cache" <<'PY'
import json, os, sys
cache = sys.argv[1]
seeded = [("system-gauges.json", "memory.swap", 1e30), ("aggregate-ui-history.json", "observedSeconds", -1.7e308),
          ("process-usage.json", "memorySum", 1e30), ("speed-ui-history.json", "downloadMbps", -1.7e308),
          ("internet-checks.json", "milliseconds", 1e30), ("model-ui-history.json", "primaryRemainingPercent", -1.7e308)]
def first_number_under(node, key, value):
    """Sets the first number under `key` (at any depth, the first number below it) to `value`."""
    if isinstance(node, dict):
        for k, v in node.items():
            if k == key:
                if isinstance(v, (int, float)) and not isinstance(v, bool):
                    node[k] = value
                    return True
                if set_first(v, value):
                    return True
            elif first_number_under(v, key, value):
                return True
    elif isinstance(node, list):
        return any(first_number_under(v, key, value) for v in node)
    return False
def set_first(node, value):
    if isinstance(node, dict):
        for k, v in node.items():
            if isinstance(v, (int, float)) and not isinstance(v, bool):
                node[k] = value
                return True
            if set_first(v, value):
                return True
    elif isinstance(node, list):
        for i, v in enumerate(node):
            if isinstance(v, (int, float)) and not isinstance(v, bool):
                node[i] = value
                return True
            if set_first(v, value):
                return True
    return False
for name, key, value in seeded:
    path = os.path.join(cache, name)
    document = json.load(open(path))
    if not first_number_under(document, key, value):
        sys.exit(f"{name} holds no {key}")
    json.dump(document, open(path, "w"), separators=(",", ":"))
    print(f"seeded {name}: {key} = {value:g}")
PY
  for start in 1 2 3; do
    read -r launched peak status < <(run_once "$root" "" 25)
    aside=$(cd "$cache" && ls | grep '\.unreadable-' | sed 's/\.unreadable-.*//' | sort | tr '\n' ' ' || true)
    echo "start $start: launched in ${launched}s, exit status $status, set-aside files: $(wc -w <<<"$aside") ($aside)"
  done
  "$python" - "$cache" <<'PY'
import json, os, sys
cache = sys.argv[1]
ledger = json.load(open(os.path.join(cache, "local-usage-codex.json")))
buckets = ledger["buckets"]
buckets = buckets.values() if isinstance(buckets, dict) else buckets
print("local-usage-codex.json: %d tokens counted; sessions %s; %d allowance samples" % (sum(b["tokens"] for b in buckets),
    {key: session["tokens"] for key, session in ledger["sessions"].items()}, len(ledger["rates"])))
PY
  grep -h '"trigger":"local-usage\|skipped\|undecodable' "$cache/runtime-events.jsonl" | cut -c1-220 | sed 's/^/  journal: /' || true
  exit 0
fi

declare -A limit=(
  [traffic.json]=12000000 [models.json]=4000000 [model-analysis.json]=4000000 [forecast.json]=12000000
  [app-ui-history.json]=64000000 [speed-ui-history.json]=64000000 [aggregate-ui-history.json]=64000000
  [network-events.json]=64000000 [system-gauges.json]=64000000 [process-usage.json]=64000000
  [internet-checks.json]=1000000 [model-observations.json]=48000000 [model-ui-history.json]=16000000
  [http-weather.json]=11999999 [global-weather.json]=11999999 [defaults.json]=8000000
)

read -r -a kinds <<<"${KINDS:-random truncated empty over deep wrong nonfinite fifo symlink mode000 folder huge negative}"
# make_bad <file> <kind> <cap> <folder for another user's file>
make_bad() {
  local file=$1 kind=$2 cap=$3 others=$4 good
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
      local other=$others/$(basename "$file")
      mkdir -p "$others"
      printf '%s' "$good" >"$other"
      chown -R 65534:65534 "$others"
      chmod 0600 "$other"
      ln -s "$other" "$file" ;;
    mode000) printf '%s' "$good" >"$file"; chmod 000 "$file" ;;
    folder) mkdir "$file" ;;
    # Good JSON of the right shape with every number made absurd: dates of 1e30 seconds, totals
    # of -1.7e308.
    huge | negative)
      printf '%s' "$good" | "$python" -c '
import json, sys
value = 1e30 if sys.argv[1] == "huge" else -1.7e308
def walk(node):
    if isinstance(node, bool): return node
    if isinstance(node, (int, float)): return value
    if isinstance(node, list): return [walk(n) for n in node]
    if isinstance(node, dict): return {k: walk(v) for k, v in node.items()}
    return node
print(json.dumps(walk(json.load(sys.stdin)), separators=(",", ":")), end="")' "$kind" >"$file" ;;
  esac
}

# One bad-file case; writes "<held 0|1> <seconds to launch> <peak KiB> <file>/<kind>:<problems>".
bad_case() {
  local number=$1 name=$2 kind=$3 base root target before user launched peak status problem
  base=$(basename "$name")
  root=$work/case-$number
  cp -a "$seed" "$root"
  # The grants name the seed's log folders: this case's own instead.
  sed -i "s#$seed/#$root/#g" "$root/config/Tallyvane/defaults.json"
  target=$root/data/Skyloam/cache/$name
  mkdir -p "$(dirname "$target")"
  [[ -e $target ]] || echo '{}' >"$target"
  make_bad "$target" "$kind" "${limit[$base]:-64000000}" "$work/other-$number"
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
  local journal=$root/data/Skyloam/cache/runtime-events.jsonl
  grep -q "\"trigger\":\"$base\"" "$journal" || problem+=" no journal line"
  case $kind in
    fifo) [[ -p $target ]] || problem+=" FIFO not left alone" ;;
    symlink) [[ -L $target ]] || problem+=" link not left alone" ;;
    folder) [[ -d $target ]] || problem+=" folder not left alone" ;;
    *)
      local aside
      aside=$(compgen -G "$target.unreadable-*" | head -1 || true)
      if [[ -z $aside ]]; then
        problem+=" not set aside"
      elif [[ $(sha256sum <"$aside" | cut -d' ' -f1) != "$before" ]]; then
        problem+=" set aside with other bytes"
      fi ;;
  esac
  # No data lost in the other files: each still in place, decodable, never set aside.
  problem+=$("$python" - "$root/data/Skyloam/cache" "$seed/data/Skyloam/cache" "$name" "${all_files[@]}" <<'PY'
import json, os, sys
cache, seed, target, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
for name in names:
    if name == target or not os.path.isfile(os.path.join(seed, name)):
        continue
    path = os.path.join(cache, name)
    folder, base = os.path.split(path)
    try:
        if any(n.startswith(base + ".unreadable-") for n in os.listdir(folder)):
            raise ValueError(name)
        json.load(open(path))
    except Exception:
        print(" lost " + base, end="")
PY
)
  [[ -z $problem ]] && held=1 || held=0
  echo "$held $launched $peak $base/$kind:$problem" >"$work/results/bad-$number"
  rm -rf "$root" "$work/other-$number"
}

cases=0
[[ $mode == kill ]] && files=()
for name in "${files[@]}"; do
  for kind in "${kinds[@]}"; do
    # Absurd numbers are for the records of a cache file; a setting may hold any number.
    if [[ $kind == huge || $kind == negative ]]; then
      [[ $name != *defaults.json ]] && grep -q '[0-9]' "$seed/data/Skyloam/cache/$name" 2>/dev/null || continue
    fi
    cases=$((cases + 1))
    bounded
    bad_case "$cases" "$name" "$kind" &
  done
done
wait
if [[ $mode != kill ]]; then
  held=0 max_launch=0 max_peak=0 failures=()
  for result in "$work"/results/bad-*; do
    read -r ok launched peak what <"$result"
    ((ok)) && held=$((held + 1)) || failures+=("$what")
    (($(echo "$launched > $max_launch" | bc))) && max_launch=$launched
    ((peak > max_peak)) && max_peak=$peak
  done
  ran=$(ls "$work"/results | grep -c '^bad-' || true)
  echo "bad-file run: $cases cases ($ran finished), $held held; slowest launch ${max_launch}s, peak ${max_peak} KiB"
  for failure in "${failures[@]}"; do echo "  FAIL $failure"; done
fi

# ---- kill -9 trials.
[[ $mode == bad ]] && exit 0
# One trial: the writer killed $2 ms after it opened its stores, then the program's next start.
# Writes "<ran 0|1> <torn files> <temporaries left> <records lost> <files set aside>".
kill_trial() {
  local trial=$1 moment=$2 log=$work/writer-$1.log home last cache check torn lost after
  start_writer "$log"
  for _ in $(seq 1 400); do
    grep -q '^home ' "$log" 2>/dev/null && break
    sleep 0.02
  done
  sleep "$((moment / 1000)).$(printf '%03d' $((moment % 1000)))"
  stop_writer
  home=$(awk '/^home / {print $2; exit}' "$log")
  last=$(awk '/^saved / {n=$2} END {print n+0}' "$log")
  if [[ -z $home || ! -d $home ]]; then
    echo "0 0 0 0 0 0" >"$work/results/kill-$trial"
    return
  fi
  cache=$home/data/Skyloam/cache
  # Every file the writer left (temporaries aside) decodes, and holds the last completed round.
  check=$("$python" - "$cache" "$last" <<'PY'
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
PY
)
  read -r torn lost <<<"$check"
  # The next start: the real program on the same folders; the same records must still be there.
  mkdir -p "$home/runtime" "$home/tmp" "$home/xdg-cache" && chmod 0700 "$home/runtime"
  run_once "$home" "" >/dev/null
  local temporaries
  temporaries=$(find "$home" -name '*.tmp' | wc -l)
  after=$("$python" - "$cache" "$last" <<'PY'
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
print(lost, len(aside))
PY
)
  local lost_after aside
  read -r lost_after aside <<<"$after"
  echo "1 $torn $temporaries $((lost + lost_after)) $aside $last" >"$work/results/kill-$trial"
  rm -rf "$home" "$log"
}

for trial in $(seq 1 "$trials"); do
  # A random moment while the stores write: 0 to 1.5 s after they opened.
  moment=$(((RANDOM * 32768 + RANDOM) % 1500))
  bounded
  kill_trial "$trial" "$moment" &
done
wait
ran=0 torn=0 leftover=0 lost=0 aside=0 fewest=
for result in "$work"/results/kill-*; do
  read -r r t l x a last <"$result"
  ran=$((ran + r)) torn=$((torn + t)) leftover=$((leftover + l)) lost=$((lost + x)) aside=$((aside + a))
  ((r)) || echo "  a trial's writer had not opened its stores"
  ((r)) && { [[ -z $fewest ]] || ((last < fewest)); } && fewest=$last
done
echo "kill -9 trials: $ran run (fewest completed rounds before the kill: ${fewest:-none}), $torn torn or truncated files, $leftover temporaries after the next start, $lost records lost, $aside files set aside"
