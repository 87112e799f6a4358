/*
 * Turns a stream of XML events into the model run and its valid times. The reader calls start,
 * characters and end on one shared Dimensions object, which remembers the open element and gathers
 * its text until the closing tag. Only after the whole document has been read does metadata()
 * judge what was gathered, and it either returns a complete result or throws.
 */
#include <algorithm>

#include "MeterCore/Dates.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/GDPSParser.h"
#include "WeatherCore/WeatherParserReading.h"
#include "WeatherCore/XmlEvents.h"
#include "MeterCore/Text.h"

namespace tallyvane::GDPSParser {

namespace {
// What the capabilities document says, gathered from the reader's events.
struct Dimensions {
    std::optional<Date> run;
    std::vector<Date> times;
    std::string dimension; // name of the open "Dimension", empty when none
    std::string text;
    std::vector<std::string> names;
    bool inName = false;

    void start(std::string_view element, const std::map<std::string, std::string>& attributes)
    {
        if (element == "Dimension") {
            const auto name = attributes.find("name");
            dimension = name == attributes.end() ? std::string() : name->second;
            text.clear();
            // The run is taken from the "default" attribute, not from the element's text. A
            // missing or unreadable default leaves it without a value, which metadata() refuses.
            if (dimension == "reference_time") {
                const auto fallback = attributes.find("default");
                run = fallback == attributes.end() ? std::nullopt : Dates::parse(fallback->second);
            }
        } else if (element == "Name") {
            inName = true;
            text.clear();
        }
    }

    void characters(std::string_view chunk)
    {
        // Text is appended because one element's text may arrive in several chunks. Outside a
        // named Dimension or a Name it is dropped.
        if (!dimension.empty() || inName)
            text.append(chunk);
    }

    void end(std::string_view element)
    {
        if (element == "Dimension") {
            if (dimension == "time")
                times = parseTimes(text);
            dimension.clear();
        } else if (element == "Name") {
            names.emplace_back(Text::trimmed(text));
            inName = false;
        }
    }

    static std::vector<Date> parseTimes(std::string_view list)
    {
        std::vector<Date> result;
        // Takes one item per pass: "a,b" gives "a", then "b" with no comma left, which empties the
        // list. Items that are no date are skipped without an error.
        while (!list.empty()) {
            const auto comma = list.find(',');
            if (const auto time = Dates::parse(Text::trimmed(list.substr(0, comma))))
                result.push_back(*time);
            list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        }
        return result;
    }
};
} // namespace

Metadata metadata(std::string_view body, Date now)
{
    constexpr double kLongestRunAge = 86'400;
    Dimensions dimensions;
    const XmlEvents::Handler handler {
        [&](std::string_view name, const std::map<std::string, std::string>& attributes) {
            dimensions.start(name, attributes);
        },
        [&](std::string_view name) { dimensions.end(name); },
        [&](std::string_view chunk) { dimensions.characters(chunk); },
    };
    const bool readable = XmlEvents::read(body, handler);
    const auto& names = dimensions.names;
    // The -1 makes a missing run fail the age test below as well. That test accepts an age from 0
    // up to but not including 86,400 s, so a run later than now is refused.
    const double age = dimensions.run ? (now - *dimensions.run).count() : -1;
    if (!readable || std::find(names.begin(), names.end(), "GDPS_15km_AirTemp_2m") == names.end() || !dimensions.run
        || !(age >= 0 && age < kLongestRunAge) || dimensions.times.empty())
        throw MeterError::invalid("GDPS run metadata");
    return Metadata { *dimensions.run, dimensions.times };
}

} // namespace tallyvane::GDPSParser
