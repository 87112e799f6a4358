/*
 * Answers questions about a forecast source from one constant table. Accessors go through info,
 * which uses the enumerator's number as row index, while lookup by raw text scans the rows. The
 * set of automatic sources is derived from the same table's flags, so it cannot disagree with
 * isAutomatic. In JSON a source is its raw text. A new source needs an enumerator, a row at the
 * same position and a place in kAllWeatherSources.
 */
#include "WeatherCore/WeatherSource.h"

#include "MeterCore/JsonFields.h"

namespace tallyvane {

namespace {
// The source field serves the scans, which have no enumerator to start from; info relies on
// position alone.
struct SourceInfo {
    WeatherSource source;
    std::string_view raw;
    std::string_view displayName;
    std::string_view model;
    std::string_view legalURL;
    bool automatic;
    double freshnessSeconds;
};

// Row order must equal the declaration order of WeatherSource. A forgotten row still compiles: the
// rows after the gap move up, and the last becomes a zeroed one that reads as metNorway with empty
// texts. Freshness is in seconds, so 10'800 is three hours, 43'200 twelve and 86'400 a day.
constexpr std::array<SourceInfo, 10> kSourceInfo { {
    { WeatherSource::metNorway, "metNorway", "MET Norway", "ECMWF / regional MET models",
        "https://api.met.no/doc/License", true, 10'800 },
    { WeatherSource::brightSky, "brightSky", "DWD \u00B7 Bright Sky", "DWD MOSMIX \u00B7 ICON + IFS",
        "https://brightsky.dev/", true, 10'800 },
    { WeatherSource::nws, "nws", "US National Weather Service", "NWS forecaster blend", "https://www.weather.gov/",
        true, 10'800 },
    { WeatherSource::gdps, "gdps", "ECCC \u00B7 GDPS", "GEM / GEML \u00B7 global deterministic forecast",
        "https://eccc-msc.github.io/open-data/licence/readme_en/", false, 86'400 },
    { WeatherSource::gfs, "gfs", "NOAA \u00B7 GFS", "NOAA GFS \u00B7 global deterministic forecast",
        "https://www.weather.gov/disclaimer", true, 43'200 },
    { WeatherSource::apple, "apple", "Apple Weather", "Apple blended forecast",
        "https://developer.apple.com/weatherkit/data-source-attribution/", false, 10'800 },
    { WeatherSource::weatherAPI, "weatherAPI", "WeatherAPI.com",
        "WeatherAPI blended forecast \u00B7 shared global model inputs", "https://www.weatherapi.com/", false, 10'800 },
    { WeatherSource::pirateWeather, "pirateWeather", "Pirate Weather", "NOAA models (GFS, HRRR, NBM) \u00B7 ECMWF",
        "https://pirateweather.net/", false, 10'800 },
    { WeatherSource::visualCrossing, "visualCrossing", "Visual Crossing", "Visual Crossing blended model forecast",
        "https://www.visualcrossing.com/", false, 10'800 },
    { WeatherSource::openMeteo, "openMeteo", "Open-Meteo",
        "Best match of national models (ICON, GFS, ECMWF and others)", "https://open-meteo.com/", true, 10'800 },
} };

const SourceInfo& info(WeatherSource source)
{
    // The index is not checked, so source must be a declared enumerator.
    return kSourceInfo[static_cast<std::size_t>(source)];
}
} // namespace

std::string_view rawValue(WeatherSource source)
{
    return info(source).raw;
}
std::string_view displayName(WeatherSource source)
{
    return info(source).displayName;
}
std::string_view modelDescription(WeatherSource source)
{
    return info(source).model;
}
std::string_view legalURL(WeatherSource source)
{
    return info(source).legalURL;
}
bool isAutomatic(WeatherSource source)
{
    return info(source).automatic;
}
Seconds freshnessWindow(WeatherSource source)
{
    return Seconds(info(source).freshnessSeconds);
}

std::optional<WeatherSource> weatherSourceFromRawValue(std::string_view text)
{
    for (const auto& entry : kSourceInfo) {
        if (entry.raw == text)
            return entry.source;
    }
    return std::nullopt;
}

const std::set<WeatherSource>& automaticWeatherSources()
{
    // Built on the first call and kept for the rest of the run, so callers may hold on to the
    // reference.
    static const std::set<WeatherSource> automatic = [] {
        std::set<WeatherSource> sources;
        for (const auto& entry : kSourceInfo) {
            if (entry.automatic)
                sources.insert(entry.source);
        }
        return sources;
    }();
    return automatic;
}

void to_json(nlohmann::json& j, WeatherSource source)
{
    j = rawValue(source);
}

void from_json(const nlohmann::json& j, WeatherSource& source)
{
    // Unknown text is an error, not a default source. The output is assigned last and keeps its
    // value when the read fails.
    const auto found = weatherSourceFromRawValue(json_fields::strictGet<std::string>(j));
    if (!found)
        json_fields::fail(j, "unknown weather source");
    source = *found;
}

} // namespace tallyvane
