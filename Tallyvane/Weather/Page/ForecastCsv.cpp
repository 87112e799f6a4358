/*
 * Turns blended forecast points into CSV rows, a header first and then one row of text cells per
 * point, with helpers that fix how numbers and times are written.
 */
#include "Tallyvane/Weather/Page/ForecastCsv.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "MeterCore/Calendar.h"
#include "MeterCore/Text.h"

namespace tallyvane::ForecastCsv {

namespace {

// NaN and infinities become empty cells, just as absent values do.
std::string number(std::optional<double> value)
{
    return value && std::isfinite(*value) ? Text::shortestDecimal(*value) : std::string();
}

std::string utcText(Date date)
{
    // The fraction is dropped before the time is split into fields, so 12:00:59.9 reads 12:00:59
    // and is not carried into the next minute.
    const auto t = Calendar::utc().local(dateFromUnixSeconds(std::floor(unixSeconds(date))));
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, int(t.second));
}

} // namespace

CsvFormat::Rows rows(const std::vector<CombinedPoint>& points)
{
    CsvFormat::Rows rows { { "time_utc", "temperature_c", "source_low_c", "source_high_c", "feels_like_c",
        "rain_mm_next_hour", "rain_chance_pct_next_hour", "wind_kph", "gust_kph", "wind_from_degrees",
        "humidity_fraction", "pressure_hpa", "dew_point_c", "cloud_pct", "clear_sky_uv", "contributors" } };
    rows.reserve(points.size() + 1);
    // The cells follow the header by position alone, sixteen in each; a column added or moved must
    // change in both places.
    for (const auto& p : points)
        rows.push_back({ utcText(p.time), number(p.temperature), number(p.low), number(p.high),
            number(p.apparentTemperature), number(p.rainMm), number(p.rainChance), number(p.windKph), number(p.gustKph),
            number(p.windDirection), number(p.humidity), number(p.pressureHpa), number(p.dewPointC),
            number(p.cloudPercent), number(p.clearSkyUV), std::to_string(p.contributors) });
    return rows;
}

} // namespace tallyvane::ForecastCsv
