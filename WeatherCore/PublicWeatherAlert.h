#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// One public warning for the place.
struct PublicWeatherAlert {
    // Canonical upper-case UUID text. Parsers give every alert they read a new random one, so the
    // same warning read twice has two ids.
    std::string id {};
    std::string title {};
    std::string summary {}; // description and instructions
    std::string severity {}; // lower-case word as the source states it
    Date effective {};
    Date expires {};
    std::optional<std::string> url {}; // absolute address of the warning's page

    bool operator==(const PublicWeatherAlert&) const = default;

    // A new random (version 4) UUID in canonical upper-case text.
    static std::string newID();
};

void to_json(nlohmann::json& j, const PublicWeatherAlert& alert);
// Every member but "url" is required; an "id" that is no UUID fails.
void from_json(const nlohmann::json& j, PublicWeatherAlert& alert);

} // namespace tallyvane
