/*
 * Derives chart runs, peaks per reset and a summary of current capacity from quota observations.
 * points() and resetPeaks() both sort by observation time first, since they compare each row with
 * what came before it in its series. capacitySummary() applies rowNeedsUpdate() to each row and
 * stores one verdict in needsUpdate; the CapacitySummary methods read that flag, so a doubtful
 * reading yields no remaining percentage and no binding or exhausted limits.
 */
#include "ModelsCore/QuotaHistory.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>
#include "MeterCore/Text.h"

namespace tallyvane {

namespace {

// In seconds; reported resets that differ by no more than this count as the same one.
constexpr double kResetTolerance = 2;

// Stable, so rows with equal times keep their input order. Taking the rows by value lets
// resetPeaks() move its list in, while points() leaves the caller's rows untouched.
std::vector<QuotaObservation> byObservationTime(std::vector<QuotaObservation> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.time() < b.time(); });
    return rows;
}

// A reset is not required here; resetPeaks() asks for one separately.
bool isUsable(const QuotaObservation& row)
{
    return row.confirmed && row.observedAt && isValidPercent(row.used);
}

double remainingOf(const QuotaObservation& row)
{
    return 100 - row.used;
}


} // namespace

std::optional<double> CapacitySummary::remaining() const
{
    if (needsUpdate || limits.empty())
        return std::nullopt;
    // The tightest limit decides: 40 and 90 percent used leave 60 and 10, so the result is 10.
    double lowest = remainingOf(limits.front());
    for (const auto& limit : limits)
        lowest = std::min(lowest, remainingOf(limit));
    return lowest;
}

std::vector<QuotaObservation> CapacitySummary::bindingLimits() const
{
    const auto lowest = remaining();
    std::vector<QuotaObservation> result;
    if (!lowest)
        return result;
    for (const auto& limit : limits) {
        // Compares with a small margin rather than for equality, so limits that differ only by
        // rounding are all reported as binding.
        if (std::fabs(remainingOf(limit) - *lowest) < 0.0001)
            result.push_back(limit);
    }
    return result;
}

std::vector<QuotaObservation> CapacitySummary::exhaustedLimits() const
{
    std::vector<QuotaObservation> result;
    if (needsUpdate)
        return result;
    for (const auto& limit : limits) {
        if (limit.used >= 100)
            result.push_back(limit);
    }
    return result;
}

bool CapacitySummary::isLow() const
{
    const auto lowest = remaining();
    // False when there is no remaining value, so an outdated reading is never reported as low.
    // Exactly 15 percent left still counts as low.
    return lowest && *lowest <= 15;
}

