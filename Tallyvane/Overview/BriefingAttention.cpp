/*
 * Turns the figures already gathered in the briefing into its two lists: what needs attention and
 * what comes next. buildAttention() collects candidates in a fixed order, moves the bad ones to
 * the front and keeps five, while buildEvents() sorts upcoming moments by time. Both read members
 * that fillModels() sets, such as `lead`, `projectsToday` and `shortReset`, so they must run after
 * it. The sources add the time texts, the weather alerts and the memory pressure.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/Utf8Text.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Overview/BriefingParts.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane {

namespace {

using Action = OverviewBriefing::Attention::Action;

// Changes only the ASCII letters, whatever the locale. The bytes of a multi-byte UTF-8 character
// are all above that range and pass through intact.
std::string lowerTitle(std::string title)
{
    std::transform(title.begin(), title.end(), title.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return title;
}

} // namespace

// The order of the blocks is the priority among items of equal tone, so moving a block can change
// which items survive the cut at the end.
void OverviewBriefing::buildAttention(const BriefingSources& sources)
{
    const auto& time = sources.time;
    std::vector<Attention> items;

    const auto limit = lead && lead->projection ? lead->projection->limitDate(now) : std::nullopt;
    if (lead && lead->weekly && limit && lead->weekly->reset) {
        // In seconds, and positive when the cap comes before the reset. The title mentions it only
        // above an hour: 18,000 adds a five-hour note, 2,400 adds none.
        const double margin = (*lead->weekly->reset - *limit).count();
        auto title = lead->kind.displayName() + " weekly cap " + time.whenText(*limit, now);
        if (margin > 3'600)
            title += " \u2014 " + ModelTexts::durationText(margin) + " before it resets";
        auto detail = BriefingParts::roundedText(lead->weekly->used) + "% used";
        if (burnPerHour && budgetPerHour)
            detail
                += fmt::format(" \u00b7 burning {:.1f}%/h vs {:.2f}%/h budget to last", *burnPerHour, *budgetPerHour);
        if (!projectsToday.empty()) {
            std::int64_t total = 0;
            for (const auto& project : projectsToday)
                total = saturatingAdd(total, project.tokens);
            // The projects come sorted with the most tokens first, so the front one is the
            // largest: 300 of 400 tokens give 75%. The floor of 1 avoids a division by zero when
            // no project has tokens.
            const double share = double(projectsToday.front().tokens) / double(std::max<std::int64_t>(total, 1)) * 100;
            detail
                += " \u00b7 " + projectsToday.front().name + " is " + BriefingParts::roundedText(share) + "% of today";
        }
        items.emplace_back(
            Tone::bad, std::move(title), std::move(detail), std::vector { Action::open("models", "Show projects") });
    }

    for (const auto& provider : providers) {
        if (provider.level != ProviderStatus::Level::minor && provider.level != ProviderStatus::Level::major)
            continue;
        std::string detail;
        // At most two incidents are named, with the separator only before the second.
        for (std::size_t i = 0; i < std::min<std::size_t>(2, provider.incidents.size()); ++i)
            detail += (i ? " \u00b7 " : "") + provider.incidents[i];
        items.emplace_back(provider.level == ProviderStatus::Level::major ? Tone::bad : Tone::warn,
            provider.name + ": " + provider.summary, std::move(detail),
            std::vector { Action::link(provider.page, "Status page") });
    }

    // Each alert still in force becomes an item of its own. All are bad, so five of them leave no
    // room for a warning.
    for (const auto& forecast : sources.weather.forecasts)
        if (forecast.alerts)
            for (const auto& alert : *forecast.alerts)
                if (alert.expires > now)
                    items.emplace_back(Tone::bad, alert.title, "Until " + time.whenText(alert.expires, now),
                        std::vector { Action::open("weather", "Weather") });

    if (const auto pressure = sources.system.pressure; pressure && *pressure != SystemMonitor::PressureLevel::normal)
        items.emplace_back(pressure == SystemMonitor::PressureLevel::critical ? Tone::bad : Tone::warn,
            "Memory pressure " + lowerTitle(SystemMonitor::title(*pressure)),
            SystemReadings::gigabytes(swapNow) + " swap", std::vector { Action::open("system", "Open System") });

    // The title counts the drop times, while the detail gives failed checks out of all checks, so
    // the two numbers can differ.
    if (dropTimes.size() >= 3) {
        auto detail = fmt::format("{} of {} checks failed in 24 h", drops, checks);
        if (latencyNow)
            detail += " \u00b7 now healthy: " + BriefingParts::roundedText(*latencyNow) + " ms";
        items.emplace_back(Tone::warn, fmt::format("Internet dropped {} times today", dropTimes.size()),
            std::move(detail), std::vector { Action::open("bandwidth", "See when") });
    }

    if (idleServers)
        items.emplace_back(Tone::warn,
            fmt::format(
                "{} idle tool servers holding {}", idleServers->count, SystemReadings::gigabytes(idleServers->bytes)),
            "Language and MCP servers left running \u00b7 no CPU", std::vector { Action::open("system", "Review") });

    if (idleHeavy) {
        // The title and the button share this form of the name, while the quit action itself goes
        // by the group.
        const auto shown = Utf8Text::visibleControls(idleHeavy->name);
        items.emplace_back(Tone::warn, shown + " is idle but holding " + SystemReadings::gigabytes(idleHeavy->bytes),
            "Quitting it frees the memory", std::vector { Action::quit(idleHeavy->group, "Quit " + shown) });
    }

    // Only while off power, and strictly below 20: a charge of exactly 20 raises nothing.
    if (batteryCharge && !batteryOnPower && *batteryCharge < 20)
        items.emplace_back(Tone::bad, "Battery " + BriefingParts::truncatedText(*batteryCharge) + "%",
            batteryRunsOut ? "Runs out ~" + time.shortTime(*batteryRunsOut) : std::string(),
            std::vector { Action::open("system", "Open System") });

    // Limit and text both use decimal gigabytes, so 19,500,000,000 bytes qualify as 19.5 GB.
    if (diskFree && *diskFree < 20'000'000'000.0)
        items.emplace_back(Tone::warn, "Disk nearly full",
            BriefingParts::truncatedText(*diskFree / 1'000'000'000.0) + " GB free",
            std::vector { Action::open("system", "Open System") });

    if (uvTomorrowPeak && *uvTomorrowPeak >= 11)
        items.emplace_back(Tone::warn, "UV extreme tomorrow", "Peak " + BriefingParts::roundedText(*uvTomorrowPeak),
            std::vector { Action::open("weather", "Weather") });

    // Separates only bad from the rest. The sort must be stable to keep the order of the blocks
    // within each group.
    std::stable_sort(items.begin(), items.end(),
        [](const Attention& a, const Attention& b) { return a.tone == Tone::bad && b.tone != Tone::bad; });
    // Cut after the sort, so warnings go first: two bad items and six warnings leave both bad ones
    // and the first three warnings.
    if (items.size() > 5)
        items.erase(items.begin() + 5, items.end());
    attention = std::move(items);
}

void OverviewBriefing::buildEvents(const BriefingSources& sources)
{
    const auto& time = sources.time;
    std::vector<Event> rows;
    // The window may belong to another provider than the lead. `lead` is still required, because
    // the argument of value_or is evaluated even when the kind is set.
    if (shortReset && lead) {
        const auto& owner = shortResetKind.value_or(lead->kind);
        rows.emplace_back("next", *shortReset, true, owner.displayName() + " 5-hour window resets",
            time.shortTime(roundedToMinute(*shortReset)));
    }
    // Shown once the reset is less than 36 hours away. Only the text is rounded to the minute; the
    // sort uses the exact time.
    if (lead && lead->weekly && lead->weekly->reset && (*lead->weekly->reset - now).count() < 129'600)
        rows.emplace_back("next", *lead->weekly->reset, true, lead->kind.displayName() + " week resets",
            time.whenText(roundedToMinute(*lead->weekly->reset), now));
    if (sunset)
        rows.emplace_back(time.shortTime(*sunset), *sunset, true, "Sunset", std::string());
    std::stable_sort(rows.begin(), rows.end(), [](const Event& a, const Event& b) { return a.sort < b.sort; });
    events = std::move(rows);
}

} // namespace tallyvane
