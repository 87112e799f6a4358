#pragma once

#include <filesystem>

#include "BandwidthCore/WiFiLinkSource.h"

namespace tallyvane {

// The bandwidth meter's Wi-Fi details from the same nl80211 reader the system meter uses.
class WirelessLinkSource final : public WiFiLinkSource {
public:
    explicit WirelessLinkSource(std::filesystem::path sysClassNet = "/sys/class/net",
        std::filesystem::path procNetWireless = "/proc/net/wireless");

    std::optional<WiFiLink> read() const override;

private:
    std::filesystem::path m_sysClassNet;
    std::filesystem::path m_procNetWireless;
};

} // namespace tallyvane
