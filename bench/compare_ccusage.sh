#!/usr/bin/env bash
# Times, in one run, a cold scan of a corpus (bench/make_local_usage_corpus.py) by the local usage
# scanner (one thread) and the daily report of the npm tool ccusage over the same corpus,
# with its home and configuration pointed at the corpus only and its pricing offline.
#   bench/compare_ccusage.sh /tmp/usage-corpus-1g [build/bench/ModelsCoreLocalUsageScanBench]
# ccusage: npm install --prefix /tmp/ccusage ccusage (CCUSAGE names another binary).
set -euo pipefail
corpus=${1:?corpus folder}
bench=${2:-build/bench/ModelsCoreLocalUsageScanBench}
ccusage=${CCUSAGE:-/tmp/ccusage/node_modules/.bin/ccusage}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

echo "== scanner, one thread (cold: new ledger per iteration, files in the page cache)"
TALLYVANE_USAGE_CORPUS=$corpus "$bench" --benchmark_filter='coldScan|rescan' --benchmark_min_time=2 \
  --benchmark_repetitions=3 2>/dev/null | grep -E '^(coldScan|rescan)' | grep -v -E '_(stddev|cv)'

echo "== ccusage daily (both tools), best of 3 (wall; user+sys CPU after it)"
best=
for _ in 1 2 3; do
  start=$(date +%s.%N)
  /usr/bin/time -f 'ccusage cpu: %U s user, %S s sys' -a -o "$home/cpu.txt" env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    CLAUDE_CONFIG_DIR="$corpus/claude" CODEX_HOME="$corpus/codex" \
    "$ccusage" daily --offline --json > "$home/report.json"
  end=$(date +%s.%N)
  took=$(echo "$end - $start" | bc)
  if [[ -z $best ]] || (( $(echo "$took < $best" | bc) )); then best=$took; fi
done
echo "ccusage daily: ${best} s"
cat "$home/cpu.txt"
python3 - "$home/report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
totals = {}
for day in report.get("daily", []):
    for model in day.get("modelBreakdowns", []):
        agent = "codex" if model["modelName"].startswith("gpt") else "claude"
        totals[agent] = totals.get(agent, 0) + sum(model.get(k, 0) for k in
            ("inputTokens", "outputTokens", "cacheCreationTokens", "cacheReadTokens"))
print("ccusage token totals:", totals)
PY
