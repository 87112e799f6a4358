/*
 * Builds what the weather dropdown's sections show, as plain values, from a finished snapshot. The
 * header, tiles and first hour cell read the first point, while the chips and day details search
 * the hourly points for a peak or a first match. dayRows puts the shared temperature scale into
 * each row, and dayBar later turns that range into positions and colours once a track width is
 * known. Missing readings become a dash, blank or empty text, or their chip is left out, so
 * callers need no checks of their own for them.
 */
#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "MeterCore/CountText.h"
#include "MeterCore/WholeNumbers.h"
#include "WeatherCore/SolarCycle.h"

namespace tallyvane::WeatherMenuSections {

namespace {

constexpr const char* kMenuDash = "\u2014";
constexpr double kDaySeconds = 86'400;
// Shared by rainChip and hourCells, so the rain chip speaks of the same hours that the strip
// shows.
constexpr std::size_t kStripHours = 24;
constexpr std::size_t kFirstDays = 5;
constexpr double kShortestBar = 4;
constexpr double kMarkerSide = 8;

// The whole number of a value ("—" when it has none), followed by the suffix.
std::string wholeText(std::optional<double> value, std::string_view suffix = "")
{
    // Rounding itself can yield nothing, so a value that is present but cannot be rounded ends as
    // the dash too.
    const auto rounded = value ? roundedHalfAwayFromZero(*value) : std::nullopt;
    return rounded ? fmt::format("{}{}", *rounded, suffix) : std::string(kMenuDash);
}

std::string lowerCased(std::string_view text)
{
    std::string lower(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes of UTF-8 text are where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// The largest value the points carry for `field` within the calendar day of `day`.
template <class Field>
std::optional<double> largestOnDay(
    const std::vector<CombinedPoint>& points, Date day, const Calendar& calendar, Field field)
{
    std::optional<double> largest;
    for (const auto& point : points) {
        const auto& value = point.*field;
        // Non-finite values are skipped because a NaN taken first would stay: no later value
        // compares greater than it.
        if (value && std::isfinite(*value) && calendar.isSameDay(point.time, day) && (!largest || *value > *largest))
            largest = *value;
    }
    return largest;
}

} // namespace

std::optional<std::string> compassPoint(double degrees)
{
    static constexpr std::array<const char*, 8> kPoints { "N", "NE", "E", "SE", "S", "SW", "W", "NW" };
    if (!std::isfinite(degrees))
        return std::nullopt;
    // fmod keeps the sign of its first operand, so a negative direction needs one more turn: -30
    // stays -30, becomes 330, and 330 / 45 rounds to 7, "NW".
    double normalised = std::fmod(degrees, 360.0);
    if (normalised < 0)
        normalised += 360;
    const auto index = roundedHalfAwayFromZero(normalised / 45);
    // Directions from 337.5 up round to 8, one past the table, and the remainder brings them back
    // to "N": 350 / 45 is about 7.8, so 8, so 0.
    return kPoints[std::size_t(index.value_or(0) % 8)];
}

std::string hourText(Date time, const WeatherContext& ctx)
{
    return ClockText::hour(ctx.calendar.local(time), ctx.hourCycle);
}

std::string rainChipText(const CombinedPoint& point, const WeatherContext& ctx)
{
    // The inner fallback covers a missing chance, the outer one a chance that cannot be rounded;
    // both read as 0%.
    const auto chance = roundedHalfAwayFromZero(point.rainChance.value_or(0)).value_or(0);
    return fmt::format("Rain {} \u00b7 {}%", hourText(point.time, ctx), chance);
}

Header header(const WeatherMenuSnapshot& snap)
{
    Header result;
    result.place = snap.placeName;
    // Without points only the place is set; the other fields keep their defaults, so the condition
    // stays unknown.
    if (snap.points.empty())
        return result;
    const auto& current = snap.points.front();
    result.condition = weatherConditionFromText(current.condition);
    // Daylight is judged at the snapshot's moment, not at the start of the current hour, so the
    // symbol can change within the hour of a sunrise or sunset.
    result.isDaylight = snap.ctx.isDaylight(snap.now);
    result.temperature = snap.ctx.temperatureText(current.temperature);
    result.conditionTitle = title(result.condition);
    if (!snap.days.empty())
        result.highLow = fmt::format("H {}  L {}", snap.ctx.temperatureText(snap.days.front().high),
            snap.ctx.temperatureText(snap.days.front().low));
    return result;
}

// Today's peak wins if it reaches 3; otherwise tomorrow's is tried, and below 3 there is no chip.
// The points begin at the current hour, so a peak already past does not count and the chip can
// move on to tomorrow in the evening. With 2 left today and 6.4 tomorrow it reads "UV 6 tomorrow ·
// high".
std::optional<Chip> uvChip(const WeatherMenuSnapshot& snap)
{
    const auto& calendar = snap.ctx.calendar;
    const double today = largestOnDay(snap.points, snap.now, calendar, &CombinedPoint::clearSkyUV).value_or(0);
    const bool isToday = today >= 3;
    const auto value = isToday
        ? std::optional<double>(today)
        : largestOnDay(snap.points, snap.now + Seconds(kDaySeconds), calendar, &CombinedPoint::clearSkyUV);
    if (!value || *value < 3)
        return std::nullopt;
    // Both chains test from the highest limit down, so the first match decides. The tone has fewer
    // steps than the word: "high" and "very high" share warn.
    const char* level = *value >= 11 ? "extreme" : *value >= 8 ? "very high" : *value >= 6 ? "high" : "moderate";
    const ChipTone tone = *value >= 11 ? ChipTone::bad : *value >= 6 ? ChipTone::warn : ChipTone::plain;
    return Chip { fmt::format("UV {} {} \u00b7 {}", wholeText(*value), isToday ? "peak" : "tomorrow", level), tone,
        {} };
}

Chip rainChip(const WeatherMenuSnapshot& snap)
{
    const std::size_t count = std::min(snap.points.size(), kStripHours);
    for (std::size_t i = 0; i < count; ++i)
        if (const auto& chance = snap.points[i].rainChance; chance && *chance >= 40)
            return { rainChipText(snap.points[i], snap.ctx), ChipTone::warn, {} };
    return { "Rain unlikely next 24 h", ChipTone::plain, {} };
}

std::optional<Chip> airQualityChip(const WeatherMenuSnapshot& snap)
{
    if (!snap.aqi)
        return std::nullopt;
    const auto value = snap.aqi->value;
    // 50 is still good, 51 to 100 is plain, and 101 is the first to warn.
    const ChipTone tone = value < 51 ? ChipTone::good : value <= 100 ? ChipTone::plain : ChipTone::warn;
    return Chip { fmt::format("AQI {}", value), tone, fmt::format("US AQI {} \u00b7 {}", value, snap.aqi->category()) };
}

std::optional<Chip> sunChip(const WeatherMenuSnapshot& snap, const std::optional<Place>& place)
{
    if (!place)
        return std::nullopt;
    // The next event at the place, whatever the user's zone: a sunset while the sun is up.
    const auto next
        = SolarCycle::crossings(snap.now, snap.now + Seconds(kDaySeconds), place->latitude, place->longitude);
    // In polar day or polar night the sun may not cross the horizon within these 24 hours, and the
    // chip is then left out.
    if (next.empty())
        return std::nullopt;
    const auto& ctx = snap.ctx;
    return Chip { (next.front().rise ? "Sunrise " : "Sunset ") + ctx.shortTime(next.front().at), ChipTone::plain, {} };
}

std::vector<Chip> chips(const WeatherMenuSnapshot& snap, const std::optional<Place>& place)
{
    std::vector<Chip> result;
    if (auto uv = uvChip(snap))
        result.push_back(std::move(*uv));
    // rainChip returns a chip in every case, so the list is never empty.
    result.push_back(rainChip(snap));
    if (auto air = airQualityChip(snap))
        result.push_back(std::move(*air));
    if (auto sun = sunChip(snap, place))
        result.push_back(std::move(*sun));
    return result;
}

Tiles tiles(const WeatherMenuSnapshot& snap)
{
    Tiles result;
    // Without a current point the texts stay empty; the dash is for a point that lacks the single
    // reading.
    if (snap.points.empty())
        return result;
    const auto& point = snap.points.front();
    const auto& ctx = snap.ctx;
    // Missing is shown missing, as on the weather page: the air temperature is not a felt one.
    result.feelsLike
        = point.apparentTemperature ? ctx.temperatureText(*point.apparentTemperature) : std::string(kMenuDash);
    result.rain = wholeText(point.rainChance, "%");
    result.windSpeed = point.windKph ? wholeText(ctx.windSpeed(*point.windKph)) : std::string(kMenuDash);
    result.windUnit = std::string(ctx.windUnitLabel());
    // A missing or non-finite direction leaves the unit alone, without a trailing space.
    if (point.windDirection)
        if (const auto compass = compassPoint(*point.windDirection))
            result.windUnit += " " + *compass;
    if (point.gustKph)
        result.gusts = "gusts " + ctx.windText(*point.gustKph);
    return result;
}

std::string agreementText(const CombinedPoint& point, const WeatherContext& ctx)
{
    return fmt::format("{} \u00b7 \u00b1{}\u00b0", CountText::of(point.contributors, "source"),
        ctx.halfSpreadText(point.low, point.high));
}

// The count and the range come from the point but the names come from the caller, and nothing here
// compares them, so both must describe the same hour.
std::string agreementHelp(
    const CombinedPoint& point, const WeatherContext& ctx, const std::vector<std::string>& sourceNames)
{
    return fmt::format("{} for this hour ({}). They span {}\u2013{}; {}.",
        CountText::of(point.contributors, "forecast feed"), fmt::join(sourceNames, ", "),
        ctx.temperatureText(point.low), ctx.temperatureText(point.high), lowerCased(point.agreement()));
}

std::vector<HourCell> hourCells(const WeatherMenuSnapshot& snap)
{
    std::vector<HourCell> cells;
    const std::size_t count = std::min(snap.points.size(), kStripHours);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& point = snap.points[i];
        HourCell cell;
        cell.time = point.time;
        cell.isNow = i == 0;
        cell.label = cell.isNow ? std::string("Now") : hourText(point.time, snap.ctx);
        cell.condition = weatherConditionFromText(point.condition);
        cell.isDaylight = snap.ctx.isDaylight(point.time);
        cell.temperature = snap.ctx.temperatureText(point.temperature);
        // The limit applies before rounding, so 19.6 gives the blank although it would round to
        // 20.
        cell.rain = point.rainChance && *point.rainChance >= 20 ? wholeText(point.rainChance, "%") : std::string(" ");
        cells.push_back(std::move(cell));
    }
    return cells;
}

QColor scaleColor(double fraction)
{
    // The finite check has to come first, as std::clamp lets a NaN through. The clamp keeps the
    // hue within what fromHsvF accepts; a fraction above about 1.18 would make it negative.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // The hue runs from 200 degrees at 0 down to 30 at 1, passing 115 halfway.
    return QColor::fromHsvF(float((200 - 170 * f) / 360), 0.75f, 0.95f, 1.0f);
}

// On a scale of 10 to 30 and a track 100 wide, a day of 15 to 25 starts at 0.25 and ends at 0.75,
// so its bar is 50 wide at left 25. A current 20 lies at 50, which puts the marker's left edge at
// 46.
DayBar dayBar(const DayRange& range, double width)
{
    double span = range.high - range.low;
    // Written as a negation so that a NaN span becomes 1 as well. The floor of one degree also
    // prevents a division by zero when all temperatures are equal.
    if (!(span > 1))
        span = 1;
    const double start = (range.dayLow - range.low) / span;
    const double end = (range.dayHigh - range.low) / span;
    DayBar bar;
    bar.width = std::max((end - start) * width, kShortestBar);
    // A day at the top of the scale keeps its shortest bar whole, inside the track's end.
    bar.left = std::max(0.0, std::min(start * width, width - bar.width));
    bar.startColor = scaleColor(start);
    bar.endColor = scaleColor(end);
    if (range.now) {
        const double f = std::clamp((*range.now - range.low) / span, 0.0, 1.0);
        // The marker is centred on its position, so at the ends of the scale half of it lies
        // outside the track: the left edge runs from -4 to width - 4.
        bar.markerLeft = (std::isfinite(f) ? f : 0.0) * width - kMarkerSide / 2;
    }
    return bar;
}

std::vector<DayRow> dayRows(const WeatherMenuSnapshot& snap, bool showAll)
{
    // The scale spans all days of the snapshot, not just the rows shown, so the first five bars
    // keep their place when the list is expanded or folded.
    double low = 0, high = 1;
    if (!snap.days.empty()) {
        low = std::min_element(snap.days.begin(), snap.days.end(), [](const auto& a, const auto& b) {
            return a.low < b.low;
        })->low;
        high = std::max_element(snap.days.begin(), snap.days.end(), [](const auto& a, const auto& b) {
            return a.high < b.high;
        })->high;
    }
    // Must agree with showAllTitle, which offers its button under the same condition: more than
    // kFirstDays days.
    const std::size_t shown = showAll || snap.days.size() <= kFirstDays ? snap.days.size() : kFirstDays;
    std::vector<DayRow> rows;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& day = snap.days[i];
        DayRow row;
        row.date = day.date;
        row.label = i == 0 ? std::string("Today") : snap.ctx.weekday(day.date);
        row.condition = weatherConditionFromText(day.representative.condition);
        row.rain = day.peakHourlyRainChance && *day.peakHourlyRainChance >= 10
            ? wholeText(day.peakHourlyRainChance, "%")
            : std::string();
        row.low = snap.ctx.temperatureText(day.low);
        row.high = snap.ctx.temperatureText(day.high);
        // The range holds the raw temperatures, not the converted texts, so the bars do not depend
        // on the user's unit.
        row.range = { low, high, day.low, day.high, std::nullopt };
        if (i == 0 && !snap.points.empty())
            row.range.now = snap.points.front().temperature;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::string> showAllTitle(const WeatherMenuSnapshot& snap, bool showAll)
{
    if (snap.days.size() <= kFirstDays)
        return std::nullopt;
    // The 5 in the folding title is a literal and has to match kFirstDays.
    return showAll ? std::string("Show 5 days") : fmt::format("Show all {} days", snap.days.size());
}

std::vector<Chip> dayDetails(
    const WeatherMenuSnapshot& snap, const ForecastDaySummary& day, const std::optional<Place>& place)
{
    const auto& ctx = snap.ctx;
    std::vector<Chip> result;
    result.push_back(
        { std::string(title(weatherConditionFromText(day.representative.condition))), ChipTone::plain, {} });
    // Unlike uvChip, this has no lower limit of 3, and its warn tone starts at 8 instead of 6. For
    // today the peak covers only the hours from the current one on.
    if (const auto uv = largestOnDay(snap.points, day.date, ctx.calendar, &CombinedPoint::clearSkyUV)) {
        const ChipTone tone = *uv >= 11 ? ChipTone::bad : *uv >= 8 ? ChipTone::warn : ChipTone::plain;
        result.push_back({ "UV " + wholeText(*uv), tone, {} });
    }
    if (const auto gust = largestOnDay(snap.points, day.date, ctx.calendar, &CombinedPoint::gustKph))
        result.push_back({ "Gusts " + ctx.windText(*gust), ChipTone::plain, {} });
    if (place) {
        const auto sun = SolarCycle::daylight(day.date, ctx.calendar, place->latitude, place->longitude);
        // Both times are needed for the range, so a day that lacks either one gets no daylight
        // chip.
        if (sun.sunrise && sun.sunset)
            result.push_back(
                { fmt::format("\u2600\ufe0e {}\u2013{}", ctx.shortTime(*sun.sunrise), ctx.shortTime(*sun.sunset)),
                    ChipTone::plain, {} });
    }
    return result;
}

} // namespace tallyvane::WeatherMenuSections
