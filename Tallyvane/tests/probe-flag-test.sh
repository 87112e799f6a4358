#!/usr/bin/env bash
# The probe flag prints the process-access report and nothing else: JSON, pretty, keys sorted at
# every level, one line feed at the end; no window, no display needed.
set -euo pipefail
program=$1
output=$(mktemp)
trap 'rm -f "$output"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --probe-process-access > "$output"
python3 - "$output" <<'PY'
import json, sys
text = open(sys.argv[1]).read()
assert text.endswith("}\n") and not text.endswith("\n\n"), "one line feed after the report"
def sorted_everywhere(pairs):
    keys = [k for k, _ in pairs]
    assert keys == sorted(keys), "keys sorted at every level"
    return dict(pairs)
report = json.loads(text, object_pairs_hook=sorted_everywhere)
assert text.startswith("{\n  \""), "pretty, indented by two"
assert report["listallpids"] > 0 and "region_walk" in report, "the report's sections"
print("probe report:", len(report), "sections")
PY
# A report that cannot be written is no success.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --probe-process-access > /dev/full || status=$?
[ "$status" -eq 1 ] || { echo "probe into a full device ended with status $status, not 1" >&2; exit 1; }
