#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ModelsCore/ClaudeReading.h"
#include "ModelsCore/CodexQuota.h"
#include "ModelsCore/GeminiReading.h"
#include "Tallyvane/Model/ModelReading.h"

// The providers' own window names turned into the titles the meters show and store.
namespace tallyvane::ModelWindows {

// "5 hours" for "fiveHour"/"five_hour", "7 days" for "weekly"/"seven_day", otherwise the name
// with "_" as spaces and each word capitalised ("seven_day_sonnet" → "Seven Day Sonnet").
std::string title(std::string_view period);
// "N week" for whole weeks, "N hours" for whole hours, else "N minutes"; one hour or minute reads
// in the singular ("1 hour").
std::string durationWords(std::int64_t minutes);

// Claude windows keep their reset text; the reset date is parsed from it.
std::vector<UsageWindow> fromClaude(const std::vector<ClaudeWindow>& windows);
std::vector<UsageWindow> fromGemini(const std::vector<WindowReading>& windows);
// One window per bucket window, titled "<bucket id> · <duration words>".
std::vector<UsageWindow> fromCodex(const std::vector<QuotaBucket>& buckets);

} // namespace tallyvane::ModelWindows
