#pragma once

#include <QLocale>
#include <QTimeZone>

#include <vector>

#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane::pagetest {

// Monday 2026-12-07 00:00 UTC: the start of the current cycle of the hand-made insights.
inline constexpr double kCycleStart = 1'796'601'600;
inline constexpr double kHour = 3600;
inline constexpr double kWeek = 604'800;

inline Date hoursAfter(double start, double hours)
{
    return dateFromUnixSeconds(start + hours * kHour);
}

inline ModelTimeFormat usFormat()
{
    return { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
}

// A cycle starting at `start` with samples at the given (hours, used) pairs.
inline AllowanceCycleSummary cycle(double start, const std::vector<std::pair<double, double>>& samples)
{
    AllowanceCycleSummary summary { dateFromUnixSeconds(start), dateFromUnixSeconds(start + kWeek),
        dateFromUnixSeconds(start + kWeek), {} };
    for (const auto& [hours, used] : samples)
        summary.samples.push_back({ hoursAfter(start, hours), used, summary.reset });
    return summary;
}

// Codex insights at hour `nowHours` of the current cycle, with `pastCount` earlier weekly cycles.
inline ModelInsights insights(
    std::vector<std::pair<double, double>> current, std::size_t pastCount, double nowHours = 50)
{
    ModelInsights result;
    result.kind = ModelKind::codex();
    result.now = hoursAfter(kCycleStart, nowHours);
    result.current = cycle(kCycleStart, current);
    for (std::size_t i = pastCount; i > 0; --i)
        result.past.push_back(cycle(kCycleStart - double(i) * kWeek, { { 10, 5.0 * double(i) }, { 20, 40 } }));
    return result;
}

} // namespace tallyvane::pagetest
