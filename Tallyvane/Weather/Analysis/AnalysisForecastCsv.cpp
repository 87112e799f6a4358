/*
 * Turns forecast points into a header row followed by one row of text cells per point, in the
 * order given. Numbers and times go through two helpers that ignore display settings.
 */
#include "Tallyvane/Weather/Analysis/AnalysisForecastCsv.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "MeterCore/Calendar.h"
#include "MeterCore/Text.h"

namespace tallyvane::AnalysisForecastCsv {

namespace {

std::string exportNumber(std::optional<double> value)
{
    // NaN and infinities become empty cells too, just like absent values.
    return value && std::isfinite(*value) ? Text::shortestDecimal(*value) : std::string();
}

std::string exportTime(Date date)
{
    // Flooring drops the fraction towards the past, before 1970 as well: -0.5 s becomes -1 s, thus
    // 23:59:59 of the day before.
    const auto t = Calendar::utc().local(dateFromUnixSeconds(std::floor(unixSeconds(date))));
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, int(t.second));
}

} // namespace

CsvFormat::Rows rows(const std::vector<CombinedPoint>& visible)
{
    // These names and the cells pushed below pair up by position alone, so a column must be added
    // or moved in both. Humidity stays a fraction here, as its name says.
    CsvFormat::Rows table { { "time_utc", "temperature_c", "feels_like_c", "rain_mm_next_hour",
        "rain_chance_pct_next_hour", "wind_kph", "humidity_fraction", "pressure_hpa", "dew_point_c",
        "wind_from_degrees", "gust_kph_source_period", "cloud_pct", "clear_sky_uv", "contributors" } };
    table.reserve(visible.size() + 1);
    for (const auto& p : visible)
        table.push_back({ exportTime(p.time), exportNumber(p.temperature), exportNumber(p.apparentTemperature),
            exportNumber(p.rainMm), exportNumber(p.rainChance), exportNumber(p.windKph), exportNumber(p.humidity),
            exportNumber(p.pressureHpa), exportNumber(p.dewPointC), exportNumber(p.windDirection),
            exportNumber(p.gustKph), exportNumber(p.cloudPercent), exportNumber(p.clearSkyUV),
            std::to_string(p.contributors) });
    return table;
}

} // namespace tallyvane::AnalysisForecastCsv
