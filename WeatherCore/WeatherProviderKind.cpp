/*
 * Answers questions about weather providers and model families from constant tables. The provider
 * functions go through row, which uses the enum value as an index, and the family names are
 * indexed the same way, so table order and enum order must agree. Text is turned back into a kind
 * or family by searching the same tables. The last part words the state of an API key check for
 * display.
 */
#include "WeatherCore/WeatherProviderKind.h"

#include "MeterCore/EnumRawValues.h"

namespace tallyvane {

namespace {

// A new kind needs its row at the matching position, with the array size raised. Too few rows
// would still compile and leave empty ones at the end.
struct ProviderRow {
    WeatherProviderKind kind;
    std::string_view raw;
    std::string_view name;
    WeatherModelFamily family;
    double weight;
    std::optional<std::string_view> signUp; // present exactly for the kinds that need a key
};

using F = WeatherModelFamily;
using K = WeatherProviderKind;

// Declaration order.
constexpr std::array<ProviderRow, 14> kProviders { {
    { K::openMeteo, "openMeteo", "Open-Meteo Best Match", F::multiModelBlend, 0.90, {} },
    { K::openMeteoECMWF, "openMeteoECMWF", "ECMWF IFS", F::ecmwf, 0.94, {} },
    { K::openMeteoICON, "openMeteoICON", "DWD ICON", F::dwdICON, 0.88, {} },
    { K::openMeteoGFS, "openMeteoGFS", "NOAA GFS", F::noaaGFS, 0.86, {} },
    { K::openMeteoEnsemble, "openMeteoEnsemble", "UKMO MOGREPS Ensemble", F::metOffice, 0.92, {} },
    { K::weatherKit, "weatherKit", "Apple Weather", F::appleBlend, 1.00, {} },
    { K::openWeather, "openWeather", "OpenWeather", F::openWeatherBlend, 0.82,
        "https://home.openweathermap.org/users/sign_up" },
    { K::visualCrossing, "visualCrossing", "Visual Crossing", F::visualCrossingBlend, 0.74,
        "https://www.visualcrossing.com/sign-up" },
    { K::nws, "nws", "NWS", F::noaa, 0.92, {} },
    { K::metNorway, "metNorway", "MET Norway", F::ecmwf, 0.78, {} },
    { K::weatherAPI, "weatherAPI", "WeatherAPI.com", F::weatherAPIBlend, 0.76,
        "https://www.weatherapi.com/signup.aspx" },
    { K::tomorrowIO, "tomorrowIO", "Tomorrow.io", F::tomorrowBlend, 0.80, "https://app.tomorrow.io/signup" },
    { K::googleWeather, "googleWeather", "Google Weather", F::googleBlend, 0.90,
        "https://developers.google.com/maps/documentation/weather/get-api-key" },
    { K::pirateWeather, "pirateWeather", "Pirate Weather", F::unknown, 0.68, {} },
} };

// Indexed by the enum value, so a family inserted in the enum needs its text at the same place
// here.
constexpr std::array<std::string_view, 13> kFamilyRawValues { "multiModelBlend", "ecmwf", "dwdICON", "noaaGFS", "noaa",
    "metOffice", "appleBlend", "openWeatherBlend", "visualCrossingBlend", "weatherAPIBlend", "tomorrowBlend",
    "googleBlend", "unknown" };

// There is no bounds check: kind must be a declared enumerator. K::nws, for example, reads the
// ninth row, index 8.
const ProviderRow& row(WeatherProviderKind kind)
{
    return kProviders[static_cast<std::size_t>(kind)];
}

} // namespace

// Its order differs from the table's, with nws last, so a position here is no index into
// kProviders. pirateWeather is not listed, though its row still serves the lookups.
const std::array<WeatherProviderKind, 13> kWeatherProviderKindList { K::openMeteo, K::openMeteoECMWF, K::openMeteoICON,
    K::openMeteoGFS, K::openMeteoEnsemble, K::weatherKit, K::openWeather, K::visualCrossing, K::metNorway,
    K::weatherAPI, K::tomorrowIO, K::googleWeather, K::nws };

const std::array<WeatherModelFamily, 13> kAllWeatherModelFamilies { F::multiModelBlend, F::ecmwf, F::dwdICON,
    F::noaaGFS, F::noaa, F::metOffice, F::appleBlend, F::openWeatherBlend, F::visualCrossingBlend, F::weatherAPIBlend,
    F::tomorrowBlend, F::googleBlend, F::unknown };

std::string_view rawValue(WeatherProviderKind kind)
{
    return row(kind).raw;
}

std::optional<WeatherProviderKind> weatherProviderKindFromRawValue(std::string_view text)
{
    // Matches against the raw column, so "metNorway" is the text to pass, not the display name
    // "MET Norway".
    return caseFromRawValue<WeatherProviderKind>(kProviders, text, &ProviderRow::raw);
}

std::string_view displayName(WeatherProviderKind kind)
{
    return row(kind).name;
}

WeatherModelFamily modelFamily(WeatherProviderKind kind)
{
    // Several kinds can share a family: openMeteoECMWF and metNorway both give ecmwf.
    return row(kind).family;
}

double baseWeight(WeatherProviderKind kind)
{
    return row(kind).weight;
}

bool requiresAPIKey(WeatherProviderKind kind)
{
    // There is no separate flag; giving a row a sign-up address is what makes its kind require a
    // key.
    return row(kind).signUp.has_value();
}

std::optional<std::string_view> signUpURL(WeatherProviderKind kind)
{
    return row(kind).signUp;
}

bool isNationalWeatherService(WeatherProviderKind kind)
{
    return kind == K::nws;
}

const std::set<WeatherProviderKind>& defaultEnabledProviders()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. None of these kinds has a sign-up address in the table.
    static const std::set<WeatherProviderKind> kDefault { K::openMeteo, K::openMeteoECMWF, K::openMeteoICON,
        K::openMeteoGFS, K::openMeteoEnsemble, K::weatherKit, K::metNorway };
    return kDefault;
}

std::string_view rawValue(WeatherModelFamily family)
{
    return kFamilyRawValues[static_cast<std::size_t>(family)];
}

std::optional<WeatherModelFamily> weatherModelFamilyFromRawValue(std::string_view text)
{
    // The elements are the texts themselves, so no column is named here.
    return caseFromRawValue<WeatherModelFamily>(kFamilyRawValues, text);
}

std::string_view APIKeyCheckStatus::label() const
{
    switch (kind) {
    case Case::notChecked:
        return "Not checked";
    case Case::missing:
        return "Missing";
    case Case::checking:
        return "Checking";
    case Case::valid:
        return "Working";
    case Case::invalid:
        return "Not working";
    }
    // Reached only if kind holds a value outside the listed cases. With no default label, a
    // compiler can warn when a new case is not handled.
    return "Not checked";
}

std::optional<std::string> APIKeyCheckStatus::detail(const std::function<std::string(Date)>& shortTime) const
{
    switch (kind) {
    case Case::missing:
        return "Enter an API key.";
    case Case::valid:
        // shortTime is called in this case alone. Without a checkedAt it formats a default Date,
        // so the line is still produced.
        return "Checked " + shortTime(checkedAt.value_or(Date {}));
    case Case::invalid:
        return message;
    case Case::notChecked:
    case Case::checking:
        break;
    }
    return std::nullopt;
}

} // namespace tallyvane
