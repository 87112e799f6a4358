#!/usr/bin/env python3
"""Writes the bandwidth store's files the overview page desktop test starts from, dated relative to
now: the live history (a sample every 3 s over the last hour), the traffic archive (minute buckets
over the last day, hour buckets over the day before, as the store's compaction leaves them), four
applications' buckets every ten minutes over the last day and two speed tests.

    overview_traffic_state.py <cache folder>
"""
import json
import math
import os
import sys
import time

REFERENCE = 978_307_200  # dates in the cache are seconds since 2001-01-01
DAY = 86_400

cache = sys.argv[1]
now = time.time()
minute = now - now % 60


def ref(unix):
    return unix - REFERENCE


def rate(t):
    """Bytes per second downloaded at a moment: a daily swell with a faster ripple, never below 0 (a
    stored negative volume makes the store set its file aside)."""
    return max(0.0, 400_000 + 300_000 * math.sin(t / 13_000) + 120_000 * math.sin(t / 900))


samples = []
for t in range(int(now - 3_600), int(now - 3), 3):
    down, up = rate(t), rate(t) / 6
    samples.append({"time": ref(t), "download": down, "upload": up, "downloadedBytes": down * 3,
                    "uploadedBytes": up * 3})
history = {"samples": samples, "downloaded": sum(s["downloadedBytes"] for s in samples),
           "uploaded": sum(s["uploadedBytes"] for s in samples), "since": samples[0]["time"]}

# Everything before the hour that began a day ago is merged into hours.
boundary = (now - DAY) - (now - DAY) % 3_600
buckets = []
for hour in range(int(boundary - DAY), int(boundary), 3_600):
    buckets.append({"start": ref(hour), "seconds": 3_600, "download": rate(hour) * 3_600,
                    "upload": rate(hour) * 600, "observedSeconds": 3_600})
for start in range(int(boundary), int(minute) + 1, 60):
    buckets.append({"start": ref(start), "seconds": 60, "download": rate(start) * 60, "upload": rate(start) * 10,
                    "observedSeconds": 60})
archive = {"buckets": buckets, "lastRecorded": ref(minute)}

apps = []
for start in range(int(minute - DAY + 600), int(minute) + 1, 600):
    for pid, name, share in ((2_311, "firefox", 0.45), (2_874, "chromium", 0.2), (3_102, "syncthing", 0.15),
                             (3_550, "spotify", 0.05)):
        download = int(rate(start) * 600 * share)
        apps.append({"minute": ref(start), "id": "%d:%s" % (pid, name), "name": name, "pid": pid,
                     "download": download, "upload": download // 8})

speed_tests = [{"id": "4B0E9C2D-7A41-4E3B-9F6A-1C2D3E4F5A6%d" % index, "timestamp": ref(now - hours * 3_600),
                "downloadMbps": down, "uploadMbps": up, "latencyMs": latency, "jitterMs": jitter,
                "serverName": "Loopback", "isp": "Test network"}
               for index, (hours, down, up, latency, jitter) in enumerate(((3, 212.4, 38.1, 14.2, 1.8),
                                                                           (27, 187.9, 35.6, 17.5, 2.6)))]

os.makedirs(cache, mode=0o700, exist_ok=True)
for name, content in (("traffic.json", history), ("aggregate-ui-history.json", archive),
                      ("app-ui-history.json", apps), ("speed-ui-history.json", speed_tests)):
    with open(os.path.join(cache, name), "w", encoding="utf-8") as out:
        json.dump(content, out)
