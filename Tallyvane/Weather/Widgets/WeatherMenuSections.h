#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Kit/MenuKitRules.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSnapshot.h"
#include "WeatherCore/WeatherCondition.h"

// What the sections of the weather dropdown show, built from its snapshot without any widget:
// texts, tones and the geometry of the day bars. The current point is the snapshot's first point,
// today its first day. Pure; the place of the sun texts is passed in, as the dropdown reads it
// from the settings when it draws, not from the snapshot.
namespace tallyvane::WeatherMenuSections {

struct Chip {
    std::string text;
    ChipTone tone = ChipTone::plain;
    std::string help; // empty: no help tag

    bool operator==(const Chip&) const = default;
};

// "N", "NE", ... for a direction in degrees of any sign or size; none when it is not finite.
std::optional<std::string> compassPoint(double degrees);
// The hour alone with its day-period marker: "3 PM" on a 12-hour clock, "15" on a 24-hour one.
std::string hourText(Date time, const WeatherContext& ctx);
// "Rain 3 PM · 40%" (0% without a chance).
std::string rainChipText(const CombinedPoint& point, const WeatherContext& ctx);

// ---- The header row
struct Header {
    WeatherCondition condition = WeatherCondition::unknown;
    bool isDaylight = true;
    std::string temperature; // "21°"
    std::string place;
    std::string conditionTitle;
    std::optional<std::string> highLow; // "H 21°  L 12°" when there is a day
};
Header header(const WeatherMenuSnapshot& snap);

// ---- The chip row: UV, rain, air quality and the sun, those that have data, in that order.
std::optional<Chip> uvChip(const WeatherMenuSnapshot& snap);
Chip rainChip(const WeatherMenuSnapshot& snap);
std::optional<Chip> airQualityChip(const WeatherMenuSnapshot& snap);
std::optional<Chip> sunChip(const WeatherMenuSnapshot& snap, const std::optional<Place>& place);
std::vector<Chip> chips(const WeatherMenuSnapshot& snap, const std::optional<Place>& place);

// ---- The three tiles
struct Tiles {
    std::string feelsLike; // "19°" or "—"
    std::string rain; // "40%" or "—"
    std::string windSpeed; // "12" or "—"
    std::string windUnit; // "km/h NE"
    std::optional<std::string> gusts; // "gusts 40 km/h"
};
Tiles tiles(const WeatherMenuSnapshot& snap);

// ---- The agreement line beside "Next 24 hours"
// "2 sources · ±1.5°"
std::string agreementText(const CombinedPoint& point, const WeatherContext& ctx);
// "2 forecast feeds for this hour (MET Norway, Open-Meteo). They span 18°–21°; mixed agreement."
std::string agreementHelp(
    const CombinedPoint& point, const WeatherContext& ctx, const std::vector<std::string>& sourceNames);

// ---- The strip of the next 24 hours
struct HourCell {
    Date time {};
    std::string label; // "Now" first, then "3 PM"
    bool isNow = false;
    WeatherCondition condition = WeatherCondition::unknown;
    bool isDaylight = true;
    std::string temperature;
    std::string rain; // "40%" from 20 %, else a blank
};
std::vector<HourCell> hourCells(const WeatherMenuSnapshot& snap);

// ---- The day list
struct DayRange {
    double low = 0; // the scale, °C
    double high = 1;
    double dayLow = 0;
    double dayHigh = 0;
    std::optional<double> now; // today's row only
};

// Where a day's bar lies in a track `width` wide.
struct DayBar {
    double left = 0;
    double width = 0;
    QColor startColor;
    QColor endColor;
    std::optional<double> markerLeft; // the 8-point marker's left edge
};
DayBar dayBar(const DayRange& range, double width);
// Blue at the scale's low end to orange at its high end.
QColor scaleColor(double fraction);

struct DayRow {
    Date date {};
    std::string label; // "Today", then "Tue"
    WeatherCondition condition = WeatherCondition::unknown;
    std::string rain; // "40%" from 10 %, else empty
    std::string low;
    std::string high;
    DayRange range;
};
// The rows shown: every day while `showAll` or with fewer than six, else the first five.
std::vector<DayRow> dayRows(const WeatherMenuSnapshot& snap, bool showAll);
// "Show all 7 days" / "Show 5 days"; none with fewer than six days.
std::optional<std::string> showAllTitle(const WeatherMenuSnapshot& snap, bool showAll);
// The chips under an expanded day: its condition, UV, strongest gust and daylight hours.
std::vector<Chip> dayDetails(
    const WeatherMenuSnapshot& snap, const ForecastDaySummary& day, const std::optional<Place>& place);

} // namespace tallyvane::WeatherMenuSections
