#!/usr/bin/env python3
"""Writes the two archives the system page desktop test starts from, made of this machine's own
readings in Tallyvane/System/Page/tests/data: the gauge archive and the per-application archive,
moved so that their last bucket is the current one. The per-application buckets are repeated one,
three and five days earlier, so that the page's "7 days" period differs from "Today"; the gauge
buckets are repeated 30 hours earlier, where the monitor keeps them as they are until it compacts,
and, given hours, back to back over that many hours before now, so that today's timeline has them.

    system_page_archives.py <repository> <cache folder> [hours]
"""
import json
import math
import sys
import time

REFERENCE = 978307200  # dates in the cache are seconds since 2001-01-01

repository, cache = sys.argv[1], sys.argv[2]
hours = float(sys.argv[3]) if len(sys.argv) > 3 else 0
data = repository + "/Tallyvane/System/Page/tests/data/"
now = time.time() - REFERENCE

with open(data + "process-usage.json") as f:
    usage = json.load(f)
buckets = usage["buckets"]
shift = (now - now % 600) - buckets[-1]["start"]
moved = []
for days in (5, 3, 1, 0):
    for bucket in buckets:
        copy = json.loads(json.dumps(bucket))
        copy["start"] = bucket["start"] + shift - days * 86400
        moved.append(copy)
usage["buckets"] = moved
with open(cache + "/process-usage.json", "w") as f:
    json.dump(usage, f)

with open(data + "system-gauges.json") as f:
    gauges = json.load(f)
buckets = gauges["buckets"]
shift = (now - now % 60 - 60) - buckets[-1]["start"]
span = buckets[-1]["start"] + buckets[-1]["seconds"] - buckets[0]["start"]
repeats = max(1, math.ceil(hours * 3600 / span))
moved = []
for earlier in [30 * 3600] + [span * repeat for repeat in reversed(range(repeats))]:
    for bucket in buckets:
        copy = json.loads(json.dumps(bucket))
        copy["start"] = bucket["start"] + shift - earlier
        moved.append(copy)
gauges["buckets"] = moved
gauges["lastRecorded"] = moved[-1]["start"]
with open(cache + "/system-gauges.json", "w") as f:
    json.dump(gauges, f)
