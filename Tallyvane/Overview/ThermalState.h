#pragma once

#include <filesystem>

namespace tallyvane {

// How hot the machine runs against its own trip points. `unknown` where no thermal zone states
// a trip point the temperature can be held against.
enum class ThermalState { nominal, fair, serious, critical, unknown };

// The worst state over the thermal zones under `root` (the kernel's /sys/class/thermal): past a
// critical trip point critical, past a hot or passive one (the kernel throttles) serious, past an
// active one (fans) fair, else nominal.
ThermalState readThermalState(const std::filesystem::path& root = "/sys/class/thermal");

} // namespace tallyvane
