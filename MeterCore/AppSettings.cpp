/*
 * Keeps the settings in JSON form and gives each module its names. One table holds the raw name,
 * title and symbol of the modules; the lookup functions and the JSON form of a module all draw on
 * it. The to_json and from_json functions nest, so writing or reading AppSettings also runs those
 * of ModuleSettings and Place. AppSettings::load is the entry for stored text: it parses, decodes
 * and checks the version, and falls back to the defaults.
 */
#include "MeterCore/AppSettings.h"

#include <cmath>

#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane {

using namespace json_fields;

namespace {
struct ModuleInfo {
    Module module;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};
// Rows must stand in the order of the enumerators, because info uses the enum value as an index
// without a check: Module::models is 2 and picks the third row. A new module needs its row at the
// matching position.
constexpr std::array<ModuleInfo, 3> kModuleInfo { {
    { Module::weather, "weather", "Weather", "cloud.sun" },
    { Module::bandwidth, "bandwidth", "Bandwidth", "arrow.up.arrow.down" },
    { Module::models, "models", "Models", "gauge.with.dots.needle.50percent" },
} };

const ModuleInfo& info(Module module)
{
    return kModuleInfo[static_cast<std::size_t>(module)];
}
} // namespace

std::string_view rawValue(Module module)
{
    return info(module).raw;
}
std::string_view title(Module module)
{
    return info(module).title;
}
std::string_view symbolName(Module module)
{
    return info(module).symbol;
}

std::optional<Module> moduleFromRawValue(std::string_view text)
{
    for (const auto& entry : kModuleInfo) {
        if (entry.raw == text)
            return entry.module;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, Module module)
{
    j = rawValue(module);
}

void from_json(const nlohmann::json& j, Module& module)
{
    // fail must not return, since found is read right after it. The target is assigned last, so an
    // unknown name leaves it unchanged.
    const auto found = moduleFromRawValue(strictGet<std::string>(j));
    if (!found)
        fail(j, "unknown module");
    module = *found;
}

void to_json(nlohmann::json& j, const ModuleSettings& settings)
{
    j = { { "collect", settings.collect }, { "visible", settings.visible } };
}

void from_json(const nlohmann::json& j, ModuleSettings& settings)
{
    settings.collect = required<bool>(j, "collect");
    settings.visible = required<bool>(j, "visible");
}

bool Place::isValidCoordinate(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90
        && std::fabs(longitude) <= 180;
}

void to_json(nlohmann::json& j, const Place& place)
{
    j = { { "name", place.name }, { "latitude", place.latitude }, { "longitude", place.longitude } };
}

void from_json(const nlohmann::json& j, Place& place)
{
    place.name = required<std::string>(j, "name");
    place.latitude = required<double>(j, "latitude");
    place.longitude = required<double>(j, "longitude");
}

ModuleSettings& AppSettings::operator[](Module module)
{
    switch (module) {
    case Module::weather:
        return weather;
    case Module::bandwidth:
        return bandwidth;
    case Module::models:
        break;
    }
    return models;
}

const ModuleSettings& AppSettings::operator[](Module module) const
{
    // Borrows the switch above; nothing is written through the cast, and the result is const
    // again.
    return const_cast<AppSettings&>(*this)[module];
}

void to_json(nlohmann::json& j, const AppSettings& s)
{
    j = {
        { "version", s.version },
        { "weather", s.weather },
        { "bandwidth", s.bandwidth },
        { "models", s.models },
        { "fahrenheit", s.fahrenheit },
        { "bitsPerSecond", s.bitsPerSecond },
        { "perAppBandwidth", s.perAppBandwidth },
        { "modelIntervalSeconds", s.modelIntervalSeconds },
        { "weatherIntervalSeconds", s.weatherIntervalSeconds },
    };
    putOptional(j, "place", s.place);
}

void from_json(const nlohmann::json& j, AppSettings& s)
{
    // Fields are assigned one at a time, so an exception midway leaves s partly filled. load is
    // not affected, because it decodes into a fresh object and drops it.
    s.version = required<std::int64_t>(j, "version");
    s.weather = required<ModuleSettings>(j, "weather");
    s.bandwidth = required<ModuleSettings>(j, "bandwidth");
    s.models = required<ModuleSettings>(j, "models");
    s.place = optional<Place>(j, "place");
    s.fahrenheit = required<bool>(j, "fahrenheit");
    s.bitsPerSecond = required<bool>(j, "bitsPerSecond");
    s.perAppBandwidth = required<bool>(j, "perAppBandwidth");
    s.modelIntervalSeconds = required<std::int64_t>(j, "modelIntervalSeconds");
    s.weatherIntervalSeconds = required<std::int64_t>(j, "weatherIntervalSeconds");
}

AppSettings AppSettings::load(const std::optional<std::string>& data)
{
    if (!data)
        return {};
    try {
        auto decoded = parseGuarded(*data).get<AppSettings>();
        // Checked only after a full decode: text with version 2 and all fields in order is
        // decoded, then dropped for the defaults.
        if (decoded.version != 1)
            return {};
        return decoded;
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

} // namespace tallyvane
