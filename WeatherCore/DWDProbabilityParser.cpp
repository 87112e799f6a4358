/*
 * Turns a station's KMZ body into a map from hour to precipitation probability. The archive is
 * unpacked first, then XML events feed a collector that tracks the open elements and gathers
 * station, run time, time steps and values. Times and values arrive as separate lists and are
 * paired by index at the end, so both must keep their positions. A mismatch in station or list
 * length rejects the whole document, while a single unusable value just leaves its hour out.
 */
#include "WeatherCore/DWDProbabilityParser.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "MeterCore/Dates.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"
#include "WeatherCore/WeatherParserReading.h"
#include "WeatherCore/XmlEvents.h"

namespace tallyvane::DWDProbabilityParser {

namespace {
using WeatherParser::isSpace;

// What the KML says, gathered from the reader's events.
struct DWDXML {
    // Optional, so that a document without a station name cannot compare equal to the requested
    // one.
    std::optional<std::string> station; // the last "name" directly inside a "Placemark"
    std::optional<Date> issued;
    std::vector<Date> times;
    std::vector<std::optional<double>> values; // the last "wwP" value list
    std::vector<std::string> path;
    std::string text;
    std::optional<std::string> field; // elementName of the open "Forecast"

    // Clearing the text at each opening tag means that end() sees just the characters since the
    // latest tag, not those of a parent.
    void start(std::string_view name, const std::map<std::string, std::string>& attributes)
    {
        path.emplace_back(name);
        text.clear();
        if (name == "Forecast") {
            const auto found = attributes.find("elementName");
            field = found == attributes.end() ? std::nullopt : std::optional(found->second);
        }
    }

    void end(std::string_view name)
    {
        // This is a view into the text buffer, so the buffer may be cleared only after the
        // branches below have used it.
        const std::string_view value = Text::trimmed(text);
        // The closing element is still the last entry of the path, which puts its parent at size()
        // - 2.
        if (name == "name" && path.size() >= 2 && path[path.size() - 2] == "Placemark") {
            station = std::string(value);
        } else if (name == "IssueTime") {
            issued = Dates::parse(value);
        } else if (name == "TimeStep") {
            // A time that fails to parse is dropped, which shortens the list and can make the
            // length check in parseKML fail.
            if (const auto time = Dates::parse(value))
                times.push_back(*time);
        } else if (name == "value" && field == "wwP") {
            values = numbers(value);
        } else if (name == "Forecast") {
            field.reset();
        }
        if (!path.empty())
            path.pop_back();
        text.clear();
    }

    // Splits at whitespace and keeps a slot for each token, readable or not. If the middle one of
    // three tokens is no finite number, the result is value, nullopt, value, so the third still
    // belongs to the third time step.
    static std::vector<std::optional<double>> numbers(std::string_view list)
    {
        std::vector<std::optional<double>> result;
        while (!list.empty()) {
            const auto begin = std::find_if_not(list.begin(), list.end(), isSpace);
            const auto stop = std::find_if(begin, list.end(), isSpace);
            // Trailing whitespace leaves an empty range here, which must not add a slot.
            if (begin != stop) {
                const auto number = WeatherParser::decimalText(std::string_view(begin, stop));
                result.push_back(number && std::isfinite(*number) ? number : std::nullopt);
            }
            list.remove_prefix(static_cast<std::size_t>(stop - list.begin()));
        }
        return result;
    }
};
} // namespace

bool isStationID(std::string_view text)
{
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    });
}

DWDProbabilityForecast parse(std::string_view kmz, const std::string& station)
{
    // Checked before the archive is unpacked, so a malformed identifier costs no decompression.
    if (!isStationID(station))
        throw MeterError::invalid("DWD station");
    return parseKML(extractKML(kmz), station);
}

DWDProbabilityForecast parseKML(std::string_view kml, const std::string& station)
{
    // The DWD's files have no document type declaration: one is refused with the oversized file,
    // before the reader sees it (which refuses one in any other encoding, and any text but UTF-8:
    // the DWD declares ISO-8859-1 and writes ASCII).
    if (kml.size() > kMaxKMLBytes || kml.find("<!DOCTYPE") != std::string_view::npos)
        throw MeterError::invalid("DWD XML size");
    DWDXML document;
    const XmlEvents::Handler handler {
        [&](std::string_view name, const std::map<std::string, std::string>& attributes) {
            document.start(name, attributes);
        },
        [&](std::string_view name) { document.end(name); },
        [&](std::string_view text) { document.text.append(text); },
    };
    if (!XmlEvents::read(kml, handler) || document.station != station || !document.issued || document.times.empty()
        || document.times.size() != document.values.size())
        throw MeterError::invalid("DWD probability schema");

    DWDProbabilityForecast forecast { station, *document.issued, {} };
    for (std::size_t i = 0; i < document.times.size(); ++i) {
        const auto& value = document.values[i];
        // Both bounds count as valid: 0 is a real probability, not a missing one.
        if (value && *value >= 0 && *value <= 100)
            forecast.hourly.insert_or_assign(document.times[i] - Seconds(3600), *value);
    }
    if (forecast.hourly.empty())
        throw MeterError::unavailable("DWD has no hourly probabilities at this station.");
    return forecast;
}

} // namespace tallyvane::DWDProbabilityParser
