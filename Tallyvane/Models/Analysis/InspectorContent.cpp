/*
 * Gathers what the inspector pane shows for the selected provider. The current windows come from
 * the frame's live reading and the quality badge from the store's provider cards, while the
 * observation comes from the recorded series. For that, selectedObservation turns the inspected
 * position into a recorded row, and changeSincePrevious then compares that row with the point
 * before it. Both work with the frame's gap tolerance, so a position or a predecessor too far away
 * gives no value instead of a misleading one.
 */
#include "Tallyvane/Models/Analysis/InspectorContent.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "MeterCore/NumberText.h"
#include "ModelsCore/AllowanceAnalysis.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisFrame.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

// The first of the items strictly nearest to `target`, when within `tolerance`.
template <class List, class Time> const auto* nearestWithin(const List& items, Date target, double tolerance, Time time)
{
    const typename List::value_type* best = nullptr;
    double bestDistance = 0;
    for (const auto& item : items) {
        const double distance = std::fabs((time(item) - target).count());
        // Only a strictly smaller distance replaces the best, so the earlier item wins a tie: with
        // distances 5, 3 and 3 the second is kept. The result points into `items` and must not
        // outlive them.
        if (!best || distance < bestDistance) {
            best = &item;
            bestDistance = distance;
        }
    }
    // A distance equal to the tolerance still counts. An empty list leaves `best` null and gives
    // null.
    return best && bestDistance <= tolerance ? best : nullptr;
}

} // namespace

std::optional<double> InspectorContent::changeSincePrevious(
    const std::vector<QuotaHistoryPoint>& points, const QuotaObservation& row)
{
    // A row is recognised by its fetch time, provider and window together, since one fetch can
    // bring several windows with the same time.
    const auto found = std::find_if(points.begin(), points.end(), [&](const QuotaHistoryPoint& point) {
        return point.row.fetchedAt == row.fetchedAt && point.row.provider == row.provider
            && point.row.window == row.window;
    });
    // A row that is not among the points, or that is the very first, has nothing before it to
    // compare with.
    if (found == points.end() || found == points.begin())
        return std::nullopt;
    const auto& previous = *std::prev(found);
    // The neighbour counts only within the same window and run and when it is strictly earlier; a
    // new run means the readings are not continuous. With 38.5 before 42.0 the result is 3.5, and
    // a fall gives a negative number.
    if (previous.row.provider != row.provider || previous.row.window != row.window || previous.run != found->run
        || !(previous.row.time() < found->row.time()))
        return std::nullopt;
    return found->row.used - previous.row.used;
}

std::optional<QuotaObservation> InspectorContent::selectedObservation(const ModelAnalysisFrame& frame)
{
    const auto series = frame.selectedSeries();
    if (!series)
        return std::nullopt;
    const double tolerance = frame.gapTolerance();
    if (frame.settings().alignment() == "cycle" && frame.elapsedSelection && !series->cycles.empty()) {
        // In cycle alignment the position is hours since a cycle's start, measured on the first
        // cycle: 2.5 hours looks 9000 seconds after its start. Without an elapsed position or any
        // cycle, the date-based lookup below is used.
        const auto& cycle = series->cycles.front();
        const Date target = cycle.start + Seconds(*frame.elapsedSelection * 3'600);
        const auto* row = nearestWithin(cycle.rows, target, tolerance, [](const auto& r) { return r.time(); });
        return row ? std::optional(*row) : std::nullopt;
    }
    if (!frame.inspection) {
        if (series->points.empty())
            return std::nullopt;
        return series->points.back().row;
    }
    const auto* point
        = nearestWithin(series->points, *frame.inspection, tolerance, [](const auto& p) { return p.row.time(); });
    return point ? std::optional(point->row) : std::nullopt;
}

InspectorContent InspectorContent::build(const ModelAnalysisFrame& frame)
{
    InspectorContent content;
    const std::string provider = frame.settings().provider();
    const ModelKind kind = frame.selectedKind();
    const Date now = frame.now();
    content.headline = provider + " \u00b7 now";
    for (const auto& row : frame.currentRows(kind))
        content.windows.push_back(
            { row.id(), ModelWindowStyle::windowLabel(row.window), fmt::format("{:.0f}% used", row.used), row.used,
                ModelWindowStyle::resetCountdown(row, now, frame.format()) });

    // These values stand when no card bears the provider's name; a matching card replaces both.
    content.quality = "No current reading";
    content.qualityWarning = true;
    for (const auto& card : frame.store().providerCards(now)) {
        if (card.name != provider)
            continue;
        content.quality = card.readingQuality.badgeText();
        content.qualityWarning = !card.readingQuality.hasReading();
        break;
    }
    content.paused = !frame.model().state().settings.models.collect;

    if (const auto row = selectedObservation(frame)) {
        Observation observation { frame.format().abbreviatedDateTime(row->time()), fmt::format("{:.1f}%", row->used),
            std::nullopt };
        if (const auto series = frame.selectedSeries()) {
            // The series' own points serve while they were built with the tolerance in force.
            const double tolerance = frame.gapTolerance();
            // Runs depend on the tolerance, so points built with another one could join or split
            // readings differently. In that case the change is worked out again from the series'
            // rows.
            const auto change = frame.seriesGap() == tolerance
                ? changeSincePrevious(series->points, *row)
                : AllowanceAnalysis::changeSincePrevious(*row, series->rows, tolerance);
            if (change)
                observation.change = NumberText::signedFixed(*change, 1) + " pp";
        }
        content.observation = std::move(observation);
    }

    content.sharedCapNote = kind == ModelKind::claude();
    const auto& details = frame.model().state().accountAnalysis.codexDetails;
    if (kind == ModelKind::codex() && details) {
        content.codexDetails = true;
        if (details->availableResets)
            content.availableResets = fmt::format("{}", *details->availableResets);
        content.detailsChecked = "Allowance details checked " + frame.format().abbreviatedDateTime(details->fetchedAt);
    }
    return content;
}

} // namespace tallyvane
