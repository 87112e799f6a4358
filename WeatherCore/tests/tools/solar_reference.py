#!/usr/bin/python3
"""Writes tests/data/solar-reference.csv: sunrise and sunset of many places and days, computed
by PyEphem (Debian package python3-ephem), independently of our own solar code.

Events are those of the sun's centre at -0.833 degrees geometric elevation (refraction switched
off, the 0.833 degrees stand for refraction and the sun's radius). Each row covers one local
calendar day in the row's time zone. Not part of the build; run by hand:
    /usr/bin/python3 WeatherCore/tests/tools/solar_reference.py > WeatherCore/tests/data/solar-reference.csv
"""
import datetime
import math
import zoneinfo

import ephem

PLACES = [
    # name, latitude, longitude, zone, local dates
    ("Quito", -0.1807, -78.4678, "America/Guayaquil", ["2026-03-20", "2026-06-21"]),
    ("Singapore", 1.3521, 103.8198, "Asia/Singapore", ["2026-12-21"]),
    ("Libreville", 0.4162, 9.4673, "Africa/Libreville", ["2026-09-23"]),
    ("Kiritimati", 1.8721, -157.4278, "Pacific/Kiritimati", ["2026-01-15"]),
    ("Berlin", 52.52, 13.405, "Europe/Berlin", ["2026-03-29", "2026-06-21", "2026-10-25", "2026-12-21"]),
    ("Madrid", 40.4168, -3.7038, "Europe/Madrid", ["2026-08-01"]),
    ("New York", 40.7128, -74.006, "America/New_York", ["2026-03-08", "2026-11-15"]),
    ("Honolulu", 21.3069, -157.8583, "Pacific/Honolulu", ["2026-07-04"]),
    ("Tokyo", 35.6762, 139.6503, "Asia/Tokyo", ["2026-02-10"]),
    ("Kashgar", 39.4704, 75.9898, "Asia/Shanghai", ["2026-05-01"]),
    ("Oslo", 59.9139, 10.7522, "Europe/Oslo", ["2026-06-21", "2026-12-21"]),
    ("Sydney", -33.8688, 151.2093, "Australia/Sydney", ["2026-04-05", "2026-12-21"]),
    ("Buenos Aires", -34.6037, -58.3816, "America/Argentina/Buenos_Aires", ["2026-06-21"]),
    ("Cape Town", -33.9249, 18.4241, "Africa/Johannesburg", ["2026-09-01"]),
    ("Wellington", -41.2865, 174.7762, "Pacific/Auckland", ["2026-01-01"]),
    ("Ushuaia", -54.8019, -68.303, "America/Argentina/Ushuaia", ["2026-12-21", "2026-06-21"]),
    ("Helsinki", 60.1699, 24.9384, "Europe/Helsinki", ["2026-03-15"]),
    ("Reykjavik", 64.1466, -21.9426, "Atlantic/Reykjavik", ["2026-06-21", "2026-12-21"]),
    ("Anchorage", 61.2181, -149.9003, "America/Anchorage", ["2026-10-01"]),
    ("Tromso", 69.6492, 18.9553, "Europe/Oslo", ["2026-06-21", "2026-12-21", "2026-04-15", "2026-05-16"]),
    ("Longyearbyen", 78.2232, 15.6267, "Arctic/Longyearbyen", ["2026-06-01", "2026-12-01"]),
    ("McMurdo", -77.846, 166.676, "Antarctica/McMurdo", ["2026-12-21", "2026-06-21"]),
]


def events(observer, sun, start, end, kind):
    """Every rising or setting of the centre within [start, end], in time order."""
    found = []
    observer.date = ephem.Date(start)
    while True:
        try:
            when = (observer.next_rising if kind == "rise" else observer.next_setting)(sun, use_center=True)
        except (ephem.AlwaysUpError, ephem.NeverUpError):
            return found
        moment = when.datetime().replace(tzinfo=datetime.timezone.utc)
        if moment > end:
            return found
        found.append(moment)
        observer.date = when + ephem.minute


def sun_up(observer, sun, moment):
    observer.date = ephem.Date(moment)
    sun.compute(observer)
    return math.degrees(sun.alt) >= -0.833


def main():
    print("name,latitude,longitude,zone,date,sunrise,sunset,kind")
    for name, lat, lon, zone, dates in PLACES:
        tz = zoneinfo.ZoneInfo(zone)
        observer = ephem.Observer()
        observer.lat, observer.lon = str(lat), str(lon)
        observer.elevation = 0
        observer.pressure = 0
        observer.horizon = "-0:49:58.8"
        sun = ephem.Sun()
        for text in dates:
            day = datetime.date.fromisoformat(text)
            start = datetime.datetime(day.year, day.month, day.day, tzinfo=tz).astimezone(datetime.timezone.utc)
            following = day + datetime.timedelta(days=1)
            end = datetime.datetime(following.year, following.month, following.day, tzinfo=tz).astimezone(datetime.timezone.utc)
            rises = events(observer, sun, start.replace(tzinfo=None), end, "rise")
            sets = events(observer, sun, start.replace(tzinfo=None), end, "set")
            rise = f"{rises[-1].timestamp():.0f}" if rises else ""
            set_ = f"{sets[-1].timestamp():.0f}" if sets else ""
            if rises or sets:
                kind = "normal" if rises and sets else ("riseOnly" if rises else "setOnly")
            else:
                kind = "polarDay" if sun_up(observer, sun, start) else "polarNight"
            print(f"{name},{lat},{lon},{zone},{text},{rise},{set_},{kind}")


main()
