#!/usr/bin/env python3
"""Writes the forecast.json the weather page desktop test starts from, made of real service answers
in WeatherCore/tests/data: the NWS hourly forecast for Washington (with the pynws flood-watch alerts
sample), MET Norway's 79-entry answer and Open-Meteo's air-quality answer for Enschede (its
readings stand in for the place's). Their hours are moved so that the first one is the current
hour; the values are as served. The airport observation carries
the values of KJFK's report in the METAR sample, placed 6 km from the place and observed ten
minutes ago, so that the page has an observation to compare.

    weather_page_forecast.py <repository> <forecast.json>
"""
import datetime
import json
import sys
import time
import uuid

REFERENCE = 978307200  # dates in the cache are seconds since 2001-01-01
COMPASS = {"N": 0, "NNE": 22.5, "NE": 45, "ENE": 67.5, "E": 90, "ESE": 112.5, "SE": 135, "SSE": 157.5, "S": 180,
           "SSW": 202.5, "SW": 225, "WSW": 247.5, "W": 270, "WNW": 292.5, "NW": 315, "NNW": 337.5}

repository, target = sys.argv[1], sys.argv[2]
data = repository + "/WeatherCore/tests/data/"
now = time.time()
hour = now - now % 3600


def stamp(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp()


def ref(unix):
    return unix - REFERENCE


def nws():
    periods = json.load(open(data + "nws_hourly_washington.json"))["properties"]["periods"]
    shift = hour - stamp(periods[0]["startTime"])
    points = []
    for period in periods:
        point = {"time": ref(stamp(period["startTime"]) + shift), "temperature": float(period["temperature"]),
                 "condition": period["shortForecast"]}
        if (period.get("probabilityOfPrecipitation") or {}).get("value") is not None:
            point["rainChance"] = float(period["probabilityOfPrecipitation"]["value"])
        if (period.get("relativeHumidity") or {}).get("value") is not None:
            point["humidity"] = period["relativeHumidity"]["value"] / 100
        if (period.get("dewpoint") or {}).get("value") is not None:
            point["dewPointC"] = period["dewpoint"]["value"]
        if period.get("windSpeed", "").endswith(" km/h"):
            point["windKph"] = float(period["windSpeed"].split()[0])
        if period.get("windDirection") in COMPASS:
            point["windDirection"] = float(COMPASS[period["windDirection"]])
        points.append(point)
    alerts = []
    for feature in json.load(open(data + "nws_alerts_2features.json"))["features"]:
        p = feature["properties"]
        effective = stamp(p["effective"])
        alerts.append({"id": str(uuid.uuid4()).upper(), "title": p.get("headline") or p["event"],
                       "summary": p.get("description", ""), "severity": (p.get("severity") or "").lower(),
                       "effective": ref(hour - 3600), "expires": ref(hour + stamp(p["expires"]) - effective)})
    return {"source": "nws", "fetchedAt": ref(now - 120), "points": points, "alerts": alerts}


def met_norway():
    series = json.load(open(data + "metno_complete_79entries.json"))["properties"]["timeseries"]
    shift = hour - stamp(series[0]["time"])
    points = []
    for entry in series:
        d = entry["data"]["instant"]["details"]
        nxt = entry["data"].get("next_1_hours") or entry["data"].get("next_6_hours") or {}
        point = {"time": ref(stamp(entry["time"]) + shift), "temperature": d["air_temperature"],
                 "condition": (nxt.get("summary") or {}).get("symbol_code", "cloudy"),
                 "pressureHpa": d["air_pressure_at_sea_level"], "cloudPercent": d["cloud_area_fraction"],
                 "dewPointC": d["dew_point_temperature"], "humidity": d["relative_humidity"] / 100,
                 "windDirection": d["wind_from_direction"], "windKph": d["wind_speed"] * 3.6}
        if "wind_speed_of_gust" in d:
            point["gustKph"] = d["wind_speed_of_gust"] * 3.6
        if "ultraviolet_index_clear_sky" in d:
            point["clearSkyUV"] = d["ultraviolet_index_clear_sky"]
        details = nxt.get("details") or {}
        if "precipitation_amount" in details:
            point["rainMm"] = details["precipitation_amount"]
        if "probability_of_precipitation" in details:
            point["rainChance"] = details["probability_of_precipitation"]
        points.append(point)
    return {"source": "metNorway", "fetchedAt": ref(now - 300), "issuedAt": ref(now - 3000), "points": points}


def air_quality():
    current = json.load(open(repository + "/Tallyvane/tests/tools/air_quality_sample.json"))["current"]
    return {"fetchedAt": ref(now - 60), "validAt": ref(hour),
            "reportedUSAirQuality": {"source": "open-meteo", "value": int(current["us_aqi"]),
                                     "timezone": "America/New_York", "gridLatitude": 38.9,
                                     "gridLongitude": -77.0},
            "pm25": current["pm2_5"], "pm10": current["pm10"], "o3": current["ozone"],
            "no2": current["nitrogen_dioxide"], "so2": current["sulphur_dioxide"]}


def observation():
    report = json.load(open(data + "metar_KLAX_KJFK_KORD.json"))[1]
    layers = " \u00b7 ".join(f"{c['cover']} {c['base']} ft AGL" for c in report.get("clouds", []))
    return {"stationID": "KDCA", "stationName": "Washington/Reagan National Arpt, VA, US", "latitude": 38.85,
            "longitude": -77.04, "distanceMetres": 6000, "observedAt": ref(now - 600), "fetchedAt": ref(now - 60),
            "temperatureC": report["temp"], "dewPointC": report["dewp"], "windKph": report["wspd"] * 1.852,
            "windDirection": float(report["wdir"]), "variableWind": False, "visibilityMiles": 10.0,
            "visibilityIsLowerBound": True, "clouds": layers, "rawReport": report["rawOb"]}


json.dump({"place": {"name": "Washington", "latitude": 38.8894, "longitude": -77.0352},
           "forecasts": [met_norway(), nws()], "airportObservation": observation(), "airQuality": air_quality()},
          open(target, "w"))
