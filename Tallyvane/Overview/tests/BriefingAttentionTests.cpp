/*
 * Feeds literal store values to OverviewBriefing and checks the resulting attention items and
 * coming events down to their wording. Attention cases mostly go through items(), which turns each
 * entry into a plain value that can be compared as part of a whole list. Several cases change the
 * same FakeStores and build again, so what was set earlier still applies until it is cleared.
 * Limits are probed at the exact value and just beside it, because a value on the limit often
 * behaves differently from one a step away.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;
using Tone = OverviewBriefing::Tone;
using Action = OverviewBriefing::Attention::Action;

// A comparable copy of an attention entry, holding its single action directly instead of a list,
// so that whole expected lists can be checked with one comparison.
struct Item {
    Tone tone;
    std::string title;
    std::string detail;
    Action action;
    bool operator==(const Item&) const = default;
    // GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails,
    // giving readable text instead of raw bytes.
    friend void PrintTo(const Item& item, std::ostream* out)
    {
        *out << int(item.tone) << " " << item.title << " | " << item.detail << " | " << item.action.target << " "
             << item.action.label;
    }
};

std::vector<Item> items(const OverviewBriefing& brief)
{
    std::vector<Item> result;
    for (const auto& item : brief.attention) {
        // One action per entry is part of what is checked here. With none, at(0) throws and the
        // test fails rather than reading past the end.
        EXPECT_EQ(item.actions.size(), 1u);
        result.push_back({ item.tone, plainSpaces(item.title), plainSpaces(item.detail), item.actions.at(0) });
    }
    return result;
}

// Makes an enabled Claude reading at 81.6 % whose projected pace hits the cap at `limitAt`. That
// moment must lie after `now`, since the time between them is a divisor.
ModelInsights cappedLead(Date now, Date reset, Date limitAt)
{
    ModelInsights lead;
    lead.kind = ModelKind::claude();
    lead.now = now;
    lead.enabled = true;
    lead.weekly = UsageWindow { "7 days", 81.6, reset, {} };
    // A projection whose faster pace reaches 100 exactly at `limitAt`.
    AllowanceProjection projection;
    projection.used = 81.6;
    projection.reset = reset;
    // Extends the straight line from 81.6 now through 100 at `limitAt` on to the reset. With the
    // reset 42.5 hours away and the limit 6.5 hours away this is 81.6 + 18.4 * 42.5 / 6.5, about
    // 201.9.
    projection.averageAtReset = 81.6 + (100 - 81.6) * (reset - now).count() / (limitAt - now).count();
    lead.projection = projection;
    return lead;
}

TEST(BriefingAttention, NothingToReport)
{
    FakeStores stores;
    stores.latest = { { "battery.charge", 5 }, { "storage.important", 20e9 } }; // on power, 20 GB free
    stores.pressure = SystemMonitor::PressureLevel::normal;
    // A status that could not be read raises no item, just like one that is fine.
    stores.providers = { { "Anthropic", "https://status.example", ProviderStatus::Level::ok, "Fine", {} },
        { "OpenAI", "https://status.example", ProviderStatus::Level::unknown, "Status unavailable", {} } };
    EXPECT_TRUE(stores.build().attention.empty());
}

TEST(BriefingAttention, WeeklyCapOfTheLead)
{
    FakeStores stores;
    const auto now = stores.now; // Wednesday 14:30
    const auto reset = local(2026, 6, 12, 9, 0);
    // A limit exactly one hour before the reset gets no "before it resets" part; one second more,
    // 3601, adds it. Going back 36 hours from Friday 9:00 gives Wednesday 21:00, which is today,
    // so that title drops the weekday.
    const struct {
        double hoursBeforeReset;
        std::string title;
    } cases[] = {
        { 1, "Claude weekly cap Fri 8:00 AM" },
        { 3601.0 / 3600, "Claude weekly cap Fri 7:59 AM \u2014 1 h before it resets" },
        { 36, "Claude weekly cap 9:00 PM \u2014 1.5 days before it resets" }, // still today
    };
    for (const auto& c : cases) {
        stores.insights = { cappedLead(now, reset, reset - hours(c.hoursBeforeReset)) };
        const auto all = items(stores.build());
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].title, c.title);
        EXPECT_EQ(all[0].tone, Tone::bad);
        // 81.6 is rounded, not cut, to 82.
        EXPECT_EQ(all[0].detail, "82% used");
        EXPECT_EQ(all[0].action, Action::open("models", "Show projects"));
    }

    // With a pace and today's projects (one of them in both tools' logs) the detail says more.
    auto lead = cappedLead(now, reset, reset - hours(36));
    // The use rose by 2.8 points in two hours, which is the 1.4%/h of the detail. The budget is
    // the 18.4 points left over the 42.5 hours to the reset, about 0.43%/h.
    lead.samples = { { now - hours(2), 78.8, reset }, { now, 81.6, reset } };
    stores.insights = { lead };
    LocalUsageLedger claude(LocalUsageTool::claude);
    // The two counts add up to 100, so the share of "site" reads directly as 63%.
    for (const auto& [project, count] : { std::pair { "site", 63 }, { "docs", 37 } }) {
        LocalUsageBucket bucket { hourNumber(now), project, "m", project, count, 0, count, 0, 1 };
        claude.buckets[LocalUsageLedger::bucketKey(bucket.hour, project, "m", project)] = bucket;
    }
    stores.ledgers.emplace(LocalUsageTool::claude, claude);
    auto all = items(stores.build());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].detail, "82% used \u00b7 burning 1.4%/h vs 0.43%/h budget to last \u00b7 site is 63% of today");

    // Without the reset there is no item, even with a limit date.
    lead.weekly->reset.reset();
    // The stores hold a copy of the lead, so the change takes effect only when it is assigned
    // again. The projection still carries its own reset, which shows that the weekly window's
    // reset is the one required.
    stores.insights = { lead };
    EXPECT_TRUE(stores.build().attention.empty());
}

TEST(BriefingAttention, ZeroTokensTodayReadAsZeroPercent)
{
    FakeStores stores;
    const auto reset = local(2026, 6, 12, 9, 0);
    stores.insights = { cappedLead(stores.now, reset, reset - hours(36)) };
    LocalUsageLedger codex(LocalUsageTool::codex);
    // The day's total is zero here, so a plain division for the share would be 0 / 0; the text
    // must still say 0%. The project also comes from the Codex ledger while the lead is Claude, so
    // the share is not limited to the lead's own tool.
    LocalUsageBucket bucket { hourNumber(stores.now), "empty", "m", "s", 0, 0, 0, 0, 1 };
    codex.buckets["k"] = bucket;
    stores.ledgers.emplace(LocalUsageTool::codex, codex);
    EXPECT_EQ(stores.build().attention.at(0).detail, "82% used \u00b7 empty is 0% of today");
}

TEST(BriefingAttention, EveryCheckWithItsTextAndAction)
{
    FakeStores stores;
    const auto now = stores.now;
    // A minor level becomes a warn item and a major one a bad item. Of the three incidents only
    // the first two appear in the detail.
    stores.providers = { { "Anthropic", "https://status.anthropic.example", ProviderStatus::Level::minor, "Degraded",
                             { "Slow replies", "Login errors", "Third" } },
        { "OpenAI", "https://status.openai.example", ProviderStatus::Level::major, "Outage", {} } };
    SourceForecast forecast;
    forecast.alerts = std::vector<PublicWeatherAlert>(2);
    forecast.alerts->at(0).title = "Heat Advisory";
    forecast.alerts->at(0).expires = local(2026, 6, 11, 20, 0);
    forecast.alerts->at(1).title = "Expired";
    // An alert that expires exactly now is already over and gives no item.
    forecast.alerts->at(1).expires = now;
    // The second source carries no alerts and must not disturb those of the first.
    stores.forecasts = { forecast, SourceForecast {} };
    stores.pressure = SystemMonitor::PressureLevel::warning;
    // The charge of 19.9 is cut down to 19%, not rounded to 20. Being on battery, with 45 minutes
    // left at 14:30, gives 3:15 PM. The free storage is one byte under the 20e9 that still counts
    // as enough.
    stores.latest = { { "memory.swap", 1.2 * kGiB }, { "battery.charge", 19.9 }, { "battery.external", 0 },
        { "battery.minutes", 45 }, { "storage.important", 19'999'999'999.0 } };
    const auto midnight = local(2026, 6, 10, 0);
    // Failures and successes alternate, so the three failures are three separate drops rather than
    // one long one.
    stores.checks = { { midnight + hours(1), 1, false }, { midnight + hours(2), 23.5, true },
        { midnight + hours(3), 1, false }, { midnight + hours(4), 23.5, true }, { midnight + hours(5), 1, false },
        { midnight + hours(6), 23.5, true } };
    ProcessUsageSnapshot snapshot;
    snapshot.apps = { { "Editor", 2, 0, std::uint64_t(5 * kGiB), 1,
        { { "language server", 3, 0.1, 0, std::uint64_t(2 * kGiB), true } } } };
    stores.processes = snapshot;
    const auto all = items(stores.build());

    // Bad items come before warn items, whatever order their sources have: OpenAI is listed second
    // among the providers but leads here. The list stops at five, and the remaining findings are
    // checked further down.
    const std::vector<Item> expected {
        { Tone::bad, "OpenAI: Outage", "", Action::link("https://status.openai.example", "Status page") },
        { Tone::bad, "Heat Advisory", "Until Thu 8:00 PM", Action::open("weather", "Weather") },
        { Tone::bad, "Battery 19%", "Runs out ~3:15 PM", Action::open("system", "Open System") },
        { Tone::warn, "Anthropic: Degraded", "Slow replies \u00b7 Login errors",
            Action::link("https://status.anthropic.example", "Status page") },
        { Tone::warn, "Memory pressure warning", "1.2 GB swap", Action::open("system", "Open System") },
    };
    EXPECT_EQ(all, expected);

    // The five dropped for the cap, met one by one.
    stores.providers.clear();
    stores.forecasts.clear();
    // The swap reading stays in the stores, yet without a pressure level it raises no item.
    stores.pressure.reset();
    // Removing the charge is enough to silence the battery item, although the power source and the
    // minutes left are still there.
    stores.latest.erase("battery.charge");
    const auto rest = items(stores.build());
    // The last check succeeded at 23.5 ms, which makes the connection "now healthy" and is rounded
    // to 24 ms.
    const std::vector<Item> more {
        { Tone::warn, "Internet dropped 3 times today", "3 of 6 checks failed in 24 h \u00b7 now healthy: 24 ms",
            Action::open("bandwidth", "See when") },
        { Tone::warn, "3 idle tool servers holding 2.0 GB", "Language and MCP servers left running \u00b7 no CPU",
            Action::open("system", "Review") },
        { Tone::warn, "Editor is idle but holding 5.0 GB", "Quitting it frees the memory",
            Action::quit("Editor", "Quit Editor") },
        { Tone::warn, "Disk nearly full", "19 GB free", Action::open("system", "Open System") },
    };
    EXPECT_EQ(rest, more);
}

// A desktop application's group is named by its desktop id: the overview shows the entry's Name,
// looks its icon up by the id and quits the group by the id.
TEST(BriefingAttention, DesktopIdsShowTheirEntryName)
{
    FakeStores stores;
    // "make" has no entry in this map, so its group name is shown as it stands.
    stores.appNames = { { "org.gnome.Nautilus", "Files" }, { "org.gnome.TextEditor", "Text Editor" } };
    ProcessUsageSnapshot snapshot;
    snapshot.apps = { { "org.gnome.Nautilus", 2, 0, std::uint64_t(5 * kGiB), 1, {} },
        { "org.gnome.TextEditor", 30, 0, std::uint64_t(kGiB), 1, {} }, { "make", 10, 0, 1000, 1, {} } };
    stores.processes = snapshot;
    const auto brief = stores.build();

    EXPECT_EQ(brief.idleHeavy, (OverviewBriefing::HeldMemory { "Files", 5 * kGiB, "org.gnome.Nautilus" }));
    // The action targets the id while its label shows the name; swapping them would ask to quit a
    // group called "Files".
    EXPECT_EQ(items(brief),
        (std::vector<Item> { { Tone::warn, "Files is idle but holding 5.0 GB", "Quitting it frees the memory",
            Action::quit("org.gnome.Nautilus", "Quit Files") } }));
    // The order is by CPU, 30, 10 and 2. Sorting by memory would have put Files first.
    EXPECT_EQ(brief.appsByCPU,
        (std::vector<OverviewBriefing::AppLoad> { { "Text Editor", 30, kGiB, "org.gnome.TextEditor" },
            { "make", 10, 1000, "make" }, { "Files", 2, 5 * kGiB, "org.gnome.Nautilus" } }));
}

TEST(BriefingAttention, ThresholdsThatDoNotQualify)
{
    FakeStores stores;
    const auto midnight = local(2026, 6, 10, 0);
    // Charge and free storage sit exactly on their limits, and a value on the limit does not
    // qualify.
    stores.latest = { { "battery.charge", 20 }, { "battery.external", 0 }, { "storage.important", 20e9 } };
    // Two separate drops stay unreported, whereas three were reported in the test above.
    stores.checks
        = { { midnight + hours(1), 1, false }, { midnight + hours(2), 1, true }, { midnight + hours(3), 1, false } };
    EXPECT_TRUE(stores.build().attention.empty());
}

TEST(BriefingEvents, ResetsAndSunsetSoonestFirst)
{
    FakeStores stores;
    // Noon replaces the fixture's 14:30 so that the five-hour reset just before 14:00 still lies
    // ahead.
    stores.now = local(2026, 6, 10, 12, 0);
    stores.place = Place { "Springfield", 39.8, -89.6 };
    ModelInsights lead;
    lead.kind = ModelKind::codex();
    lead.enabled = true;
    // Resets 40 s into a minute read the minute they round to, as everywhere else.
    lead.weekly = UsageWindow { "7 days", 10, local(2026, 6, 11, 8, 59) + Seconds(40), {} };
    lead.shortWindow = UsageWindow { "5 hours", 10, local(2026, 6, 10, 13, 59) + Seconds(40), {} };
    stores.insights = { lead };
    auto brief = stores.build();
    ASSERT_EQ(brief.events.size(), 3u);
    ASSERT_TRUE(brief.sunset);
    EXPECT_EQ(brief.events[0].title, "Codex 5-hour window resets");
    EXPECT_EQ(plainSpaces(brief.events[0].detail), "2:00 PM");
    EXPECT_EQ(brief.events[0].when, "next");
    EXPECT_EQ(brief.events[1].title, "Sunset");
    // The sunset event carries the exact instant in `sort`, which places it between the reset at
    // about 14:00 and the one next morning.
    EXPECT_EQ(brief.events[1].sort, *brief.sunset);
    EXPECT_EQ(brief.events[1].detail, "");
    EXPECT_EQ(brief.events[2].title, "Codex week resets");
    EXPECT_EQ(plainSpaces(brief.events[2].detail), "Thu 9:00 AM");
    for (const auto& event : brief.events)
        EXPECT_TRUE(event.upcoming);

    // A weekly reset at exactly 36 hours is not listed, a second earlier is; a tie keeps the
    // five-hour row first.
    stores.place.reset();
    // 129'600 seconds are the 36 hours of the limit. The place has been cleared, so there is no
    // sunset, and the single event left is the five-hour reset.
    stores.insights[0].weekly->reset = stores.now + Seconds(129'600);
    EXPECT_EQ(stores.build().events.size(), 1u);
    stores.insights[0].weekly->reset = stores.now + Seconds(129'599);
    stores.insights[0].shortWindow->reset = stores.now + Seconds(129'599);
    brief = stores.build();
    ASSERT_EQ(brief.events.size(), 2u);
    EXPECT_EQ(brief.events[0].title, "Codex 5-hour window resets");
}

} // namespace
} // namespace tallyvane
