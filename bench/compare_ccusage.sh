#!/usr/bin/env bash
# Two whole commands side by side over one corpus (bench/make_local_usage_corpus.py): our cold scan
# and report (bench/LocalUsageReport.cpp: new ledgers, both tools' logs, tokens per day as JSON)
# and the npm tool ccusage's daily report over both tools (home and configuration pointed at the
# corpus only, pricing offline). Both run pinned to the same CPUs with `taskset -c CPUS`; ours
# uses one scan thread per CPU in the list, the other tool the threads it starts on those CPUs.
# Each command runs RUNS times in turn (files in the page cache after a warm-up run of each);
# every run's wall time and user+system CPU come from /usr/bin/time. Both run in one time zone (TZ,
# else the machine's), so their days have the same bounds; the two reports of the last run are
# compared day by day for each tool, and the days that differ are listed.
#   bench/compare_ccusage.sh CORPUS [CPUS (default 2: one core)] [RUNS (default 5)]
#   LOCAL_USAGE_REPORT names our program (default build/release/bench/LocalUsageReport).
# ccusage 20.0.24 is the newest release with a linux-x64 native binary (20.0.26 installs without
# one and refuses to run):  npm install --prefix /tmp/ccusage ccusage@20.0.24
# (CCUSAGE names another binary). Both forms of its daily report are read: days under "date"
# (before 20) and 20's combined report, days under "period".
set -euo pipefail
corpus=${1:?corpus folder}
cpus=${2:-2}
runs=${3:-5}
ours=${LOCAL_USAGE_REPORT:-build/release/bench/LocalUsageReport}
ccusage=${CCUSAGE:-/tmp/ccusage/node_modules/.bin/ccusage}
threads=$(taskset -c "$cpus" nproc)
zone=${TZ:-$(cat /etc/timezone 2>/dev/null || echo UTC)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours_command=(taskset -c "$cpus" env TZ="$zone" "$ours" "$corpus" "$threads")
ccusage_command=(taskset -c "$cpus" env -i PATH=/usr/bin:/bin TZ="$zone" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  CLAUDE_CONFIG_DIR="$corpus/claude" CODEX_HOME="$corpus/codex" "$ccusage" daily --offline --json)

echo "corpus $corpus ($(du -sh --apparent-size "$corpus" | cut -f1)), CPUs $cpus, our scan threads $threads," \
  "$("$ccusage" --version 2>/dev/null), $runs runs each, days of $zone, load $(cut -d' ' -f1-3 /proc/loadavg)"
mkdir -p "$work/home"
"${ours_command[@]}" > "$work/ours.json"
"${ccusage_command[@]}" > "$work/ccusage.json"
: > "$work/ours.times"
: > "$work/ccusage.times"
for ((i = 0; i < runs; ++i)); do
  /usr/bin/time -f '%e %U %S' -a -o "$work/ours.times" "${ours_command[@]}" > "$work/ours.json"
  /usr/bin/time -f '%e %U %S' -a -o "$work/ccusage.times" "${ccusage_command[@]}" > "$work/ccusage.json"
done
echo "load after $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" <<'PY'
import json, statistics, sys
work = sys.argv[1]
print(f"{'command':10} {'wall min':>9} {'median':>8} {'max':>8}   {'CPU min':>8} {'median':>8} {'max':>8}  (s)")
for tool in ("ours", "ccusage"):
    rows = [list(map(float, line.split())) for line in open(f"{work}/{tool}.times") if line.strip()]
    wall = [r[0] for r in rows]
    cpu = [r[1] + r[2] for r in rows]
    print(f"{tool:10} {min(wall):9.3f} {statistics.median(wall):8.3f} {max(wall):8.3f}   "
          f"{min(cpu):8.3f} {statistics.median(cpu):8.3f} {max(cpu):8.3f}")
ours = json.load(open(f"{work}/ours.json"))
theirs = {"codex": {}, "claude": {}}
# Releases before 20 name each day "date"; 20's combined report names it "period" and marks a row
# of every agent together "agent": "all", so there the model's name tells the tool.
for day in json.load(open(f"{work}/ccusage.json")).get("daily", []):
    date = day.get("date", day.get("period"))
    for model in day.get("modelBreakdowns", []):
        agent = day.get("agent")
        if agent not in theirs:
            agent = "codex" if model["modelName"].startswith("gpt") else "claude"
        theirs[agent][date] = theirs[agent].get(date, 0) + sum(model.get(k, 0) for k in
            ("inputTokens", "outputTokens", "cacheCreationTokens", "cacheReadTokens"))
for tool in ("codex", "claude"):
    mine = ours[tool]["daily"]
    days = sorted(set(mine) | set(theirs[tool]))
    differ = [d for d in days if mine.get(d) != theirs[tool].get(d)]
    print(f"{tool}: {len(days)} days ({days[0] if days else '-'} to {days[-1] if days else '-'}), "
          f"{len(days) - len(differ)} equal, {len(differ)} differ; totals ours {ours[tool]['totalTokens']}, "
          f"ccusage {sum(theirs[tool].values())}")
    for d in differ[:10]:
        print(f"  {d}: ours {mine.get(d, 'no day')}, ccusage {theirs[tool].get(d, 'no day')}")
    if len(differ) > 10:
        print(f"  ... and {len(differ) - 10} more")
PY
