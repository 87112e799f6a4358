/*
 * Turns the briefing into the content of the models card: verdict, readouts, lead figure, hourly
 * token chart and project list. modelsPanel drives the work, and the helpers before it make single
 * readouts or the list from the same read-only briefing and context. Missing data often means that
 * a readout is not pushed, so their number varies, and MeterPanel rebuilds its widgets when it
 * does. No state is kept between calls.
 */
#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"

namespace tallyvane::MeterCards {

namespace {

// Matches the raw kind exactly and gives null when there is no such entry. The pointer leads into
// brief.insights, so it holds while the briefing is alive and its insights are unchanged.
const ModelInsights* insightsOf(const OverviewBriefing& brief, std::string_view raw)
{
    const auto found
        = std::ranges::find_if(brief.insights, [raw](const auto& one) { return one.kind.rawValue == raw; });
    return found == brief.insights.end() ? nullptr : &*found;
}

std::optional<std::string> resetsNote(
    const UsageWindow& window, const OverviewBriefing& brief, const MeterCardContext& context)
{
    if (!window.reset)
        return std::nullopt;
    return "resets " + context.time.whenText(roundedToMinute(*window.reset), brief.now);
}

Readout fiveHourReadout(
    std::string label, const UsageWindow& window, const OverviewBriefing& brief, const MeterCardContext& context)
{
    return { std::move(label), ModelTexts::percentText(window.used) + " used", resetsNote(window, brief, context) };
}

// Reads brief.lead without a test, so modelsPanel calls it after checking that there is a lead.
Readout paceReadout(const OverviewBriefing& brief, const MeterCardContext& context)
{
    // Only a run-out time before the reset is a warning; anything else lasts.
    Readout pace { "Pace", "Lasts until the reset" };
    const auto& projection = brief.lead->projection;
    if (const auto out = projection ? projection->limitDate(brief.now) : std::nullopt) {
        pace.value = "Runs out " + context.time.whenText(*out, brief.now);
        pace.warn = true;
    }
    // The comparison needs both rates, as in "using 3.5%/h of 2.0%/h"; with either missing there
    // is no note.
    if (brief.burnPerHour && brief.budgetPerHour)
        pace.note = fmt::format("using {:.1f}%/h of {:.1f}%/h", *brief.burnPerHour, *brief.budgetPerHour);
    return pace;
}

Readout tokensReadout(const OverviewBriefing& brief)
{
    // Summed over the tools first, so the ratio is that of the totals and a quiet tool can offset
    // a busy one.
    std::int64_t today = 0;
    std::int64_t usual = 0;
    std::int64_t earlier = 0;
    for (const auto& tool : brief.tokensToday) {
        today += tool.today;
        usual += tool.usual;
        earlier += tool.earlier;
    }
    Readout tokens { "Tokens today", ModelTexts::compactTokenCount(today) };
    // Stays 0 when there is no usual amount to divide by, which also keeps the warning below off.
    double ratio = 0;
    // History is what the logs hold before today, the days the models page charts; earlier days
    // quiet until this hour are history all the same.
    if (usual < 1)
        tokens.note = earlier > 0 ? "usually none by now" : "no history yet";
    else {
        // With 300 tokens today against a usual 200 the ratio is 1.5, so the note gives that
        // figure and the readout warns. Below 0.1 words replace the figure, since 0.04 would print
        // as 0.0.
        ratio = static_cast<double>(today) / static_cast<double>(usual);
        tokens.note
            = ratio < 0.1 ? "well below your usual by now" : fmt::format("{:.1f}\u00d7 your usual by now", ratio);
    }
    tokens.warn = ratio >= 1.5;
    return tokens;
}

Readout statusReadout(const ProviderStatus& provider)
{
    using Level = ProviderStatus::Level;
    // Starts with the provider's own summary, which stays for levels other than ok and unknown.
    Readout status { provider.name + " status", provider.summary };
    if (provider.level == Level::ok)
        status.value = "Operational";
    else if (provider.level == Level::unknown)
        status.value = "Unknown";
    status.warn = provider.level == Level::minor || provider.level == Level::major;
    status.good = provider.level == Level::ok;
    return status;
}

TopListContent projectList(const OverviewBriefing& brief, const MeterCardContext& context)
{
    const auto& projects = brief.projectsToday;
    // The floor of 1, here and for top, keeps the divisions below defined when the counts are all
    // zero.
    const auto total = std::max<std::int64_t>(1,
        std::accumulate(projects.begin(), projects.end(), std::int64_t { 0 },
            [](std::int64_t sum, const auto& project) { return sum + project.tokens; }));
    const auto top = std::max<std::int64_t>(1, projects.front().tokens);
    TopListContent list { { "Project", "Tokens today", "Share" }, context.capturingPreviews, {},
        &MeterChartStyle::claude() };
    for (std::size_t index = 0; index < std::min<std::size_t>(3, projects.size()); ++index) {
        const auto& project = projects[index];
        list.rows.push_back({ project.name, static_cast<double>(project.tokens) / static_cast<double>(top),
            ModelTexts::compactTokenCount(project.tokens),
            wholeText(static_cast<double>(project.tokens) / static_cast<double>(total) * 100) + "%", std::nullopt });
    }
    return list;
}

} // namespace

MeterCardContent modelsPanel(const OverviewBriefing& brief, const MeterCardContext& context)
{
    MeterCardContent card;
    card.meter = OverviewMeter::models;
    card.tone = brief.modelsVerdict.tone;
    if (card.tone == OverviewBriefing::Tone::warn || card.tone == OverviewBriefing::Tone::bad)
        card.reason = brief.modelsVerdict.text;

    const auto* claude = insightsOf(brief, "claude");
    const auto* codex = insightsOf(brief, "codex");
    if (claude && claude->shortWindow)
        card.readouts.push_back(fiveHourReadout("Claude, 5 hours", *claude->shortWindow, brief, context));
    // This readout counts down: 30 percent used reads as "70% left", while the five-hour readouts
    // give the used share.
    if (codex && codex->weekly)
        card.readouts.push_back({ "Codex, week", wholeText(100 - codex->weekly->used) + "% left",
            resetsNote(*codex->weekly, brief, context) });
    for (const auto& account : brief.insights)
        if (account.kind.isClaudeAccount() && account.shortWindow)
            card.readouts.push_back(
                fiveHourReadout(account.kind.displayName() + ", 5 hours", *account.shortWindow, brief, context));
    if (brief.lead)
        card.readouts.push_back(paceReadout(brief, context));
    if (!brief.tokensToday.empty())
        card.readouts.push_back(tokensReadout(brief));
    // Takes the first two providers in the briefing's order, or fewer when there are not two.
    for (std::size_t index = 0; index < std::min<std::size_t>(2, brief.providers.size()); ++index)
        card.readouts.push_back(statusReadout(brief.providers[index]));

    // The big figure is what remains of the lead's week. Without a weekly window a dash and a hint
    // take its place, so the lead row is not left blank.
    if (brief.lead && brief.lead->weekly) {
        card.leadValue = wholeText(100 - brief.lead->weekly->used) + "%";
        card.leadText = "of " + brief.lead->kind.displayName() + "'s week left";
        if (brief.lead->weekly->reset)
            card.leadText
                += " \u00b7 resets " + context.time.whenText(roundedToMinute(*brief.lead->weekly->reset), brief.now);
    } else {
        card.leadValue = "\u2014";
        card.leadText = "No allowance readings yet. Check Settings \u2192 Accounts.";
    }

    auto chart = todayChart(brief, "Tokens per hour, today", brief.tokenHours, brief.tokenBand,
        MeterChartStyle::claude(), DayChartContent::Style::bars);
    chart.summary = [](double largest) {
        return "Tokens per hour today. Highest " + ModelTexts::compactTokenCount(static_cast<std::int64_t>(largest))
            + " in one hour.";
    };
    card.chart = std::move(chart);

    // Exactly one of the two is set, because projectList cannot take an empty list. Going from the
    // note to the list changes the card's shape, so the panel is rebuilt.
    if (brief.projectsToday.empty())
        card.listNote
            = "Project activity appears once Tallyvane can read Claude Code and Codex logs (Settings \u2192 Models).";
    else
        card.list = projectList(brief, context);
    return card;
}

} // namespace tallyvane::MeterCards
