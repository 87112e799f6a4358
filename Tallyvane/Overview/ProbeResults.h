#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane {

// One AI provider's public status page as the overview probes last read it.
struct ProviderStatus {
    enum class Level { ok = 0, minor = 1, major = 2, unknown = 3 };

    std::string name; // "Anthropic", "OpenAI"
    std::string page; // the page a person would open, from the probes' fixed list
    Level level = Level::unknown;
    std::string summary;
    std::vector<std::string> incidents;

    bool operator==(const ProviderStatus&) const = default;
};

// Connect and lookup timings of the local network path, in milliseconds.
struct NetworkPath {
    std::optional<std::string> gateway;
    std::optional<double> routerMs;
    std::optional<double> internetMs;
    std::optional<double> dnsMs;
    Date time {};
    // The default route's interface is down or has no carrier: the router cannot answer.
    bool linkDown = false;

    bool operator==(const NetworkPath&) const = default;
};

} // namespace tallyvane
