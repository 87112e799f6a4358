/*
 * Turns readings, recorded rows and the refresh journal into the texts of the reading details,
 * keeping only what belongs to one kind. Each source names the provider in its own way, so each
 * has its own match: the raw value as a key, the display name, or the lowercased name. The methods
 * hold no results between calls; they build lines or tables afresh from what is passed in.
 */
#include "Tallyvane/Models/Plots/ModelReadingDetails.h"

#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "MeterCore/CountText.h"
#include "Tallyvane/Charts/MeterWindowLabels.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

// Both the summary and the table test for this event, so the failed count matches the rows marked
// "Failed".
constexpr const char* kRefreshFailed = "refreshFailed";

} // namespace

std::string ModelReadingDetails::readingTime(Date date) const
{
    return MeterWindowLabels::readingTime(date, calendar, hourCycle);
}

std::vector<ModelReadingDetails::Line> ModelReadingDetails::currentLimits(const ModelReadings& all) const
{
    std::vector<Line> lines;
    const auto found = all.find(kind.rawValue);
    if (found == all.end())
        return lines;
    for (const auto& window : found->second.windows) {
        // A reported reset date wins and is rounded to the minute; without one the provider's own
        // reset text is used, and the fixed words come last.
        std::string reset = window.reset ? "resets " + readingTime(roundedToMinute(*window.reset))
                                         : window.resetText.value_or("reset not reported");
        lines.push_back(
            { ModelWindowStyle::windowLabel(window.title), fmt::format("{:.1f}% used", window.used) + " · " + reset });
    }
    return lines;
}

ModelReadingDetails::Table ModelReadingDetails::readings(const UsageRecorder::RowList& recorded) const
{
    Table table { { "Window", "Used", "Observed", "Fetched", "Reset", "Quality" }, {} };
    const std::string name = kind.displayName();
    // Walked from the end, so the newest 2,000 are found without copying the older ones.
    for (auto it = std::make_reverse_iterator(recorded.end());
         it != std::make_reverse_iterator(recorded.begin()) && table.rows.size() < kReadingLimit; ++it) {
        const auto& row = *it;
        // Recorded rows carry the display name, not the raw value. Rows of other providers are
        // skipped without counting towards the limit.
        if (row.provider != name)
            continue;
        table.rows.push_back({ ModelWindowStyle::windowLabel(row.window), fmt::format("{:.1f}%", row.used),
            row.observedAt ? readingTime(*row.observedAt) : "Unknown", readingTime(row.fetchedAt),
            row.reset ? readingTime(roundedToMinute(*row.reset)) : row.resetText.value_or("Not reported"),
            row.confirmed ? "Confirmed" : "Cached / unconfirmed" });
    }
    return table;
}

bool ModelReadingDetails::isMine(const RefreshObservation& attempt) const
{
    // An attempt without a provider belongs to no kind. The name is lowercased before the
    // comparison, so "Codex" matches a raw value of "codex".
    return attempt.provider && QString::fromStdString(*attempt.provider).toLower().toStdString() == kind.rawValue;
}

std::string ModelReadingDetails::refreshSummary(const std::deque<RefreshObservation>& journal) const
{
    long long attempts = 0;
    long long failed = 0;
    for (const auto& attempt : journal) {
        if (!isMine(attempt))
            continue;
        ++attempts;
        failed += attempt.event == kRefreshFailed ? 1 : 0;
    }
    return fmt::format("{} · {} failed", CountText::of(attempts, "recorded attempt"), failed);
}

ModelReadingDetails::Table ModelReadingDetails::refreshes(const std::deque<RefreshObservation>& journal) const
{
    Table table { { "Time", "Result", "Duration" }, {} };
    // Walked from the back, so the last journal entry becomes the first row.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        if (!isMine(*it))
            continue;
        // Failure is decided first, whatever the confirmed flag says. A missing flag counts as
        // succeeded; only an explicit false reads "Unconfirmed".
        const char* result = it->event == kRefreshFailed ? "Failed"
            : it->confirmed.value_or(true)               ? "Succeeded"
                                                         : "Unconfirmed";
        table.rows.push_back({ format.abbreviatedDateTimeSeconds(it->time), result,
            it->durationSeconds ? fmt::format("{:.1f} s", *it->durationSeconds) : "—" });
    }
    return table;
}

} // namespace tallyvane
