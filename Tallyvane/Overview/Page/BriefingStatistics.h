#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyvane {

// Small pure rules the briefing applies to the meters' histories. Any thread.
namespace BriefingStatistics {

struct ClosedRange {
    double lower = 0;
    double upper = 0;
    bool operator==(const ClosedRange&) const = default;
};

// The usual band of a list of hourly values, in any order: of the values above zero (zeros,
// negatives and NaN are dropped), sorted, the ones at positions n / 4 and 3n / 4; none for five
// values or fewer.
std::optional<ClosedRange> usualRange(std::vector<double> values);

// Folds (name, value) pairs into a table by exact name; a repeated name keeps its larger value.
std::map<std::string, double> largerValues(const std::vector<std::pair<std::string, double>>& pairs);

// The tool label a project row starts with: "Claude" for a Claude Code log, else "Codex".
std::string_view projectToolLabel(bool claudeCodeLog);

} // namespace BriefingStatistics

} // namespace tallyvane
