/*
 * Turns a ModelInsights record into the short texts and toned answers shown for one provider. Each
 * function tests the reasons for having no figure first and returns early, so the later branches
 * can read the optionals they need. detailLines puts the others together: it starts from
 * weeklyCapInsight, which takes its range from projectionText, and falls back on thisWeekInsight
 * when there is room. Nothing here changes the record.
 */
#include "Tallyvane/Models/ModelInsightTexts.h"

#include <algorithm>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "MeterCore/WholeNumbers.h"
#include "MeterCore/WindowLabel.h"
#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane::ModelInsightTexts {

namespace {

using Tone = InsightAnswer::Tone;
using ModelTexts::percentText;

constexpr double kProjectionCap = 999;
constexpr double kWeekSeconds = 604'800;

// The cap's detail for a provider that is off or not connected.
std::string lastReadingDetail(const ModelInsights& insights)
{
    return insights.weekly ? percentText(insights.weekly->used) + " at last reading" : std::string();
}

// The separator goes in once there is text before it, so a single part comes out bare and no parts
// give an empty string.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// The ledger's top project of the last week: "tallyvane 62%"; none without activity.
std::optional<std::string> topProject(const ModelInsights& insights)
{
    if (!insights.ledger)
        return std::nullopt;
    // The first group is taken as the top project, so this relies on groupedBuckets putting the
    // largest first.
    const auto totals
        = insights.ledger->groupedBuckets(insights.now - Seconds(kWeekSeconds), &LocalUsageBucket::project);
    if (totals.empty())
        return std::nullopt;
    double sum = 0;
    for (const auto& [project, tokens] : totals)
        sum += double(tokens);
    // Groups that add up to zero tokens are divided by 1, which gives a share of 0 instead of
    // dividing zero by zero.
    const double divisor = sum == 0 || sum == 1 ? 1 : sum;
    return totals.front().first + " " + percentText(double(totals.front().second) / divisor * 100);
}

} // namespace

std::string statusLine(const ModelInsights& insights, Date today, const ModelTimeFormat& format)
{
    // Being switched off is tested before the connection, so a provider that is both off and not
    // connected reads "Updates off", with the time of its last reading if there is one.
    if (!insights.enabled) {
        std::string line = "Updates off";
        if (insights.observed)
            line += " \u00b7 last " + ModelTexts::timeText(*insights.observed, today, format);
        return line;
    }
    if (!insights.connected)
        return "Not connected";
    if (!insights.observed)
        return "Waiting for first reading";
    return "Updated " + format.shortTime(*insights.observed);
}

std::optional<std::string> projectionText(const ModelInsights& insights)
{
    if (!insights.projection)
        return std::nullopt;
    const auto lowest = insights.projection->lowestAtReset();
    const auto highest = insights.projection->highestAtReset();
    if (!lowest || !highest)
        return std::nullopt;
    // The cap comes before the rounding: 1,250 becomes 999, and two ends above the cap merge into
    // "999%". Either end failing to round drops the whole text.
    const auto low = roundedHalfAwayFromZero(std::min(*lowest, kProjectionCap));
    const auto high = roundedHalfAwayFromZero(std::min(*highest, kProjectionCap));
    if (!low || !high)
        return std::nullopt;
    // Compared after rounding, so 84.6 and 85.3 give "85%", while 79.6 and 95.2 give "80–95%".
    if (*low == *high)
        return fmt::format("{}%", *low);
    return fmt::format("{}\u2013{}%", *low, *high);
}

// Tests run from the most basic obstacle to the real figures: off, not connected, no weekly window
// with a reset time, then the projection. In the first two cases the last known usage moves to the
// detail, so an old figure isn't presented as current.
InsightAnswer weeklyCapInsight(const ModelInsights& insights, Date today, const ModelTimeFormat& format)
{
    const std::string question = "Weekly cap";
    if (!insights.enabled)
        return { question, "Updates off", lastReadingDetail(insights), Tone::warning };
    if (!insights.connected)
        return { question, "Not connected", lastReadingDetail(insights), Tone::warning };
    if (!insights.weekly || !insights.weekly->reset)
        return { question, "No weekly reading", "", Tone::neutral };
    const auto used = percentText(insights.weekly->used);
    const auto resets = ModelTexts::timeText(roundedToMinute(*insights.weekly->reset), today, format);
    const auto& projection = insights.projection;
    const auto projected = projectionText(insights);
    if (projection && projection->averageAtReset && projection->highestAtReset() && projected) {
        const auto detail = used + " used \u00b7 resets " + resets;
        // A date for reaching the limit takes precedence over the projected range and is a warning
        // whatever the percentage.
        if (const auto limit = projection->limitDate(insights.now))
            return { question, "May hit cap " + ModelTexts::timeText(*limit, today, format), detail, Tone::warning };
        // The tone uses the highest projection before capping and rounding; from 90 up it is a
        // warning. A range of 70 to 92 therefore warns although its low end is well below.
        return { question, *projected + " at reset", detail,
            *projection->highestAtReset() >= 90 ? Tone::warning : Tone::good };
    }
    return { question, used + " used \u00b7 too early to project", "Resets " + resets, Tone::good };
}

