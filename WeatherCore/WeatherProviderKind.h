#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"

namespace tallyvane {

// The providers the weather views name, apart from the sources the weather client fetches
// (`WeatherSource`): no mapping between the two exists.
enum class WeatherProviderKind {
    openMeteo,
    openMeteoECMWF,
    openMeteoICON,
    openMeteoGFS,
    openMeteoEnsemble,
    weatherKit,
    openWeather,
    visualCrossing,
    nws,
    metNorway,
    weatherAPI,
    tomorrowIO,
    googleWeather,
    pirateWeather
};

enum class WeatherModelFamily {
    multiModelBlend,
    ecmwf,
    dwdICON,
    noaaGFS,
    noaa,
    metOffice,
    appleBlend,
    openWeatherBlend,
    visualCrossingBlend,
    weatherAPIBlend,
    tomorrowBlend,
    googleBlend,
    unknown
};

// The listed kinds: not the declaration order, `nws` last, `pirateWeather` left out.
extern const std::array<WeatherProviderKind, 13> kWeatherProviderKindList;
extern const std::array<WeatherModelFamily, 13> kAllWeatherModelFamilies;

std::string_view rawValue(WeatherProviderKind kind);
std::optional<WeatherProviderKind> weatherProviderKindFromRawValue(std::string_view text); // exact
std::string_view displayName(WeatherProviderKind kind);
WeatherModelFamily modelFamily(WeatherProviderKind kind);
double baseWeight(WeatherProviderKind kind);
bool requiresAPIKey(WeatherProviderKind kind);
// The provider's page for signing up for an API key; only for the kinds that need one.
std::optional<std::string_view> signUpURL(WeatherProviderKind kind);
bool isNationalWeatherService(WeatherProviderKind kind);
// openMeteo, the four Open-Meteo models, weatherKit and metNorway.
const std::set<WeatherProviderKind>& defaultEnabledProviders();

std::string_view rawValue(WeatherModelFamily family);
std::optional<WeatherModelFamily> weatherModelFamilyFromRawValue(std::string_view text); // exact

// The state of a check of a user's API key.
struct APIKeyCheckStatus {
    enum class Case { notChecked, missing, checking, valid, invalid };
    Case kind = Case::notChecked;
    std::optional<Date> checkedAt {}; // valid only
    std::string message {}; // invalid only

    static APIKeyCheckStatus notChecked() { return {}; }
    static APIKeyCheckStatus missing() { return { Case::missing }; }
    static APIKeyCheckStatus checking() { return { Case::checking }; }
    static APIKeyCheckStatus valid(Date at) { return { Case::valid, at }; }
    static APIKeyCheckStatus invalid(std::string text) { return { Case::invalid, {}, std::move(text) }; }

    std::string_view label() const;
    // `shortTime` formats an instant in the user's short time style, without a date.
    std::optional<std::string> detail(const std::function<std::string(Date)>& shortTime) const;

    bool operator==(const APIKeyCheckStatus&) const = default;
};

} // namespace tallyvane
