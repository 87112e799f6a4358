/*
 * Turns an airport observation, a forecast point and an air-quality reading into finished texts.
 * The functions keep no state: WeatherContext converts and formats the values, and the helpers add
 * signs, units and wording. matchingPoint can supply the forecast point that observationTable sets
 * beside the observation, row by row. A figure that is absent or cannot be rounded mostly becomes
 * a dash, while a missing pollutant loses its whole row.
 */
#include "Tallyvane/Weather/Page/ObservedSection.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "MeterCore/Text.h"
#include "MeterCore/WholeNumbers.h"
#include "Tallyvane/Weather/Page/PageText.h"

namespace tallyvane {

namespace {

using PageText::kDash;

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, as an empty text is found at every position and
    // the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The sign is chosen after rounding: 0.4 and -0.4 both read "same", while 0.5 reads "+1". A
// negative number is printed as its magnitude behind a true minus sign, not the hyphen that fmt
// would write.
std::string signedDifference(double difference, std::string_view suffix)
{
    const auto rounded = roundedHalfAwayFromZero(difference);
    if (!rounded)
        return kDash;
    if (*rounded == 0)
        return "same";
    return fmt::format("{}{}{}", *rounded > 0 ? "+" : "\u2212", *rounded > 0 ? *rounded : -*rounded, suffix);
}

std::string grouped(std::int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Commas go in from right to left, so an insertion does not shift the places still to come.
    // 1234567 becomes "1234,567" at 4, then "1,234,567" at 1; three digits start at 0 and get
    // none.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return (value < 0 ? "-" : "") + digits;
}

} // namespace

namespace ObservedSection {

std::string shortStationName(const std::string& stationName)
{
    // Without a comma, find returns npos and substr keeps the whole name. "Nairobi/East Arpt, KE"
    // is cut to "Nairobi/East Arpt" and ends as "East Airport".
    std::string name = stationName.substr(0, stationName.find(','));
    name = replaceAll(std::move(name), "Arpt", "Airport");
    return replaceAll(std::move(name), "Nairobi/", "");
}

std::optional<CombinedPoint> matchingPoint(const std::vector<CombinedPoint>& points, Date observedAt)
{
    if (points.empty())
        return std::nullopt;
    const CombinedPoint* best = &points.front();
    // The strict comparison keeps the first of two equal distances, so the earlier one wins only
    // when the points are in time order. No distance is too great: the nearest point is returned
    // however far away it is.
    for (const auto& point : points)
        if (std::abs((point.time - observedAt).count()) < std::abs((best->time - observedAt).count()))
            best = &point;
    return *best;
}

std::string temperatureDifference(double observedC, double forecastC, const WeatherContext& context)
{
    // Each temperature is converted before the subtraction, so that an offset in the unit's scale
    // cancels out. In Fahrenheit, 12 and 10 °C are 53.6 and 50, a difference of 3.6 that reads
    // "+4°".
    return signedDifference(context.temperature(observedC) - context.temperature(forecastC), "\u00b0");
}

std::string windDifference(double observedKph, double forecastKph, const WeatherContext& context)
{
    return signedDifference(
        context.windSpeed(observedKph) - context.windSpeed(forecastKph), " " + std::string(context.windUnitLabel()));
}

std::string compassText(double degrees)
{
    static constexpr std::array<const char*, 8> sectors { "N", "NE", "E", "SE", "S", "SW", "W", "NW" };
    const auto shown = truncatedTowardZero(degrees);
    // Each sector is 45° wide and centred on its direction, so adding 22.5 moves the borders to
    // multiples of 45. 350 becomes 372.5, wraps to 12.5 and falls in sector 0, N; 270 becomes
    // 292.5, which is 6.5 sectors and gives W.
    double turned = std::fmod(degrees + 22.5, 360);
    // fmod keeps the sign of its first argument, so a negative angle needs one more turn: -30
    // gives -7.5, then 352.5, which is NW.
    if (turned < 0)
        turned += 360;
    const auto sector = truncatedTowardZero(turned / 45);
    if (!shown || !sector)
        return kDash;
    // The clamp is needed for the index: a tiny negative remainder plus 360 can round to exactly
    // 360, which would give sector 8. The degrees are cut, not rounded, so 359.9 shows as 359.
    return fmt::format("{}\u00b0 ({})", *shown, sectors[std::size_t(std::clamp<std::int64_t>(*sector, 0, 7))]);
}

std::string visibilityText(double miles, bool lowerBound)
{
    // Visibility is always written in kilometres, whatever the wind unit.
    const auto shown = roundedHalfAwayFromZero(miles * 1.609344);
    if (!shown)
        return kDash;
    return fmt::format("{} km{}", *shown, lowerBound ? " or more" : "");
}

std::string cloudText(const std::string& clouds)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 7> words { {
        { "FEW", "Few clouds" },
        { "SCT", "Scattered" },
        { "BKN", "Broken" },
        { "OVC", "Overcast" },
        { "CLR", "Clear" },
        { "SKC", "Clear" },
        { "NSC", "No significant cloud" },
    } };
    // The first word picks the wording, and the second is the base if it parses as an integer:
    // "BKN 1500" gives "Broken at 1,500 ft". A second word that is not an integer is dropped, and
    // later words are not read.
    const auto pieces = Text::words(clouds);
    if (pieces.empty())
        return clouds;
    const auto word = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == pieces[0]; });
    if (word == words.end())
        return clouds;
    std::string text(word->second);
    if (pieces.size() > 1)
        if (const auto base = Text::integer<std::int64_t>(pieces[1]))
            text += " at " + grouped(*base) + " ft";
    return text;
}

