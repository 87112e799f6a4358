#pragma once

#include <filesystem>

#include "BandwidthCore/NetworkInterface.h"

namespace tallyvane {

// The IPv4 addresses of the machine's interfaces from getifaddrs, each interface's kind from
// sysfs (a "wireless" or "phy80211" entry: Wi-Fi; a "bridge" folder: bridge; an Ethernet link
// type with a device: Ethernet), "physical" meaning it has a device link under /sys/class/net, as
// for the interface counters, and whether it carries a default route (the routing tables in
// /proc/net).
class NetworkInterfaceReader final : public NetworkInterfaceSource {
public:
    explicit NetworkInterfaceReader(
        std::filesystem::path sysClassNet = "/sys/class/net", std::filesystem::path procNet = "/proc/net");

    std::optional<std::vector<NetworkInterface>> read() const override;

    // The kind and the device link of one interface, from its sysfs folder.
    NetworkInterface::Kind kind(const std::string& name) const;
    bool physical(const std::string& name) const;

    // The first IPv4 address of the interface in the platform's order; no value without one.
    static std::optional<std::string> ipv4Address(const std::string& name);

private:
    std::filesystem::path m_sysClassNet;
    std::filesystem::path m_procNet;
};

} // namespace tallyvane
