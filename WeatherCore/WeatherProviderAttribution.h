#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tallyvane {

// The attribution a provider requires beside its data; addresses are absolute URL texts.
struct WeatherProviderAttribution {
    std::string name {};
    std::string legalURL {};
    std::optional<std::string> darkMarkURL {};
    std::optional<std::string> lightMarkURL {};

    bool operator==(const WeatherProviderAttribution&) const = default;
};

void to_json(nlohmann::json& j, const WeatherProviderAttribution& attribution);
void from_json(const nlohmann::json& j, WeatherProviderAttribution& attribution);

} // namespace tallyvane
