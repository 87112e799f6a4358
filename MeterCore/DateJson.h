#pragma once

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

// Kept apart from Date.h, so that code which only computes with dates does not parse the JSON
// library. A Date is stored as a JSON number of reference seconds; a date written as text does not decode.
template <> struct nlohmann::adl_serializer<tallyvane::Date> {
    static void to_json(json& j, tallyvane::Date date) { j = tallyvane::referenceSeconds(date); }
    static void from_json(const json& j, tallyvane::Date& date)
    {
        if (!j.is_number())
            throw nlohmann::json::type_error::create(302, "date must be a number", &j);
        date = tallyvane::dateFromReferenceSeconds(j.get<double>());
    }
};
