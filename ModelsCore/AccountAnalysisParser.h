#pragma once

#include <optional>
#include <string_view>

#include "ModelsCore/AccountActivity.h"

namespace tallyvane::AccountAnalysisParser {

inline constexpr std::size_t kMaximumReplyBytes = 2'000'000;

// 00:00:00 UTC of a "yyyy-MM-dd" key of a real Gregorian day; none for anything else.
std::optional<Date> dayDate(std::string_view key);

// Strict readers of provider-reported account figures: a reply that breaks any rule is refused as
// a whole with MeterError::invalid; text that is not JSON fails with the JSON reader's own error.
CodexAccountActivity codexActivity(std::string_view reply, Date fetchedAt);
// Refuses only a reply that cannot be read as a JSON object.
CodexAllowanceDetails codexAllowanceDetails(std::string_view reply, Date fetchedAt);
// None when the document carries no weekly breakdown.
std::optional<ClaudeProductActivity> claudeProductActivity(
    std::string_view document, bool serverConfirmed, Date fetchedAt);

} // namespace tallyvane::AccountAnalysisParser
