/*
 * Fetches the Bright Sky forecast and, when some of its hours lack a rain chance, fills them from
 * a DWD station file. The first attempt must succeed for anything to be added. The second is
 * optional, and its outcome is not checked. Both fetches share the run's stop token, and one local
 * forecast carries the data from the first step through the second into the result.
 */
#include "MeterCore/MeterError.h"
#include "WeatherCore/DWDProbabilityParser.h"
#include "WeatherCore/WeatherFetch.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"

namespace tallyvane {

namespace {
constexpr double kBrightSkyTimeToLive = 1'800;
constexpr double kStationFileTimeToLive = 3'600;

// A forecast with no points lacks nothing by this test, so it never leads to a station file
// request.
bool lacksRainChance(const SourceForecast& forecast)
{
    for (const auto& point : forecast.points) {
        if (!point.rainChance)
            return true;
    }
    return false;
}

std::string stationFileURL(const std::string& host, const std::string& station)
{
    return "https://" + host + "/weather/local_forecasts/mos/MOSMIX_L/single_stations/" + station
        + "/kml/MOSMIX_L_LATEST_" + station + ".kmz";
}
} // namespace

// Bright Sky, then the DWD station file's precipitation probabilities for the hours it left
// without one. A failing station file costs only the probabilities, under "dwdProbability".
void WeatherFetch::brightSky(WeatherResult& result) const
{
    if (!requested(WeatherSource::brightSky))
        return;
    const auto& services = m_client.configuration();
    SourceForecast forecast;
    const bool parsed = attempt(result, "brightSky", [&] {
        const auto answer = m_client.get(
            WeatherRequests::brightSkyURL(m_place.latitude, m_place.longitude, m_client.clock().now(), services),
            { services.brightSkyHost }, false,
            [](std::string_view body, Date receivedAt) { WeatherParser::brightSky(body, receivedAt); },
            kBrightSkyTimeToLive, m_stop);
        // The callback above discards what it parses, so the body is parsed again here to keep the
        // forecast.
        forecast = WeatherParser::brightSky(answer.body, answer.receivedAt);
    });
    if (!parsed)
        return;

    const auto station = forecast.probabilityStationID;
    // The station is tested for presence before it is dereferenced, and its form is checked before
    // it becomes part of a URL path.
    if (!lacksRainChance(forecast) || !station || !DWDProbabilityParser::isStationID(*station)) {
        result.forecasts.push_back(std::move(forecast));
        return;
    }
    attempt(
        result, "dwdProbability",
        [&] {
            const auto answer = m_client.get(
                stationFileURL(services.dwdOpenDataHost, *station), { services.dwdOpenDataHost }, false,
                [&](std::string_view body, Date) { DWDProbabilityParser::parse(body, *station); },
                kStationFileTimeToLive, m_stop);
            // The assignment comes last, so a download or parse that throws leaves the Bright Sky
            // forecast as it was for the push below.
            forecast = DWDProbabilityParser::parse(answer.body, *station).apply(forecast);
        },
        "DWD probability update: ");
    result.forecasts.push_back(std::move(forecast));
}

} // namespace tallyvane
