#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/BoundedHTTP.h"

namespace tallyvane {

// Everything the overview probes reach, in one table: the program uses standard(); tests point
// every entry at loopback.
struct OverviewProbeTargets {
    struct StatusPage {
        std::string name;
        std::string host; // the page is "https://<host>", its summary below it
    };
    // A name lookup that blocks; true when the name resolved.
    using Lookup = std::function<bool(const std::string& name)>;

    std::vector<StatusPage> statusPages;
    BoundedHTTP::Options statusOptions; // 10 s; tests add the loopback certificate
    std::int64_t statusByteLimit = 1 << 20;

    std::filesystem::path routeTable = "/proc/net/route";
    std::vector<std::uint16_t> routerPorts { 53, 80 }; // tried in order until one answers
    std::string internetAddress; // an address literal
    std::uint16_t internetPort = 443;
    std::chrono::milliseconds connectTimeout { 1'500 };

    std::string lookupName;
    Lookup lookup; // the system resolver when empty
    std::chrono::milliseconds lookupTimeout { 3'000 };

    static OverviewProbeTargets standard();
};

} // namespace tallyvane
