#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/InterfaceCounterSource.h"
#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/DefaultRoutes.h"

namespace tallyvane {

// Interface byte counters from /proc/net/dev, with up and loopback from each interface's sysfs
// flags, "physical" meaning the interface has a device link under /sys/class/net, and "default
// route" from the routing tables beside the counters (route and ipv6_route).
//
// A pass runs every few seconds, so the tables and each interface's flags stay open and are read
// again from their start (a route may move without any interface coming or going), and whether an
// interface has a device link is looked up only when the set of interfaces changes (or its flags
// can no longer be read: it went away and came back).
class InterfaceCounterReader final : public InterfaceCounterSource {
public:
    explicit InterfaceCounterReader(
        std::filesystem::path procNetDev = "/proc/net/dev", std::filesystem::path sysClassNet = "/sys/class/net");

    std::optional<std::vector<InterfaceCounters>> read() const override;

    // The raw /proc/net/dev text, bounded; no value when it cannot be read.
    std::optional<std::string> readTable() const;

    // How many times the interfaces' facts were looked up, one count per interface; lets tests see
    // when the kept ones were used.
    std::size_t factLookups() const;

private:
    struct Interface {
        FileDescriptor flags;
        bool physical = false;
    };
    std::optional<std::string_view> tableText() const;
    Interface lookUp(const std::string& name) const;
    std::optional<unsigned> flags(const std::string& name, Interface& kept) const;

    std::filesystem::path m_procNetDev;
    std::filesystem::path m_sysClassNet;
    mutable std::mutex m_mutex;
    mutable FileDescriptor m_table;
    mutable DefaultRoutes::Reader m_routes;
    mutable std::string m_text;
    mutable std::string m_flagsText;
    mutable std::vector<std::string> m_names; // the interfaces of the last pass, in table order
    mutable std::map<std::string, Interface> m_interfaces;
    mutable std::size_t m_factLookups = 0;
};

} // namespace tallyvane
