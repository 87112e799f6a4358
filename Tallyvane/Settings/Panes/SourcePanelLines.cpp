/*
 * Turns weather data the app already holds into the text lines of three information panels. Each
 * public struct runs one builder in its constructor and keeps the result, so its lines are a
 * snapshot: a change in the model shows only once a new struct is built. Every builder has a
 * branch for absent data that gives a sentence instead of figures, and single missing figures
 * become a dash through figureOr().
 */
#include "Tallyvane/Settings/Panes/SourcePanelLines.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

namespace {

using Style = PanelLine::Style;

constexpr const char* kNoaaAviationWeather = "https://aviationweather.gov/data/api/";
constexpr const char* kOpenMeteo = "https://open-meteo.com/";
constexpr const char* kCopernicusAtmosphere = "https://atmosphere.copernicus.eu/";

// A figure of `pattern` (one decimal field), or "—" for a missing or non-finite value.
std::string figureOr(const char* pattern, std::optional<double> value)
{
    // The dash replaces the whole pattern, unit included: a missing pressure with "{:.0f} hPa"
    // reads "—", not "— hPa".
    if (!value || !std::isfinite(*value))
        return "\u2014";
    // The pattern is known only at run time, so the compiler cannot check it; one that does not
    // fit a double throws here.
    return fmt::format(fmt::runtime(pattern), *value);
}

std::string kilometres(const char* pattern, double metres)
{
    // 12345 metres with "{:.1f}" gives "12.3". Any unit has to be in the pattern or be added by
    // the caller.
    return figureOr(pattern, metres / 1000);
}

std::string attributionText(WeatherSource source)
{
    return source == WeatherSource::weatherAPI ? "Powered by WeatherAPI.com" : "Source and attribution";
}

std::vector<PanelLine> sourceLines(const AppModel& model, WeatherSource which, const ModelTimeFormat& format)
{
    std::vector<PanelLine> lines { { std::string(modelDescription(which)), Style::secondary } };
    const auto& state = model.state();
    const SourceForecast* forecast = nullptr;
    for (const auto& candidate : state.forecasts)
        if (candidate.source == which) {
            // Points into the model's own list, so it is good only while that list stays
            // unchanged; it is used no further than this function. Later forecasts of the same
            // source are ignored.
            forecast = &candidate;
            break;
        }
    if (forecast) {
        // The issue time is optional and reads "not reported" when absent, while the fetch time is
        // always shown.
        lines.push_back({ "Fetched " + format.abbreviatedDateTime(forecast->fetchedAt) + " \u00B7 Issued "
            + (forecast->issuedAt ? format.abbreviatedDateTime(*forecast->issuedAt) : std::string("not reported")) });
        if (forecast->coverage)
            lines.push_back({ *forecast->coverage, Style::secondary });
        if (forecast->station) {
            // Works on a copy because the distance is appended: 2540 metres adds " · 2.5 km from
            // location". Without a distance the station's name stands alone.
            auto station = *forecast->station;
            if (forecast->stationDistanceMetres)
                station += " \u00B7 " + kilometres("{:.1f}", *forecast->stationDistanceMetres) + " km from location";
            lines.push_back({ std::move(station) });
        }
    } else if (model.deployedWeatherSources().contains(which)) {
        // The source is in use but has no forecast in the list. A source that is not deployed gets
        // the sentence below instead, so the two cases can be told apart.
        lines.push_back({ "No current forecast returned for this location.", Style::secondary });
    } else {
        lines.push_back({ "Not enabled in this build. The other sources continue automatically.", Style::secondary });
    }
    // The problem is looked up whether or not there is a forecast, so a forecast and a problem can
    // be listed together.
    if (const auto issue = state.weatherIssues.find(std::string(rawValue(which))); issue != state.weatherIssues.end())
        lines.push_back({ issue->second, Style::secondary });
    // The marked link needs the Apple source, a forecast and the attribution that came with it, as
    // its address is taken from there. In every other case, Apple without a forecast included, the
    // source's fixed legal address is used. Either way exactly one link closes the list.
    if (which == WeatherSource::apple && forecast && forecast->providerAttribution)
        lines.push_back({ "Data sources", Style::markedLink, forecast->providerAttribution->legalURL });
    else
        lines.push_back({ attributionText(which), Style::link, std::string(legalURL(which)) });
    return lines;
}

std::vector<PanelLine> airportLines(const AppModel& model, Date now, const ModelTimeFormat& format)
{
    const auto& state = model.state();
    // A stale observation is treated like none at all, so old measurements are never listed. The
    // single line then holds the model's message, or a fixed sentence when airport observations
    // are off.
    if (!state.airportObservation || !state.airportObservation->isFresh(now)) {
        return { { model.airportEnabled() ? state.airportMessage : std::string("Airport observations are off."),
            Style::secondary } };
    }
    // A station 8400 metres away reads "8.4 km from selected location". The units are inside the
    // patterns here, so a wind that is missing reads "Wind —".
    const auto& station = *state.airportObservation;
    std::vector<PanelLine> lines {
        { station.stationName + " \u00B7 " + station.stationID, Style::title },
        { kilometres("{:.1f} km from selected location", station.distanceMetres) + " \u00B7 Observed "
            + format.abbreviatedDateTime(station.observedAt) },
        { model.temperatureText(station.temperatureC) + " \u00B7 Wind " + figureOr("{:.1f} km/h", station.windKph)
            + " \u00B7 QNH " + figureOr("{:.0f} hPa", station.altimeterHpa) },
    };
    if (station.rawReport)
        lines.push_back({ *station.rawReport, Style::report });
    lines.push_back({ "Measured at the airport. These observations are separate from the forecast and its agreement "
                      "calculation.",
        Style::secondary });
    lines.push_back({ "NOAA Aviation Weather", Style::link, kNoaaAviationWeather });
    return lines;
}

std::vector<PanelLine> airQualityLines(
    const std::optional<AirQualityReading>& reading, const std::string& message, const ModelTimeFormat& format)
{
    std::vector<PanelLine> lines {
        { "Open-Meteo \u00B7 Copernicus CAMS", Style::title },
        { "US AQI \u00B7 estimated (0\u2013500), as calculated by Open-Meteo from Copernicus CAMS air-quality "
          "forecasts. Regional modelled air quality, not a local monitoring station. The app does not calculate or "
          "adjust the index.",
            Style::secondary },
    };
    // A reading alone is not enough: without the reported index the caller's message is shown. The
    // lines before and after this branch are the same in both cases.
    if (reading && reading->reportedUSAirQuality) {
        lines.push_back(
            { "Model data " + (reading->validAt ? format.abbreviatedDateTime(*reading->validAt) : std::string("\u2014"))
                + " \u00B7 Retrieved " + format.abbreviatedDateTime(reading->fetchedAt) });
        // The coordinates are those of the model's grid point, rounded to two decimals, so 52.5234
        // reads "52.52°".
        const auto& index = *reading->reportedUSAirQuality;
        lines.push_back({ "Model grid point: " + figureOr("{:.2f}", index.gridLatitude) + "\u00B0, "
            + figureOr("{:.2f}", index.gridLongitude) + "\u00B0" });
    } else {
        lines.push_back({ message, Style::secondary });
    }
    lines.push_back({ "Refreshes automatically about once an hour while Weather collection is on. No user account or "
                      "API key is needed. A model-run timestamp is not supplied. Missing or outdated readings are "
                      "unavailable rather than zero.",
        Style::secondary });
    lines.push_back({ "Provider AQI methods can differ from official station readings; the app displays Open-Meteo's "
                      "reported number unchanged.",
        Style::secondary });
    lines.push_back({ "Air quality data by Open-Meteo.com (CC BY 4.0)", Style::link, kOpenMeteo });
    lines.push_back({ "Copernicus CAMS", Style::link, kCopernicusAtmosphere });
    lines.push_back({ "Neither the European Commission nor ECMWF is responsible for any use of the Copernicus "
                      "information contained here.",
        Style::secondary });
    return lines;
}

} // namespace

WeatherSourceInformation::WeatherSourceInformation(
    const AppModel& model, WeatherSource source, const ModelTimeFormat& format)
    : lines(sourceLines(model, source, format))
{
}

// `now` comes from the caller and is what freshness is measured against; no clock is read here.
AirportObservationDiagnostics::AirportObservationDiagnostics(
    const AppModel& model, Date now, const ModelTimeFormat& format)
    : lines(airportLines(model, now, format))
{
}

// Takes the reading and message directly instead of the model, so the caller decides which reading
// is described.
AirQualitySourceInformation::AirQualitySourceInformation(
    const std::optional<AirQualityReading>& reading, const std::string& message, const ModelTimeFormat& format)
    : lines(airQualityLines(reading, message, format))
{
}

} // namespace tallyvane
