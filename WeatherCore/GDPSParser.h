#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane {

// The fields of the Canadian GDPS model on its map server, in this order.
enum class GDPSField { temperature, dewPoint, humidity, pressure, wind, direction, cloud, rain };

inline constexpr std::array<GDPSField, 8> kAllGDPSFields { GDPSField::temperature, GDPSField::dewPoint,
    GDPSField::humidity, GDPSField::pressure, GDPSField::wind, GDPSField::direction, GDPSField::cloud,
    GDPSField::rain };

std::string_view rawValue(GDPSField field); // "AirTemp_2m", ...
std::optional<GDPSField> gdpsFieldFromRawValue(std::string_view text);
// The map layer: "GDPS_15km_" and the raw value.
std::string layer(GDPSField field);

// The parked GDPS source: its WMS GetFeatureInfo request and the readers of the answer and of the
// capabilities document. Nothing in a weather fetch calls them.
namespace GDPSParser {

struct Metadata {
    Date run;
    std::vector<Date> times; // in document order

    bool operator==(const Metadata&) const = default;
};

// The value of one field at the place for one valid time and model run.
std::string requestURL(
    GDPSField field, Date time, Date referenceTime, double latitude, double longitude, std::string_view host);

// The value in the field's unit as delivered. Throws MeterError::invalid("GDPS field, grid, units
// or forecast time"), or the JSON reader's error for a body that is not JSON.
double value(std::string_view body, GDPSField field, Date time, Date referenceTime, double latitude, double longitude);

// The current run and its valid times from the capabilities document. Throws
// MeterError::invalid("GDPS run metadata").
Metadata metadata(std::string_view body, Date now);

} // namespace GDPSParser

} // namespace tallyvane
