/*
 * Holds the value types for usage figures reported by Codex and Claude, and declares their JSON
 * conversions. The structs that stand for a whole reply carry the time it was fetched, and figures
 * a Codex reply may leave out are optional, so an absent figure stays distinct from zero. Equality
 * compares all members, including fetchedAt, so the same figures fetched at two times are unequal.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// Tokens that Codex reported for one UTC day ("yyyy-MM-dd").
struct ReportedTokenDay {
    std::string dateKey;
    std::int64_t tokens = 0;

    bool operator==(const ReportedTokenDay&) const = default;
};

struct CodexAccountActivity {
    Date fetchedAt;
    // The parser leaves this unset when the buckets are missing or null, and sets an empty vector
    // for an empty list.
    std::optional<std::vector<ReportedTokenDay>> days; // oldest first
    std::optional<std::int64_t> lifetimeTokens;

    bool operator==(const CodexAccountActivity&) const = default;
};

// Plan and allowance extras of one Codex rate-limit reply.
struct CodexAllowanceDetails {
    Date fetchedAt;
    std::optional<std::int64_t> availableResets;
    std::optional<std::string> plan;
    std::optional<std::string> reachedLimit;

    bool operator==(const CodexAllowanceDetails&) const = default;
};

// One product's share of Claude's week, in percent of that week's usage.
struct ReportedUsageShare {
    std::string id;
    std::string name;
    double percent = 0;

    bool operator==(const ReportedUsageShare&) const = default;
};

struct ClaudeProductActivity {
    Date fetchedAt;
    // The provider's own time for the figures; the parser lets it lie up to 300 s after fetchedAt.
    Date asOf;
    Date windowStartedAt;
    std::vector<ReportedUsageShare> shares; // largest first
    bool serverConfirmed = false;

    bool operator==(const ClaudeProductActivity&) const = default;
};

// These stay in the namespace of the types because nlohmann::json finds them by argument-dependent
// lookup.
void to_json(nlohmann::json& j, const ReportedTokenDay& value);
void from_json(const nlohmann::json& j, ReportedTokenDay& value);
void to_json(nlohmann::json& j, const CodexAccountActivity& value);
void from_json(const nlohmann::json& j, CodexAccountActivity& value);
void to_json(nlohmann::json& j, const CodexAllowanceDetails& value);
void from_json(const nlohmann::json& j, CodexAllowanceDetails& value);
void to_json(nlohmann::json& j, const ReportedUsageShare& value);
void from_json(const nlohmann::json& j, ReportedUsageShare& value);
void to_json(nlohmann::json& j, const ClaudeProductActivity& value);
void from_json(const nlohmann::json& j, ClaudeProductActivity& value);

} // namespace tallyvane
