#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QTimeZone>

#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane::ModelsMenuFixtures {

inline const ModelTimeFormat kFormat { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
// 2026-12-12 15:41:00 UTC, a Saturday.
inline const Date kNow = dateFromUnixSeconds(1'797'090'060);
inline constexpr double kHour = 3'600;
inline constexpr double kDay = 86'400;

inline Date at(double secondsFromNow)
{
    return kNow + Seconds(secondsFromNow);
}

inline UsageWindow usageWindow(std::string title, double used, std::optional<double> resetIn = std::nullopt)
{
    return { std::move(title), used, resetIn ? std::optional(at(*resetIn)) : std::nullopt, std::nullopt };
}

// A switched-on, connected provider observed a minute ago, with a weekly window resetting in
// `resetIn` seconds.
inline ModelInsights provider(const ModelKind& kind, std::optional<double> weeklyUsed, double resetIn = 2 * kDay)
{
    ModelInsights insights;
    insights.kind = kind;
    insights.now = kNow;
    insights.enabled = true;
    insights.connected = true;
    insights.observed = at(-60);
    if (weeklyUsed) {
        insights.weekly = usageWindow("7 days", *weeklyUsed, resetIn);
        insights.windows.push_back(*insights.weekly);
    }
    return insights;
}

// The projection of the weekly window at its reset: `low` and `high` at reset.
inline AllowanceProjection projection(double used, double low, double high, double resetIn)
{
    AllowanceProjection p;
    p.used = used;
    p.reset = at(resetIn);
    p.elapsed = 7 * kDay - resetIn;
    p.duration = 7 * kDay;
    p.averageAtReset = low;
    p.recentAtReset = high;
    return p;
}

} // namespace tallyvane::ModelsMenuFixtures
