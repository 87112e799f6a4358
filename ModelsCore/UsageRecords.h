#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// The AI providers; the raw value is also the display name. No client reads `muse`.
enum class ProviderKind { codex, claude, gemini, muse };

extern const std::array<ProviderKind, 4> kAllProviderKinds;
std::string_view rawValue(ProviderKind kind);
std::optional<ProviderKind> providerKindFromRawValue(std::string_view text); // exact: "codex" gives none
void to_json(nlohmann::json& j, ProviderKind kind);
void from_json(const nlohmann::json& j, ProviderKind& kind);

// The status of a used fraction. Colours are names the presentation kit resolves.
enum class UsageStatus { normal, busy, high, capped, unknown };

std::string_view name(UsageStatus status); // stored in the allowance notification's key
std::string_view title(UsageStatus status);
std::string_view symbolName(UsageStatus status);
std::string_view menuBarColor(UsageStatus status);
std::string_view color(UsageStatus status);

namespace UsageMath {
// below 0 unknown; [0, 0.65) normal; [0.65, 0.85) busy; [0.85, 1) high; 1 or more, or NaN, capped.
UsageStatus status(double fraction);
// used / limit held to 0...1; -1 when the limit is 0 or less.
double fraction(std::int64_t used, std::int64_t limit);
// "--" for a negative or missing fraction, else the whole percent toward zero and "%".
std::string percentText(double fraction);
// 999, 1.0k, 1000.0k, 1.5M.
std::string compactCount(std::int64_t count);
} // namespace UsageMath

// One allowance window: 300 minutes (five hours) or 10,080 (seven days).
struct RateLimitWindow {
    double usedPercent = 0; // not limited to 0...100
    std::int64_t windowMinutes = 0;
    Date resetsAt {};

    double remainingPercent() const;
    struct Progress {
        double value;
        double total;
    };
    Progress progress() const;
    double elapsedFraction(Date now) const;
    double elapsedPercent(Date now) const;
    // Used more than the elapsed share of the window in percent plus 2.
    bool isAheadOfPace(Date now) const;
    std::string windowLabel() const;

    bool operator==(const RateLimitWindow&) const = default;
};

void to_json(nlohmann::json& j, const RateLimitWindow& window);
void from_json(const nlohmann::json& j, RateLimitWindow& window); // all three members required

// One kept confirmed reading of a provider's windows.
struct UsageHistoryEntry {
    std::string id {}; // canonical upper-case UUID text
    ProviderKind provider = ProviderKind::codex;
    Date capturedAt {};
    std::optional<double> primaryUsedPercent {};
    std::optional<double> primaryRemainingPercent {};
    std::optional<double> secondaryUsedPercent {};
    std::optional<double> secondaryRemainingPercent {};
    std::string sourceLabel {};

    bool operator==(const UsageHistoryEntry&) const = default;
};

void to_json(nlohmann::json& j, const UsageHistoryEntry& entry);
void from_json(const nlohmann::json& j, UsageHistoryEntry& entry);

} // namespace tallyvane
