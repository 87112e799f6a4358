/*
 * Turns a chosen activity period and a set of application rows into what a list shows: the rows,
 * their order, how many are visible and the texts around them. A caller gets rows from refresh,
 * orders them with sorted, cuts them to shownCount and formats each with figures. No state is kept
 * between the calls, so the same window has to go into each step that takes one: it decides
 * whether rates or 24-hour fields are read.
 */
#include "Tallyvane/Bandwidth/Dashboard/AppActivityList.h"

#include <algorithm>

#include "BandwidthCore/ByteFormat.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"

namespace tallyvane::AppActivityList {

namespace {

// Indexed by the enum's value, so the order here must follow DashboardActivityWindow.
constexpr std::array<std::string_view, 4> kRawValues { "Live", "1h", "12h", "24h" };

double orderValue(const AppBandwidth& row, DashboardActivityWindow window, bool sortsDownload)
{
    if (window == DashboardActivityWindow::live)
        return sortsDownload ? row.downloadBps : row.uploadBps;
    // The one-hour and twelve-hour windows read the 24h fields too, not just the day window.
    return double(sortsDownload ? row.download24h : row.upload24h);
}

} // namespace

std::string_view rawValue(DashboardActivityWindow window)
{
    return kRawValues[std::size_t(window)];
}

std::optional<DashboardActivityWindow> fromRawValue(std::string_view raw)
{
    for (auto window : kWindows)
        if (rawValue(window) == raw)
            return window;
    // The match is exact, so "live" in lower case or an empty text ends here.
    return std::nullopt;
}

std::vector<AppBandwidth> refresh(DashboardActivityWindow window, const std::vector<AppBandwidth>& live,
    const std::function<std::vector<AppBandwidth>(Date)>& activitySince, Date now)
{
    if (window == DashboardActivityWindow::live)
        return live;
    // For twelveHours the index is 2, which gives 43,200 seconds and so a start twelve hours
    // before now.
    return activitySince(now - Seconds(lookbackSeconds[std::size_t(window)]));
}

bool appListOrder(const AppBandwidth& a, const AppBandwidth& b, DashboardActivityWindow window, bool sortsDownload)
{
    // The operands are swapped to put larger values first. Equal rows compare false both ways, as
    // a sort requires, and sorted then leaves them in their incoming order.
    return orderValue(b, window, sortsDownload) < orderValue(a, window, sortsDownload);
}

std::vector<AppBandwidth> sorted(std::vector<AppBandwidth> rows, DashboardActivityWindow window, bool sortsDownload)
{
    std::stable_sort(rows.begin(), rows.end(),
        [&](const AppBandwidth& a, const AppBandwidth& b) { return appListOrder(a, b, window, sortsDownload); });
    return rows;
}

std::size_t shownCount(std::size_t rowCount, bool showsAll)
{
    // With ten rows this gives 3 collapsed and 10 expanded; with two rows it gives 2 either way.
    return showsAll || rowCount <= kCollapsedRows ? rowCount : kCollapsedRows;
}

std::optional<std::string> expandTitle(std::size_t rowCount, bool showsAll)
{
    if (rowCount <= kCollapsedRows)
        return std::nullopt;
    return showsAll ? std::string("Show fewer apps") : "Show all " + std::to_string(rowCount) + " apps";
}

std::string emptyText(DashboardActivityWindow window, bool loading)
{
    if (window == DashboardActivityWindow::live)
        return "No app traffic reported. Apps appear after collection completes.";
    return loading ? BandwidthModel::kLoadingHistory : "No observed app activity in this period.";
}

std::pair<std::string, std::string> figures(
    const AppBandwidth& row, DashboardActivityWindow window, const BandwidthUISettings& settings)
{
    const bool round = settings.roundScaledMeasurements;
    if (window == DashboardActivityWindow::live)
        return { ByteFormat::rate(settings.units, settings.unitScale, round, row.downloadBps),
            ByteFormat::rate(settings.units, settings.unitScale, round, row.uploadBps) };
    return { ByteFormat::total(row.download24h, round), ByteFormat::total(row.upload24h, round) };
}

} // namespace tallyvane::AppActivityList
