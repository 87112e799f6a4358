/*
 * Judges whether an air-quality reading may still be used, names its category, and converts it to
 * and from JSON. Both time checks share one window, while each kind of index adds its own
 * conditions. Decoding applies none of them, so a stored reading has to pass isUsable again at the
 * time of use.
 */
#include "WeatherCore/AirQualityReading.h"

#include <array>

#include "WeatherCore/OptionalNumberMembers.h"

namespace tallyvane {

using namespace json_fields;

namespace {
using ReadingMember = OptionalNumberMember<AirQualityReading>;
// Read by both to_json and from_json, so a concentration added here is written and read under the
// same key. The array size must grow with it.
constexpr std::array<ReadingMember, 6> kConcentrations { {
    { "pm25", &AirQualityReading::pm25 },
    { "pm10", &AirQualityReading::pm10 },
    { "co", &AirQualityReading::co },
    { "o3", &AirQualityReading::o3 },
    { "no2", &AirQualityReading::no2 },
    { "so2", &AirQualityReading::so2 },
} };

constexpr double kFutureSlack = 300;
constexpr double kLifetime = 10'800;

// At most 300 s ahead of now and less than three hours old.
bool isRecent(Date instant, Date now)
{
    // The two ends differ: exactly 300 s ahead still passes, but an age of exactly 10,800 s does
    // not.
    return (instant - now).count() <= kFutureSlack && (now - instant).count() < kLifetime;
}

std::optional<std::string_view> openWeatherName(std::int64_t index)
{
    static constexpr std::array<std::string_view, 5> kNames { "Good", "Fair", "Moderate", "Poor", "Very poor" };
    // Checked before the subtraction, since an index of 0 would become -1 and then a huge
    // std::size_t.
    if (index < 1 || index > 5)
        return std::nullopt;
    return kNames[static_cast<std::size_t>(index - 1)];
}

std::optional<std::string_view> epaName(std::int64_t category)
{
    static constexpr std::array<std::string_view, 6> kNames { "Good", "Moderate", "Unhealthy for sensitive groups",
        "Unhealthy", "Very unhealthy", "Hazardous" };
    if (category < 1 || category > 6)
        return std::nullopt;
    return kNames[static_cast<std::size_t>(category - 1)];
}
} // namespace

bool AirQualityReading::isUsable(Date now) const
{
    if (!isRecent(fetchedAt, now))
        return false;
    if (provenance && !provenance->isCurrent(now))
        return false;
    if (reportedUSAirQuality) {
        // An index stated by the service must stand alone, without a computed one or a model run,
        // and needs its hour. Testing validAt first also guards the dereference that follows it.
        if (usAQI || provenance || !validAt || !reportedUSAirQuality->isConsistent(*validAt, now))
            return false;
    }
    if (usAQI && (!validAt || !usAQI->isConsistent(*validAt, now)))
        return false;
    // The hour ages separately from the fetch. Fetched at 12:00 for the hour 10:00, a reading
    // stops being usable at 13:00, although the fetch alone would last until 15:00.
    return !validAt || isRecent(*validAt, now);
}

std::optional<std::string_view> AirQualityReading::categoryName() const
{
    if (reportedUSAirQuality)
        return usAirQualityCategory(reportedUSAirQuality->value);
    if (usAQI)
        return usAirQualityCategory(usAQI->value);
    // The first index present settles the answer even when it has no name: an OpenWeather index of
    // 7 gives nullopt and does not fall through to the EPA category.
    if (openWeatherIndex)
        return openWeatherName(*openWeatherIndex);
    if (epaCategory)
        return epaName(*epaCategory);
    return std::nullopt;
}

void to_json(nlohmann::json& j, const AirQualityReading& reading)
{
    // This assignment replaces whatever j held, so it must come before the calls that add the
    // optional members.
    j = { { "fetchedAt", reading.fetchedAt } };
    putOptional(j, "validAt", reading.validAt);
    putOptional(j, "epaCategory", reading.epaCategory);
    putOptional(j, "openWeatherIndex", reading.openWeatherIndex);
    putOptional(j, "usAQI", reading.usAQI);
    putOptional(j, "provenance", reading.provenance);
    putOptional(j, "reportedUSAirQuality", reading.reportedUSAirQuality);
    putOptionalNumbers(j, reading, kConcentrations);
}

void from_json(const nlohmann::json& j, AirQualityReading& reading)
{
    reading.fetchedAt = required<Date>(j, "fetchedAt");
    reading.validAt = optional<Date>(j, "validAt");
    reading.epaCategory = optional<std::int64_t>(j, "epaCategory");
    reading.openWeatherIndex = optional<std::int64_t>(j, "openWeatherIndex");
    reading.usAQI = optional<USAirQualityEstimate>(j, "usAQI");
    reading.provenance = optional<AirQualityProvenance>(j, "provenance");
    reading.reportedUSAirQuality = optional<ProviderUSAirQualityIndex>(j, "reportedUSAirQuality");
    readOptionalNumbers(j, reading, kConcentrations);
}

} // namespace tallyvane
