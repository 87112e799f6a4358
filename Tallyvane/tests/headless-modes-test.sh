#!/usr/bin/env bash
# The runs without any display: "--qualify-model-analysis" against the fake Codex app server prints
# one JSON object and one line feed, describing shapes only (a secret planted in the server's
# answers never appears); "--self-check" (the program itself, on Qt's offscreen platform) writes a
# 0600 report and runs on, and runs "codex --version" with the tool's own folder first on PATH, so
# an npm-style launcher finds the interpreter beside it; "--weatherkit-qualification" writes its
# result file.
#
#   headless-modes-test.sh <tallyvane binary> <fake tools folder>
set -euo pipefail
program=$1
tools=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tallyvane-headless-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "headless test: $*" >&2
  exit 1
}

mkdir -m 0700 "$work/home" "$work/runtime" "$work/tmp"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export TMPDIR=$work/tmp
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM CODEX_HOME CLAUDE_CONFIG_DIR

# Codex is an npm-style launcher whose interpreter lives beside it, not on the system PATH.
bin=$HOME/.local/bin
mkdir -p "$bin" "$XDG_CONFIG_HOME/Tallyvane" "$XDG_DATA_HOME/Skyloam/models/codex"
printf '#!/usr/bin/env fakenode\n' > "$bin/codex"
cat > "$bin/fakenode" <<SH
#!/bin/sh
if [ "\$2" = --version ]; then echo 'codex-cli 9.9.9'; exit 0; fi
shift
exec python3 '$tools/fake-codex' "\$@"
SH
chmod 0700 "$bin/codex" "$bin/fakenode"

secret=sk-planted-secret-5f2c
cat > "$XDG_DATA_HOME/Skyloam/models/codex/scenario.json" <<JSON
{"replies": {
  "account/rateLimits/read": [{"result": {"rateLimits": {"primary": {"usedPercent": 12, "note": "$secret"}},
    "token": "$secret", "bad-name": 1, "list": [{"x": null}, 2]}}],
  "account/usage/read": [{"result": {"dailyUsageBuckets": [{"startDate": "2023-11-13", "tokens": 12}],
    "summary": {"lifetimeTokens": 40}, "owner": "$secret"}}]
}}
JSON
printf '{"connectedAccounts": {"array": [{"text": "codex"}]}}' > "$XDG_CONFIG_HOME/Tallyvane/defaults.json"

out=$work/qualify.json
"$program" --qualify-model-analysis > "$out" 2> "$work/qualify.err" || fail "qualification ended with $?: $(cat "$work/qualify.err")"
! grep -q "$secret" "$out" || fail "a value of the answers reached the output"
python3 - "$out" <<'PY' || fail "qualification output: $(cat "$out")"
import json, sys
text = open(sys.argv[1]).read()
assert text.endswith("}\n") and not text.endswith("\n\n"), "one line feed after the record"
def sorted_everywhere(pairs):
    keys = [k for k, _ in pairs]
    assert keys == sorted(keys), "keys sorted at every level"
    return dict(pairs)
record = json.loads(text, object_pairs_hook=sorted_everywhere)
assert record["readOnly"] is True and record["promptsSent"] is False
assert record["codexQuota"] == {"rateLimits": {"primary": {"usedPercent": "number", "note": "string"}},
                                "token": "string", "list": {"count": 2, "firstShape": {"x": "null"}}}, record
assert record["codexTypedParserPassed"] is True and record["codexReportedDayCount"] == 1, record
assert record["claudeError"] == "Not connected in this app"
assert "codexError" not in record, record
assert record["externalHistoryAccess"] == "Not granted; no external session files read"
print("qualification record:", len(record), "members")
PY

# The self-check: Codex is not connected now, so the app server is probed too. It runs in the
# launched program, which goes on running after the report, until it is asked to end.
printf '{"setup.completed.v1": {"bool": true}}' > "$XDG_CONFIG_HOME/Tallyvane/defaults.json"
report=$XDG_DATA_HOME/Skyloam/cache/self-check.json
isolated=()
unshare -n true 2>/dev/null && isolated=(unshare -n --)
QT_QPA_PLATFORM=offscreen "${isolated[@]}" "$program" --self-check 2> "$work/check.err" &
app=$!
trap 'kill -KILL "$app" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$(dirname "$0")/wait-for.sh"
wait_for 90 test -s "$report" || fail "no self-check report: $(cat "$work/check.err")"
sleep 1
kill -0 "$app" 2>/dev/null || fail "the program ended after its self-check"
kill -TERM "$app"
wait "$app" || fail "the program ended with $? after SIGTERM: $(cat "$work/check.err")"
[[ $(stat -c %a "$report") == 600 ]] || fail "the report is not 0600"
python3 - "$report" <<'PY' || fail "self-check report: $(cat "$report")"
import json, sys
report = json.load(open(sys.argv[1]))
assert report["codex"] == "codex-cli 9.9.9", report["codex"]
assert report["claude"] == "Not installed", report["claude"]
assert report["accountsRequested"] is False
assert "codexProtocol" in report and "claudeAuthCheck" in report, report
assert report["weatherSources"] == [] and report["perAppRows"] >= 0 and report["trafficSampleCount"] >= 0
print("self-check report:", sorted(report))
PY
[[ $(stat -c %a "$XDG_DATA_HOME/Skyloam/models/codex/config.toml") == 600 ]] || fail "config.toml is not 0600"

# The WeatherKit qualification: no display, no model; WeatherKit is unavailable on Linux, so the
# result says so, and the run still ends normally and leaves its cache state file.
"$program" --weatherkit-qualification 2> "$work/weatherkit.err" ||
  fail "the WeatherKit qualification ended with $?: $(cat "$work/weatherkit.err")"
qualification=$XDG_DATA_HOME/Skyloam/qualification
[[ $(stat -c %a "$qualification/weatherkit-result.json") == 600 ]] || fail "the WeatherKit result is not 0600"
python3 - "$qualification/weatherkit-result.json" <<'PY' || fail "WeatherKit result: $(cat "$qualification/weatherkit-result.json")"
import json, sys
result = json.load(open(sys.argv[1]))
assert result == {"ok": False, "restartUsedCache": False,
                  "error": "Apple returned no current forecast. Other sources remain available."}, result
print("WeatherKit qualification:", result)
PY
