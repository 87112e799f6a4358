#pragma once

#include <optional>
#include <string>

namespace tallyvane {

// The current link of the machine's Wi-Fi interface as the radio reports it.
struct WiFiLink {
    std::string interfaceName;
    std::optional<std::string> ssid; // none while not associated
    int rssi = 0; // dBm; 0 when the radio reports no strength
    bool operator==(const WiFiLink&) const = default;
};

// Where the Wi-Fi details come from; one implementation per platform (nl80211 on Linux).
class WiFiLinkSource {
public:
    virtual ~WiFiLinkSource() = default;
    // No value when the machine has no Wi-Fi interface.
    virtual std::optional<WiFiLink> read() const = 0;
};

} // namespace tallyvane
