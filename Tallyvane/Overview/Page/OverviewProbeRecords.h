#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane {

// One provider's public status page as the overview last read it.
struct ProbeProviderStatus {
    enum class Level { ok = 0, minor = 1, major = 2, unknown = 3 };

    std::string name; // "Anthropic", "OpenAI"
    std::string page; // the page a person opens, never the document's address
    Level level = Level::unknown;
    std::string summary; // the page's own line, or "Status unavailable"
    std::vector<std::string> incidents;

    bool operator==(const ProbeProviderStatus&) const = default;

    // None outside 0...3.
    static std::optional<Level> levelFromRaw(int raw);
    // What a page that could not be read shows.
    static ProbeProviderStatus unavailable(std::string name, std::string page);
};

inline bool operator<(ProbeProviderStatus::Level left, ProbeProviderStatus::Level right)
{
    return static_cast<int>(left) < static_cast<int>(right);
}

// One timing of the local network path; a missing figure is a hop that did not answer.
struct ProbePath {
    std::optional<std::string> gateway; // IPv4 router address
    std::optional<double> routerMs;
    std::optional<double> internetMs;
    std::optional<double> dnsMs;
    Date time;

    bool operator==(const ProbePath&) const = default;
};

} // namespace tallyvane
