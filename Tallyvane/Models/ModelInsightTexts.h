#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/InsightAnswer.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

// The texts the models views show about one provider, derived from its record. Day words
// ("today", "tomorrow") follow the calendar day of `today`; everything else measures against the
// record's own `now`.
namespace tallyvane::ModelInsightTexts {

// "Updates off · last today at 3:41 PM", "Not connected", "Waiting for first reading",
// "Updated 3:41 PM".
std::string statusLine(const ModelInsights& insights, Date today, const ModelTimeFormat& format);
// "80–95%" or "85%": the lowest and highest projection at reset, each capped at 999.
std::optional<std::string> projectionText(const ModelInsights& insights);
InsightAnswer weeklyCapInsight(const ModelInsights& insights, Date today, const ModelTimeFormat& format);
// At most three lines: the weekly cap, then the next reset (Gemini) or the five-hour window, the
// typical week, the early restarts and this week.
std::vector<InsightAnswer> detailLines(const ModelInsights& insights, Date today, const ModelTimeFormat& format);
InsightAnswer thisWeekInsight(const ModelInsights& insights);

} // namespace tallyvane::ModelInsightTexts
