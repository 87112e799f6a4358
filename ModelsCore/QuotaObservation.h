#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

inline constexpr double kWeeklyWindowSeconds = 604'800;
inline constexpr double kFiveHourWindowSeconds = 18'000;

// Seconds since 1970 as the shortest text that reads back as the same double, ".0" when whole:
// the time part of the analytics' identifiers ("1718000000.0", "1718000000.25").
std::string secondsText(Date date);

// Label tests of an allowance window, case-sensitive: contains "7 days" or "1 week", or is "Weekly".
bool isWeeklyLabel(std::string_view window);
// Contains "5 hours", or is "5-hour".
bool isFiveHourLabel(std::string_view window);
// 604,800 s for a weekly label, else 18,000 s for a five-hour one, else none.
std::optional<double> windowLength(std::string_view window);

// Whether a percentage counts as a valid allowance reading: finite and from 0 to 100.
inline bool isValidPercent(double used)
{
    return used >= 0 && used <= 100;
}

// The one allowance row of every provider: the share of one window that one fetch reported.
struct QuotaObservation {
    std::string provider;
    std::string window;
    double used = 0;
    std::optional<Date> observedAt;
    Date fetchedAt;
    std::optional<Date> reset;
    std::optional<std::string> resetText;
    bool confirmed = false;

    // provider:window:fetch time; rows of one fetch and window share it whatever else they hold.
    std::string id() const;
    bool isWeekly() const { return isWeeklyLabel(window); }
    bool isFiveHour() const { return isFiveHourLabel(window); }
    // When the figures were taken: observedAt, else fetchedAt.
    Date time() const { return observedAt.value_or(fetchedAt); }
    // Series of the row: provider:window.
    std::string series() const { return provider + ":" + window; }

    bool operator==(const QuotaObservation&) const = default;
};

void to_json(nlohmann::json& j, const QuotaObservation& row);
void from_json(const nlohmann::json& j, QuotaObservation& row);

} // namespace tallyvane
