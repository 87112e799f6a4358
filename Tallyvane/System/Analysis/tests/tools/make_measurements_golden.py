#!/usr/bin/env python3
"""Writes the expected system measurements CSV for a stored gauge archive.

    make_measurements_golden.py <archive.json> <output.csv>

The archive is the program's stored form (dates in seconds since 2001-01-01T00:00:00Z). The
rules are written here independently of the program: Python's repr for the means, csv.QUOTE_ALL,
whole-second UTC dates ending in "Z"."""
import csv
import datetime
import json
import math
import sys

REFERENCE = 978307200.0


def unit(key):
    if key == "memory.pressureLevel":
        return "level"
    if key.startswith("memory.") or key.startswith("storage."):
        return "bytes"
    if key.startswith("cpu.") or key == "battery.charge":
        return "percent"
    if key in ("wifi.rssi", "wifi.noise"):
        return "dBm"
    if key == "wifi.snr":
        return "dB"
    if key == "wifi.rate":
        return "Mbps"
    if key == "battery.minutes":
        return "minutes"
    if key.startswith("load."):
        return "runnable_processes"
    if key == "wifi.channel":
        return "channel_number"
    return "fraction"


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        archive = json.load(source)
    rows = [["bucket_utc", "bucket_seconds", "metric", "mean", "unit", "sample_count"]]
    for bucket in archive["buckets"]:
        start = datetime.datetime.fromtimestamp(math.floor(bucket["start"] + REFERENCE), datetime.timezone.utc)
        stamp = start.strftime("%Y-%m-%dT%H:%M:%SZ")
        for key in sorted(bucket["sums"]):
            count = bucket["counts"].get(key, 0)
            mean = float(bucket["sums"][key]) / count if count >= 1 else 0.0
            rows.append([stamp, str(bucket["seconds"]), key, repr(mean), unit(key), str(count)])
    with open(sys.argv[2], "w", encoding="utf-8", newline="") as target:
        csv.writer(target, quoting=csv.QUOTE_ALL, lineterminator="\n").writerows(rows)


main()