// The order of the blocks is the priority: a line added earlier takes the place of a later one.
// Gemini returns early with the cap and, if the reset time is known, the next reset.
std::vector<InsightAnswer> detailLines(const ModelInsights& insights, Date today, const ModelTimeFormat& format)
{
    std::vector<InsightAnswer> lines { weeklyCapInsight(insights, today, format) };
    if (insights.kind == ModelKind::gemini()) {
        if (insights.weekly && insights.weekly->reset)
            lines.push_back(
                { "Next reset", ModelTexts::timeText(roundedToMinute(*insights.weekly->reset), today, format),
                    percentText(insights.weekly->used) + " at last reading", Tone::neutral });
        return lines;
    }
    if (const auto& fiveHour = insights.shortWindow) {
        std::vector<std::string> parts;
        if (fiveHour->reset)
            parts.push_back("Resets " + ModelTexts::timeText(roundedToMinute(*fiveHour->reset), today, format));
        // The remaining windows are found by exclusion, so a window with some other title shows up
        // here without further code. They follow the reset time in the same detail text.
        for (const auto& window : insights.windows)
            if (!isWeeklyLabel(window.title) && !isFiveHourLabel(window.title))
                parts.push_back(windowLabel(window.title) + " " + percentText(window.used));
        lines.push_back({ "5-hour window", percentText(fiveHour->used), joined(parts, " \u00b7 "), Tone::neutral });
    }
    if (const auto typical = insights.cycleStatistics()) {
        std::vector<double> peaks;
        for (const auto& cycle : insights.past)
            peaks.push_back(cycle.peakUsed());
        // Dereferencing both ends needs at least one peak; cycleStatistics has a value only from
        // three past cycles up, and the peaks come from those same cycles.
        const auto [lowest, highest] = std::minmax_element(peaks.begin(), peaks.end());
        // The low end is cut, not rounded, so 61.8 shows as 61; if it has no whole number, the
        // missing-figure text stands in.
        const auto low = truncatedTowardZero(*lowest);
        lines.push_back({ "Typical week", "Peak \u2248 " + percentText(*typical),
            fmt::format("Last {} cycles: {}\u2013{}", insights.past.size(),
                low ? fmt::format("{}", *low) : std::string(ModelTexts::kMissingFigure), percentText(*highest)),
            Tone::neutral });
    }
    const auto early = insights.earlyRestarts();
    // One early restart is not enough for a line. With the five-hour and typical week lines both
    // present, the three places are taken and this is passed over.
    if (early.size() >= 2 && lines.size() < 3) {
        std::string detail;
        if (insights.availableResets)
            detail = CountText::of(*insights.availableResets, "reset credit") + " held";
        lines.push_back({ "Early restarts", fmt::format("{} of {} cycles", early.size(), insights.past.size()), detail,
            Tone::warning });
    }
    // Fills the last free place. If no optional block applied, the answer has two lines: the cap
    // and this one.
    if (lines.size() < 3)
        lines.push_back(thisWeekInsight(insights));
    if (lines.size() > 3)
        lines.resize(3);
    return lines;
}

// Product shares come first, with the top project as their detail; without shares the project
// becomes the answer itself. With neither, logConnected decides between "No local activity" and
// the missing-figure text, so an absent log isn't reported as an idle week.
InsightAnswer thisWeekInsight(const ModelInsights& insights)
{
    const std::string question = "This week";
    const auto project = topProject(insights);
    if (insights.products && !insights.products->shares.empty()) {
        const auto& shares = insights.products->shares;
        // The first of the highest shares.
        const auto top = std::max_element(
            shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.percent < b.percent; });
        return { question, top->name + " " + percentText(top->percent),
            project ? "Top project: " + *project : std::string(), Tone::neutral };
    }
    if (project)
        return { question, *project, "Top project, this computer", Tone::neutral };
    return { question, insights.logConnected ? "No local activity" : std::string(ModelTexts::kMissingFigure), "",
        Tone::neutral };
}

} // namespace tallyvane::ModelInsightTexts
