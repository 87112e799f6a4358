#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "BandwidthCore/BandwidthUISettings.h"
#include "MeterCore/Date.h"

namespace tallyvane {

// The period the dashboard's application list covers.
enum class DashboardActivityWindow { live, hour, twelveHours, day };

// The dashboard's application list: which rows a period lists, their order, how many show and
// their texts. Pure; main thread.
namespace AppActivityList {

inline constexpr std::array<DashboardActivityWindow, 4> kWindows { DashboardActivityWindow::live,
    DashboardActivityWindow::hour, DashboardActivityWindow::twelveHours, DashboardActivityWindow::day };
// Look-back seconds by case; the live entry is never consulted.
inline constexpr std::array<double, 4> lookbackSeconds { 0, 3'600, 43'200, 86'400 };
inline constexpr std::size_t kCollapsedRows = 3;

std::string_view rawValue(DashboardActivityWindow window);
std::optional<DashboardActivityWindow> fromRawValue(std::string_view raw);

// The live rows as they are, or the store's activity since now minus the period.
std::vector<AppBandwidth> refresh(DashboardActivityWindow window, const std::vector<AppBandwidth>& live,
    const std::function<std::vector<AppBandwidth>(Date)>& activitySince, Date now);

// True when `a` goes before `b`: the larger download (or upload) first; rates live, totals else.
bool appListOrder(const AppBandwidth& a, const AppBandwidth& b, DashboardActivityWindow window, bool sortsDownload);
// A stable sort by appListOrder.
std::vector<AppBandwidth> sorted(std::vector<AppBandwidth> rows, DashboardActivityWindow window, bool sortsDownload);

std::size_t shownCount(std::size_t rowCount, bool showsAll);
// The expand button's title; none for fewer than four rows.
std::optional<std::string> expandTitle(std::size_t rowCount, bool showsAll);
// Why the list is empty; a period's list says the stored history is still `loading`.
std::string emptyText(DashboardActivityWindow window, bool loading = false);
// A row's download and upload figures: rates in the user's units live, byte totals else.
std::pair<std::string, std::string> figures(
    const AppBandwidth& row, DashboardActivityWindow window, const BandwidthUISettings& settings);

} // namespace AppActivityList

} // namespace tallyvane