// A difference for dew point or wind needs both figures. With one missing, its cell stays empty,
// while the missing figure itself shows a dash.
std::vector<std::array<std::string, 4>> observationTable(
    const AirportObservation& o, const CombinedPoint& p, const WeatherContext& context)
{
    const auto temperature = [&](std::optional<double> celsius) {
        return celsius ? context.temperatureText(*celsius) : std::string(kDash);
    };
    std::string observedFrom = kDash;
    // A variable wind wins over a direction that is also present.
    if (o.variableWind)
        observedFrom = "Variable";
    else if (o.windDirection)
        observedFrom = compassText(*o.windDirection);
    // An absent figure and one that cannot be rounded both end as nullopt here, so the table needs
    // only one test for the dash.
    const auto forecastFrom = p.windDirection ? roundedHalfAwayFromZero(*p.windDirection) : std::nullopt;
    const auto cover = p.cloudPercent ? roundedHalfAwayFromZero(*p.cloudPercent) : std::nullopt;
    return {
        { "Temperature", context.temperatureText(o.temperatureC), context.temperatureText(p.temperature),
            temperatureDifference(o.temperatureC, p.temperature, context) },
        { "Dew point", temperature(o.dewPointC), temperature(p.dewPointC),
            o.dewPointC && p.dewPointC ? temperatureDifference(*o.dewPointC, *p.dewPointC, context) : "" },
        { "Wind", context.windText(o.windKph), context.windText(p.windKph),
            o.windKph && p.windKph ? windDifference(*o.windKph, *p.windKph, context) : "" },
        { "Wind from", observedFrom, forecastFrom ? fmt::format("{}\u00b0", *forecastFrom) : kDash, "" },
        { "Visibility", o.visibilityMiles ? visibilityText(*o.visibilityMiles, o.visibilityIsLowerBound) : kDash, kDash,
            "" },
        { "Cloud", o.clouds ? cloudText(*o.clouds) : kDash, cover ? fmt::format("{}% cover", *cover) : kDash, "" },
    };
}

std::string subtitle(const AirportObservation& observation, const WeatherContext& context)
{
    return shortStationName(observation.stationName) + " \u00b7 " + context.shortTime(observation.observedAt);
}

std::array<std::string, 2> observedBadge(const AirportObservation& observation, const WeatherContext& context)
{
    // Rounded to whole kilometres: 8,400 m reads 8, and less than 500 m reads 0.
    const auto kilometres = roundedHalfAwayFromZero(observation.distanceMetres / 1000);
    return { context.temperatureText(observation.temperatureC) + " observed",
        shortStationName(observation.stationName) + ", " + (kilometres ? std::to_string(*kilometres) : kDash)
            + " km \u00b7 " + context.shortTime(observation.observedAt) };
}

std::string emptyText(bool airportEnabled)
{
    return airportEnabled ? "No recent airport report" : "Airport observations off";
}

} // namespace ObservedSection

namespace AirQualitySection {

Band band(std::int64_t value)
{
    // Each limit belongs to the lower band: 50 is green and 51 yellow, 150 is orange and 151 red.
    // Negative values count as green.
    if (value <= 50)
        return Band::green;
    if (value <= 100)
        return Band::yellow;
    if (value <= 150)
        return Band::orange;
    return Band::red;
}

std::string providerLabel(const std::optional<ProviderUSAirQualityIndex>& index)
{
    return index ? std::string(index->providerName()) : "Air quality";
}

std::optional<std::string> airQualitySubtitle(
    const std::optional<AirQualityReading>& reading, const WeatherContext& context)
{
    // Only the time is required; without a reported index the label falls back to "Air quality".
    if (!reading || !reading->validAt)
        return std::nullopt;
    return providerLabel(reading->reportedUSAirQuality) + " \u00b7 " + context.shortTime(*reading->validAt);
}

std::string concentrationText(double value)
{
    // One decimal is kept for small figures only: 4.26 reads 4.3, and 12.6 reads 13.
    return value < 10 ? fmt::format("{:.1f} \u00b5g/m\u00b3", value) : fmt::format("{:.0f} \u00b5g/m\u00b3", value);
}

std::vector<Pollutant> pollutants(const AirQualityReading& reading)
{
    // The order here is the order of the rows. The limits are divided into the readings directly,
    // so both must be in the same unit.
    const std::array<std::tuple<const char*, std::optional<double>, double>, 5> table { {
        { "PM2.5", reading.pm25, 35.4 },
        { "PM10", reading.pm10, 154 },
        { "Ozone", reading.o3, 140 },
        { "NO\u2082", reading.no2, 188 },
        { "SO\u2082", reading.so2, 196 },
    } };
    std::vector<Pollutant> rows;
    for (const auto& [name, value, threshold] : table) {
        // Rows are skipped for absent, NaN and infinite figures, so the result can be shorter than
        // the table or empty.
        if (!value || !std::isfinite(*value))
            continue;
        const double ratio = *value / threshold;
        // The fill is held within 0 and 1, so it cannot show by how much a limit is passed: PM2.5
        // at 17.7 fills half the track, while 35.4 and 70.8 both fill it. The flag is therefore
        // taken from the value itself.
        rows.push_back({ name, *value, threshold, concentrationText(*value), ratio < 1 ? std::max(ratio, 0.0) : 1,
            *value >= threshold });
    }
    return rows;
}

} // namespace AirQualitySection
} // namespace tallyvane
