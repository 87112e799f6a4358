#pragma once

#include <optional>
#include <string>

namespace tallyvane {

// A geocoding service's answer for one place, in the words the place list uses: the service's own
// wording of each part, absent where it names none.
struct Placemark {
    struct Location {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Location&) const = default;
    };

    std::optional<std::string> name {};
    std::optional<std::string> locality {};
    std::optional<std::string> subLocality {};
    std::optional<std::string> administrativeArea {};
    std::optional<std::string> country {};
    std::optional<Location> location {};

    bool operator==(const Placemark&) const = default;
};

} // namespace tallyvane
