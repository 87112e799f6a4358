#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

// Provider-native usage snapshots. Dates in their JSON forms are reference seconds like every
// other stored date of the program.

struct CreditBalance {
    bool hasCredits = false;
    bool unlimited = false;
    std::optional<double> balance {};
    bool operator==(const CreditBalance&) const = default;
};

struct CodexRateLimits {
    std::optional<RateLimitWindow> primary {};
    std::optional<RateLimitWindow> secondary {};
    std::optional<CreditBalance> credits {};
    std::optional<std::string> planType {};
    Date capturedAt {};
    // "codex oauth wham/usage", "codex app-server", or the path of a local file.
    std::string sourcePath {};

    std::string planText() const;
    std::string sourceLabel() const;
    bool isLocalSnapshot() const;
    // A local snapshot with no plan and both windows at exactly 0.
    bool isEmptyLocalSnapshot() const;

    bool operator==(const CodexRateLimits&) const = default;
};

struct ThreadUsage {
    std::string id {};
    std::string title {};
    std::int64_t tokens = 0;
    Date updatedAt {};
    std::string model {};
    std::string cwd {};
    bool operator==(const ThreadUsage&) const = default;
};

struct ModelUsage {
    std::string model {};
    std::int64_t tokens = 0;
    std::int64_t threads = 0;
    bool operator==(const ModelUsage&) const = default;
};

struct UsageSnapshot {
    std::int64_t sessionTokens = 0;
    std::int64_t weeklyTokens = 0;
    std::int64_t todayTokens = 0;
    std::int64_t totalTokens = 0;
    std::int64_t activeThreads = 0;
    std::vector<ThreadUsage> recentThreads {};
    std::vector<ModelUsage> modelBreakdown {};
    std::optional<CodexRateLimits> rateLimits {};
    std::optional<Date> updatedAt {};
    std::optional<std::string> errorMessage {};

    double primaryFraction() const; // -1 without a primary window
    double secondaryFraction() const; // -1 without a secondary window
    UsageStatus status() const;

    bool operator==(const UsageSnapshot&) const = default;
};

struct ClaudeExtraUsage {
    std::optional<double> currentSpending {};
    std::optional<double> budgetLimit {};
    bool operator==(const ClaudeExtraUsage&) const = default;
};

struct ClaudeRateLimits {
    RateLimitWindow session {};
    RateLimitWindow weekly {};
    std::optional<RateLimitWindow> opusWeekly {};
    std::optional<ClaudeExtraUsage> extraUsage {};
    bool operator==(const ClaudeRateLimits&) const = default;
};

struct ClaudeUsageSnapshot {
    std::optional<ClaudeRateLimits> rateLimits {};
    std::optional<Date> updatedAt {};
    std::optional<std::string> errorMessage {};

    double sessionFraction() const; // -1 without rate limits
    double weeklyFraction() const;
    UsageStatus status() const;

    bool operator==(const ClaudeUsageSnapshot&) const = default;
};

struct GeminiUsageItem {
    std::string id {}; // "current-usage" and "weekly-limit" are looked for
    std::string title {};
    double usedPercent = 0;
    std::optional<std::string> detail {};

    double remainingPercent() const;
    bool operator==(const GeminiUsageItem&) const = default;
};

struct GeminiUsageSnapshot {
    std::vector<GeminiUsageItem> items {};
    std::optional<Date> updatedAt {};
    std::optional<std::string> errorMessage {};
    std::optional<std::string> accountEmail {};
    std::optional<std::string> accountPlan {};

    // The "current-usage" item, else the first.
    std::optional<GeminiUsageItem> currentUsage() const;
    // The "weekly-limit" item, else the second when there are two or more.
    std::optional<GeminiUsageItem> weeklyLimit() const;
    UsageStatus status() const;

    bool operator==(const GeminiUsageSnapshot&) const = default;
};

// The two ways of reading Codex balances.
enum class CodexDataSource { liveOAuth, localFiles };
extern const std::array<CodexDataSource, 2> kAllCodexDataSources;
std::string_view rawValue(CodexDataSource source);
std::optional<CodexDataSource> codexDataSourceFromRawValue(std::string_view text); // exact
std::string_view title(CodexDataSource source);
std::string_view detail(CodexDataSource source);

namespace CodexRateLimitWindows {
// Primary: the shortest window that is not seven days long. Secondary: the first seven-day
// window, else the longest of all (first of equals).
std::pair<std::optional<RateLimitWindow>, std::optional<RateLimitWindow>> split(
    const std::vector<RateLimitWindow>& windows);
} // namespace CodexRateLimitWindows

void to_json(nlohmann::json& j, const CreditBalance& value);
void from_json(const nlohmann::json& j, CreditBalance& value);
void to_json(nlohmann::json& j, const CodexRateLimits& value);
void from_json(const nlohmann::json& j, CodexRateLimits& value);
void from_json(const nlohmann::json& j, ThreadUsage& value);
void from_json(const nlohmann::json& j, ModelUsage& value);
void to_json(nlohmann::json& j, const ClaudeExtraUsage& value);
void from_json(const nlohmann::json& j, ClaudeExtraUsage& value);
void to_json(nlohmann::json& j, const ClaudeRateLimits& value);
void from_json(const nlohmann::json& j, ClaudeRateLimits& value);
void to_json(nlohmann::json& j, const GeminiUsageItem& value);
void from_json(const nlohmann::json& j, GeminiUsageItem& value);

} // namespace tallyvane
