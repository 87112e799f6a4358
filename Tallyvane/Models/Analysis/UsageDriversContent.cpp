/*
 * Chooses what can be said about the usage of one model kind and puts it into display text.
 * build() picks the Codex or Claude helper when that kind's activity is present, and otherwise
 * writes a fallback statement. The helpers fill their own figures and then append to one shared
 * list of notes, so the order of the appends is the order of reading. The current time is passed
 * in and decides the reported period and the overdue warnings.
 */
#include "Tallyvane/Models/Analysis/UsageDriversContent.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "Tallyvane/Models/Analysis/ActivityFormatting.h"

namespace tallyvane {

namespace {

// Sets the variant even when no days can be shown, so a reader of the content must check the day
// list as well. The source and failure notes follow in each case.
void addCodex(UsageDriversContent& content, const CodexAccountActivity& activity, const ModelAccountAnalysis& analysis,
    int days, Date now, const ModelTimeFormat& format)
{
    content.variant = UsageDriversContent::Variant::codex;
    // An absent bucket list and a list with no days in the period are different statements;
    // neither is presented as zero usage.
    if (!activity.days) {
        content.notes.push_back({ "Codex did not return daily token buckets for this account.", false, true });
    } else {
        content.days = ActivityFormatting::reportedDays(activity, days, now);
        if (content.days.empty()) {
            content.notes.push_back(
                { "No provider-reported token days in this period. Missing dates are not zero activity.", false,
                    true });
        } else {
            // The loop's limit test subtracts from the maximum instead of adding first, so the
            // test itself cannot overflow while the total is not negative.
            std::int64_t total = 0;
            // Points into the day list, which must not be changed until the text for the largest
            // day is built.
            const ReportedTokenDay* largest = &content.days.front();
            for (const auto& day : content.days) {
                // Saturates: 2,000 days of up to 2^53 tokens could pass the 64-bit range.
                total = day.tokens > std::numeric_limits<std::int64_t>::max() - total
                    ? std::numeric_limits<std::int64_t>::max()
                    : total + day.tokens;
                // The strict comparison keeps the earlier entry on a tie: with 5, 9 and 9 tokens
                // the second day is named.
                if (day.tokens > largest->tokens)
                    largest = &day;
            }
            content.total = ActivityFormatting::tokens(total);
            content.totalCaption = fmt::format("{} across {}", ActivityFormatting::tokenWord(total),
                CountText::of(static_cast<std::int64_t>(content.days.size()), "reported date"));
            content.largest = "Largest reported day: " + largest->dateKey + " \u00b7 "
                + ActivityFormatting::tokens(largest->tokens) + " " + ActivityFormatting::tokenWord(largest->tokens);
        }
    }
    content.notes.push_back({ "Provider account activity, not local project attribution or allowance consumption. "
                              "Fetched "
        + format.abbreviatedDateTime(activity.fetchedAt) });
    if (ActivityFormatting::isOverdue(activity.fetchedAt, now))
        content.notes.push_back({ "Retained activity \u00b7 refresh is overdue.", true });
    if (analysis.codexMessage)
        content.notes.push_back({ *analysis.codexMessage, true });
}

void addClaude(UsageDriversContent& content, const ClaudeProductActivity& products,
    const ModelAccountAnalysis& analysis, bool compact, Date now, const ModelTimeFormat& format)
{
    content.variant = UsageDriversContent::Variant::claude;
    // Keeps the leading shares in the order given: of six, the compact form shows four and the
    // full form all six. The rest are dropped, not summed up.
    const std::size_t shown = std::min(
        products.shares.size(), compact ? UsageDriversContent::kCompactShares : UsageDriversContent::kFullShares);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& share = products.shares[i];
        // Only the text is rounded: 33.4 reads "33%" while the number kept beside it stays 33.4.
        content.shares.push_back({ share.id, share.name, fmt::format("{:.0f}%", share.percent), share.percent });
    }
    content.notes.push_back({ "Claude\u2019s reported weekly product breakdown. These shares are not percentages of "
                              "the plan allowance and are not token counts." });
    // An unconfirmed source both extends the sentence and turns the note into a warning.
    content.notes.push_back({ "Source as of " + format.abbreviatedDateTime(products.asOf)
            + (products.serverConfirmed ? "" : " \u00b7 server freshness unconfirmed"),
        !products.serverConfirmed });
    if (ActivityFormatting::isOverdue(products.asOf, now))
        content.notes.push_back({ "Retained breakdown \u00b7 source update is overdue.", true });
    if (analysis.claudeMessage)
        content.notes.push_back({ *analysis.claudeMessage, true });
}

} // namespace

// Needs the matching kind and its data together: Codex data under a Claude kind is ignored. A
// missing activity record leads to the fallback variant, which is the default of a fresh content.
UsageDriversContent UsageDriversContent::build(const ModelKind& kind, const ModelAccountAnalysis& analysis, int days,
    bool compact, Date now, const ModelTimeFormat& format)
{
    UsageDriversContent content;
    if (kind == ModelKind::codex() && analysis.codexActivity) {
        addCodex(content, *analysis.codexActivity, analysis, days, now, format);
    } else if (kind == ModelKind::claude() && analysis.claudeProducts) {
        addClaude(content, *analysis.claudeProducts, analysis, compact, now, format);
    } else {
        content.notes.push_back({ kind == ModelKind::gemini()
                ? "Gemini returns allowance totals and resets. Conversation, model and project attribution are not "
                  "available through the current connection."
                : "No validated activity breakdown is available yet. Allowance history continues independently.",
            false, true });
        // Each message belongs to its own provider: a Codex failure is never shown on another kind.
        if (kind == ModelKind::claude() && analysis.claudeMessage)
            content.notes.push_back({ *analysis.claudeMessage, true });
        // Needed here as well as in addCodex(), which is not reached when there is no activity to
        // show.
        if (kind == ModelKind::codex() && analysis.codexMessage)
            content.notes.push_back({ *analysis.codexMessage, true });
    }
    // Comes after the branches so that the full form ends with this note for each variant.
    if (!compact)
        content.notes.push_back({ kProjectNote });
    return content;
}

} // namespace tallyvane
