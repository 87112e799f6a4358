/*
 * Turns one tool's usage ledger into the rows, fractions and sentences of the section, without
 * drawing. Project, model and session figures start at periodStart, which counts back from
 * insights.now by days, so days must be set before they are asked for. The token mix has its own
 * fixed window, and the weekly rate comes from a past cycle. Insights and ledger are held by
 * reference and must outlive the object.
 */
#include "Tallyvane/Models/Page/ModelWhereItWent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MeterCore/CountText.h"
#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane {

namespace {

// 30 * 86,400 seconds, whatever period is picked.
constexpr double kMixSeconds = 2'592'000;

// A whole percent, halves away from zero.
std::string roundedPercent(double fraction)
{
    return ModelTexts::wholeNumberText(fraction * 100) + "%";
}

// A figure written by a C format, rounded as that format rounds.
std::string printed(const char* format, double value)
{
    // snprintf cuts longer text to 63 characters and still terminates it. The format must take
    // exactly one double.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

int ModelWhereItWent::periodDays(std::optional<double> stored)
{
    // An unchecked stored value times a day's seconds overflows and starts the period nowhere.
    if (!stored || !std::isfinite(*stored))
        return 7;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    // 30.9 gives 30, 0.4 gives 1 and 1e12 gives 3650.
    return int(std::clamp(std::trunc(*stored), 1.0, double(kMaxDays)));
}

Date ModelWhereItWent::periodStart() const
{
    // A rolling span of 86,400-second days, so the period starts at the present time of day and
    // not at midnight.
    return insights.now - Seconds(double(days) * 86'400);
}

std::vector<ModelWhereItWent::ShareRow> ModelWhereItWent::shareRows(bool projects) const
{
    // The member pointer chooses the field whose values become the groups.
    const auto grouped
        = ledger.groupedBuckets(periodStart(), projects ? &LocalUsageBucket::project : &LocalUsageBucket::model);
    // Summed over every group before the table is cut, so the shares of the shown projects can add
    // up to less than 100%. The saturating sum cannot wrap to a negative total.
    std::int64_t total = 0;
    for (const auto& [name, tokens] : grouped)
        total = saturatingAdd(total, tokens);
    // Both divisors are at least 1, so groups without tokens give 0 instead of NaN. Groups of 600,
    // 300 and 100 tokens get shares 0.6, 0.3 and 0.1, and bars 1, 0.5 and about 0.17.
    const double totalDivisor = double(std::max<std::int64_t>(total, 1));
    // Takes the front group as the largest, so it relies on the order in which groupedBuckets
    // returns them.
    const double largest = double(std::max<std::int64_t>(grouped.empty() ? 0 : grouped.front().second, 1));
    std::vector<ShareRow> rows;
    for (const auto& [name, tokens] : grouped) {
        if (projects && rows.size() == kTableRows)
            break;
        ShareRow row { projects ? name : modelName(name), tokens, double(tokens) / totalDivisor,
            double(tokens) / largest, ModelTexts::compactTokenCount(tokens), {} };
        row.shareText = roundedPercent(row.share);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LocalSession> ModelWhereItWent::sessions(std::size_t limit, const std::optional<std::string>& project) const
{
    std::vector<LocalSession> result;
    for (auto& session : ledger.sessionsActive(periodStart())) {
        // The limit counts only sessions that passed the project filter, so a project's sessions
        // are found even behind larger ones of other projects.
        if (result.size() == limit)
            break;
        if (!project || session.project == *project)
            result.push_back(std::move(session));
    }
    return result;
}

ModelWhereItWent::Mix ModelWhereItWent::mix() const
{
    Mix mix;
    mix.tokens = ledger.tokenMix(insights.now - Seconds(kMixSeconds));
    // The floor of 1 makes all three fractions 0 when the window has no tokens.
    const double total = double(std::max<std::int64_t>(mix.tokens.total(), 1));
    mix.cached = double(mix.tokens.cached) / total;
    mix.fresh = double(mix.tokens.fresh) / total;
    mix.output = double(mix.tokens.output) / total;
    // Of a total of 1,000 tokens, 800 cached, 150 fresh and 50 output read "Cached context 80%",
    // "New input 15.0%" and "Output 5.0%". The order matters: the section pairs each entry with a
    // bar segment by index.
    mix.legend = { "Cached context " + roundedPercent(mix.cached), printed("New input %.1f%%", mix.fresh * 100),
        printed("Output %.1f%%", mix.output * 100) };
    return mix;
}

std::optional<std::string> ModelWhereItWent::largestSessionText() const
{
    const auto& past = insights.past;
    std::vector<std::string> lines;
    std::optional<double> perPercent;
    // Walks from the back, where the newest cycle is. Cycles below 10 % are passed over, as a
    // small divisor would make the rate rough.
    for (auto cycle = past.rbegin(); cycle != past.rend(); ++cycle) {
        if (cycle->peakUsed() < 10)
            continue;
        // Only the newest cycle that reached 10 % counts, whatever its tokens.
        const auto tokens = ledger.totalTokens(cycle->start, cycle->end);
        if (tokens >= 1) {
            // 8,000,000 tokens in a cycle that peaked at 40 % give 200,000 tokens per 1%.
            perPercent = double(tokens) / cycle->peakUsed();
            // The cap lies just under the largest int64, so the cast stays defined.
            lines.push_back("≈" + ModelTexts::compactTokenCount(std::int64_t(std::min(*perPercent, 9.2e18)))
                + " tokens per 1% of week");
        }
        break;
    }
    // This session comes from the picked period, while the rate above comes from a past cycle, so
    // only this line changes with days.
    const auto largest = sessions(1);
    if (!largest.empty() && largest.front().tokens >= 1) {
        std::string line = "Largest session: " + largest.front().project + " · "
            + ModelTexts::compactTokenCount(largest.front().tokens);
        // At 200,000 tokens per 1%, a session of 3,000,000 is 15% of a week. Without a rate the
        // line ends at its tokens.
        if (perPercent)
            line += " ≈ " + ModelTexts::wholeNumberText(double(largest.front().tokens) / *perPercent) + "% of a week";
        lines.push_back(std::move(line));
    }
    if (lines.empty())
        return std::nullopt;
    std::string note = lines.front();
    if (lines.size() > 1)
        note += "\n" + lines[1];
    return note;
}

std::string ModelWhereItWent::modelName(const std::string& model)
{
    // Only this exact name gets a suffix; shareRows applies it, while turnsAndModels lists the
    // names as logged.
    return model == "codex-auto-review" ? model + " · automatic review" : model;
}

std::string ModelWhereItWent::sessionLabel(const LocalSession& session, const ModelTimeFormat& format)
{
    std::string label = format.weekdayDateTime(session.start) + " → ";
    // A session that ends on its start day shows only the end time; a longer one shows the end's
    // weekday and date without a time.
    label += format.daysBetween(session.start, session.end) == 0
        ? format.shortTime(session.end)
        : format.abbreviatedWeekday(session.end) + ", " + format.dayAndMonth(session.end);
    if (session.branch)
        label += " · " + *session.branch;
    return label;
}

std::string ModelWhereItWent::turnsAndModels(const LocalSession& session, const ModelTimeFormat& format)
{
    std::vector<std::pair<std::string, std::int64_t>> models(session.models.begin(), session.models.end());
    // Stable, so models with equal tokens keep the order of session.models and the text does not
    // change between redraws.
    std::ranges::stable_sort(models, [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text = format.locale.toString(qlonglong(session.turns)).toStdString() + " "
        + CountText::word(session.turns, "turn") + " · ";
    for (std::size_t i = 0; i < models.size(); ++i)
        text += (i ? ", " : "") + models[i].first;
    return text;
}

std::string ModelWhereItWent::aboutText(LocalUsageTool tool, const std::string& folder)
{
    // The folder appears exactly as passed in, unlike the section's reading line, which
    // abbreviates the home directory.
    return "From " + std::string(displayName(tool)) + "’s own usage log in " + folder
        + ", read-only, on this computer only. Project is the folder a session was started in. Tokens include cached "
          "context, which providers usually count at a reduced rate, so tokens are not the same as allowance percent. "
          "Repeated log entries are counted once. Message text is never read into the app’s data or stored. The app "
          "never asks for the folder that holds your login.";
}

} // namespace tallyvane
