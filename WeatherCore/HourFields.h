#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "WeatherCore/ForecastPoint.h"

// The table-driven reading of one hour that the keyed services and Open-Meteo share: each field is
// a key, a closed range that applies to the value as read, and a factor into the point's unit.
// Numbers are read leniently (a JSON number, or a text that reads whole as one).
namespace tallyvane::HourFields {

struct Field {
    std::string_view key;
    double low;
    double high;
    double factor;
    std::optional<double> ForecastPoint::*member;
    // Divides after the factor: a percent becomes its fraction exactly (35 reads 0.35, where
    // × 0.01 would give 0.35000000000000003).
    double divisor = 1;
};

struct Layout {
    std::string_view timeKey; // seconds since 1970
    double windowSeconds; // hours from the current hour's start to start + window, both included
    std::string_view temperatureKey; // °C within -90...65, required
    std::span<const Field> fields;
    // The condition is the first of these that holds a text, else "Unknown".
    std::array<std::string_view, 2> conditionKeys;
};

// The start of the hour `now` lies in, in seconds since 1970.
double hourStart(Date now);

// The field's value when it reads within its range, scaled.
std::optional<double> read(const nlohmann::json* value, const Field& field);

// The point of one hour object; none when its time or temperature is missing or out of range.
std::optional<ForecastPoint> point(const nlohmann::json& hour, const Layout& layout, double windowStart);
// Appends the points of an array of hour objects, in order.
void append(const nlohmann::json& hours, const Layout& layout, double windowStart, std::vector<ForecastPoint>& points);

// Sorts the points by time; throws MeterError::invalid(detail) when there is none or a time
// repeats, since a repeated hour means the answer is not what we asked for.
void sortDistinct(std::vector<ForecastPoint>& points, const std::string& detail);

} // namespace tallyvane::HourFields
