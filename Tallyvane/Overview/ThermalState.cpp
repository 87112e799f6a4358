#include "Tallyvane/Overview/ThermalState.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>

#include "MeterCore/AppFiles.h"

namespace tallyvane {

namespace {

// Sysfs attributes are one short line; anything longer is not what we read.
std::optional<std::string> thermalLine(const std::filesystem::path& file)
{
    // One byte more than a line may hold, so a longer one is seen as such.
    const auto bytes = AppFiles::readPart(file, 65, AppFiles::FileEnd::head);
    if (!bytes || bytes->empty())
        return std::nullopt;
    auto line = bytes->substr(0, bytes->find('\n'));
    if (line.size() > 64)
        return std::nullopt;
    return line;
}

std::optional<long long> thermalNumber(const std::filesystem::path& file)
{
    const auto line = thermalLine(file);
    if (!line)
        return std::nullopt;
    long long value = 0;
    const auto* end = line->data() + line->size();
    const auto [ptr, ec] = std::from_chars(line->data(), end, value);
    if (ec != std::errc() || ptr == line->data())
        return std::nullopt;
    return value;
}

std::optional<ThermalState> tripState(const std::string& type)
{
    if (type == "critical")
        return ThermalState::critical;
    if (type == "hot" || type == "passive")
        return ThermalState::serious;
    if (type == "active")
        return ThermalState::fair;
    return std::nullopt;
}

// The zone's state, or none without a temperature and at least one known trip point.
std::optional<ThermalState> zoneState(const std::filesystem::path& zone)
{
    const auto temperature = thermalNumber(zone / "temp");
    if (!temperature)
        return std::nullopt;
    std::optional<ThermalState> state;
    for (int trip = 0; trip < 32; ++trip) {
        const auto prefix = "trip_point_" + std::to_string(trip);
        const auto type = thermalLine(zone / (prefix + "_type"));
        const auto limit = thermalNumber(zone / (prefix + "_temp"));
        if (!type || !limit)
            break;
        const auto reached = tripState(*type);
        // A zero or negative trip is a disabled one on many firmwares.
        if (!reached || *limit <= 0)
            continue;
        if (!state)
            state = ThermalState::nominal;
        if (*temperature >= *limit)
            state = std::max(*state, *reached);
    }
    return state;
}

} // namespace

ThermalState readThermalState(const std::filesystem::path& root)
{
    std::error_code error;
    std::filesystem::directory_iterator zones(root, error);
    if (error)
        return ThermalState::unknown;
    std::optional<ThermalState> worst;
    for (const auto& entry : zones) {
        if (!entry.path().filename().string().starts_with("thermal_zone"))
            continue;
        if (const auto state = zoneState(entry.path()))
            worst = worst ? std::max(*worst, *state) : *state;
    }
    return worst.value_or(ThermalState::unknown);
}

} // namespace tallyvane
