/*
 * Derives values from a provider's forecast and from the blended one: a composite id, fallbacks
 * for absent optionals, freshness and daylight. Nothing is cached, so each call reflects the
 * fields as they stand at that moment. Enum texts come from tables indexed by the enum's value,
 * and the same tables serve the way back.
 */
#include "WeatherCore/ConsensusForecast.h"

#include <array>

#include "MeterCore/EnumRawValues.h"
#include "WeatherCore/SolarCycle.h"

namespace tallyvane {

namespace {
// Indexed by the enum's integer value, so the order here must follow the declaration order of
// ConsensusState.
constexpr std::array<std::string_view, 4> kStateRawValues { "ready", "partial", "stale", "unavailable" };
constexpr std::array<std::string_view, 2> kConfidenceKindRawValues { "providerAgreement", "calibrated" };

} // namespace

std::string ProviderForecast::id() const
{
    std::string result(rawValue(provider));
    result += '-';
    result += rawValue(effectiveModelFamily());
    result += '-';
    result += locationID;
    return result;
}

WeatherModelFamily ProviderForecast::effectiveModelFamily() const
{
    // The qualification is needed: inside the struct, the field modelFamily hides the free
    // function of that name.
    return modelFamily.value_or(tallyvane::modelFamily(provider));
}

ForecastFreshness ProviderForecast::freshness(Date now) const
{
    // An error outranks the expiry time, so a failed fetch reads as failed even before expiresAt.
    if (errorMessage)
        return ForecastFreshness::failed;
    // At exactly expiresAt the forecast still counts as fresh.
    return expiresAt < now ? ForecastFreshness::stale : ForecastFreshness::fresh;
}

std::string_view rawValue(ConsensusState state)
{
    return kStateRawValues[static_cast<std::size_t>(state)];
}

std::optional<ConsensusState> consensusStateFromRawValue(std::string_view text)
{
    return caseFromRawValue<ConsensusState>(kStateRawValues, text);
}

std::string_view rawValue(ForecastConfidenceKind kind)
{
    return kConfidenceKindRawValues[static_cast<std::size_t>(kind)];
}

std::optional<ForecastConfidenceKind> forecastConfidenceKindFromRawValue(std::string_view text)
{
    return caseFromRawValue<ForecastConfidenceKind>(kConfidenceKindRawValues, text);
}

ForecastConfidenceKind ConsensusForecast::effectiveConfidenceKind() const
{
    return confidenceKind.value_or(ForecastConfidenceKind::providerAgreement);
}

double ConsensusForecast::effectiveAgreement() const
{
    return agreement.value_or(confidence);
}

ForecastFreshness ConsensusForecast::freshness(const WeatherSettings& settings, Date now) const
{
    if (sourceFreshUntil)
        return now < *sourceFreshUntil ? ForecastFreshness::fresh : ForecastFreshness::stale;
    return freshnessForAge(generatedAt, settings.refreshIntervalMinutes, now);
}

bool ConsensusForecast::isDaylight(Date instant) const
{
    return SolarCycle::isDaylight(instant, location.latitude, location.longitude);
}

} // namespace tallyvane
