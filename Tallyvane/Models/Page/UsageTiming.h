#pragma once

#include <map>
#include <optional>
#include <string>

#include "MeterCore/Calendar.h"
#include "ModelsCore/LocalUsageHourIndex.h"
#include "Tallyvane/Models/ModelInsights.h"

namespace tallyvane {

// What the "When you use it" section of a provider page shows over the last 30 days: the tokens of
// the tool's local log by weekday and hour when the insights carry its ledger, else the rises of
// the weekly allowance between the app's own readings.
struct UsageTiming {
    static constexpr double kPeriodSeconds = 2'592'000;

    bool fromLedger = false;
    std::string toolName; // "Codex", "Claude Code"; empty for the allowance source
    WeekdayHourGrid grid {};
    std::map<Date, std::int64_t> dailyTokens; // the ledger's days; empty for the allowance source

    static UsageTiming make(const ModelInsights& insights, const Calendar& calendar, std::int64_t intervalSeconds);
    // max(600, 3 × the models refresh interval).
    static double gapTolerance(std::int64_t intervalSeconds);

    bool hasData() const;
    std::string subtitle() const;
    std::string info() const;
    // The heat map's cell text of a value.
    std::string unitText(double value) const;
};

} // namespace tallyvane
