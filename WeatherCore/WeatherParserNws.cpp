/*
 * Reads two kinds of National Weather Service body: forecast periods and public alerts. nws and
 * nwsAlerts unwrap the list and pass each element to nwsPeriod or nwsAlert, which return nullopt
 * for an element to be left out. A forecast without a single usable period is an error, whereas an
 * alert list may end up empty. Wind comes as prose and is reduced to one figure in km/h.
 */
#include <charconv>

#include "MeterCore/MeterError.h"
#include "MeterCore/Utf8Text.h"
#include "WeatherCore/URLParts.h"
#include "WeatherCore/WeatherBlend.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::WeatherParser {

namespace {

constexpr double kKphPerMph = 1.609344;

// "10 to 15 mph" is 12.5 mph; a text without a readable number gives no wind.
std::optional<double> windKph(const std::string& text)
{
    std::vector<double> values;
    // A run must be consumed whole to count: "1.2.3" stops after "1.2", and "½" or a lone full
    // stop does not read at all, so such runs are dropped.
    for (const std::string& run : numbers(text)) {
        double value = 0;
        const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value);
        if (error == std::errc() && end == run.data() + run.size())
            values.push_back(value);
    }
    const auto median = WeatherBlend::median(std::move(values));
    if (!median)
        return std::nullopt;
    // "10 to 15 mph" gives 10 and 15, median 12.5, and 12.5 * 1.609344 = 20.1168 km/h. A text
    // without "mph" has its figure taken as km/h already.
    return text.find("mph") != std::string::npos ? *median * kKphPerMph : *median;
}

std::string joinedSummary(const json* properties)
{
    std::string summary;
    bool first = true;
    // Description comes before instruction, with a blank line between them when both are present;
    // a missing one adds no separator.
    for (const char* key : { "description", "instruction" }) {
        if (const auto part = text(member(properties, key))) {
            summary += (first ? "" : "\n\n") + *part;
            first = false;
        }
    }
    return summary;
}

std::string lowerCase(std::string text)
{
    // Changes ASCII letters only, so the result does not depend on the locale and the bytes of
    // multi-byte UTF-8 characters stay intact.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

std::optional<ForecastPoint> nwsPeriod(const json& period)
{
    const auto time = WeatherParser::time(member(&period, "startTime"));
    auto temperature = plainNumber(member(&period, "temperature"));
    if (!time || !temperature)
        return std::nullopt;
    // 50 F becomes (50 - 32) * 5 / 9 = 10 C. A unit other than "F", or none, leaves the number as
    // Celsius.
    if (text(member(&period, "temperatureUnit")) == "F")
        temperature = (*temperature - 32) * 5 / 9;

    ForecastPoint point { *time, *temperature };
    point.windKph = windKph(text(member(&period, "windSpeed")).value_or(""));
    point.rainChance = plainNumber(member(object(member(&period, "probabilityOfPrecipitation")), "value"));
    point.condition = text(member(&period, "shortForecast")).value_or("Unknown");
    return point;
}

SourceForecast nws(std::string_view body, Date fetchedAt)
{
    const json document = topLevelObject(body);
    const json* properties = object(member(&document, "properties"));
    const json* periods = arrayOfObjects(member(properties, "periods"));
    if (!periods)
        throw MeterError::invalid("NWS periods");

    SourceForecast forecast;
    forecast.source = WeatherSource::nws;
    forecast.fetchedAt = fetchedAt;
    for (const json& period : *periods) {
        if (auto point = nwsPeriod(period))
            forecast.points.push_back(std::move(*point));
    }
    if (forecast.points.empty())
        throw MeterError::invalid("NWS forecast empty");
    forecast.issuedAt = time(member(properties, "updated"));
    return forecast;
}

std::optional<std::string> nwsAlertURL(std::string_view url, const std::string& nwsHost)
{
    const auto parts = URLParts::parse(url);
    // Compares the parsed host for equality, so an address whose host merely begins with or
    // contains nwsHost is turned down.
    if (!parts || parts->scheme != "https" || parts->host != nwsHost)
        return std::nullopt;
    return std::string(url);
}

std::optional<PublicWeatherAlert> nwsAlert(const json& feature, Date now, const std::string& nwsHost)
{
    const json* properties = object(member(&feature, "properties"));
    if (!properties || text(member(properties, "status")) != "Actual")
        return std::nullopt;
    auto title = text(member(properties, "headline"));
    // The event name stands in when the headline is absent, null or not a string.
    if (!title)
        title = text(member(properties, "event"));
    const auto effective = time(member(properties, "effective"));
    const auto expires = time(member(properties, "expires"));
    // An alert that expires exactly at now already counts as expired.
    if (!title || !effective || !expires || !(*expires > now))
        return std::nullopt;

    PublicWeatherAlert alert;
    alert.id = PublicWeatherAlert::newID();
    alert.title = Utf8Text::visibleControls(*title); // shown as a one-line heading
    alert.summary = joinedSummary(properties);
    alert.severity = lowerCase(text(member(properties, "severity")).value_or("minor"));
    alert.effective = *effective;
    alert.expires = *expires;
    // The feature's id doubles as the alert's link. If nwsAlertURL refuses it, the alert is kept
    // without a link.
    if (const auto id = text(member(&feature, "id")))
        alert.url = nwsAlertURL(*id, nwsHost);
    return alert;
}

std::vector<PublicWeatherAlert> nwsAlerts(std::string_view body, Date now, const std::string& nwsHost)
{
    const json document = topLevelObject(body);
    const json* features = arrayOfObjects(member(&document, "features"));
    // An empty features array passes and yields no alerts; a missing one, or one holding a
    // non-object, throws.
    if (!features)
        throw MeterError::invalid("NWS alerts");
    std::vector<PublicWeatherAlert> alerts;
    for (const json& feature : *features) {
        if (auto alert = nwsAlert(feature, now, nwsHost))
            alerts.push_back(std::move(*alert));
    }
    return alerts;
}

} // namespace tallyvane::WeatherParser
