#!/usr/bin/env python3
"""No meter's code includes another meter's folder.

Each meter is its store and views under Tallyvane/ and its core library. Code every meter uses
lives in the shared layers (MeterCore, Platform, Tallyvane/Model, Kit, Charts, Window, ...), never
in one meter's folder. The one crossing allowed: the bandwidth meter's views read the system
meter's internet-check history.

Usage: check-meter-includes.py [ROOT]   check the tree at ROOT (default: this repository)
       check-meter-includes.py --self-test   show that a crossing is caught and the exception is not
"""

import os
import re
import sys
import tempfile

METERS = {
    "weather": ["Tallyvane/Weather", "WeatherCore"],
    "bandwidth": ["Tallyvane/Bandwidth", "BandwidthCore"],
    "models": ["Tallyvane/Models", "Tallyvane/ModelsUsage", "Tallyvane/GeminiSignIn", "ModelsCore"],
    "system": ["Tallyvane/System", "SystemCore"],
}

# (folder the including file lies in, header it may include)
ALLOWED = [
    ("Tallyvane/Bandwidth/Page", "Tallyvane/System/SystemMonitor.h"),
    ("Tallyvane/Bandwidth/Page", "Tallyvane/System/InternetCheckHistory.h"),
    ("Tallyvane/Bandwidth/Widgets", "Tallyvane/System/SystemMonitor.h"),
    ("Tallyvane/Bandwidth/Widgets", "Tallyvane/System/InternetCheckHistory.h"),
]

SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def within(path, folder):
    return path == folder or path.startswith(folder + "/")


def meter_of(path):
    for meter, folders in METERS.items():
        if any(within(path, folder) for folder in folders):
            return meter
    return None


def allowed(source, header):
    return any(within(source, folder) and header == target for folder, target in ALLOWED)


def crossings(root):
    found = []
    for folders in METERS.values():
        for folder in folders:
            for directory, _, names in os.walk(os.path.join(root, folder)):
                for name in sorted(names):
                    if not SOURCE.search(name):
                        continue
                    path = os.path.join(directory, name)
                    source = os.path.relpath(path, root).replace(os.sep, "/")
                    with open(path, encoding="utf-8", errors="replace") as text:
                        for number, line in enumerate(text, 1):
                            match = INCLUDE.match(line)
                            if not match:
                                continue
                            header = match.group(1)
                            target = meter_of(header)
                            if target and target != meter_of(source) and not allowed(source, header):
                                found.append(f"{source}:{number}: the {meter_of(source)} meter includes "
                                             f"the {target} meter's {header}")
    return sorted(found)


def self_test():
    files = {
        "Tallyvane/Weather/Dashboard/View.cpp": '#include "Tallyvane/Bandwidth/Dashboard/Grip.h"\n',
        "SystemCore/Reader.h": '#include <BandwidthCore/Record.h>\n',
        "Tallyvane/Bandwidth/Page/Internet.cpp": '#include "Tallyvane/System/SystemMonitor.h"\n',
        "Tallyvane/Bandwidth/BandwidthModel.cpp": '#include "Tallyvane/System/SystemMonitor.h"\n',
        "Tallyvane/Kit/Grip.cpp": '#include "Tallyvane/Weather/WeatherStore.h"\n',
        "Tallyvane/Models/Page/Page.cpp": '#include "ModelsCore/Client.h"\n#include "Tallyvane/Kit/Grip.h"\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as out:
                out.write(text)
        got = [line.split(":")[0] for line in crossings(root)]
    # The shared kit may include a meter (it is not a meter's code); the page's exception holds
    # only for the page.
    want = ["SystemCore/Reader.h", "Tallyvane/Bandwidth/BandwidthModel.cpp", "Tallyvane/Weather/Dashboard/View.cpp"]
    if got != want:
        print(f"self-test: caught {got}, expected {want}")
        return 1
    print("self-test: crossings caught, the exception allowed")
    return 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) > 1:
        print(__doc__)
        return 2
    root = arguments[0] if arguments else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = crossings(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) cross from one meter into another; move the shared part into a "
              "shared layer (MeterCore, Platform, Tallyvane/Model, Tallyvane/Kit).")
        return 1
    print("no meter includes another meter's folder")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
