/*
 * Builds one ConsensusForecast out of the forecasts of several sources. build blends them into
 * hourly points, and the hourly list, the daily list, the current hour, the spread and the
 * agreement line are all derived from those points. The alerts and the attribution line bypass the
 * blend and are read from the input forecasts directly. Sun times come from the caller's memo, and
 * build gives nothing when it has no place or no blended point to work from.
 */
#include "Tallyvane/Weather/ConsensusBuilder.h"

#include <fmt/format.h>

#include <algorithm>

#include "MeterCore/CountText.h"
#include "WeatherCore/ForecastDaySummary.h"
#include "WeatherCore/ForecastSelection.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane::ConsensusBuilder {

namespace {

constexpr int kBlendHours = 240;
// Both limits are in Celsius degrees and inclusive: a range of exactly 2 is still close and
// exactly 5 is still mixed.
constexpr double kCloseRange = 2;
constexpr double kMixedRange = 5;
// The platform's distant past, where no forecast is current.
constexpr Date kDistantPast = dateFromUnixSeconds(-62'135'596'800.0);

// Turns a percentage into a fraction, so 40 becomes 0.4. A missing value stays missing instead of
// turning into a zero chance.
std::optional<double> fraction(const std::optional<double>& percent)
{
    return percent ? std::optional(*percent / 100) : std::nullopt;
}

WeatherSample sample(const CombinedPoint& point)
{
    return { .date = point.time,
        .temperatureC = point.temperature,
        .apparentTemperatureC = point.apparentTemperature,
        .humidity = point.humidity,
        .windKph = point.windKph,
        .condition = weatherConditionFromText(point.condition),
        .precipitationProbability = fraction(point.rainChance),
        .precipitationIntensityMmPerHour = point.rainMm };
}

// Keeps the order of the forecasts and neither merges duplicates nor drops expired alerts;
// ConditionsContent::make checks the expiry when it draws.
std::vector<WeatherAlert> alerts(const std::vector<SourceForecast>& forecasts)
{
    std::vector<WeatherAlert> result;
    for (const auto& forecast : forecasts) {
        if (!forecast.alerts)
            continue;
        // A severity text that is not recognised counts as minor, so the alert is kept.
        for (const auto& alert : *forecast.alerts)
            result.push_back({ .id = alert.id,
                .source = WeatherProviderKind::nws,
                .title = alert.title,
                .summary = alert.summary,
                .severity = weatherAlertSeverityFromRawValue(alert.severity).value_or(WeatherAlertSeverity::minor),
                .effectiveAt = alert.effective,
                .expiresAt = alert.expires,
                .sourceURL = alert.url });
    }
    return result;
}

std::string attribution(const std::vector<SourceForecast>& forecasts)
{
    std::string line;
    for (const auto& forecast : forecasts) {
        if (!line.empty())
            line += " \u00b7 ";
        line += displayName(forecast.source);
    }
    return line;
}

} // namespace

// The range is judged in Celsius before temperatureText converts the two ends, so the wording does
// not change with the user's unit.
std::string agreementLine(
    long long feeds, double low, double high, const std::function<std::string(double celsius)>& temperatureText)
{
    const double range = high - low;
    // The feed count is tested first, because a lone feed with a range of 0 would otherwise read
    // as close agreement. With two feeds, 11 to 14.5 gives 3.5, which is mixed.
    const char* word = feeds < 2 ? "Single source"
        : range <= kCloseRange   ? "Close agreement"
        : range <= kMixedRange   ? "Mixed agreement"
                                 : "Sources differ";
    return fmt::format("{} \u00b7 {} \u00b7 Source range {}\u2013{}", CountText::of(feeds, "forecast feed"), word,
        temperatureText(low), temperatureText(high));
}

std::optional<ConsensusForecast> build(const Input& input, SolarMemo& memo)
{
    if (!input.place)
        return std::nullopt;
    const auto& place = *input.place;
    const auto points = WeatherBlend::combine(input.forecasts, input.now, kBlendHours);
    // The front() calls further down need at least one point.
    if (points.empty())
        return std::nullopt;

    ConsensusForecast forecast;
    forecast.location.id = input.locationID;
    // Keeps the part before the first comma: "Lyon, France" becomes "Lyon". Without a comma, find
    // gives npos and substr keeps the whole name.
    forecast.location.name = place.name.substr(0, place.name.find(','));
    forecast.location.latitude = place.latitude;
    forecast.location.longitude = place.longitude;
    forecast.location.isCurrentLocation = false;
    forecast.location.allowsApproximateLocation = true;
    forecast.location.updatedAt = input.now;

    forecast.hourly.reserve(points.size());
    for (const auto& point : points)
        forecast.hourly.push_back(sample(point));

    // The calendar that groups the hours into days is also the one handed to the memo, so sun
    // times and days share the same day boundaries.
    for (const auto& day : ForecastDaySummary::days(points, input.calendar)) {
        const auto sun = memo.times(day.date, place.latitude, place.longitude, input.calendar);
        forecast.daily.push_back({ .date = day.date,
            .highC = day.high,
            .lowC = day.low,
            .condition = weatherConditionFromText(day.representative.condition),
            .precipitationProbability = fraction(day.peakHourlyRainChance),
            .sunrise = sun.sunrise,
            .sunset = sun.sunset });
    }

    // Ends up as the newest fetch time among the current forecasts, not the time of this build.
    // Starting from the distant past lets any later fetch time win.
    forecast.generatedAt = kDistantPast;
    for (const auto& current : WeatherBlend::currentForecasts(input.forecasts, input.now))
        forecast.generatedAt = std::max(forecast.generatedAt, current.fetchedAt);

    // The feed count, the agreement line and the spread describe this first blended hour only, not
    // the whole forecast.
    const auto& first = points.front();
    forecast.providerCount = first.contributors;
    forecast.nextPrecipitationSummary = agreementLine(first.contributors, first.low, first.high, input.temperatureText);
    forecast.sourceFreshUntil = ForecastSelection::nextExpiry(input.forecasts, input.now);
    // Copies the first sample, so the hourly list has to be filled before this.
    forecast.current = forecast.hourly.front();
    forecast.alerts = alerts(input.forecasts);
    forecast.spread = ForecastSpread { .temperatureC = first.high - first.low };
    forecast.attributionLine = attribution(input.forecasts);
    forecast.state = input.hasIssues ? ConsensusState::partial : ConsensusState::ready;
    forecast.confidence = 0;
    return forecast;
}

} // namespace tallyvane::ConsensusBuilder