namespace QuotaHistory {

bool sameReset(std::optional<Date> a, std::optional<Date> b)
{
    if (!a || !b)
        return !a && !b;
    return std::fabs((*a - *b).count()) <= kResetTolerance;
}

std::vector<QuotaHistoryPoint> points(const std::vector<QuotaObservation>& rows, double maximumGap)
{
    std::unordered_map<std::string, QuotaObservation> previous;
    std::unordered_map<std::string, int> runs;
    std::vector<QuotaHistoryPoint> result;
    result.reserve(rows.size());
    for (auto& row : byObservationTime(rows)) {
        const std::string series = row.series();
        // An unusable row is not plotted but breaks the line. Forgetting the previous row keeps
        // the next usable one from being compared across the break and raising the run a second
        // time.
        if (!isUsable(row)) {
            ++runs[series];
            previous.erase(series);
            continue;
        }
        if (const auto before = previous.find(series); before != previous.end()) {
            const auto& last = before->second;
            // For uses of 10, 20 and 5 with steady resets and short gaps, the runs are 0, 0 and 1.
            // `last` refers into the map, so it must be read before the entry is overwritten
            // below.
            if ((row.time() - last.time()).count() > maximumGap || !sameReset(row.reset, last.reset)
                || row.used < last.used)
                ++runs[series];
        }
        // Copies the row before it is moved into the result; reversing these steps would store an
        // emptied row.
        previous.insert_or_assign(series, row);
        const int run = runs[series];
        result.push_back({ std::move(row), series + ":" + std::to_string(run) });
    }
    return result;
}

std::vector<QuotaResetPeak> resetPeaks(const std::vector<QuotaObservation>& rows)
{
    std::vector<QuotaObservation> kept;
    kept.reserve(rows.size());
    for (const auto& row : rows) {
        // A row seen at or after its own reset says nothing about use before that reset.
        if (isUsable(row) && row.reset && row.time() < *row.reset)
            kept.push_back(row);
    }
    // (provider, window) of a series; (provider, window, reset) of a group; the group's rows in walk
    // order.
    using SeriesKey = std::pair<std::string, std::string>;
    using ResetKey = std::tuple<std::string, std::string, double>;
    std::map<SeriesKey, ResetKey> currentGroup;
    std::map<ResetKey, std::vector<QuotaObservation>> groups;
    for (auto& row : byObservationTime(std::move(kept))) {
        const auto series = SeriesKey(row.provider, row.window);
        const auto current = currentGroup.find(series);
        ResetKey key;
        // Compared with the reset that opened the group, not with the latest one, so small shifts
        // cannot add up: resets at 1000, 1001.5 and 1003 put the third in a new group, 3 s from
        // the first. A row observed at or after the group's reset also starts a new one.
        if (current != currentGroup.end()
            && std::fabs(std::get<2>(current->second) - unixSeconds(*row.reset)) <= kResetTolerance
            && unixSeconds(row.time()) < std::get<2>(current->second)) {
            key = current->second;
        } else {
            key = ResetKey(row.provider, row.window, unixSeconds(*row.reset));
            currentGroup.insert_or_assign(series, key);
        }
        groups[key].push_back(std::move(row));
    }

    std::vector<QuotaResetPeak> peaks;
    for (const auto& [key, members] : groups) {
        // Groups exist only once a row is added, so front() is valid. It only seeds the extremes;
        // the count starts at 0 because the loop visits that row again.
        QuotaResetPeak peak { std::get<0>(key), std::get<1>(key), *members.front().reset, members.front().used,
            members.front().time(), members.front().time(), 0 };
        for (const auto& row : members) {
            peak.reset = std::max(peak.reset, *row.reset);
            peak.peak = std::max(peak.peak, row.used);
            peak.first = std::min(peak.first, row.time());
            peak.last = std::max(peak.last, row.time());
            ++peak.count;
        }
        peaks.push_back(std::move(peak));
    }
    std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) {
        // Equal resets fall back to the id, which gives the peaks a fixed order whatever the input
        // order.
        if (a.reset != b.reset)
            return a.reset > b.reset;
        return a.id() < b.id();
    });
    return peaks;
}

bool rowNeedsUpdate(const QuotaObservation& row, Date now, double maximumAge)
{
    // An observation up to 60 s ahead of `now` is tolerated, which absorbs small clock
    // differences.
    if (!row.confirmed || !row.observedAt || *row.observedAt > now + Seconds(60))
        return true;
    // An age equal to the maximum already counts as too old.
    if (!((now - *row.observedAt).count() < maximumAge) || !isValidPercent(row.used))
        return true;
    const std::string label(Text::trimmed(row.window, " \t\n\r\v\f"));
    std::string lower = label;
    // Going through unsigned char matters because std::tolower is undefined for negative char
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (label.empty() || lower == "unknown")
        return true;
    // A missing reset is acceptable, but one that has been reached makes the percentage outdated.
    return row.reset && *row.reset <= now;
}

CapacitySummary capacitySummary(const std::vector<QuotaObservation>& rows, bool ready, Date now,
    const std::set<std::string>& expectedWindows, double maximumAge)
{
    CapacitySummary summary;
    summary.limits = rows;
    std::stable_sort(
        summary.limits.begin(), summary.limits.end(), [](const auto& a, const auto& b) { return a.window < b.window; });
    std::set<std::string> windows;
    bool repeated = false;
    for (const auto& row : rows)
        repeated = !windows.insert(row.window).second || repeated;
    for (const auto& expected : expectedWindows) {
        if (!windows.contains(expected))
            summary.missingWindows.insert(expected);
    }
    // For an empty list the predicate is never called, so front() is not touched; the emptiness
    // check below then rejects the list.
    const bool oneProvider
        = std::all_of(rows.begin(), rows.end(), [&](const auto& row) { return row.provider == rows.front().provider; });
    const bool fresh
        = std::none_of(rows.begin(), rows.end(), [&](const auto& row) { return rowNeedsUpdate(row, now, maximumAge); });
    // Every condition must hold, so one stale row or one absent expected window marks the whole
    // summary. The limits stay filled in either way.
    summary.needsUpdate
        = !(ready && !rows.empty() && oneProvider && !repeated && summary.missingWindows.empty() && fresh);
    return summary;
}

} // namespace QuotaHistory

} // namespace tallyvane
