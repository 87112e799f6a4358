/*
 * Builds the map server's request for one field and reads the single value out of its answer. Both
 * directions draw on one table of rules per field, which supplies the layer name, the unit
 * expected in the title and the plausible range. The reader trusts nothing about the answer's
 * identity: layer, place, unit, valid time and run must all match what the caller asked for before
 * the number is returned.
 */
#include "WeatherCore/GDPSParser.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "MeterCore/Calendar.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane {

namespace {
struct FieldRules {
    GDPSField field;
    std::string_view raw;
    std::string_view unitMarker; // in the feature's "title_en"
    double minimum;
    double maximum;
};

// The rows must stand in the order of the GDPSField enumerators, because rules() uses the
// enumerator's value as the index. A row out of place would give a field another field's layer and
// limits.
constexpr std::array<FieldRules, 8> kFields { {
    { GDPSField::temperature, "AirTemp_2m", "[\u00B0C]", -100, 70 },
    { GDPSField::dewPoint, "DewPoint_2m", "[\u00B0C]", -100, 70 },
    { GDPSField::humidity, "RelativeHumidity_2m", "[%]", 0, 100 },
    { GDPSField::pressure, "Pressure_MSL", "[Pa]", 80'000, 110'000 },
    { GDPSField::wind, "WindSpeed_10m", "[m/s]", 0, 150 },
    { GDPSField::direction, "WindDir_10m", "[deg true]", 0, 360 },
    { GDPSField::cloud, "TotalCloudCover", "[%]", 0, 100 },
    { GDPSField::rain, "Precip-Accum1h", "[mm]", 0, 1000 },
} };

const FieldRules& rules(GDPSField field)
{
    return kFields[static_cast<std::size_t>(field)];
}

// UTC text in whole seconds, as in 2024-05-01T06:00:00Z; a fraction of a second is cut off.
std::string isoText(Date date)
{
    const LocalDateTime t = Calendar::utc().local(date);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}Z", t.year, t.month, t.day, t.hour, t.minute,
        static_cast<int>(std::floor(t.second)));
}
} // namespace

std::string_view rawValue(GDPSField field)
{
    return rules(field).raw;
}

std::optional<GDPSField> gdpsFieldFromRawValue(std::string_view text)
{
    const auto found = std::find_if(kFields.begin(), kFields.end(), [&](const auto& f) { return f.raw == text; });
    return found == kFields.end() ? std::nullopt : std::optional(found->field);
}

std::string layer(GDPSField field)
{
    return "GDPS_15km_" + std::string(rawValue(field));
}

namespace GDPSParser {

std::string requestURL(
    GDPSField field, Date time, Date referenceTime, double latitude, double longitude, std::string_view host)
{
    constexpr double kHalfBox = 0.005;
    // Keeps the whole box on the globe: latitude 90 becomes 89.995, so the box runs from 89.99 to
    // 90. Longitude is held within 180 degrees in the same way.
    const double lat = std::clamp(latitude, -89.995, 89.995);
    const double lon = std::clamp(longitude, -179.995, 179.995);
    const std::string name = layer(field);
    // Latitude first, as WMS 1.3.0 orders the axes of EPSG:4326; items in byte order of their names.
    return fmt::format("https://{}/geomet?BBOX={:.5f},{:.5f},{:.5f},{:.5f}&CRS=EPSG:4326&DIM_REFERENCE_TIME={}"
                       "&FEATURE_COUNT=1&HEIGHT=10&I=5&INFO_FORMAT=application/json&J=5&LAYERS={}&QUERY_LAYERS={}"
                       "&REQUEST=GetFeatureInfo&SERVICE=WMS&STYLES=&TIME={}&VERSION=1.3.0&WIDTH=10",
        host, lat - kHalfBox, lon - kHalfBox, lat + kHalfBox, lon + kHalfBox, isoText(referenceTime), name, name,
        isoText(time));
}

double value(std::string_view body, GDPSField field, Date time, Date referenceTime, double latitude, double longitude)
{
    using nlohmann::json;
    using WeatherParser::member;
    // Largest distance in degrees, on each axis, between the place asked for and the point that
    // answered.
    constexpr double kLargestOffset = 0.076;
    const json document = parseGuarded(body);
    const auto refuse = [] { return MeterError::invalid("GDPS field, grid, units or forecast time"); };
    const FieldRules& rule = rules(field);

    const json* top = WeatherParser::object(&document);
    const json* features = WeatherParser::arrayOfObjects(member(top, "features"));
    // The null test on features comes before its size is read. Exactly one feature is accepted, in
    // line with the FEATURE_COUNT=1 of the request.
    if (WeatherParser::text(member(top, "type")) != "FeatureCollection"
        || WeatherParser::text(member(top, "layer")) != layer(field) || !features || features->size() != 1)
        throw refuse();
    const json& feature = features->front();

    const json* geometry = WeatherParser::object(member(&feature, "geometry"));
    const json* coordinates = member(geometry, "coordinates");
    if (WeatherParser::text(member(geometry, "type")) != "Point" || !coordinates || !coordinates->is_array()
        || coordinates->size() != 2 || !(*coordinates)[0].is_number() || !(*coordinates)[1].is_number())
        throw refuse();
    // GeoJSON puts longitude first, the reverse of the BBOX order in requestURL.
    const double pointLongitude = (*coordinates)[0].get<double>();
    const double pointLatitude = (*coordinates)[1].get<double>();
    // The second distance handles the 180 degree meridian: 179.98 and -179.99 differ by 359.97,
    // which becomes 0.03. The comparisons are written as a negated "within", so a NaN coordinate
    // is refused too.
    const double dLongitude = std::abs(pointLongitude - longitude);
    if (!(std::abs(pointLatitude - latitude) <= kLargestOffset
            && std::min(dLongitude, std::abs(dLongitude - 360)) <= kLargestOffset))
        throw refuse();

    const json* properties = WeatherParser::object(member(&feature, "properties"));
    const auto title = WeatherParser::text(member(properties, "title_en"));
    // Both times must equal the requested ones, so an answer for another hour or run is not taken
    // for this one. The unit marker is looked for anywhere in the title.
    if (!properties || WeatherParser::time(member(properties, "time")) != time
        || WeatherParser::time(member(properties, "dim_reference_time")) != referenceTime || !title
        || title->find(rule.unitMarker) == std::string::npos)
        throw refuse();
    const json* number = member(properties, "value");
    if (!number || !number->is_number())
        throw refuse();
    const double result = number->get<double>();
    // Both limits are inclusive, and the value is returned without conversion.
    if (!(std::isfinite(result) && result >= rule.minimum && result <= rule.maximum))
        throw refuse();
    return result;
}

} // namespace GDPSParser

} // namespace tallyvane
