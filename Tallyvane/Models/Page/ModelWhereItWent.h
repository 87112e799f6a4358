#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ModelsCore/LocalUsageHourIndex.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// What the "Where it went" section of the Codex and Claude pages shows of one tool's ledger: tokens
// by project folder, by model or by session over the last 7 or 30 days, the 30-day token mix and
// the largest session against the weekly allowance. Plain content, rebuilt on every redraw.
struct ModelWhereItWent {
    static constexpr const char* kTabKey = "window.models.where.tab";
    static constexpr const char* kDaysKey = "window.models.where.days";
    static constexpr int kMaxDays = 3650;
    static constexpr std::size_t kTableRows = 12;
    static constexpr std::size_t kProjectSessions = 8;

    // One row of the projects or models table.
    struct ShareRow {
        std::string name;
        std::int64_t tokens = 0;
        double share = 0; // of all rows' tokens
        double bar = 0; // of the top row's tokens
        std::string tokensText;
        std::string shareText; // "42%"
    };
    struct Mix {
        LocalTokenMix tokens;
        double cached = 0, fresh = 0, output = 0; // fractions of the total
        std::vector<std::string> legend; // "Cached context 40%", "New input 33.3%", "Output 26.7%"
    };

    // The period is the view's stored one; it starts as 7 days.
    ModelWhereItWent(LocalUsageTool which, const ModelInsights& provider, const LocalUsageHourIndex& local)
        : tool(which)
        , insights(provider)
        , ledger(local)
    {
    }

    LocalUsageTool tool;
    // Its `now` ends every period, its `past` cycles weigh the largest session.
    const ModelInsights& insights;
    const LocalUsageHourIndex& ledger;
    int days = 7;

    // The stored period, kept within 1 to 3,650 days (an absent or unreadable one is 7).
    static int periodDays(std::optional<double> stored);
    Date periodStart() const;

    // Projects (first 12) or models (all), largest first.
    std::vector<ShareRow> shareRows(bool projects) const;
    // The sessions of the period, largest first: the first `limit`, optionally of one project.
    std::vector<LocalSession> sessions(std::size_t limit, const std::optional<std::string>& project = {}) const;
    Mix mix() const;
    // Tokens per 1% of the week and the period's largest session, on up to two lines.
    std::optional<std::string> largestSessionText() const;

    static std::string modelName(const std::string& model);
    static std::string sessionLabel(const LocalSession& session, const ModelTimeFormat& format);
    // "1,204 turns · gpt-6, gpt-6-mini", "1 turn · gpt-6": model names by their tokens, largest first.
    static std::string turnsAndModels(const LocalSession& session, const ModelTimeFormat& format);
    static std::string aboutText(LocalUsageTool tool, const std::string& folder);
};

} // namespace tallyvane
