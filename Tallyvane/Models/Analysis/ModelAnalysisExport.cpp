/*
 * Turns what the analysis page shows into a named table of text rows, ready to be written as CSV.
 * The workspace decides first: activity exports the selected kind's account report if there is
 * one, and any other workspace exports the frame's visible allowance rows. canExportAnalysisCSV
 * answers whether that table would have data and has to follow the same choices as file, so a
 * change to one belongs in both.
 */
#include "Tallyvane/Models/Analysis/ModelAnalysisExport.h"

#include <algorithm>

#include "MeterCore/Dates.h"
#include "Tallyvane/Models/Analysis/ActivityFormatting.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisFrame.h"
#include "Tallyvane/Models/Page/AllowanceCsv.h"

namespace tallyvane::ModelAnalysisExport {

namespace {

std::string optionalTimeText(const std::optional<Date>& date)
{
    return date ? Dates::utcText(*date) : std::string();
}

const char* booleanText(bool value)
{
    return value ? "true" : "false";
}

File allowances(const ModelAnalysisFrame& frame)
{
    // The header fixes the column order, and the values pushed below must be given in the same
    // order and number. The other two tables follow the same rule.
    File result {
        "Model-Allowances.csv",
        { { "provider", "window", "used_pct", "observed_utc", "fetched_utc", "reset_utc", "reset_text", "confirmed" } }
    };
    // The references point into the frame's kept rows; they are read here at once and copied out
    // as text, so none survives the call.
    for (const auto* row : frame.visibleRowRefs())
        result.rows.push_back({ row->provider, row->window, AllowanceCsv::percentText(row->used),
            optionalTimeText(row->observedAt), Dates::utcText(row->fetchedAt), optionalTimeText(row->reset),
            row->resetText.value_or(""), booleanText(row->confirmed) });
    return result;
}

File codexDays(const CodexAccountActivity& activity, int days, Date now)
{
    File result { "Codex-Reported-Token-Days.csv",
        { { "provider", "provider_date", "reported_tokens", "fetched_utc" } } };
    // All the days come from one fetch, so its time is formatted once and repeated on each row.
    const std::string fetched = Dates::utcText(activity.fetchedAt);
    for (const auto& day : ActivityFormatting::reportedDays(activity, days, now))
        result.rows.push_back({ "Codex", day.dateKey, std::to_string(day.tokens), fetched });
    return result;
}

File claudeShares(const ClaudeProductActivity& products)
{
    File result { "Claude-Reported-Weekly-Products.csv",
        { { "provider", "product", "reported_weekly_share_pct", "window_start_utc", "source_as_of_utc", "fetched_utc",
            "server_confirmed" } } };
    for (const auto& share : products.shares)
        result.rows.push_back({ "Claude", share.name, AllowanceCsv::percentText(share.percent),
            Dates::utcText(products.windowStartedAt), Dates::utcText(products.asOf), Dates::utcText(products.fetchedAt),
            booleanText(products.serverConfirmed) });
    return result;
}

} // namespace

std::optional<File> file(const ModelAnalysisFrame& frame, const ModelAccountAnalysis& analysis)
{
    // This branch gives a file even without any visible row; it then holds the header alone.
    if (frame.settings().workspace() != "activity")
        return allowances(frame);
    const ModelKind kind = frame.selectedKind();
    if (kind == ModelKind::codex() && analysis.codexActivity)
        return codexDays(*analysis.codexActivity, frame.settings().days(), frame.clock().now());
    if (kind == ModelKind::claude() && analysis.claudeProducts)
        return claudeShares(*analysis.claudeProducts);
    return std::nullopt;
}

bool canExportAnalysisCSV(const ModelAnalysisFrame& frame, const ModelAccountAnalysis& analysis)
{
    // Checked at every redraw: decided without formatting a file.
    if (frame.settings().workspace() != "activity") {
        const std::string provider = frame.settings().provider();
        // Repeats the choice visibleRowRefs makes: compare takes the rows of all providers, other
        // workspaces those of the selected one. One matching row is enough, so the search stops
        // there.
        const bool every = frame.settings().workspace() == "compare";
        const auto& rows = frame.retained();
        return std::any_of(
            rows.begin(), rows.end(), [&](const auto& row) { return every || row.provider == provider; });
    }
    // For the activity workspace the table is really built. Its header counts as a row, so one
    // reported day makes two rows and passes, while a size of 1 means no data.
    const auto chosen = file(frame, analysis);
    return chosen && chosen->rows.size() > 1;
}

} // namespace tallyvane::ModelAnalysisExport
