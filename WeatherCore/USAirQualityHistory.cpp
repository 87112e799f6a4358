// The hourly-history reader behind USAirQualityCalculator::estimate.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/ForecastSelection.h"
#include "WeatherCore/USAirQualityCalculator.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::USAirQualityCalculator {

namespace {

using nlohmann::json;

constexpr std::size_t kMaximumBodyBytes = 32'000;
// A day's window needs 24 records; up to three more are accepted, and the window then takes the 24
// hours ending with the latest.
constexpr std::size_t kFewestRecords = 24;
constexpr std::size_t kMostRecords = 27;
constexpr double kLocationTolerance = 0.015;
constexpr double kHour = 3600;
constexpr double kWindowSeconds = 23 * kHour;
constexpr double kMolarVolume = 24.45;
// This limit also keeps every converted concentration below the 1,000,000 at which subIndex
// throws.
constexpr double kLargestMeasurement = 100'000;

// Measurement keys in the order they are checked and kept.
constexpr std::array<std::string_view, 6> kPollutantKeys { "pm2_5", "pm10", "co", "o3", "no2", "so2" };

struct Concentration {
    std::string_view name;
    std::string_view key;
    int hours;
    double divisor; // µg/m³ × 24.45 / divisor; 0 keeps µg/m³
};

constexpr std::array<Concentration, 8> kConcentrations { {
    { "pm25_24h_ug_m3", "pm2_5", 24, 0 },
    { "pm10_24h_ug_m3", "pm10", 24, 0 },
    { "co_8h_ppm", "co", 8, 28'010 },
    { "o3_8h_ppm", "o3", 8, 48'000 },
    { "o3_1h_ppm", "o3", 1, 48'000 },
    { "no2_1h_ppb", "no2", 1, 46.0055 },
    { "so2_1h_ppb", "so2", 1, 64.066 },
    { "so2_24h_ppb", "so2", 24, 64.066 },
} };

MeterError historyError()
{
    return MeterError::invalid("US AQI hourly history");
}
MeterError timestampError()
{
    return MeterError::invalid("US AQI hourly timestamps");
}

// An absent result leaves the choice of error to the caller: a bad coordinate is invalid history,
// a bad pollutant value makes the history unavailable.
std::optional<double> boundedNumber(const json& object, std::string_view key, double low, double high)
{
    return WeatherParser::strictNumber(WeatherParser::member(&object, key), low, high);
}

// The returned reference points into the given document, which must outlive it.
const json& objectMember(const json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        throw historyError();
    return *it;
}

Date upstreamTime(const json& root, Date now)
{
    const auto it = root.find("upstreamFetchedAt");
    if (it == root.end() || !it->is_string())
        throw historyError();
    const auto upstream = Dates::parse(it->get_ref<const std::string&>());
    // The upstream clock may run up to 300 seconds ahead of now. Data must be less than three
    // hours old; exactly 10,800 seconds is already refused.
    if (!upstream || (*upstream - now).count() > 300 || (now - *upstream).count() >= 10'800)
        throw historyError();
    return *upstream;
}

void checkLocation(const json& coord, const std::optional<Place>& place)
{
    const auto lat = boundedNumber(coord, "lat", -90, 90);
    const auto lon = boundedNumber(coord, "lon", -180, 180);
    // The body's own coordinate must be valid even when no place was given to compare it with.
    if (!lat || !lon)
        throw historyError();
    if (place
        && (!Place::isValidCoordinate(place->latitude, place->longitude)
            || std::fabs(*lat - place->latitude) > kLocationTolerance
            || std::fabs(*lon - place->longitude) > kLocationTolerance))
        throw MeterError::invalid("US AQI location");
}

// Every record by its hour; all of them are checked, also those outside the window.
std::unordered_map<std::int64_t, const json*> recordsByHour(const json& list, Date currentHour)
{
    // The map stores pointers into the list, so the parsed document has to stay alive and
    // unchanged while the map is used.
    std::unordered_map<std::int64_t, const json*> byHour;
    for (const auto& record : list) {
        const auto dt = boundedNumber(record, "dt", 0, 4'000'000'000.0);
        // Only whole hours before the current one are accepted: at 14:20 a record for 14:00 fails
        // the whole body.
        if (!dt || std::fmod(*dt, kHour) != 0 || *dt >= unixSeconds(currentHour))
            throw timestampError();
        // emplace reports false for an hour already seen, so a duplicate timestamp is an error
        // instead of one record silently winning.
        if (!byHour.emplace(static_cast<std::int64_t>(*dt), &record).second)
            throw timestampError();
    }
    return byHour;
}

// The 24 hours ending with the latest one, oldest first.
std::vector<HourlyComponents> windowRecords(
    const std::unordered_map<std::int64_t, const json*>& byHour, std::int64_t latest)
{
    std::vector<HourlyComponents> window;
    window.reserve(24);
    // Counting down from 23 puts the oldest hour first, the order average relies on to find the
    // latest hours at the end.
    for (std::int64_t k = 23; k >= 0; --k) {
        const auto it = byHour.find(latest - k * static_cast<std::int64_t>(kHour));
        const json* components = nullptr;
        if (it != byHour.end()) {
            const auto member = it->second->find("components");
            if (member != it->second->end() && member->is_object())
                components = &*member;
        }
        // A gap inside the window is not filled with an older record, even if the list holds more
        // than 24. The error is "unavailable" because later data can close the gap.
        if (!components)
            throw MeterError::unavailable("US AQI needs 24 complete hourly records. It will retry automatically.");
        HourlyComponents hour;
        for (const auto key : kPollutantKeys) {
            // Every hour must carry all six pollutants, so the missing-key case in average does
            // not arise for this window.
            const auto value = boundedNumber(*components, key, 0, kLargestMeasurement);
            if (!value)
                throw MeterError::unavailable("US AQI history is missing a pollutant. It will retry automatically.");
            hour.emplace(key, *value);
        }
        window.push_back(std::move(hour));
    }
    return window;
}

std::int64_t alwaysPresent(std::optional<int> subIndexValue)
{
    // Concentrations that passed the record checks always land in a row of these tables.
    return subIndexValue.value_or(0);
}

// Works in three steps: averages in table units, sub-indices from those averages, then the largest
// sub-index as the value. The window must hold 24 records, oldest first.
USAirQualityEstimate computeEstimate(const std::vector<HourlyComponents>& window, Date latestHour)
{
    USAirQualityEstimate estimate;
    estimate.revision = std::string(revision);
    for (const auto& c : kConcentrations) {
        const double mean = average(c.key, c.hours, window);
        estimate.concentrations.emplace(c.name, c.divisor == 0 ? mean : mean * kMolarVolume / c.divisor);
    }
    const auto& conc = estimate.concentrations;

    const auto ozone8 = subIndex(Component::ozone8, conc.at("o3_8h_ppm"));
    const auto ozone1 = subIndex(Component::ozone1, conc.at("o3_1h_ppm"));
    // The 8-hour table starts at 0, so an absent index means a mean above its last row. Only a
    // 1-hour index in the top band, from 301 (0.405 ppm), can then stand for ozone; anything lower
    // leaves the result undecided.
    if (!ozone8 && (!ozone1 || *ozone1 < 301))
        throw MeterError::unavailable("US AQI cannot resolve the high-ozone averaging window.");

    const double so2Day = conc.at("so2_24h_ppb");
    // From a 24-hour mean of 305 ppb the daily mean sets the index; below that the latest hour
    // does, capped at 200. An hour at 400 ppb would interpolate to 232 and is reported as 200
    // while the daily mean stays low.
    const std::int64_t so2 = so2Day >= 305
        ? alwaysPresent(subIndex(Component::so2, so2Day))
        : std::min<std::int64_t>(alwaysPresent(subIndex(Component::so2, conc.at("so2_1h_ppb"))), 200);

    // Ozone takes the larger of its two indices. An absent one counts as 0, which cannot hide the
    // other.
    estimate.subIndices = {
        { "pm25", alwaysPresent(subIndex(Component::pm25, conc.at("pm25_24h_ug_m3"))) },
        { "pm10", alwaysPresent(subIndex(Component::pm10, conc.at("pm10_24h_ug_m3"))) },
        { "co", alwaysPresent(subIndex(Component::co, conc.at("co_8h_ppm"))) },
        { "o3", std::max(ozone8.value_or(0), ozone1.value_or(0)) },
        { "no2", alwaysPresent(subIndex(Component::no2, conc.at("no2_1h_ppb"))) },
        { "so2", so2 },
    };
    for (const auto& [key, value] : estimate.subIndices)
        estimate.value = std::max(estimate.value, value);
    // The window start is the time of its first record: a latest hour of 13:00 gives 14:00 on the
    // day before.
    estimate.windowStart = latestHour - Seconds(kWindowSeconds);
    return estimate;
}

} // namespace

// Checks go from the outside in: size before parsing, then structure, location, timestamps and
// completeness, and only then the calculation. Malformed input throws "invalid", while well-formed
// history that is too old or incomplete throws "unavailable".
AirQualityReading estimate(std::string_view body, const std::optional<Place>& place, Date now)
{
    if (body.size() > kMaximumBodyBytes)
        throw historyError();
    const json root = parseGuarded(body);
    if (!root.is_object())
        throw historyError();
    const Date fetchedAt = upstreamTime(root, now);
    const json& data = objectMember(root, "data");
    const json& coord = objectMember(data, "coord");
    const auto list = data.find("list");
    if (list == data.end() || !list->is_array() || list->size() < kFewestRecords || list->size() > kMostRecords
        || !std::all_of(list->begin(), list->end(), [](const json& record) { return record.is_object(); }))
        throw historyError();
    checkLocation(coord, place);

    const Date currentHour = ForecastSelection::currentHour(now);
    const auto byHour = recordsByHour(*list, currentHour);
    // Zero is a sufficient start, as the list is not empty and recordsByHour admits no negative
    // time.
    std::int64_t latest = 0;
    for (const auto& entry : byHour)
        latest = std::max(latest, entry.first);
    const Date latestHour = dateFromUnixSeconds(double(latest));
    // Together with the upper limit in recordsByHour this leaves two possible hours: at 14:20 the
    // latest record must be from 12:00 or 13:00, the same range isConsistent accepts.
    if (latestHour < currentHour - Seconds(2 * kHour))
        throw MeterError::unavailable("US AQI history is outdated. It will update automatically.");

    const auto window = windowRecords(byHour, latest);
    AirQualityReading reading;
    reading.fetchedAt = fetchedAt;
    reading.validAt = latestHour;
    reading.usAQI = computeEstimate(window, latestHour);
    // The plain pollutant fields carry the newest hour in µg/m³, not the averages behind the
    // index.
    const auto& newest = window.back();
    reading.pm25 = newest.at("pm2_5");
    reading.pm10 = newest.at("pm10");
    reading.co = newest.at("co");
    reading.o3 = newest.at("o3");
    reading.no2 = newest.at("no2");
    reading.so2 = newest.at("so2");
    if (!reading.isUsable(now))
        throw MeterError::unavailable("US AQI estimate is outdated. It will update automatically.");
    return reading;
}

} // namespace tallyvane::USAirQualityCalculator
