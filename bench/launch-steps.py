#!/usr/bin/python3
"""The launch's steps from `perf script -F pid,tid,time,period,ip,sym` of the program (on stdin).

The main thread's samples (its thread id is the process id) up to the first one inside the event loop (QCoreApplication::exec) are the launch. Each is
put under its step: the frame main() called, and inside AppDelegate::launch() or the AppDelegate's
construction the frame that one called. Prints the launch's sampled CPU and the five busiest
steps, each with the three busiest frames below it.
"""
import collections
import sys

OPENED = ("AppDelegate::launch", "AppDelegate::AppDelegate")


def samples(lines):
    header, stack = None, []
    for line in lines:
        if not line.strip():
            if header:
                yield header, stack
            header, stack = None, []
        elif line[0] not in " \t" or header is None:
            header, stack = line.split(), []
        else:
            parts = line.split(None, 1)
            stack.append(parts[1].strip() if len(parts) > 1 else "?")
    if header:
        yield header, stack


def name(frame):
    frame = frame.replace("[abi:cxx11]", "")
    return frame if len(frame) <= 110 else frame[:107] + "..."


launch = 0.0
steps = collections.Counter()
below = collections.defaultdict(collections.Counter)
for header, stack in samples(sys.stdin):
    pid, _, tid = header[0].partition("/")
    if pid != tid:
        continue
    frames = [name(f) for f in stack]  # innermost first
    if any(f.endswith("::exec") and "Application" in f for f in frames):
        sys.stdin.read()  # the rest is read, so that perf does not end on a closed pipe
        break
    period = float(header[-1]) / 1e6 if header[-1].isdigit() else 0.25
    launch += period
    outer = list(reversed(frames))
    at = outer.index("main") if "main" in outer else None
    if at is None or at + 1 >= len(outer):
        steps["(before main, or main itself)"] += period
        continue
    step = at + 1
    if any(outer[step].endswith(o) for o in OPENED) and step + 1 < len(outer):
        step += 1
    key = " > ".join(outer[at + 1 : step + 1])
    steps[key] += period
    if step + 1 < len(outer):
        below[key][outer[step + 1]] += period

print(f"sampled main-thread CPU before the event loop: {launch:.1f} ms; busiest steps:")
for key, ms in steps.most_common(5):
    print(f"  {ms:6.1f} ms  {key}")
    for frame, inner in below[key].most_common(3):
        print(f"      {inner:6.1f} ms  {frame}")
