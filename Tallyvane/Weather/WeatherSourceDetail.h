#pragma once

#include <optional>
#include <string>

#include "MeterCore/Date.h"

namespace tallyvane {

// One line per forecast source the central model holds.
struct WeatherSourceDetail {
    struct Provider {
        std::string displayName;
        bool operator==(const Provider&) const = default;
    };
    std::string id; // the source's raw value
    Provider provider;
    Date issuedAt; // the issue time, else the fetch time
    std::optional<std::string> errorMessage; // the source's issue of the last refresh

    bool operator==(const WeatherSourceDetail&) const = default;
};

} // namespace tallyvane
