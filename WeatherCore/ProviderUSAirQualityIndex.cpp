/*
 * Checks, labels and stores a US air-quality index stated by a service. Reading from JSON demands
 * the members but not sensible values, so isConsistent has to be asked before a loaded index is
 * relied on. The source string selects the provider's name and address.
 */
#include "WeatherCore/ProviderUSAirQualityIndex.h"

#include <cmath>

#include "MeterCore/Calendar.h"
#include "MeterCore/JsonFields.h"
#include "WeatherCore/USAirQualityEstimate.h"

namespace tallyvane {

using namespace json_fields;

namespace {
bool isZoneCharacter(char c)
{
    // Explicit ASCII ranges, so the result does not depend on the locale.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+'
        || c == '-';
}
} // namespace

bool isPlausibleTimeZoneName(std::string_view name)
{
    if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/')
        return false;
    char previous = '/';
    for (const char c : name) {
        // A slash may not follow another: "Etc/GMT+5" passes, "Etc//GMT" fails.
        if (c == '/' ? previous == '/' : !isZoneCharacter(c))
            return false;
        previous = c;
    }
    return true;
}

std::string_view ProviderUSAirQualityIndex::category() const
{
    return usAirQualityCategory(value);
}

bool ProviderUSAirQualityIndex::isConsistent(Date validAt, Date now) const
{
    if (source != "weathermetro" && source != "open-meteo")
        return false;
    if (value < 0 || value > 500)
        return false;
    // The order matters: the zone lookup only ever sees a name that passed the plausibility check.
    if (!isPlausibleTimeZoneName(timezone) || !Calendar::named(timezone))
        return false;
    // The finite test is needed because NaN > 90 is false and would slip through the range test.
    if (!std::isfinite(gridLatitude) || std::fabs(gridLatitude) > 90 || !std::isfinite(gridLongitude)
        || std::fabs(gridLongitude) > 180)
        return false;
    // Exactly 7,200 seconds still passes; a validAt later than now fails.
    return validAt <= now && (now - validAt).count() <= 7200;
}

std::string_view ProviderUSAirQualityIndex::providerName() const
{
    // Any source other than "open-meteo" gets the second name, here and in providerURL, so an
    // unknown source is not noticed.
    return source == "open-meteo" ? "Open-Meteo" : "WeatherMetro";
}

std::string_view ProviderUSAirQualityIndex::providerURL() const
{
    return source == "open-meteo" ? "https://open-meteo.com/" : "https://weathermetro.com/";
}

void to_json(nlohmann::json& j, const ProviderUSAirQualityIndex& index)
{
    j = { { "source", index.source }, { "value", index.value }, { "timezone", index.timezone },
        { "gridLatitude", index.gridLatitude }, { "gridLongitude", index.gridLongitude } };
}

void from_json(const nlohmann::json& j, ProviderUSAirQualityIndex& index)
{
    // Ranges are not checked here: a stored value of 900 loads and is refused only by
    // isConsistent.
    index.source = required<std::string>(j, "source");
    index.value = required<std::int64_t>(j, "value");
    index.timezone = required<std::string>(j, "timezone");
    index.gridLatitude = required<double>(j, "gridLatitude");
    index.gridLongitude = required<double>(j, "gridLongitude");
}

} // namespace tallyvane
