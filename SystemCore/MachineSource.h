#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/CPUCounters.h"

namespace tallyvane {

// /proc/meminfo's fields by name ("MemTotal", "Active(anon)", ...), in bytes.
using MemInfo = std::map<std::string, std::uint64_t, std::less<>>;

// The "avg10" figures of /proc/pressure/memory, in percent of wall time.
struct PressureStall {
    double someAvg10 = 0;
    double fullAvg10 = 0;
    bool operator==(const PressureStall&) const = default;
};

// The volume that holds the home folder.
struct VolumeReading {
    std::optional<std::string> name;
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t availableForImportant = 0;
    bool operator==(const VolumeReading&) const = default;
};

// One entry of /sys/class/power_supply, its attribute files as the kernel wrote them; units are
// the kernel's (µWh, µW, µAh, µA, percent).
struct PowerSupply {
    std::string type; // "Battery", "Mains", "USB", ...
    std::optional<std::string> scope; // "System" or "Device"; absent means the machine's own
    std::optional<bool> present;
    std::optional<bool> online;
    std::optional<std::string> status; // "Charging", "Discharging", "Full", "Not charging", "Unknown"
    std::optional<double> capacity;
    std::optional<double> energyNow;
    std::optional<double> energyFull;
    std::optional<double> powerNow;
    std::optional<double> chargeNow;
    std::optional<double> chargeFull;
    std::optional<double> currentNow;
    bool operator==(const PowerSupply&) const = default;
};

// The radio figures of the Wi-Fi link in use.
struct RadioReading {
    std::optional<int> signal; // dBm
    std::optional<int> noise; // dBm
    std::optional<double> transmitRate; // Mbit/s; the /proc/net/wireless fallback has none
    std::optional<int> channel;
    bool operator==(const RadioReading&) const = default;
};

// What one sampler pass reads of the machine. Each call stands alone; no value means the source
// could not be read. Implemented by Platform/Linux's LinuxMachineSource and by test fakes.
class MachineSource {
public:
    virtual ~MachineSource() = default;
    virtual std::optional<CPUCounters::Ticks> cpuTicks() = 0;
    virtual std::optional<MemInfo> memInfo() = 0;
    virtual std::optional<PressureStall> memoryPressure() = 0;
    virtual std::optional<std::array<double, 3>> loadAverages() = 0;
    virtual std::optional<VolumeReading> homeVolume() = 0;
    // No value when the power-supply class cannot be listed; an empty list when it has no entry.
    virtual std::optional<std::vector<PowerSupply>> powerSupplies() = 0;
    // No value when there is no wireless interface that is up.
    virtual std::optional<RadioReading> wifi() = 0;
};

} // namespace tallyvane
