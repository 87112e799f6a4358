#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "BandwidthCore/ByteFormat.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"

// The bandwidth dropdown's application list: records merged under their friendly names and
// sorted by traffic. Pure; main thread.
namespace tallyvane::BandwidthMenu {

struct Row {
    std::string id; // equal to name
    std::string name;
    std::string icon; // the icon owner
    double down = 0; // bytes per second live, bytes over 24 hours
    double up = 0;
    std::optional<AppBandwidth> app; // the first record merged in: what a click opens
    bool operator==(const Row&) const = default;
};

inline constexpr std::size_t kFewRows = 5;
inline constexpr std::size_t kManyRows = 10;
inline constexpr double kBarWidth = 50;

// "live" lists the current rates; any other stored text counts as 24 hours.
inline bool isLiveApps(std::string_view appRange)
{
    return appRange == "live";
}

// One row per friendly name (each record named by its own place) with the sums of its records
// (those without traffic skipped), the busiest first. `live` takes the records' rates, else their
// 24-hour bytes.
std::vector<Row> rows(const std::vector<AppBandwidth>& source, bool live);

std::size_t shownCount(std::size_t rowCount, bool moreApps);
// The first row's total, or 1 when there is none or it is below 1.
double barScale(const std::vector<Row>& rows);
// The blue and teal widths of a row's 50-point share bar.
std::pair<double, double> barWidths(const Row& row, double scale);

// Why the list is empty; the 24-hour list says the stored history is still `loading`.
std::string emptySentence(bool live, bool perAppBandwidth, bool loading = false);

// A live rate in the chosen units, or a 24-hour total in whole units.
std::string figure(double value, bool live, UnitPreference units, UnitScale scale);

} // namespace tallyvane::BandwidthMenu
