#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane {
namespace {

class UsagePanelTest : public UsageStoreTest {
protected:
    void SetUp() override
    {
        UsageStoreTest::SetUp();
        m_defaults->set("provider.gemini.enabled", { true });
    }
    void setCollect(bool on)
    {
        auto settings = model().state().settings;
        settings.models.collect = on;
        model().setSettings(settings);
    }
    void incident(ProviderKind provider)
    {
        ProviderStatusSnapshot statuses;
        auto status = statuses.status(provider);
        status.severity = ProviderStatusSeverity::degraded;
        (provider == ProviderKind::codex ? statuses.codex : statuses.claude) = status;
        store().setProviderStatuses(statuses);
    }
};

TEST_F(UsagePanelTest, PreferencesReadTheirDefaultsAndRefuseStrangers)
{
    auto& p = store().preferences();
    EXPECT_EQ(p.choice<MenuBarMetric>(), MenuBarMetric::sevenDayUsed);
    EXPECT_EQ(p.choice<MenuBarDisplayMode>(), MenuBarDisplayMode::allProviders);
    EXPECT_EQ(p.choice<MenuBarIconMode>(), MenuBarIconMode::hidden);
    EXPECT_EQ(p.choice<MenuBarLabelStyle>(), MenuBarLabelStyle::icons);
    EXPECT_EQ(p.choice<MenuBarFontSize>(), MenuBarFontSize::small);
    EXPECT_EQ(p.choice<ResetDisplayMode>(), ResetDisplayMode::absolute);
    EXPECT_EQ(p.choice<HistoryGraphPosition>(), HistoryGraphPosition::bottom);
    EXPECT_EQ(p.choice<ModelsMenuRange>(), ModelsMenuRange::week);
    EXPECT_TRUE(p.flag(ModelsFlag::showHistory));
    EXPECT_TRUE(p.flag(ModelsFlag::historyShade));
    EXPECT_FALSE(p.flag(ModelsFlag::paceWarnings));
    EXPECT_TRUE(p.flag(ModelsFlag::statusWarnings));
    EXPECT_FALSE(p.flag(ModelsFlag::dashboardShowsAvailable));
    for (const auto& kind : ModelKind::all())
        EXPECT_TRUE(p.menuShows(kind));
    EXPECT_TRUE(p.graphShows("gemini"));

    m_defaults->set("modelMenuMode", { std::string("lowest") });
    m_defaults->set("models.menu.range", { std::string("month") });
    m_defaults->set("modelMenuMetric", { 1.0 });
    m_defaults->set("modelStatusWarnings", { std::string("false") });
    m_defaults->set("modelResetDisplay", { std::string("Relative") });
    EXPECT_EQ(p.choice<MenuBarDisplayMode>(), MenuBarDisplayMode::allProviders);
    EXPECT_EQ(p.choice<ModelsMenuRange>(), ModelsMenuRange::week);
    EXPECT_EQ(p.choice<MenuBarMetric>(), MenuBarMetric::sevenDayUsed);
    EXPECT_EQ(p.choice<ResetDisplayMode>(), ResetDisplayMode::absolute);
    EXPECT_TRUE(p.flag(ModelsFlag::statusWarnings));
    m_defaults->set("models.menu.range", { std::string("24h") });
    EXPECT_EQ(p.choice<ModelsMenuRange>(), ModelsMenuRange::day);
}

TEST_F(UsagePanelTest, EverySetterWritesAndAnnouncesEvenAnUnchangedValue)
{
    auto& p = store().preferences();
    int changes = 0;
    int presentation = 0;
    QObject::connect(&store(), &UsageStore::changed, [&] { ++changes; });
    QObject::connect(&m_events, &AppEvents::meterPresentationChanged, [&] { ++presentation; });
    p.setChoice(MenuBarMetric::sevenDayUsed);
    p.setFlag(ModelsFlag::paceWarnings, false);
    p.setMenuShows(ModelKind::codex(), false);
    p.setGraphShows("claude", false);
    p.setChoice(ModelsMenuRange::day);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(presentation, 5);
    EXPECT_EQ(m_defaults->text("modelMenuMetric"), "sevenDayUsed");
    EXPECT_EQ(m_defaults->boolean("modelPaceWarnings"), false);
    EXPECT_EQ(m_defaults->boolean("modelMenu.codex"), false);
    EXPECT_EQ(m_defaults->boolean("modelGraph.claude"), false);
    EXPECT_EQ(m_defaults->text("models.menu.range"), "24h");
    EXPECT_EQ(store().graphProviders(), (std::vector { ProviderKind::codex, ProviderKind::gemini }));
    m_defaults->set("provider.codex.enabled", { false });
    EXPECT_EQ(store().graphProviders(), (std::vector { ProviderKind::gemini }));
}

TEST_F(UsagePanelTest, ItemTextInEachMode)
{
    auto& p = store().preferences();
    publish("codex", reading({ window("5 hours", 91), window("7 days", 70) }));
    publish("claude", reading({ window("5 hours", 42), window("7 days", 80) }));
    publish("gemini", reading({ window("7 days", 80) }));
    struct Case {
        MenuBarDisplayMode mode;
        MenuBarMetric metric;
        const char* text;
    };
    const std::vector<Case> cases {
        { MenuBarDisplayMode::allProviders, MenuBarMetric::sevenDayUsed, "C 70%  Cl 80%  G 80%" },
        { MenuBarDisplayMode::allProviders, MenuBarMetric::fiveHourUsed, "C 91%  Cl 42%  G \u2014" },
        { MenuBarDisplayMode::allProviders, MenuBarMetric::sevenDayAvailable, "C 30%  Cl 20%  G 20%" },
        // Equal figures: the kind first in order is shown, with what is left.
        { MenuBarDisplayMode::lowestAvailable, MenuBarMetric::sevenDayUsed, "Cl 20%" },
        { MenuBarDisplayMode::warningsOnly, MenuBarMetric::sevenDayUsed, "OK" },
        { MenuBarDisplayMode::iconOnly, MenuBarMetric::sevenDayUsed, "Icon only" },
    };
    for (const auto& c : cases) {
        p.setChoice(c.mode);
        p.setChoice(c.metric);
        EXPECT_EQ(store().menuBarItems(), c.text) << rawValue(c.mode) << " " << rawValue(c.metric);
    }
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::busy); // the highest weekly figure, 80 %
    p.setChoice(MenuBarMetric::fiveHourAvailable);
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::high); // 91 % used, whatever side is shown

    p.setChoice(MenuBarDisplayMode::allProviders);
    for (const auto& kind : ModelKind::all())
        p.setMenuShows(kind, false);
    EXPECT_EQ(store().menuBarItems(), "QL");
    p.setChoice(MenuBarDisplayMode::iconOnly);
    EXPECT_EQ(store().menuBarItems(), "Icon only");
}

