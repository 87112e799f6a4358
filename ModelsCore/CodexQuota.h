#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tallyvane {

// One Codex allowance window.
struct QuotaWindow {
    std::string kind; // "primary" or "secondary"
    double usedPercent = 0; // 0 to 100
    std::int64_t minutes = 0;
    std::optional<double> reset; // seconds since 1970

    bool operator==(const QuotaWindow&) const = default;
};

// One Codex limit ("codex" for the main allowance) with its windows, primary first.
struct QuotaBucket {
    std::string id;
    std::vector<QuotaWindow> windows;

    bool operator==(const QuotaBucket&) const = default;
};

void to_json(nlohmann::json& json, const QuotaWindow& window);
void from_json(const nlohmann::json& json, QuotaWindow& window);
void to_json(nlohmann::json& json, const QuotaBucket& bucket);
void from_json(const nlohmann::json& json, QuotaBucket& bucket);

// The errors of the Codex side, each with its one sentence (what()).
class CodexFailure : public std::runtime_error {
public:
    enum class Kind { rpc, closed, timeout, malformed, notConnected, transport, helperMissing };

    static CodexFailure rpc(std::int64_t code);
    static CodexFailure closed();
    static CodexFailure timeout();
    static CodexFailure malformed();
    static CodexFailure notConnected();
    static CodexFailure transport();
    static CodexFailure helperMissing();

    Kind kind() const { return m_kind; }
    // The remote procedure's error code of `rpc`; 0 otherwise.
    std::int64_t code() const { return m_code; }

private:
    CodexFailure(Kind kind, std::int64_t code, const std::string& sentence);
    Kind m_kind;
    std::int64_t m_code;
};

} // namespace tallyvane
