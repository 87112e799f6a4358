#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tallyvane::BriefingStatistics {

struct Range {
    double lower = 0;
    double upper = 0;
    bool operator==(const Range&) const = default;
};

// The value at position n ÷ 2 of the ascending list: the upper middle for an even count, never an
// average. None for an empty list.
std::optional<double> median(std::vector<double> values);

// The band drawn as "your usual range": of the values above zero (more than five needed), the
// ascending values at n ÷ 4 and 3n ÷ 4.
std::optional<Range> usualRange(std::vector<double> values);

// Folds (name, value) pairs into a table; a repeated name keeps its larger value.
std::map<std::string, double> largerValues(const std::vector<std::pair<std::string, double>>& pairs);

} // namespace tallyvane::BriefingStatistics
