#pragma once

#include <filesystem>
#include <string_view>

#include "BandwidthCore/InterfaceCounterSource.h"

namespace tallyvane {

// Interface byte counters from /proc/net/dev, with up and loopback from each interface's sysfs
// flags and "physical" meaning the interface has a device link under /sys/class/net.
class InterfaceCounterReader final : public InterfaceCounterSource {
public:
    explicit InterfaceCounterReader(
        std::filesystem::path procNetDev = "/proc/net/dev", std::filesystem::path sysClassNet = "/sys/class/net");

    std::optional<std::vector<InterfaceCounters>> read() const override;

    // The raw /proc/net/dev text, bounded; no value when it cannot be read.
    std::optional<std::string> readTable() const;

private:
    std::filesystem::path m_procNetDev;
    std::filesystem::path m_sysClassNet;
};

} // namespace tallyvane
