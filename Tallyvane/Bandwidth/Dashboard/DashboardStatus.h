#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/NetworkIdentity.h"
#include "MeterCore/Date.h"

// The bandwidth dashboard's connection row, reading status line and footer, from the store's
// values. Pure; the caller formats times of day.
namespace tallyvane::DashboardStatus {

using TimeText = std::function<std::string(Date)>;

struct Label {
    std::string text;
    std::string symbol; // empty: no symbol
    bool warning = false; // orange; else secondary
    bool operator==(const Label&) const = default;
};

// The one connection's name, "Network traffic" for none, "All connections" for more; the first
// connection's symbol or "network".
Label connection(const std::vector<NetworkIdentity::Connection>& connections);

// Seconds after which the latest reading counts as stale: 3 × the interval, at least 10.
double stalenessLimit(int samplingIntervalSeconds);

struct Readings {
    bool internetLooksUp = true;
    std::string statusText;
    std::optional<Date> latestSampleDate;
    int samplingIntervalSeconds = 3;
    // Collection is on: a reading can come.
    bool collecting = true;
};

// The internet-down label, the stale-reading label, the waiting text (or "Collection paused", when
// none can come) or nothing, in that order.
std::optional<Label> statusLine(const Readings& readings, Date now, const TimeText& timeText);

// "Updated <time>" or "Waiting for a reading".
std::string footer(const std::optional<Date>& latestSampleDate, const TimeText& timeText);

} // namespace tallyvane::DashboardStatus
