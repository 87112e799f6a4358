"""Writes the stored state the models page desktop test starts from: cached readings of Codex,
Claude and Gemini, three weeks of allowance rows every three hours (Codex's last 30 hours at the
refresh interval, with its five-hour window and an earlier per-model limit), and a 14-day Codex ledger
under a granted (empty) log folder, all dated relative to now.

    models_page_state.py <config folder> <data cache folder> <home folder>
"""
import base64
import json
import os
import sys
import time

REFERENCE = 978_307_200  # seconds from 1970 to 2001, the cache files' epoch
WEEK = 604_800

config, cache, home = sys.argv[1:4]
now = time.time()
cycle_start = now - 4.5 * 86_400
reset = cycle_start + WEEK


def ref(t):
    return t - REFERENCE


readings = {
    "codex": {"windows": [{"title": "5 hours", "used": 22, "reset": ref(now + 7_200)},
                          {"title": "7 days", "used": 58, "reset": ref(reset)}],
              "readAt": ref(now - 60), "confirmed": True, "observed": ref(now - 60)},
    "claude": {"windows": [{"title": "5 hours", "used": 9, "reset": ref(now + 3_000)},
                           {"title": "7 days", "used": 31, "reset": ref(reset + 3 * 3_600)}],
               "readAt": ref(now - 60), "confirmed": True, "observed": ref(now - 60)},
    "gemini": {"windows": [{"title": "Weekly", "used": 12, "reset": ref(now + 2 * 86_400)}],
               "readAt": ref(now - 60), "confirmed": True, "observed": ref(now - 60)},
}

rows = []
for provider, kind_reset, peak in (("Codex", reset, 85), ("Claude", reset + 3 * 3_600, 60)):
    for week in range(3):
        start = kind_reset - WEEK * (week + 1)
        for step in range(0, 56):
            t = start + step * 3 * 3_600
            if t > now - 120:
                break
            used = min(peak, peak * step / 55) * (0.6 if week == 2 else 1)
            rows.append({"provider": provider, "window": "7 days", "used": round(used, 1),
                         "fetchedAt": ref(t), "observedAt": ref(t), "reset": ref(start + WEEK), "confirmed": True})

# The last 30 hours of Codex at the refresh interval: the weekly window on the same curve, the
# five-hour window rising to each of its resets, with two hours missing, and a per-model limit
# that was reported for an hour a day ago and not since.
FIVE_HOURS = 5 * 3_600
for t in range(int(now - 30 * 3_600), int(now - 120), 300):
    if now - 14 * 3_600 <= t < now - 12 * 3_600:
        continue
    weekly = min(85, 85 * (t - cycle_start) / (3 * 3_600) / 55)
    rows.append({"provider": "Codex", "window": "7 days", "used": round(weekly, 1), "fetchedAt": ref(t),
                 "observedAt": ref(t), "reset": ref(reset), "confirmed": True})
    five_reset = now + 7_200 - FIVE_HOURS * ((now + 7_200 - t) // FIVE_HOURS)
    elapsed = (t - (five_reset - FIVE_HOURS)) / FIVE_HOURS
    peak = 40 + 45 * (int(five_reset) // FIVE_HOURS % 3) / 2
    rows.append({"provider": "Codex", "window": "5 hours", "used": round(peak * elapsed, 1), "fetchedAt": ref(t),
                 "observedAt": ref(t), "reset": ref(five_reset), "confirmed": True})
    if now - 25 * 3_600 <= t < now - 24 * 3_600:
        rows.append({"provider": "Codex", "window": "Model:Spark", "used": round(5 + (t % 3_600) / 360, 1),
                     "fetchedAt": ref(t), "observedAt": ref(t), "confirmed": True})
rows.sort(key=lambda row: row["fetchedAt"])

buckets = {}
last_hour = int(now // 3_600)
for hour in range(last_hour - 14 * 24, last_hour + 1):
    if not 8 <= hour % 24 <= 18:
        continue
    for index, (project, model) in enumerate((("api", "gpt-6"), ("web", "gpt-6-mini"), ("docs", "gpt-6"))):
        tokens = 2_000 + (hour * 37 + index * 911) % 9_000
        session = "s%d-%d" % (hour // 24, index)
        key = "%d|%s|%s|%s" % (hour, project, model, session)
        buckets[key] = {"hour": hour, "project": project, "model": model, "session": session, "tokens": tokens,
                        "cached": tokens // 2, "fresh": tokens // 3, "output": tokens - tokens // 2 - tokens // 3,
                        "turns": 3}
ledger = {"tool": "codex", "buckets": buckets, "sessions": {}, "rates": {}, "files": {}, "seenMessages": [],
          "seenMessageHours": [], "scannedAt": ref(now)}

settings = {"version": 1, "weather": {"collect": False, "visible": False},
            "bandwidth": {"collect": False, "visible": False}, "models": {"collect": False, "visible": True},
            "fahrenheit": False, "bitsPerSecond": False, "perAppBandwidth": False, "modelIntervalSeconds": 300,
            "weatherIntervalSeconds": 1800}
folder = os.path.join(home, ".codex", "sessions")
os.makedirs(folder, exist_ok=True)
defaults = {
    "settings.v1": {"data": base64.b64encode(json.dumps(settings).encode()).decode()},
    "connectedAccounts": {"array": [{"text": "codex"}, {"text": "claude"}, {"text": "gemini"}]},
    "provider.gemini.enabled": {"bool": True},
    "localUsage.codex.bookmark": {"text": folder},
    "window.models.page": {"text": "all"},
    # Setup was completed before: the main window opens at launch.
    "setup.completed.v1": {"bool": True},
}
os.makedirs(config, mode=0o700, exist_ok=True)
os.makedirs(cache, mode=0o700, exist_ok=True)
for name, content in ((os.path.join(config, "defaults.json"), defaults),
                      (os.path.join(cache, "models.json"), readings),
                      (os.path.join(cache, "model-observations.json"), rows),
                      (os.path.join(cache, "local-usage-codex.json"), ledger)):
    with open(name, "w", encoding="utf-8") as out:
        json.dump(content, out)
