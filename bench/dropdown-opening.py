#!/usr/bin/python3
"""Opens each status item's dropdown as a panel does and times it (run by dropdown-opening.sh).

    dropdown-opening.py <program pid> <popup log> <openings per item> <label> [<reference bus name> <its pid>]

Calls each registered item's Activate over the session bus (at the top right of the screen, where a
top panel's item sits) and follows the program's popup log (TALLYVANE_POPUP_LOG) for the dropdown's
expose: the wall time from the call to the expose's start (mapped) and to its end (painted and
flushed), and the main thread's CPU from just before the call to the end of the paint and to one
second after the call (settled: the content's follow-up work; the thread's idle rate is
subtracted). The item is then closed with another Activate and left closed for 0.6 s (the program
ignores a click within 0.3 s of a close). The first opening of each item is reported apart from the
later ("warm") ones. With a reference (OpeningReferencePopup), its popup is opened the same way in
each round after the items, its own main thread's CPU counted. The program's resident memory is
read before the openings and again at rest after them.
"""
import statistics
import sys
import time

import dbus

program, log_path, openings, label = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
ITEM = "org.kde.StatusNotifierItem"
REST_SECONDS = 35
bus = dbus.SessionBus()


def thread_cpu_ms(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as file:
        return int(file.read().split()[0]) / 1e6


def items():
    """Each meter's item: its bus object, the title of its dropdown and the process it runs in."""
    watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
    found = {}
    for service in watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                               dbus_interface=dbus.PROPERTIES_IFACE):
        name, _, path = str(service).partition("/")
        item = bus.get_object(name, "/" + (path or "StatusNotifierItem"), introspect=False)
        identity = str(item.Get(ITEM, "Id", dbus_interface=dbus.PROPERTIES_IFACE))
        meter = identity.removeprefix("tallyvane-")
        found[meter] = (item, f"Tallyvane {meter}", program)
    if len(sys.argv) > 6:
        found["reference"] = (bus.get_object(sys.argv[5], "/StatusNotifierItem", introspect=False),
                              "Reference popup", int(sys.argv[6]))
    return found


class PopupLog:
    def __init__(self, path):
        self.file = open(path)
        self.file.read()

    def next(self, title, deadline):
        """The next expose of the titled popup: (began, ended, cpu ms), epoch seconds."""
        pending = ""
        while time.time() < deadline:
            pending += self.file.read()
            while "\n" in pending:
                line, pending = pending.split("\n", 1)
                name, began, ended, cpu = line.split("\t")
                if name == title:
                    return float(began), float(ended), float(cpu)
            time.sleep(0.002)
        raise SystemExit(f"{label}: the dropdown \"{title}\" was not shown within the deadline")


def idle_rate():
    """The main thread's CPU ms per second while nothing is open."""
    before, at = thread_cpu_ms(program), time.time()
    time.sleep(3)
    return (thread_cpu_ms(program) - before) / (time.time() - at)


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as file:
        return next(int(line.split()[1]) for line in file if line.startswith("VmRSS:")) / 1024


found = items()
log = PopupLog(log_path)
rate = idle_rate()
resident_before = resident_mb(program)
rows = {}
for round in range(openings):
    for meter in [m for m in ("weather", "bandwidth", "models", "system", "reference") if m in found]:
        item, title, pid = found[meter]
        cpu_before = thread_cpu_ms(pid)
        called = time.time()
        item.Activate(dbus.Int32(1270), dbus.Int32(0), dbus_interface=ITEM, timeout=60)
        began, painted, cpu_painted = log.next(title, called + 60)
        # The popup log's CPU clock and schedstat count the same thread's run time.
        time.sleep(max(0.0, called + 1.0 - time.time()))
        settled = thread_cpu_ms(pid) - cpu_before - (rate if pid == program else 0) * (time.time() - called)
        rows.setdefault(meter, []).append(
            ((began - called) * 1e3, (painted - called) * 1e3, cpu_painted - cpu_before, settled))
        item.Activate(dbus.Int32(1270), dbus.Int32(0), dbus_interface=ITEM, timeout=60)
        time.sleep(0.6)

# At rest again: past the program's release of what the openings used (30 s after the last close).
time.sleep(REST_SECONDS)
resident_after = resident_mb(program)

print(f"{label}: main thread idle {rate:.2f} ms CPU/s; wall ms from Activate; CPU ms of the main thread")
print(f"resident at rest: {resident_before:.1f} MB before the openings, {resident_after:.1f} MB "
      f"{REST_SECONDS} s after the last")
print(f"{'dropdown':10} {'opening':8} {'mapped':>8} {'painted':>8} {'CPU to painted':>15} {'CPU in 1 s':>11}")
for meter, values in rows.items():
    first, warm = values[0], values[1:]
    print(f"{meter:10} {'first':8} {first[0]:8.1f} {first[1]:8.1f} {first[2]:15.1f} {first[3]:11.1f}")
    if warm:
        med = [statistics.median(v[i] for v in warm) for i in range(4)]
        top = [max(v[i] for v in warm) for i in range(4)]
        print(f"{meter:10} {'warm med':8} {med[0]:8.1f} {med[1]:8.1f} {med[2]:15.1f} {med[3]:11.1f}")
        print(f"{meter:10} {'warm max':8} {top[0]:8.1f} {top[1]:8.1f} {top[2]:15.1f} {top[3]:11.1f}")