TEST_F(UsagePanelTest, FurtherAccountFallsBackToItsFiveHourWindow)
{
    model();
    ModelKind::setClaudeAccounts({ { "w1", "work", std::nullopt }, { "x", "", std::nullopt } });
    m_defaults->set("provider.claude.enabled", { false });
    m_defaults->set("provider.gemini.enabled", { false });
    publish("claude.w1", reading({ window("5 hours", 33) }));
    publish("claude.x", reading({ window("5 hours", 10) }));
    publish("codex", reading({ window("5 hours", 50) }));
    EXPECT_EQ(store().menuBarItems(), "C \u2014  Cl:W 33%  Cl: 10%");
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::normal);
    ModelKind::setClaudeAccounts({});
    EXPECT_EQ(store().menuBarItemText(ModelKind { "claude.w1" }), "Cl: 33%"); // no longer discovered
}

TEST_F(UsagePanelTest, StaleAndWarningMarks)
{
    auto& p = store().preferences();
    p.setFlag(ModelsFlag::paceWarnings, true);
    const double interval = 2.0 * double(model().state().settings.modelIntervalSeconds);
    // Two days of a week left and 90 % used: far ahead of pace.
    const auto ahead = [&](double age) { return reading({ window("7 days", 90, this->ahead(2 * 86'400)) }, age); };
    publish("codex", ahead(interval));
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C 90%"); // exactly twice: fresh, no pace test
    EXPECT_FALSE(store().showsWarning(ModelKind::codex()));
    publish("codex", ahead(interval - 1));
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C! 90%");
    publish("codex", ahead(interval + 1));
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C! 90%"); // stale
    EXPECT_FALSE(store().showsWarning(ModelKind::codex()));

    // A week just begun with little use is not ahead; Gemini never gets a pace warning.
    publish("claude", reading({ window("7 days", 3, this->ahead(6.9 * 86'400)) }));
    publish("gemini", ahead(60));
    EXPECT_FALSE(store().showsWarning(ModelKind::claude()));
    EXPECT_FALSE(store().showsWarning(ModelKind::gemini()));
    EXPECT_EQ(store().menuBarItemText(ModelKind::gemini()), "G 90%");

    // Collection off: every figure reads "Ⅱ" and no pace warning, but incidents still warn.
    publish("codex", ahead(60));
    setCollect(false);
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C \u2161");
    incident(ProviderKind::claude);
    EXPECT_EQ(store().menuBarItemText(ModelKind::claude()), "Cl! \u2161");
    p.setChoice(MenuBarDisplayMode::warningsOnly);
    EXPECT_EQ(store().menuBarItems(), "Cl! \u2161");
    p.setFlag(ModelsFlag::statusWarnings, false);
    EXPECT_EQ(store().menuBarItems(), "OK");
}

// The reading the status item asks for on every turn is kept between turns; through a run where
// the clock moves and the content changes by every way it can, it turns where the text does and
// always equals the answers worked out afresh.
TEST_F(UsagePanelTest, KeptReadingFollowsEveryChangeAndMoment)
{
    auto& p = store().preferences();
    p.setFlag(ModelsFlag::paceWarnings, true);
    p.setChoice(MenuBarMetric::fiveHourUsed);
    // A five-hour window 30 % through: 33 % used is ahead of its pace (32 %) for 180 s.
    publish("codex", reading({ window("5 hours", 33, ahead(3.5 * 3'600)) }, 0));
    const auto later = [this](double seconds) { return [this, seconds] { m_clock.advance(Seconds(seconds)); }; };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* items;
    };
    const std::vector<Step> steps {
        { "start", [] {}, "C! 33%  Cl! \u2014  G! \u2014" },
        { "still ahead of pace", later(120), "C! 33%  Cl! \u2014  G! \u2014" },
        { "pace caught up", later(120), "C 33%  Cl! \u2014  G! \u2014" },
        { "a provider switched off in the defaults", [this] { m_defaults->set("provider.claude.enabled", { false }); },
            "C 33%  G! \u2014" },
        { "reading exactly twice the interval old", later(120), "C 33%  G! \u2014" },
        { "reading stale", later(1), "C! 33%  G! \u2014" },
        { "a fresh reading ahead of pace",
            [this] { publish("codex", reading({ window("5 hours", 50, ahead(3.5 * 3'600)) }, 0)); },
            "C! 50%  G! \u2014" },
        { "pace warnings off", [&p] { p.setFlag(ModelsFlag::paceWarnings, false); }, "C 50%  G! \u2014" },
        { "an incident", [this] { incident(ProviderKind::codex); }, "C! 50%  G! \u2014" },
        { "a Claude account read before it is discovered",
            [this] { publish("claude.w", reading({ window("5 hours", 20) })); }, "C! 50%  G! \u2014" },
        // The process-wide list of accounts changes without any announcement.
        { "the account discovered",
            [] {
                ModelKind::setClaudeAccounts({ { "w", "work", std::nullopt } });
            },
            "C! 50%  Cl:W 20%  G! \u2014" },
        { "the account relabelled",
            [] {
                ModelKind::setClaudeAccounts({ { "w", "office", std::nullopt } });
            },
            "C! 50%  Cl:O 20%  G! \u2014" },
        { "a longer interval keeps both readings fresh",
            [this] {
                auto settings = model().state().settings;
                settings.modelIntervalSeconds = 3'600;
                model().setSettings(settings);
                m_clock.advance(Seconds(600));
            },
            "C! 50%  Cl:O 20%  G! \u2014" },
        { "the account's reading stale", later(6'541), "C! 50%  Cl:O! 20%  G! \u2014" },
        { "collection off", [this] { setCollect(false); }, "C! \u2161  Cl:O! \u2161  G! \u2161" },
        { "warnings only", [&p] { p.setChoice(MenuBarDisplayMode::warningsOnly); }, "C! \u2161" },
    };
    for (const auto& step : steps) {
        step.change();
        const auto& kept = store().menuBarReading();
        const MenuBarReading fresh { .status = store().menuBarStatus(),
            .warnings = { store().showsWarning(ModelKind::codex()), store().showsWarning(ModelKind::claude()),
                store().showsWarning(ModelKind::gemini()) },
            .items = store().menuBarItems() };
        EXPECT_EQ(kept.items, step.items) << step.what;
        EXPECT_EQ(kept.items, fresh.items) << step.what;
        EXPECT_EQ(kept.status, fresh.status) << step.what;
        EXPECT_EQ(kept.warnings, fresh.warnings) << step.what;
    }
}

TEST_F(UsagePanelTest, NoWindowAnywhereIsUnknown)
{
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::unknown);
    EXPECT_EQ(store().menuBarItems(), "C! \u2014  Cl! \u2014  G! \u2014");
}

} // namespace
} // namespace tallyvane
