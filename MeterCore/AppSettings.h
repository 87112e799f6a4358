#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tallyvane {

// The three meters with a status item and a settings block of their own.
enum class Module { weather, bandwidth, models };

inline constexpr std::array<Module, 3> kAllModules { Module::weather, Module::bandwidth, Module::models };

std::string_view rawValue(Module module);
std::optional<Module> moduleFromRawValue(std::string_view text); // exact, case-sensitive
std::string_view title(Module module);
std::string_view symbolName(Module module);

void to_json(nlohmann::json& j, Module module);
void from_json(const nlohmann::json& j, Module& module);

struct ModuleSettings {
    bool collect = true;
    bool visible = true;
    bool operator==(const ModuleSettings&) const = default;
};

void to_json(nlohmann::json& j, const ModuleSettings& settings);
void from_json(const nlohmann::json& j, ModuleSettings& settings);

struct Place {
    std::string name;
    double latitude = 0;
    double longitude = 0;

    // Exact comparison; tolerances belong to callers that match places with saved locations.
    bool operator==(const Place&) const = default;

    // Finite, |latitude| <= 90 and |longitude| <= 180, bounds inclusive.
    static bool isValidCoordinate(double latitude, double longitude);
};

void to_json(nlohmann::json& j, const Place& place);
void from_json(const nlohmann::json& j, Place& place);

struct AppSettings {
    std::int64_t version = 1;
    ModuleSettings weather;
    ModuleSettings bandwidth;
    ModuleSettings models;
    std::optional<Place> place;
    bool fahrenheit = false;
    bool bitsPerSecond = false;
    bool perAppBandwidth = true;
    std::int64_t modelIntervalSeconds = 180;
    std::int64_t weatherIntervalSeconds = 1800;

    ModuleSettings& operator[](Module module);
    const ModuleSettings& operator[](Module module) const;
    bool operator==(const AppSettings&) const = default;

    // The stored value of "settings.v1" (absent when unset). Never fails: anything unreadable, or
    // a version other than 1, gives the defaults. Taken all or nothing, without corrections.
    static AppSettings load(const std::optional<std::string>& data);
};

void to_json(nlohmann::json& j, const AppSettings& settings);
void from_json(const nlohmann::json& j, AppSettings& settings);

} // namespace tallyvane
