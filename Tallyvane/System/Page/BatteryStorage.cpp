/*
 * Turns the latest readings and the archive's buckets into pairs of label and text. Each section
 * starts from the current figures, then adds a drain or a trend if the past week's buckets yield
 * one. Both calculations go by neighbours or by first and last, so the buckets must come oldest
 * first. Nothing is kept between calls, and the caller supplies the current time.
 */
#include "Tallyvane/System/Page/BatteryStorage.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/WholeNumbers.h"
#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::BatteryStorage {

namespace {

constexpr double kWeekSeconds = 604'800;

std::string wholeText(std::optional<double> value)
{
    const auto whole = value ? roundedHalfAwayFromZero(*value) : std::nullopt;
    return whole ? std::to_string(*whole) : std::string(SystemFormat::kMissing);
}

// A bucket at exactly 0.5, half on external power, does not count as battery, nor does one without
// the reading.
bool onBattery(const GaugeBucket& bucket)
{
    const auto external = bucket.average(std::string(MetricKeys::batteryExternal));
    return external && *external < 0.5;
}

} // namespace

std::optional<double> batteryDrain(const std::vector<GaugeBucket>& buckets, Date since)
{
    const std::string charge(MetricKeys::batteryCharge);
    // Seconds are summed and divided once: thirty minute steps of 1/60 h would add up to just
    // under the half hour.
    double seconds = 0;
    double drop = 0;
    const GaugeBucket* previous = nullptr;
    for (const auto& bucket : buckets) {
        if (bucket.start < since)
            continue;
        // Both ends must be on battery, so a step in which the machine was plugged in or out adds
        // neither time nor drop.
        if (previous && onBattery(*previous) && onBattery(bucket)) {
            const auto before = previous->average(charge);
            const auto after = bucket.average(charge);
            const double gap = (bucket.start - previous->start).count();
            // An unchanged charge counts: its time lowers the rate. The limit lets buckets an hour
            // apart pair up but leaves out longer breaks, and a gap of zero or less is ignored.
            if (before && after && *after <= *before && gap > 0 && gap <= 3700) {
                seconds += gap;
                drop += *before - *after;
            }
        }
        // Moves on even when the pair was rejected, so a later bucket is not compared across the
        // one between.
        previous = &bucket;
    }
    // A fall from 80 to 78 over 1,800 s gives 2 / 0.5 = 4 percent an hour.
    const double hours = seconds / 3600;
    if (hours >= 0.5)
        return drop / hours;
    return std::nullopt;
}

// A drain of 3.6 reads 4% an hour and 28 h, from 100 / 3.6 = 27.8; one of 0.4 reads 0% and 100 h.
std::string drainText(double drain)
{
    // A drain of 1 %/h or less reads as 1: a full charge lasts about 100 h however slow the drain,
    // and a drain of 0 gives a figure too.
    return wholeText(drain) + "% an hour \u00b7 ~" + wholeText(100 / std::max(drain, 1.0)) + " h from full";
}

std::string minutesLeftText(double minutes)
{
    const auto whole = truncatedTowardZero(minutes);
    if (!whole)
        return SystemFormat::kMissing;
    return fmt::format("{} h {} min left", *whole / 60, *whole % 60);
}

bool hasNoBattery(const SystemReadings::Values& latest)
{
    // A missing reading is not a report of no battery, so the rows are still built then.
    const auto present = SystemReadings::latestValue(latest, MetricKeys::batteryPresent);
    return present && *present == 0;
}

Rows batteryRows(const SystemReadings::Values& latest, const std::string& batteryState,
    const std::vector<GaugeBucket>& buckets, Date now)
{
    if (hasNoBattery(latest))
        return {};
    const auto charge = SystemReadings::latestValue(latest, MetricKeys::batteryCharge);
    Rows rows { { "Now",
        (charge ? wholeText(charge) + "%" : std::string(SystemFormat::kMissing)) + " \u00b7 " + batteryState } };
    if (const auto drain = batteryDrain(buckets, now - Seconds(kWeekSeconds)))
        rows.emplace_back("On battery", drainText(*drain));
    if (const auto minutes = SystemReadings::latestValue(latest, MetricKeys::batteryMinutes))
        rows.emplace_back("system estimate", minutesLeftText(*minutes));
    return rows;
}

Rows storageRows(
    const SystemReadings::Values& latest, const std::vector<GaugeBucket>& buckets, Date now, const Calendar& calendar)
{
    Rows rows { { "Free",
        SystemFormat::storage(SystemReadings::latestValue(latest, MetricKeys::storageImportant)) + " of "
            + SystemFormat::storage(SystemReadings::latestValue(latest, MetricKeys::storageTotal)) } };
    // The week's first and last values, found from each end: each publish asks for the trend.
    const std::string key(MetricKeys::storageImportant);
    const Date since = now - Seconds(kWeekSeconds);
    // Buckets without a storage value are passed over, so a gap at either end of the week does not
    // hide the trend.
    const auto valued = [&](const GaugeBucket& bucket) { return bucket.start > since && bucket.average(key); };
    const auto first = std::ranges::find_if(buckets, valued);
    const auto last = std::ranges::find_if(buckets.rbegin(), buckets.rend(), valued);
    // A single valued bucket is found from both ends and gives no trend. If the first search
    // succeeds, so does the second, which makes last fit to dereference here.
    if (first != buckets.end() && &*last != &*first) {
        const double change = *last->average(key) - *first->average(key);
        rows.emplace_back("Trend",
            SystemFormat::storageChange(change) + " since " + ClockText::weekday(calendar.local(first->start)));
    }
    rows.emplace_back("Swap on disk", SystemFormat::bytes(SystemReadings::swapBytes(latest)));
    return rows;
}

} // namespace tallyvane::BatteryStorage
