/*
 * Turns a provider's account analysis and the explorer's selections into finished rows, captions
 * and notices, so that a view has only to show them. build() chooses between the Codex days, the
 * Claude shares and an empty state, and passes the first two to a helper that fills its own part
 * of the content. The current time is a parameter throughout, which makes the result depend on the
 * arguments alone. Selections that match nothing fall back to a default row for the detail.
 */
#include "Tallyvane/Models/Analysis/ActivityExplorerContent.h"

#include <algorithm>

#include <fmt/format.h>

#include "MeterCore/NumberText.h"
#include "ModelsCore/AccountAnalysisParser.h"
#include "Tallyvane/Models/Analysis/ActivityFormatting.h"

namespace tallyvane {

namespace {

// The cast picks one QLocale::toString overload; std::int64_t may be a different type from
// qlonglong of the same width, which would make the call ambiguous.
std::string groupedCount(const ModelTimeFormat& format, std::int64_t count)
{
    return format.locale.toString(static_cast<qlonglong>(count)).toStdString();
}

// Compares a day with the one dated exactly 24 hours earlier, not with the previous row, so a gap
// in the reports gives no percentage. For example, 1,500 tokens after 1,000 give (1.5 - 1) * 100,
// a rise of 50 percent.
ActivityExplorerContent::Line comparisonLine(
    const ReportedTokenDay& day, const std::vector<ReportedTokenDay>& stored, Date now)
{
    const auto date = AccountAnalysisParser::dayDate(day.dateKey);
    // A date less than 24 hours old may still be gaining tokens, so this check comes before any
    // percentage is worked out.
    if (date && *date > now - Seconds(86'400))
        return { "Recent provider date \u00b7 may still be partial. A full-day comparison would be misleading." };
    if (date) {
        const Date previousDate = *date - Seconds(86'400);
        // A stored key that cannot be read as a date yields an empty optional, which equals no
        // date and is passed over.
        const auto previous = std::find_if(stored.begin(), stored.end(),
            [&](const auto& row) { return AccountAnalysisParser::dayDate(row.dateKey) == previousDate; });
        // Requiring at least one token also keeps the division below from having a zero divisor.
        if (previous != stored.end() && previous->tokens >= 1)
            return { NumberText::signedFixed(
                         (static_cast<double>(day.tokens) / static_cast<double>(previous->tokens) - 1) * 100, 0)
                + "% versus the previous reported date" };
    }
    // Reached when the day's own key is unreadable, the day before is absent, or that day has no
    // tokens.
    return { "No adjacent nonzero day for a percentage comparison." };
}

// The caller must have checked that activity.days is set, as it is dereferenced for the
// comparison.
void addCodexDays(ActivityExplorerContent& content, const CodexAccountActivity& activity,
    const ModelAccountAnalysis& analysis, int days, const ActivityExplorerState& state, Date now,
    const ModelTimeFormat& format)
{
    content.shown = ActivityExplorerContent::Case::codexDays;
    content.chartRows = ActivityFormatting::reportedDays(activity, days, now);
    std::vector<ReportedTokenDay> matching;
    const QString needle = QString::fromStdString(state.query);
    for (const auto& row : content.chartRows)
        if (needle.isEmpty() || QString::fromStdString(row.dateKey).contains(needle, Qt::CaseInsensitive))
            matching.push_back(row);

    // Points into matching, which must not be resized or reordered from here on. The last match is
    // the default; a selected day replaces it only if the search still lets it through.
    const ReportedTokenDay* detail = matching.empty() ? nullptr : &matching.back();
    if (state.selectedDay) {
        const auto chosen = std::find_if(
            matching.begin(), matching.end(), [&](const auto& row) { return row.dateKey == *state.selectedDay; });
        if (chosen != matching.end())
            detail = &*chosen;
    }
    // Decides the highlight only. A selected day that the search hides leaves no row highlighted,
    // while the detail shows the last match.
    const std::string effective = state.selectedDay.value_or(matching.empty() ? "" : matching.back().dateKey);

    // Sorting a copy keeps the detail pointer on its row and the chart in its own order. The
    // stable sort leaves days with equal tokens in their earlier order, in either direction.
    auto listed = matching;
    std::stable_sort(listed.begin(), listed.end(),
        [&](const auto& a, const auto& b) { return state.descending ? a.tokens > b.tokens : a.tokens < b.tokens; });
    for (const auto& row : listed)
        content.list.push_back({ row.dateKey, ActivityFormatting::tokens(row.tokens),
            row.dateKey + ", " + groupedCount(format, row.tokens) + " " + ActivityFormatting::tokenWord(row.tokens), row.dateKey == effective });
    content.sortTitle = state.descending ? "Tokens \u2193" : "Tokens \u2191";

    if (detail) {
        content.detailDay = detail->dateKey;
        content.detailTokens = groupedCount(format, detail->tokens);
        // Takes all stored days rather than the matches, so neither the search nor the chosen
        // period can hide the day before.
        content.comparison = comparisonLine(*detail, *activity.days, now);
    }
    content.detailLines.push_back({ "Fetched " + format.abbreviatedDateTime(activity.fetchedAt) });
    if (ActivityFormatting::isOverdue(activity.fetchedAt, now))
        content.detailLines.push_back({ "Retained data \u00b7 refresh overdue", true });
    if (analysis.codexMessage)
        content.detailLines.push_back({ *analysis.codexMessage, true });
}

void addClaudeShares(ActivityExplorerContent& content, const ClaudeProductActivity& products,
    const ModelAccountAnalysis& analysis, const ActivityExplorerState& state, Date now, const ModelTimeFormat& format)
{
    content.shown = ActivityExplorerContent::Case::claudeShares;
    content.weekCaption = "Current provider week \u00b7 began " + format.abbreviatedDateTime(products.windowStartedAt);
    const auto& shares = products.shares;
    const std::string effective = state.selectedProduct.value_or(shares.empty() ? "" : shares.front().id);
    // Texts round to whole percents while the row keeps the exact value: 37.6 reads as "38%" but
    // stays 37.6 in percent.
    for (const auto& share : shares)
        content.shares.push_back({ share.id, share.name, fmt::format("{:.0f}%", share.percent),
            share.name + ", " + fmt::format("{:.0f} percent reported weekly share", share.percent), share.percent,
            share.id == effective });
    // front() needs at least one share; without any, detailShare stays unset.
    if (!content.shares.empty()) {
        // The selection is tested before it is dereferenced. With none, or with an id no longer
        // reported, the first share supplies the detail.
        const auto chosen = std::find_if(content.shares.begin(), content.shares.end(),
            [&](const auto& row) { return state.selectedProduct && row.id == *state.selectedProduct; });
        content.detailShare = chosen != content.shares.end() ? *chosen : content.shares.front();
    }
    content.detailLines.push_back({ "Source as of " + format.abbreviatedDateTime(products.asOf) });
    content.detailLines.push_back({ "Fetched " + format.abbreviatedDateTime(products.fetchedAt) });
    if (!products.serverConfirmed)
        content.detailLines.push_back({ "Server freshness unconfirmed", true });
    // Age is measured from the source's own time, not from the fetch as for Codex, since a recent
    // fetch can still deliver an old breakdown.
    if (ActivityFormatting::isOverdue(products.asOf, now))
        content.detailLines.push_back({ "Retained breakdown \u00b7 source update overdue", true });
    if (analysis.claudeMessage)
        content.detailLines.push_back({ *analysis.claudeMessage, true });
}

} // namespace

ActivityExplorerContent ActivityExplorerContent::build(const ModelKind& kind, const ModelAccountAnalysis& analysis,
    int days, const ActivityExplorerState& state, Date now, const ModelTimeFormat& format)
{
    ActivityExplorerContent content;
    content.title = kind.displayName() + " \u00b7 activity explorer";
    content.rangePicker = kind == ModelKind::codex();
    // The days are optional within the activity, so both are checked. Codex without days and
    // Claude without products end in the last branch, where shown keeps its default, empty.
    if (kind == ModelKind::codex() && analysis.codexActivity && analysis.codexActivity->days)
        addCodexDays(content, *analysis.codexActivity, analysis, days, state, now, format);
    else if (kind == ModelKind::claude() && analysis.claudeProducts)
        addClaudeShares(content, *analysis.claudeProducts, analysis, state, now, format);
    else
        content.emptyDescription = kind == ModelKind::gemini()
            ? "Gemini\u2019s current connection provides allowance history, not conversation or model attribution."
            : "No validated activity breakdown has been returned. Subscription allowances refresh independently.";
    // Chosen by provider, not by the case shown, so the Codex and Claude footnotes appear with an
    // empty state too; for other kinds the footnote stays unset.
    if (kind == ModelKind::codex())
        content.footnote = "Daily account totals cannot identify a project, model or session. Provider date labels are "
                           "preserved; their timezone and token accounting are not independently specified. Missing "
                           "days are not filled with zero.";
    else if (kind == ModelKind::claude())
        content.footnote = "The product split cannot identify individual projects, sessions, agents or tools. Shares "
                           "are returned by Claude, not calculated from local activity or multiplied by the "
                           "allowance percentage.";
    return content;
}

} // namespace tallyvane
