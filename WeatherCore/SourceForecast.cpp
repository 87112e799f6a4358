/*
 * Decides how long a source's forecast may be used and converts it to and from JSON. isCurrent
 * tests one instant against the age, validity and issue limits, while expiresAt turns those limits
 * into the earliest end. Writing leaves out unusable numbers, so a forecast read back can hold
 * fewer points than the one written.
 */
#include "WeatherCore/SourceForecast.h"

#include <algorithm>
#include <cmath>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

namespace {
constexpr Seconds kFutureSlack { 300 };
constexpr Seconds kIssueWindow { 43'200 };
// The earliest instant the platform's calendar knows (0001-01-01), standing in for "long ago".
constexpr Date kDistantPast = dateFromReferenceSeconds(-63'114'076'800.0);
} // namespace

bool SourceForecast::isCurrent(Date now) const
{
    if (source == WeatherSource::gdps)
        return false;
    const Seconds age = now - fetchedAt;
    // With now at 12:00, a fetch time of 12:04 gives an age of -240 s and passes, while 12:06
    // gives -360 s and fails. A NaN age fails too, as it is not less than the window.
    if (!(age >= -kFutureSlack) || !(age < freshnessWindow(source)))
        return false;
    if (validUntil && !(*validUntil > now))
        return false;
    if (source == WeatherSource::gfs) {
        if (!issuedAt)
            return false;
        const Seconds sinceIssue = now - *issuedAt;
        // Unlike the fetch time, the issue time gets no slack: one second ahead of now is refused.
        return sinceIssue >= Seconds(0) && sinceIssue < kIssueWindow;
    }
    return true;
}

Date SourceForecast::expiresAt() const
{
    Date expiry = fetchedAt + freshnessWindow(source);
    if (validUntil)
        expiry = std::min(expiry, *validUntil);
    // The earliest limit wins: a run issued at 00:00 expires by 12:00 however late it was fetched.
    if (source == WeatherSource::gfs)
        expiry = std::min(expiry, issuedAt.value_or(kDistantPast) + kIssueWindow);
    return expiry;
}

void to_json(nlohmann::json& j, const SourceForecast& forecast)
{
    // An hour without a finite temperature is unusable everywhere; it is not stored, so it cannot
    // make the file that holds the forecast unwritable.
    nlohmann::json points = nlohmann::json::array();
    for (const auto& point : forecast.points) {
        if (std::isfinite(point.temperature))
            points.push_back(point);
    }
    j = { { "source", forecast.source }, { "fetchedAt", forecast.fetchedAt }, { "points", std::move(points) } };
    putOptional(j, "issuedAt", forecast.issuedAt);
    putOptional(j, "station", forecast.station);
    // The JSON library writes a non-finite number as null, so the member is left out instead.
    if (forecast.stationDistanceMetres && std::isfinite(*forecast.stationDistanceMetres))
        j["stationDistanceMetres"] = *forecast.stationDistanceMetres;
    putOptional(j, "probabilityStationID", forecast.probabilityStationID);
    putOptional(j, "alerts", forecast.alerts);
    putOptional(j, "coverage", forecast.coverage);
    putOptional(j, "validUntil", forecast.validUntil);
    putOptional(j, "providerAttribution", forecast.providerAttribution);
    putOptional(j, "airQuality", forecast.airQuality);
}

void from_json(const nlohmann::json& j, SourceForecast& forecast)
{
    forecast.source = required<WeatherSource>(j, "source");
    forecast.fetchedAt = required<Date>(j, "fetchedAt");
    // Present even when no point was kept, because to_json starts from an empty array and not from
    // null.
    forecast.points = required<std::vector<ForecastPoint>>(j, "points");
    forecast.issuedAt = optional<Date>(j, "issuedAt");
    forecast.station = optional<std::string>(j, "station");
    forecast.stationDistanceMetres = optional<double>(j, "stationDistanceMetres");
    forecast.probabilityStationID = optional<std::string>(j, "probabilityStationID");
    forecast.alerts = optional<std::vector<PublicWeatherAlert>>(j, "alerts");
    forecast.coverage = optional<std::string>(j, "coverage");
    forecast.validUntil = optional<Date>(j, "validUntil");
    forecast.providerAttribution = optional<WeatherProviderAttribution>(j, "providerAttribution");
    forecast.airQuality = optional<AirQualityReading>(j, "airQuality");
}

} // namespace tallyvane
