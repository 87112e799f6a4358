#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/WeatherProviderKind.h"
#include "WeatherCore/WeatherSettings.h"
#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

// One provider's spread at one hour.
struct ForecastUncertaintySample {
    Date date {};
    std::optional<double> temperatureStandardDeviationC {};
    std::optional<double> precipitationStandardDeviationMm {};

    bool operator==(const ForecastUncertaintySample&) const = default;
};

// One provider's forecast for one saved place.
struct ProviderForecast {
    WeatherProviderKind provider = WeatherProviderKind::openMeteo;
    std::optional<WeatherModelFamily> modelFamily {};
    std::optional<std::string> modelRunID {};
    std::optional<std::vector<ForecastUncertaintySample>> hourlyUncertainty {};
    std::string locationID {};
    Date issuedAt {};
    Date expiresAt {};
    std::string attribution {};
    std::optional<WeatherSample> current {};
    std::vector<WeatherSample> hourly {};
    std::vector<DailyForecast> daily {};
    std::vector<WeatherAlert> alerts {};
    std::optional<std::string> errorMessage {};

    // The provider's raw value, "-", the effective family's raw value, "-", the location id.
    std::string id() const;
    // The own family, else the provider's usual one.
    WeatherModelFamily effectiveModelFamily() const;
    // failed with an error message, stale once expiresAt lies before now, else fresh.
    ForecastFreshness freshness(Date now) const;

    bool operator==(const ProviderForecast&) const = default;
};

// How far the sources spread at the current hour.
struct ForecastSpread {
    double temperatureC = 0;
    std::optional<double> windKph {};
    std::optional<double> precipitationProbability {};

    bool operator==(const ForecastSpread&) const = default;
};

enum class ConsensusState { ready, partial, stale, unavailable };
std::string_view rawValue(ConsensusState state);
std::optional<ConsensusState> consensusStateFromRawValue(std::string_view text); // exact

enum class ForecastConfidenceKind { providerAgreement, calibrated };
std::string_view rawValue(ForecastConfidenceKind kind);
std::optional<ForecastConfidenceKind> forecastConfidenceKindFromRawValue(std::string_view text); // exact

// The blended forecast of the configured place, built in memory on every read and never stored.
struct ConsensusForecast {
    WeatherLocation location {};
    Date generatedAt {};
    std::optional<Date> sourceFreshUntil {};
    std::optional<WeatherSample> current {};
    std::vector<WeatherSample> hourly {};
    std::vector<DailyForecast> daily {};
    std::vector<WeatherAlert> alerts {};
    long long providerCount = 0;
    double confidence = 0; // fraction
    std::optional<double> agreement {};
    std::optional<double> effectiveSourceCount {};
    std::optional<ForecastConfidenceKind> confidenceKind {};
    std::optional<long long> calibrationSampleCount {};
    std::optional<ForecastSpread> spread {};
    std::string nextPrecipitationSummary {};
    std::string attributionLine {};
    ConsensusState state = ConsensusState::ready;

    const std::string& id() const { return location.id; }
    ForecastConfidenceKind effectiveConfidenceKind() const;
    double effectiveAgreement() const;
    // With a source validity time: fresh strictly before it, stale from it on. Otherwise by the
    // age of generatedAt against the settings' refresh interval.
    ForecastFreshness freshness(const WeatherSettings& settings, Date now) const;
    // Whether the sun is up (elevation at least -0.833 degrees) at the place.
    bool isDaylight(Date instant) const;

    bool operator==(const ConsensusForecast&) const = default;
};

} // namespace tallyvane
