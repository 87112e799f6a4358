/*
 * Builds what the history section displays and tracks which moment is inspected. make derives the
 * title, legend and notes from the graph data and stores the range and now beside it.
 * inspectionText later uses those two to turn a 0...1 fraction into a time and looks up each
 * series there. HistoryInspection holds that fraction, and its keyboard flag decides whether the
 * pointer or the slider may change it.
 */
#include "Tallyvane/Models/UsageHistorySectionContent.h"

#include <algorithm>
#include <cmath>

#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/UsageStore.h"

namespace tallyvane {

namespace {

// The value of a series at an inspected time: the last point at or before it, unless the time lies
// inside a gap or more than the gap threshold after that point.
std::string valueAt(const HistoryGraphSeries& line, Date time)
{
    // The binary search needs the points oldest first. It finds the first point strictly later
    // than the time, so a reading taken exactly then is the one before it and counts.
    const auto after = std::upper_bound(line.points.begin(), line.points.end(), time,
        [](Date at, const HistoryGraphPoint& point) { return at < point.date; });
    if (after == line.points.begin())
        return "No reading";
    const auto& point = *std::prev(after);
    const auto count = static_cast<std::int64_t>(line.points.size());
    for (const auto& segment : line.segments) {
        if (!segment.isGap || segment.startIndex < 0 || segment.endIndex >= count)
            continue;
        const auto& start = line.points[static_cast<std::size_t>(segment.startIndex)];
        const auto& end = line.points[static_cast<std::size_t>(segment.endIndex)];
        if (time > start.date && time <= end.date)
            return "No reading";
    }
    // Also covers times after the last point, where no later point exists to close a gap.
    if ((time - point.date).count() <= UsageStore::historyGapThreshold)
        return ModelTexts::percentText(point.usedPercent);
    return "No reading";
}

} // namespace

UsageHistorySectionContent UsageHistorySectionContent::make(const std::vector<UsageHistoryEntry>& entries,
    HistoryRange range, const std::vector<ProviderKind>& providers, Date now, bool showsAvailable)
{
    UsageHistorySectionContent content;
    content.range = range;
    content.now = now;
    content.graphData
        = HistoryGraphData::build(entries, providers, now, true, span(range), UsageStore::historyGapThreshold);
    if (showsAvailable) {
        // Flipped in place after the build, so the segments' indices still fit; 30 used becomes 70
        // available.
        for (auto& line : content.graphData.series)
            for (auto& point : line.points)
                point.usedPercent = 100 - point.usedPercent;
        content.graphData.latestGapCaption.reset();
    }
    content.title = showsAvailable ? "Allowance available" : "Allowance used";
    content.showsChart = content.graphData.hasPoints();
    if (!content.showsChart)
        content.emptyText = providers.empty() ? "Choose providers in Settings \u2192 Models \u2192 Dropdown history"
                                              : "Waiting for the first reading";
    for (const auto& line : content.graphData.series)
        content.legend.push_back(
            { line.provider, std::string(rawValue(line.provider)) + (line.usesWeeklyWindow ? "" : " \u00b7 5h") });
    content.showsGapNote = content.graphData.hasGaps();
    return content;
}

std::string UsageHistorySectionContent::inspectionText(
    std::optional<double> inspection, const ModelTimeFormat& format) const
{
    if (!inspection)
        return kNoInspection;
    // The same mapping as the chart's time axis: 1 is now, 0 is a whole span earlier.
    const Date time = now - Seconds((1 - *inspection) * span(range));
    std::string text = format.abbreviatedWeekday(time) + " " + format.shortTime(time);
    for (const auto& line : graphData.series)
        text += " \u00b7 " + std::string(rawValue(line.provider)) + " " + valueAt(line, time);
    return text;
}

void HistoryInspection::pointerReported(std::optional<double> at)
{
    // An empty report is ignored as well, so a pointer leaving the chart can't clear the slider's
    // moment.
    if (!keyboard)
        fraction = at;
}

void HistoryInspection::toggleKeyboard()
{
    keyboard = !keyboard;
    fraction = keyboard ? std::optional(1.0) : std::nullopt;
}

void HistoryInspection::sliderMoved(int step)
{
    // Step 84 gives 0.5, and step 200 is held to 168 and gives 1. The divisor is a double because
    // whole-number division would leave only 0 or 1.
    if (keyboard)
        fraction = std::clamp(step, 0, UsageHistorySectionContent::kSliderSteps)
            / double(UsageHistorySectionContent::kSliderSteps);
}

int HistoryInspection::sliderStep() const
{
    // Rounds because a stored fraction times 168 may fall just under its step, which truncation
    // would lower by one. Without a moment the slider rests at the end, 168.
    return static_cast<int>(std::lround(fraction.value_or(1) * UsageHistorySectionContent::kSliderSteps));
}

const char* HistoryInspection::keyboardButtonLabel() const
{
    return keyboard ? "Close history inspection" : "Inspect history with keyboard";
}

} // namespace tallyvane
