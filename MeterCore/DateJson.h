#pragma once

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/StoredBounds.h"

// Kept apart from Date.h, so that code which only computes with dates does not parse the JSON
// library. A Date is stored as a JSON number of reference seconds; a date written as text, or one
// outside the years the program can show (1e30, -1.7e308), does not decode.
template <> struct nlohmann::adl_serializer<tallyvane::Date> {
    static void to_json(json& j, tallyvane::Date date) { j = tallyvane::referenceSeconds(date); }
    static void from_json(const json& j, tallyvane::Date& date)
    {
        if (!j.is_number())
            throw nlohmann::json::type_error::create(302, "date must be a number", &j);
        const double seconds = j.get<double>() + tallyvane::kReferenceEpochUnixSeconds;
        if (!tallyvane::StoredBounds::isStorableDate(seconds))
            throw nlohmann::json::out_of_range::create(406, "date outside the years that can be shown", &j);
        date = tallyvane::dateFromUnixSeconds(seconds);
    }
};
