#!/usr/bin/env python3
"""Reads what cpu-under-load.sh left in its folder and reports, side by side with the kernel:
the largest sum of a process snapshot and of a stored bucket against the machine, the stored
peaks, the samples of every whole minute of the gauge archive, and the two test units' CPU as the
meter showed it and as their cgroups' cpu.stat (and the steady loops' /proc/<pid>/stat) say."""
import json
import sys
from pathlib import Path

REFERENCE = 978_307_200  # 2001-01-01 in seconds since 1970, where the stored dates count from

folder = Path(sys.argv[1])
lines = [json.loads(line) for line in (folder / "watch.jsonl").read_text().splitlines() if line.strip()]
kernel_lines = (folder / "kernel.txt").read_text().splitlines()
footer = kernel_lines[-1].split()
ticks_per_second = float(footer[2])
processors = int(footer[4])
machine = processors * 100
kernel = []
for line in kernel_lines[:-1]:
    words = line.split()
    kernel.append({"time": float(words[0]), "loops": int(words[3]), "builds": int(words[6]),
                   "steady": [None if w == "-" else float(w) for w in words[8:]]})

failures = []
print(f"machine: {processors} processors, {machine} % at most")

# Every snapshot the meter published.
sums = [line["sum"] for line in lines]
worst = max(lines, key=lambda line: line["sum"])
print(f"snapshots: {len(lines)}; largest sum {worst['sum']:.1f} % at {worst['time'] - lines[0]['time']:.0f} s "
      f"(machine {worst['machine']} %); mean {sum(sums) / len(sums):.1f} %")
if worst["sum"] > machine + 0.5:
    failures.append("a snapshot adds up to more than the machine")
gaps = [b["time"] - a["time"] for a, b in zip(lines, lines[1:])]
print(f"read spacing: {min(gaps):.2f} to {max(gaps):.2f} s")

# The stored archive.
usage = json.loads((folder / "process-usage.json").read_text())
largest_bucket = 0.0
largest_peak = (0.0, "")
for bucket in usage["buckets"]:
    samples = bucket["unattributedCPU"]["samples"]
    if samples == 0:
        continue
    total = bucket["unattributedCPU"]["cpuSum"] + sum(entry["cpuSum"] for entry in bucket["apps"].values())
    largest_bucket = max(largest_bucket, total / samples)
    for name, entry in bucket["apps"].items():
        largest_peak = max(largest_peak, (entry["peakCPU"], name))
print(f"stored buckets: {len(usage['buckets'])}; largest mean sum {largest_bucket:.1f} %; "
      f"largest peak {largest_peak[0]:.1f} % ({largest_peak[1]})")
if largest_bucket > machine + 0.5 or largest_peak[0] > machine + 0.5:
    failures.append("a stored bucket or peak adds up to more than the machine")

# The gauges: twelve samples in every whole minute of the run.
gauges = json.loads((folder / "system-gauges.json").read_text())
first, last = lines[0]["time"], lines[-1]["time"]
counts = []
for bucket in gauges["buckets"]:
    start = bucket["start"] + REFERENCE
    if bucket.get("seconds", 60) != 60 or start < first or start + 60 > last:
        continue
    counted = bucket["counts"].get("cpu.total", 0)
    counts.append(counted)
print(f"gauge minutes wholly inside the run: {len(counts)}; samples in each: {sorted(set(counts))}")
if not counts or any(count != 12 for count in counts):
    failures.append("a whole minute of the gauges does not hold 12 samples")


# The test units: the meter's mean against the kernel's over the same span.
def meter_mean(name, start, end):
    chosen = [line["apps"].get(name, 0.0) for line in lines if start < line["time"] <= end]
    return sum(chosen) / len(chosen) if chosen else float("nan")


start, end = kernel[0], kernel[-1]
span = end["time"] - start["time"]
for name, key in (("org.example.Loops", "loops"), ("org.example.Builds", "builds")):
    kernel_percent = (end[key] - start[key]) / 1e6 / span * 100
    shown = meter_mean(name, start["time"], end["time"])
    print(f"{name}: meter {shown:.1f} %, cgroup cpu.stat {kernel_percent:.1f} % over {span:.0f} s "
          f"(difference {shown - kernel_percent:+.1f})")
steady = [(b - a) / ticks_per_second / span * 100 for a, b in zip(start["steady"], end["steady"])
          if a is not None and b is not None]
print("steady loops by /proc/<pid>/stat: " + ", ".join(f"{value:.1f} %" for value in steady))
print("verdict: " + ("; ".join(failures) if failures else "every figure within the machine, 12 samples a minute"))
sys.exit(1 if failures else 0)
