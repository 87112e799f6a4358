#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// The providers read through the web session.
enum class Provider { gemini };

void to_json(nlohmann::json& json, Provider provider);
void from_json(const nlohmann::json& json, Provider& provider);

// One allowance window: "fiveHour" or "weekly".
struct WindowReading {
    std::string period;
    double usedPercent = 0; // 0 to 100
    std::optional<Date> reset;

    bool operator==(const WindowReading&) const = default;
};

void to_json(nlohmann::json& json, const WindowReading& window);
void from_json(const nlohmann::json& json, WindowReading& window);

// One Gemini reading: "fiveHour" then "weekly", observed when the answer had been read.
struct Reading {
    Provider provider = Provider::gemini;
    std::vector<WindowReading> windows;
    Date observed;

    bool operator==(const Reading&) const = default;
};

void to_json(nlohmann::json& json, const Reading& reading);
void from_json(const nlohmann::json& json, Reading& reading);

// The errors of the Gemini side, each with its one sentence (what()).
class ProbeError : public std::runtime_error {
public:
    enum class Kind { schema, http, network, signIn, deadline };
    static ProbeError schema(const std::string& detail);
    static ProbeError http(long status);
    static ProbeError network(std::int64_t code);
    static ProbeError signIn();
    static ProbeError deadline();

    Kind kind() const { return m_kind; }
    bool operator==(const ProbeError& other) const
    {
        return m_kind == other.m_kind && std::string(what()) == other.what();
    }

private:
    ProbeError(Kind kind, const std::string& sentence);
    Kind m_kind;
};

} // namespace tallyvane
