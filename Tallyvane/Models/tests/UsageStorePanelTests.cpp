/*
 * Checks the preferences of the models store and the short menu bar text built from them. The
 * tests write through setters or straight into the user defaults, publish readings into the
 * central model, move the manual clock, and then ask the store for its items, status and warnings.
 * An exclamation mark in the text has several causes: a missing or stale reading, a pace warning
 * or an incident. Only the last two count as warnings, so many tests check the text and
 * showsWarning() side by side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane {
namespace {

std::string upperCase(std::string text)
{
    // The parameter is an unsigned char because std::toupper is undefined for negative values
    // other than EOF, which a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Switches Gemini on for its tests, so that all three providers appear in the texts. A test of the
// default switches has to use UsageStoreTest instead.
class UsagePanelTest : public UsageStoreTest {
protected:
    void SetUp() override
    {
        UsageStoreTest::SetUp();
        m_defaults->set("provider.gemini.enabled", { true });
    }
    void setCollect(bool on)
    {
        // Changes one field in a copy of the current settings, so that values set earlier, such as
        // the interval, survive.
        auto settings = model().state().settings;
        settings.models.collect = on;
        model().setSettings(settings);
    }
    void incident(ProviderKind provider)
    {
        // Starts from an empty snapshot, so a further call replaces the earlier incident instead
        // of adding to it. Any provider other than Codex lands in Claude's slot.
        ProviderStatusSnapshot statuses;
        auto status = statuses.status(provider);
        status.severity = ProviderStatusSeverity::degraded;
        (provider == ProviderKind::codex ? statuses.codex : statuses.claude) = status;
        store().setProviderStatuses(statuses);
    }
};

// Each named preference: its key, its default with nothing stored and with a value of another type
// stored, and a round trip of the other value through the setter into the user defaults.
TEST_F(UsagePanelTest, NamedPreferencesKeepTheirKeysAndDefaults)
{
    auto& p = store().preferences();
    // Getter and setter are kept as member pointers, which lets one loop run the same checks on
    // each switch.
    const struct {
        const char* key;
        bool fallback;
        bool (ModelsPreferences::*get)() const;
        void (ModelsPreferences::*set)(bool);
    } switches[] = {
        { "modelShowHistory", true, &ModelsPreferences::showsHistory, &ModelsPreferences::setShowsHistory },
        { "modelHistoryShade", true, &ModelsPreferences::shadesHistory, &ModelsPreferences::setShadesHistory },
        { "modelMenu.codex", true, &ModelsPreferences::menuShowsCodex, &ModelsPreferences::setMenuShowsCodex },
        { "modelMenu.claude", true, &ModelsPreferences::menuShowsClaude, &ModelsPreferences::setMenuShowsClaude },
        { "modelMenu.gemini", true, &ModelsPreferences::menuShowsGemini, &ModelsPreferences::setMenuShowsGemini },
        { "modelGraph.codex", true, &ModelsPreferences::graphShowsCodex, &ModelsPreferences::setGraphShowsCodex },
        { "modelGraph.claude", true, &ModelsPreferences::graphShowsClaude, &ModelsPreferences::setGraphShowsClaude },
        { "modelGraph.gemini", true, &ModelsPreferences::graphShowsGemini, &ModelsPreferences::setGraphShowsGemini },
        { "modelPaceWarnings", false, &ModelsPreferences::paceWarnings, &ModelsPreferences::setPaceWarnings },
        { "modelStatusWarnings", true, &ModelsPreferences::statusWarnings, &ModelsPreferences::setStatusWarnings },
        { "dashboardShowsAvailable", false, &ModelsPreferences::dashboardShowsAvailable,
            &ModelsPreferences::setDashboardShowsAvailable },
    };
    for (const auto& row : switches) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ((p.*row.get)(), row.fallback);
        // The text says the opposite of the default, so a getter that parsed it would give the
        // wrong answer and be noticed.
        m_defaults->set(row.key, { std::string(row.fallback ? "false" : "true") });
        EXPECT_EQ((p.*row.get)(), row.fallback) << "a text is no Boolean";
        (p.*row.set)(!row.fallback);
        EXPECT_EQ(m_defaults->boolean(row.key), !row.fallback);
        EXPECT_EQ((p.*row.get)(), !row.fallback);
    }

    // Choices as raw texts: the default, a stranger (another type, another case, an unknown text)
    // read as the default, and the other value written as its raw text.
    struct ChoiceRow {
        const char* key;
        std::string fallback;
        std::string other;
        std::function<std::string()> get;
        std::function<void()> setOther;
    };
    // Choice is deduced from the getter and setter. The returned functions outlive this call, so
    // they copy the member pointers and the value and hold only the preferences, which live in the
    // store, by reference.
    const auto row = [&p]<class Choice>(const char* key, Choice (ModelsPreferences::*get)() const,
                         void (ModelsPreferences::*set)(Choice), Choice fallback, Choice other) {
        return ChoiceRow { key, std::string(rawValue(fallback)), std::string(rawValue(other)),
            [&p, get] { return std::string(rawValue((p.*get)())); }, [&p, set, other] { (p.*set)(other); } };
    };
    const ChoiceRow choices[] = {
        row("modelHistoryPosition", &ModelsPreferences::historyPosition, &ModelsPreferences::setHistoryPosition,
            HistoryGraphPosition::bottom, HistoryGraphPosition::top),
        row("modelMenuLabels", &ModelsPreferences::menuLabels, &ModelsPreferences::setMenuLabels,
            MenuBarLabelStyle::icons, MenuBarLabelStyle::letters),
        row("modelMenuFont", &ModelsPreferences::menuFont, &ModelsPreferences::setMenuFont, MenuBarFontSize::small,
            MenuBarFontSize::large),
        row("modelResetDisplay", &ModelsPreferences::resetDisplay, &ModelsPreferences::setResetDisplay,
            ResetDisplayMode::absolute, ResetDisplayMode::relative),
        row("modelMenuMetric", &ModelsPreferences::menuMetric, &ModelsPreferences::setMenuMetric,
            MenuBarMetric::sevenDayUsed, MenuBarMetric::fiveHourAvailable),
        row("modelMenuMode", &ModelsPreferences::menuMode, &ModelsPreferences::setMenuMode,
            MenuBarDisplayMode::allProviders, MenuBarDisplayMode::warningsOnly),
        row("modelMenuIcon", &ModelsPreferences::menuIcon, &ModelsPreferences::setMenuIcon, MenuBarIconMode::hidden,
            MenuBarIconMode::statusIcon),
        row("models.menu.range", &ModelsPreferences::menuRange, &ModelsPreferences::setMenuRange, ModelsMenuRange::week,
            ModelsMenuRange::day),
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.key);
        EXPECT_EQ(choice.get(), choice.fallback);
        // A number, the right text in capitals and an unknown word: matching is exact, and no
        // stranger may throw or pick another choice. The last one stays stored, so the setter
        // below must overwrite it.
        for (const DefaultsValue& stranger : { DefaultsValue { 1.0 }, DefaultsValue { upperCase(choice.other) },
                 DefaultsValue { std::string("lowest") } }) {
            m_defaults->set(choice.key, stranger);
            EXPECT_EQ(choice.get(), choice.fallback);
        }
        choice.setOther();
        EXPECT_EQ(m_defaults->text(choice.key), choice.other);
        EXPECT_EQ(choice.get(), choice.other);
    }

    // The binding of a further Claude account reads and writes its own key.
    const auto account = ModelKind { "claude.work" };
    auto binding = p.boolBinding(account);
    // The loop over the switches left Claude's own switch stored as off, so this true is the
    // account's own default and not taken over from Claude.
    EXPECT_TRUE(binding.get());
    // Claude is turned on before the account is turned off; with both off, a shared key would go
    // unnoticed.
    p.setMenuShowsClaude(true);
    binding.set(false);
    EXPECT_EQ(m_defaults->boolean("modelMenu.claude.work"), false);
    EXPECT_FALSE(binding.get());
    EXPECT_FALSE(p.menuShows(account));
    EXPECT_TRUE(p.menuShowsClaude()) << "the account's key is not Claude's";
}

// The provider switches the settings toggles follow: "provider.<kind>.enabled" as the central model
// reads it, Gemini off and the others on while nothing (or no Boolean) is stored.
TEST_F(UsageStoreTest, ProviderSwitchesReadTheCentralModel)
{
    // Runs on the plain fixture, since UsagePanelTest stores a switch for Gemini and would hide
    // its default.
    const auto& s = store();
    const struct {
        const char* kind;
        bool (UsageStore::*named)() const;
        bool fallback;
    } providers[] = {
        { "codex", &UsageStore::codexEnabled, true },
        { "claude", &UsageStore::claudeEnabled, true },
        { "gemini", &UsageStore::geminiEnabled, false },
    };
    for (const auto& provider : providers) {
        SCOPED_TRACE(provider.kind);
        const std::string key = std::string("provider.") + provider.kind + ".enabled";
        const ModelKind kind { provider.kind };
        // The text case again holds the opposite of the default. Each case sets or removes the key
        // itself, so none depends on the one before.
        const struct {
            const char* what;
            std::optional<DefaultsValue> stored;
            bool expected;
        } cases[] = {
            { "nothing stored", std::nullopt, provider.fallback },
            { "a text", DefaultsValue { std::string(provider.fallback ? "false" : "true") }, provider.fallback },
            { "on", DefaultsValue { true }, true },
            { "off", DefaultsValue { false }, false },
        };
        for (const auto& row : cases) {
            SCOPED_TRACE(row.what);
            if (row.stored)
                m_defaults->set(key, *row.stored);
            else
                m_defaults->remove(key);
            // The named getter, the general one and the central model must agree, or a settings
            // toggle could show a state the model does not follow.
            EXPECT_EQ((s.*provider.named)(), row.expected);
            EXPECT_EQ(s.isEnabled(kind), row.expected);
            EXPECT_EQ(model().isProviderEnabled(provider.kind), row.expected);
        }
    }
    // A further Claude account has a switch of its own, on by default, apart from Claude's.
    m_defaults->remove("provider.claude.enabled");
    const ModelKind account { "claude.w1" };
    EXPECT_TRUE(s.isEnabled(account));
    m_defaults->set("provider.claude.w1.enabled", { false });
    EXPECT_FALSE(s.isEnabled(account));
    EXPECT_TRUE(s.claudeEnabled());
}

TEST_F(UsagePanelTest, EverySetterWritesAndAnnouncesEvenAnUnchangedValue)
{
    auto& p = store().preferences();
    int changes = 0;
    int presentation = 0;
    QObject::connect(&store(), &UsageStore::changed, [&] { ++changes; });
    QObject::connect(&m_events, &AppEvents::meterPresentationChanged, [&] { ++presentation; });
    // This value and the next equal the defaults. They must still be written and announced, which
    // the stored values and the counts below confirm.
    p.setMenuMetric(MenuBarMetric::sevenDayUsed);
    p.setPaceWarnings(false);
    p.setMenuShowsCodex(false);
    p.setGraphShowsClaude(false);
    p.setMenuRange(ModelsMenuRange::day);
    // Five setter calls give five of each signal, already delivered here: changes are neither
    // merged nor put off.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(presentation, 5);
    EXPECT_EQ(m_defaults->text("modelMenuMetric"), "sevenDayUsed");
    EXPECT_EQ(m_defaults->boolean("modelPaceWarnings"), false);
    EXPECT_EQ(m_defaults->boolean("modelMenu.codex"), false);
    EXPECT_EQ(m_defaults->boolean("modelGraph.claude"), false);
    EXPECT_EQ(m_defaults->text("models.menu.range"), "24h");
    // Claude is missing because of its graph switch. Codex stays although its menu switch is off,
    // as the two are separate.
    EXPECT_EQ(store().graphProviders(), (std::vector { ProviderKind::codex, ProviderKind::gemini }));
    // A provider that is switched off leaves the graph even though its graph switch is still on.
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
    // Gemini has no five-hour window and shows a dash there. In the available metrics the figure
    // is what is left, so 70 % used becomes 30 %. Claude and Gemini tie at 80 % used, which is 20
    // % left. No pace warning, incident or stale reading is present, so warningsOnly has nothing
    // to list.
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
        p.setMenuMode(c.mode);
        p.setMenuMetric(c.metric);
        EXPECT_EQ(store().menuBarItems(), c.text) << rawValue(c.mode) << " " << rawValue(c.metric);
    }
    // The mode is still iconOnly from the last case; the status follows the metric and not what
    // the text shows.
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::busy); // the highest weekly figure, 80 %
    p.setMenuMetric(MenuBarMetric::fiveHourAvailable);
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::high); // 91 % used, whatever side is shown

    p.setMenuMode(MenuBarDisplayMode::allProviders);
    // With no kind left to show, the text falls back to a fixed short form, but iconOnly still has
    // its own text.
    for (const auto& kind : ModelKind::all())
        p.boolBinding(kind).set(false);
    EXPECT_EQ(store().menuBarItems(), "QL");
    p.setMenuMode(MenuBarDisplayMode::iconOnly);
    EXPECT_EQ(store().menuBarItems(), "Icon only");
}

TEST_F(UsagePanelTest, FurtherAccountFallsBackToItsFiveHourWindow)
{
    model();
    ModelKind::setClaudeAccounts({ { "w1", "work", std::nullopt }, { "x", "", std::nullopt } });
    // Only Codex and the two accounts remain. The accounts stay although Claude itself is off,
    // because each has its own switch.
    m_defaults->set("provider.claude.enabled", { false });
    m_defaults->set("provider.gemini.enabled", { false });
    publish("claude.w1", reading({ window("5 hours", 33) }));
    publish("claude.x", reading({ window("5 hours", 10) }));
    publish("codex", reading({ window("5 hours", 50) }));
    // The metric is the weekly one and nobody has a weekly window. Codex shows a dash, while the
    // accounts use their five-hour figure. An account is marked by the first letter of its label
    // in capitals; an empty label leaves just the colon.
    EXPECT_EQ(store().menuBarItems(), "C \u2014  Cl:W 33%  Cl: 10%");
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::normal);
    ModelKind::setClaudeAccounts({});
    // The reading outlives the account's place in the list, but without a label the letter and its
    // colon go.
    EXPECT_EQ(store().menuBarItemText(ModelKind { "claude.w1" }), "Cl: 33%"); // no longer discovered
}

TEST_F(UsagePanelTest, StaleAndWarningMarks)
{
    auto& p = store().preferences();
    p.setPaceWarnings(true);
    // The age up to which a reading counts as fresh, twice the collection interval.
    const double interval = 2.0 * double(model().state().settings.modelIntervalSeconds);
    // Two days of a week left and 90 % used: far ahead of pace.
    const auto ahead = [&](double age) { return reading({ window("7 days", 90, this->ahead(2 * 86'400)) }, age); };
    publish("codex", ahead(interval));
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C 90%"); // exactly twice: fresh, no pace test
    EXPECT_FALSE(store().showsWarning(ModelKind::codex()));
    // One second below the limit the pace is tested and the mark is a real warning.
    publish("codex", ahead(interval - 1));
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C! 90%");
    publish("codex", ahead(interval + 1));
    // The same mark now comes from the age alone, which is why showsWarning() is false below.
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C! 90%"); // stale
    EXPECT_FALSE(store().showsWarning(ModelKind::codex()));

    // A week just begun with little use is not ahead; Gemini never gets a pace warning.
    publish("claude", reading({ window("7 days", 3, this->ahead(6.9 * 86'400)) }));
    publish("gemini", ahead(60));
    // 0.1 of 7 days is about 1.4 % of the week. 3 % used lies above that share, but not by enough
    // to warn.
    EXPECT_FALSE(store().showsWarning(ModelKind::claude()));
    // Gemini has the same 90 % with two days left that gave Codex its warning.
    EXPECT_FALSE(store().showsWarning(ModelKind::gemini()));
    EXPECT_EQ(store().menuBarItemText(ModelKind::gemini()), "G 90%");

    // Collection off: every figure reads "Ⅱ" and no pace warning, but incidents still warn.
    publish("codex", ahead(60));
    setCollect(false);
    EXPECT_EQ(store().menuBarItemText(ModelKind::codex()), "C \u2161");
    incident(ProviderKind::claude);
    EXPECT_EQ(store().menuBarItemText(ModelKind::claude()), "Cl! \u2161");
    p.setMenuMode(MenuBarDisplayMode::warningsOnly);
    // Codex is ahead of pace as well, but with collection off that does not count, so Claude's
    // incident is the only entry.
    EXPECT_EQ(store().menuBarItems(), "Cl! \u2161");
    p.setStatusWarnings(false);
    EXPECT_EQ(store().menuBarItems(), "OK");
}

// The reading the status item asks for on every turn is kept between turns; through a run where
// the clock moves and the content changes by every way it can, it turns where the text does and
// always equals the answers worked out afresh.
TEST_F(UsagePanelTest, KeptReadingFollowsEveryChangeAndMoment)
{
    auto& p = store().preferences();
    p.setPaceWarnings(true);
    p.setMenuMetric(MenuBarMetric::fiveHourUsed);
    // A five-hour window 30 % through: 33 % used is ahead of its pace (32 %) for 180 s.
    publish("codex", reading({ window("5 hours", 33, ahead(3.5 * 3'600)) }, 0));
    // Returns a function, so the clock moves when the step runs and not while the table is built.
    const auto later = [this](double seconds) { return [this, seconds] { m_clock.advance(Seconds(seconds)); }; };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* items;
    };
    // The steps build on each other, so their order and spans matter. At 240 s the window is about
    // 31.3 % through and 33 % used no longer counts as ahead. At 360 s the first Codex reading is
    // exactly twice the 180 s interval old, and at 361 s it is stale. Claude and Gemini carry a
    // mark from the start because they have no reading. The last step drops such marks and keeps
    // only Codex with its incident.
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
        { "pace warnings off", [&p] { p.setPaceWarnings(false); }, "C 50%  G! \u2014" },
        { "an incident", [this] { incident(ProviderKind::codex); }, "C! 50%  G! \u2014" },
        { "a Claude account read before it is discovered",
            [this] { publish("claude.w", reading({ window("5 hours", 20) })); }, "C! 50%  G! \u2014" },
        // The process-wide list of accounts changes without any announcement.
        { "the account discovered",
            [] {
                // The reading published in the step before shows up now. As nothing is announced,
                // the kept text can only be right if the list itself is looked at.
                ModelKind::setClaudeAccounts({ { "w", "work", std::nullopt } });
            },
            "C! 50%  Cl:W 20%  G! \u2014" },
        { "the account relabelled",
            [] {
                // The id stays the same and only the label differs, so comparing ids would not be
                // enough.
                ModelKind::setClaudeAccounts({ { "w", "office", std::nullopt } });
            },
            "C! 50%  Cl:O 20%  G! \u2014" },
        { "a longer interval keeps both readings fresh",
            [this] {
                auto settings = model().state().settings;
                settings.modelIntervalSeconds = 3'600;
                model().setSettings(settings);
                // The Codex reading is now 600 s old and the account's 660 s, both past the former
                // limit of 360 s but within the new one of 7,200 s. The next step adds 6,541 s,
                // which makes them 7,141 s and 7,201 s: only the account's turns stale, and the
                // mark on Codex is still the incident.
                m_clock.advance(Seconds(600));
            },
            "C! 50%  Cl:O 20%  G! \u2014" },
        { "the account's reading stale", later(6'541), "C! 50%  Cl:O! 20%  G! \u2014" },
        { "collection off", [this] { setCollect(false); }, "C! \u2161  Cl:O! \u2161  G! \u2161" },
        { "warnings only", [&p] { p.setMenuMode(MenuBarDisplayMode::warningsOnly); }, "C! \u2161" },
    };
    for (const auto& step : steps) {
        step.change();
        // The kept reading is asked for first, straight after the change, so that none of the
        // calls below can have brought it up to date.
        const auto& kept = store().menuBarReading();
        const MenuBarReading fresh { .status = store().menuBarStatus(),
            .warnings = { store().showsWarning(ModelKind::codex()), store().showsWarning(ModelKind::claude()),
                store().showsWarning(ModelKind::gemini()) },
            .items = store().menuBarItems() };
        // The written text guards against the kept and the fresh answer being wrong in the same
        // way.
        EXPECT_EQ(kept.items, step.items) << step.what;
        EXPECT_EQ(kept.items, fresh.items) << step.what;
        EXPECT_EQ(kept.status, fresh.status) << step.what;
        EXPECT_EQ(kept.warnings, fresh.warnings) << step.what;
    }
}

TEST_F(UsagePanelTest, NoWindowAnywhereIsUnknown)
{
    // Nothing is published, so there is no figure to judge. Each enabled provider still gets its
    // place, with a dash and the mark for a missing reading.
    EXPECT_EQ(store().menuBarStatus(), UsageStatus::unknown);
    EXPECT_EQ(store().menuBarItems(), "C! \u2014  Cl! \u2014  G! \u2014");
}

} // namespace
} // namespace tallyvane
