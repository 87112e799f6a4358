/*
 * Turns per-application traffic records into the ranked list of the dropdown. `rows` merges and
 * sorts; `barScale` reads only the front row, so it relies on that order, and its result is the
 * divisor for `barWidths`. `rows` and `figure` need the same `live` value, which decides whether
 * the numbers are rates or 24-hour bytes.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuRows.h"

#include <algorithm>
#include <unordered_map>

#include "MeterCore/WholeNumbers.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"

namespace tallyvane::BandwidthMenu {

std::vector<Row> rows(const std::vector<AppBandwidth>& source, bool live)
{
    std::vector<Row> result;
    std::unordered_map<std::string, std::size_t> byName;
    for (const auto& record : source) {
        const double down = live ? record.downloadBps : double(record.download24h);
        const double up = live ? record.uploadBps : double(record.upload24h);
        // Negated so that a NaN sum is skipped as well.
        if (!(down + up > 0))
            continue;
        auto friendly = friendlyName(record.displayName, record.place);
        // Stores the index the new row is about to get; it stays valid as `result` grows, so
        // sorting has to wait until the loop ends.
        const auto [it, added] = byName.try_emplace(friendly.name, result.size());
        if (!added) {
            result[it->second].down += down;
            result[it->second].up += up;
            continue;
        }
        result.push_back({ .id = friendly.name,
            .name = std::move(friendly.name),
            .icon = std::move(friendly.iconOwner),
            .down = down,
            .up = up,
            .app = record });
    }
    // Stable, so rows with equal totals keep the order in which their names first appeared.
    std::stable_sort(
        result.begin(), result.end(), [](const Row& a, const Row& b) { return a.down + a.up > b.down + b.up; });
    return result;
}

std::size_t shownCount(std::size_t rowCount, bool moreApps)
{
    return std::min(rowCount, moreApps ? kManyRows : kFewRows);
}

double barScale(const std::vector<Row>& rows)
{
    if (rows.empty())
        return 1;
    const double total = rows.front().down + rows.front().up;
    return total < 1 ? 1 : total;
}

std::pair<double, double> barWidths(const Row& row, double scale)
{
    // With a scale of 400, a row of 300 down and 100 up gets 37.5 and 12.5, filling the bar.
    return { kBarWidth * row.down / scale, kBarWidth * row.up / scale };
}

std::string emptySentence(bool live, bool perAppBandwidth, bool loading)
{
    if (!live)
        return loading ? BandwidthModel::kLoadingHistory : "No app traffic in the last 24 h";
    return perAppBandwidth ? "No app traffic right now" : "Per-app traffic is off in Settings";
}

std::string figure(double value, bool live, UnitPreference units, UnitScale scale)
{
    if (live)
        return ByteFormat::rate(units, scale, false, value);
    return ByteFormat::total(roundedHalfAwayFromZero(value).value_or(0), true);
}

} // namespace tallyvane::BandwidthMenu
