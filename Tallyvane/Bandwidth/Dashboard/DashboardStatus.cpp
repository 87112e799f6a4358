/*
 * Turns store values into the dashboard's status wording without keeping state: the current time
 * and the time formatter come in as arguments, so equal inputs give equal labels. The staleness
 * limit feeds the status line, where the first matching condition wins.
 */
#include "Tallyvane/Bandwidth/Dashboard/DashboardStatus.h"

#include <algorithm>

namespace tallyvane::DashboardStatus {

Label connection(const std::vector<NetworkIdentity::Connection>& connections)
{
    std::string title = connections.empty() ? "Network traffic"
        : connections.size() == 1           ? connections.front().name
                                            : "All connections";
    return { std::move(title), connections.empty() ? "network" : connections.front().symbolName, false };
}

double stalenessLimit(int samplingIntervalSeconds)
{
    // An interval of 2 s gives max(6, 10) = 10 s; one of 5 s gives 15 s.
    return std::max(3.0 * samplingIntervalSeconds, 10.0);
}

std::optional<Label> statusLine(const Readings& readings, Date now, const TimeText& timeText)
{
    if (!readings.internetLooksUp)
        return Label { readings.statusText, "exclamationmark.wifi", true };
    if (readings.latestSampleDate) {
        const double age = (now - *readings.latestSampleDate).count();
        // The comparison is strict, so a reading exactly as old as the limit still counts as
        // current and yields no line.
        if (age > stalenessLimit(readings.samplingIntervalSeconds))
            return Label { "Reading stale \u00b7 Last received " + timeText(*readings.latestSampleDate),
                "exclamationmark.triangle", true };
        return std::nullopt;
    }
    return Label { readings.collecting ? "Waiting for a traffic reading" : "Collection paused", {}, false };
}

std::string footer(const std::optional<Date>& latestSampleDate, const TimeText& timeText)
{
    return latestSampleDate ? "Updated " + timeText(*latestSampleDate) : "Waiting for a reading";
}

} // namespace tallyvane::DashboardStatus
