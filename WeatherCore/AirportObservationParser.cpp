/*
 * Turns a place into bounding-box request URLs, and the JSON body that comes back into one airport
 * report. validate and parse share readRows, so both put a body through the same checks. parse
 * hands each row to observation, which gives a usable report or drops the row, then keeps the
 * newest report per station and picks the nearest station from those. Nothing is remembered
 * between calls; the caller passes in the current time and the fetch time.
 */
#include "WeatherCore/AirportObservationParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

#include <fmt/format.h>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::AirportObservationParser {

namespace {
using nlohmann::json;
using WeatherParser::lenientNumber;
using WeatherParser::member;

// In degrees of latitude: 0.47 is about 52.3 km, so north and south the box still covers 50 km
// after requestURLs has shifted its centre by up to 0.005° (about 0.6 km).
constexpr double kBoxHalfHeight = 0.47;
constexpr double kMaxAheadSeconds = 300;
constexpr std::size_t kMaxCloudLayers = 8;
constexpr std::size_t kMaxNameCharacters = 160;
constexpr std::size_t kMaxReportCharacters = 1024;
constexpr double kKnotsToKph = 1.852;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// The first `count` characters of UTF-8 text; a continuation byte never starts a character.
std::string prefixCharacters(const std::string& text, std::size_t count)
{
    // The cut falls where the next character begins, so a multi-byte character is kept whole or
    // left out. With a count of 3, "Zürich" gives "Zür", which is four bytes.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == count)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

std::optional<std::string> cutText(const json* value, std::size_t count)
{
    const auto text = WeatherParser::text(value);
    return text ? std::optional(prefixCharacters(*text, count)) : std::nullopt;
}

bool isStationIdentifier(const std::string& text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The field may hold text such as "10+" or a plain number. A number is written out as text so that
// observation can parse both forms in the same way; other JSON types give no value.
std::optional<std::string> visibilityText(const json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    if (!value->is_number())
        return std::nullopt;
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value->get<double>());
    return error == std::errc() ? std::optional<std::string>(std::string(buffer, end)) : std::nullopt;
}

// Few clouds at 2500 and broken at 8000 become "FEW 2500 ft AGL · BKN 8000 ft AGL". A layer with
// an unknown cover is skipped but still counts towards the eight that are looked at, and a layer
// without a usable base shows its cover alone.
std::optional<std::string> clouds(const json* value)
{
    const json* layers = WeatherParser::arrayOfObjects(value);
    if (!layers)
        return std::nullopt;
    static const std::vector<std::string> kCovers { "CLR", "SKC", "CAVOK", "FEW", "SCT", "BKN", "OVC", "OVX" };
    std::string joined;
    const std::size_t count = std::min(layers->size(), kMaxCloudLayers);
    for (std::size_t i = 0; i < count; ++i) {
        const json& layer = (*layers)[i];
        const auto cover = WeatherParser::text(member(&layer, "cover"));
        if (!cover || std::find(kCovers.begin(), kCovers.end(), *cover) == kCovers.end())
            continue;
        std::string text = *cover;
        if (const auto base = lenientNumber(member(&layer, "base"), 0, 100'000))
            text += fmt::format(" {:.0f} ft AGL", *base);
        joined += joined.empty() ? text : " \u00B7 " + text;
    }
    return joined.empty() ? std::nullopt : std::optional(joined);
}

std::string bboxText(double south, double west, double north, double east)
{
    return fmt::format("{:.3f},{:.3f},{:.3f},{:.3f}", south, west, north, east);
}

void requireValidPlace(double latitude, double longitude)
{
    if (!Place::isValidCoordinate(latitude, longitude))
        throw MeterError::invalid("airport location");
}

json readRows(std::string_view body)
{
    json document = parseGuarded(body);
    if (!WeatherParser::arrayOfObjects(&document) || document.size() > kMaxRows)
        throw MeterError::invalid("airport observations");
    return document;
}
} // namespace

std::vector<std::string> requestURLs(double latitude, double longitude, std::string_view host)
{
    requireValidPlace(latitude, longitude);
    // Rounding gives places close together the same URL, and so the same cache key: 52.5163 and
    // 52.5212 both become 52.52.
    const double lat2 = std::round(latitude * 100) / 100;
    const double lon2 = std::round(longitude * 100) / 100;
    const double c = std::cos(radians(lat2));
    // A degree of longitude shrinks with the cosine of the latitude, so the box widens to cover
    // the same ground: at 60° the half width is 0.47 / 0.5 = 0.94°. Within about 0.11° of a pole
    // the cosine is below 0.002 and the box takes in all longitudes, which also avoids dividing by
    // nearly zero.
    const double halfWidth = c >= 0.002 ? std::min(kBoxHalfHeight / c, 180.0) : 180.0;
    const double west = lon2 - halfWidth;
    const double east = lon2 + halfWidth;
    std::vector<std::pair<double, double>> spans;
    // A box across the 180° meridian is split so that both parts stay within -180 to 180.
    // Longitude 179.8 with a half width of 0.94 gives 178.86 to 180 and -180 to -179.26.
    if (west < -180)
        spans = { { -180, east }, { west + 360, 180 } };
    else if (east > 180)
        spans = { { west, 180 }, { -180, east - 360 } };
    else
        spans = { { west, east } };
    const double south = std::max(lat2 - kBoxHalfHeight, -90.0);
    const double north = std::min(lat2 + kBoxHalfHeight, 90.0);
    std::vector<std::string> urls;
    for (const auto& [lo, hi] : spans)
        urls.push_back(
            fmt::format("https://{}/api/data/metar?bbox={}&format=json&hours=2", host, bboxText(south, lo, north, hi)));
    return urls;
}

void validate(std::string_view body)
{
    readRows(body);
}

// The order matters: required fields are checked first and end the row when they fail, while an
// optional field that is missing or out of range is merely left empty.
std::optional<AirportObservation> observation(const json& row, const Place& place, Date fetchedAt, Date now)
{
    const auto station = WeatherParser::text(member(&row, "icaoId"));
    if (!station || !isStationIdentifier(*station))
        return std::nullopt;
    const auto latitude = lenientNumber(member(&row, "lat"), -90, 90);
    const auto longitude = lenientNumber(member(&row, "lon"), -180, 180);
    if (!latitude || !longitude)
        return std::nullopt;
    // The upper bound lets a station clock run up to five minutes ahead, the same allowance that
    // isFresh documents.
    const auto observedSeconds = lenientNumber(member(&row, "obsTime"), 0, unixSeconds(now) + kMaxAheadSeconds);
    const auto temperature = lenientNumber(member(&row, "temp"), -90, 65);
    if (!observedSeconds || !temperature)
        return std::nullopt;
    AirportObservation result;
    // isFresh judges age and distance, so both must be set before it is called; a distance left at
    // its default of 0 would let a far station through.
    result.observedAt = dateFromUnixSeconds(*observedSeconds);
    result.distanceMetres = distanceMetres(*latitude, *longitude, place.latitude, place.longitude);
    if (!result.isFresh(now))
        return std::nullopt;
    result.stationID = *station;
    result.stationName = cutText(member(&row, "name"), kMaxNameCharacters).value_or(*station);
    result.latitude = *latitude;
    result.longitude = *longitude;
    result.elevationMetres = lenientNumber(member(&row, "elev"), -500, 9000);
    result.fetchedAt = fetchedAt;
    result.temperatureC = *temperature;
    result.dewPointC = lenientNumber(member(&row, "dewp"), -100, 65);
    // The limits apply to knots, before the conversion: a reported 20 is stored as 37.04 km/h.
    if (const auto speed = lenientNumber(member(&row, "wspd"), 0, 250))
        result.windKph = *speed * kKnotsToKph;
    if (const auto gust = lenientNumber(member(&row, "wgst"), 0, 300))
        result.gustKph = *gust * kKnotsToKph;
    // The same field holds either degrees or the word VRB. For VRB the direction stays empty and
    // only the flag is set.
    result.windDirection = lenientNumber(member(&row, "wdir"), 0, 360);
    result.variableWind = WeatherParser::text(member(&row, "wdir")) == "VRB";
    result.altimeterHpa = lenientNumber(member(&row, "altim"), 800, 1100);
    if (const auto visibility = visibilityText(member(&row, "visib"))) {
        // "10+" is stored as 10 miles with the lower-bound flag set; the plus sign has to go
        // before the number can be parsed.
        std::string digits = *visibility;
        std::erase(digits, '+');
        const auto miles = WeatherParser::decimalText(digits);
        if (miles && *miles >= 0 && *miles <= 200)
            result.visibilityMiles = miles;
        result.visibilityIsLowerBound = visibility->ends_with('+');
    }
    result.clouds = clouds(member(&row, "clouds"));
    result.weather = cutText(member(&row, "wxString"), kMaxNameCharacters);
    result.rawReport = cutText(member(&row, "rawOb"), kMaxReportCharacters);
    return result;
}

std::optional<AirportObservation> parse(std::string_view body, const Place& place, Date fetchedAt, Date now)
{
    requireValidPlace(place.latitude, place.longitude);
    const json rows = readRows(body);
    // Newest report per station, stations kept in the order they first appear.
    std::vector<AirportObservation> latest;
    std::map<std::string, std::size_t> indexOfStation;
    for (const json& row : rows) {
        auto found = observation(row, place, fetchedAt, now);
        if (!found)
            continue;
        // latest.size() is the index the report will get if its station is new. For a known
        // station emplace changes nothing and returns the earlier index, and a report with an
        // equal time does not replace the one already held.
        const auto [it, inserted] = indexOfStation.emplace(found->stationID, latest.size());
        if (inserted)
            latest.push_back(std::move(*found));
        else if (found->observedAt > latest[it->second].observedAt)
            latest[it->second] = std::move(*found);
    }
    std::optional<AirportObservation> nearest;
    for (auto& candidate : latest) {
        // The comparison is strict, so of two stations at the same distance the one that appeared
        // first wins. With no usable row the result stays empty.
        if (!nearest || candidate.distanceMetres < nearest->distanceMetres)
            nearest = std::move(candidate);
    }
    return nearest;
}

double distanceMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double phi1 = radians(latitude1);
    const double phi2 = radians(latitude2);
    const double dPhi = phi2 - phi1;
    const double dLambda = radians(longitude2 - longitude1);
    const double h
        = std::pow(std::sin(dPhi / 2), 2) + std::cos(phi1) * std::cos(phi2) * std::pow(std::sin(dLambda / 2), 2);
    // The factor is the sphere's diameter because atan2 yields half the central angle. Rounding
    // can push h slightly past 1, and max keeps a negative number out of the square root. Equal
    // points give 0, opposite ones about 20,015 km.
    return 12'742'000 * std::atan2(std::sqrt(std::max(h, 0.0)), std::sqrt(std::max(1 - h, 0.0)));
}

} // namespace tallyvane::AirportObservationParser
