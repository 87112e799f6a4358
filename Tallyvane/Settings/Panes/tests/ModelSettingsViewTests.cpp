// The models settings pane, its panel display and its history tab over a real models store:
// defaults, what each control stores, what dims, the provider sections and the leaving notice.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Settings/Panes/ModelSettingsView.h"
#include "Tallyvane/Settings/Panes/ModelsHistoryGraphTab.h"
#include "Tallyvane/Settings/Panes/ModelsMenuBarDisplay.h"
#include "Tallyvane/Settings/Panes/tests/PaneFixture.h"
#include "Tallyvane/TestSupport/Contrast.h"

namespace tallyvane {
namespace {

// Collects the panes a test makes and counts the refresh requests that arrive through the callback
// given to them.
class ModelsPaneTest : public PaneFixture {
protected:
    void TearDown() override
    {
        // The panes were made over stores and a model that the base TearDown destroys, so they go
        // first.
        m_panes.clear();
        PaneFixture::TearDown();
    }
    // Makes a new pane at every call and keeps it until the test ends. The vector owns the panes
    // by pointer, so a reference returned earlier stays valid when the vector grows.
    ModelSettingsView& pane(bool menuBarOnly)
    {
        m_panes.push_back(std::make_unique<ModelSettingsView>(ModelSettingsView::Services { .store = usage(),
            .model = model(),
            .events = events,
            .refreshProviderStatuses = [this] { ++refreshes; },
            .menuBarOnly = menuBarOnly }));
        return *m_panes.back();
    }
    // Each call builds another menu-bar pane, so a test that follows one display keeps the
    // reference.
    ModelsMenuBarDisplay& display() { return *pane(true).menuBarDisplay(); }
    QComboBox& menu(ModelsMenuBarDisplay& shown, const char* key) { return *shown.picker(key); }
    void choose(QComboBox& picker, const char* value)
    {
        // Looks the choice up by its item data, the raw value that is stored, such as
        // "fiveHourAvailable", and not by its visible title.
        const int index = picker.findData(QString::fromUtf8(value));
        ASSERT_GE(index, 0) << value;
        picker.setCurrentIndex(index);
        // A change made by code does not emit activated, which Qt keeps for the user's choice, so
        // it is sent here.
        emit picker.activated(index);
    }

    int refreshes = 0;
    std::vector<std::unique_ptr<ModelSettingsView>> m_panes;
};

TEST_F(ModelsPaneTest, WithNothingStoredTheBehaviourAndProvidersShowTheDefaults)
{
    auto& full = pane(false);
    ASSERT_EQ(full.tabs()->count(), 3);
    EXPECT_EQ(full.tabs()->tabText(0), "Behaviour");
    EXPECT_EQ(full.tabs()->tabText(1), "Providers");
    EXPECT_EQ(full.tabs()->tabText(2), "Dropdown history");
    for (int index = 0; index < 3; ++index)
        EXPECT_FALSE(full.tabs()->tabIcon(index).isNull()) << "a tab without its symbol: " << index;
    EXPECT_EQ(full.resetTimes()->current(), "absolute");
    EXPECT_FALSE(full.paceWarnings()->isChecked());
    EXPECT_TRUE(full.incidentWarnings()->isChecked());
    EXPECT_TRUE(full.refreshStatus()->isEnabled());
    EXPECT_EQ(full.providerSections(), (QStringList { "Codex", "Claude", "Gemini \u00B7 Experimental" }));
    EXPECT_TRUE(full.providerSwitch("codex")->isChecked());
    EXPECT_TRUE(full.providerSwitch("claude")->isChecked());
    EXPECT_FALSE(full.providerSwitch("gemini")->isChecked());
    EXPECT_EQ(full.findChildren<QLabel*>("geminiCaveat").size(), 1);
    // No row repeats its section's heading beside the control.
    for (const auto* group : full.findChildren<QGroupBox*>())
        for (const auto* label : group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            EXPECT_NE(label->text(), group->title()) << label->text().toStdString();
}

// The Gemini caveat is orange text that reads on the pane (4.5:1) in both appearances.
TEST_F(ModelsPaneTest, TheGeminiCaveatReadsInEitherAppearance)
{
    // The application palette is shared by the whole test process, so it is saved here and put
    // back after the loop.
    const QPalette former = QApplication::palette();
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkened(former) : former);
        // Made after the palette is set and anew in each round, since pane() does not reuse the
        // earlier one.
        auto& full = pane(false);
        // The caveat is on the Providers tab, which has to be current, shown and laid out before
        // the contrast in the window is measured.
        full.tabs()->setCurrentIndex(1);
        full.resize(640, 900);
        full.show();
        QApplication::processEvents();
        const auto* caveat = full.findChild<QLabel*>("geminiCaveat");
        ASSERT_TRUE(caveat);
        EXPECT_EQ(caveat->palette().color(QPalette::WindowText),
            MeterChartStyle::orange().resolve(dark ? Appearance::dark : Appearance::light));
        EXPECT_GE(inkContrastInWindow(*caveat), 4.5);
        full.hide();
    }
    QApplication::setPalette(former);
}

TEST_F(ModelsPaneTest, BehaviourControlsStoreTheirKeys)
{
    // Stored before the pane is made, so that the pane meets the unknown value when it first reads
    // the setting.
    defaults->set("modelResetDisplay", { std::string("sometimes") });
    auto& full = pane(false);
    EXPECT_EQ(full.resetTimes()->current(), "absolute") << "an unknown raw value reads as the default";
    full.resetTimes()->button("relative")->click();
    EXPECT_EQ(defaults->text("modelResetDisplay"), "relative");
    full.paceWarnings()->click();
    EXPECT_EQ(defaults->boolean("modelPaceWarnings"), true);
    // Clicked while incident warnings are on: turning them off below disables this button, and
    // click() does nothing on a disabled button.
    full.refreshStatus()->click();
    EXPECT_EQ(refreshes, 1);
    full.incidentWarnings()->click();
    EXPECT_EQ(defaults->boolean("modelStatusWarnings"), false);
    EXPECT_FALSE(full.refreshStatus()->isEnabled());
}

TEST_F(ModelsPaneTest, AProviderSwitchGoesThroughTheCentralModel)
{
    auto& full = pane(false);
    QSignalSpy announced(&events, &AppEvents::meterPresentationChanged);
    full.providerSwitch("codex")->click();
    EXPECT_EQ(defaults->boolean("provider.codex.enabled"), false);
    EXPECT_FALSE(model().isProviderEnabled("codex"));
    EXPECT_GE(announced.count(), 1);
    full.providerSwitch("gemini")->click();
    EXPECT_TRUE(model().isProviderEnabled("gemini"));
}

TEST_F(ModelsPaneTest, AFurtherClaudeAccountGetsItsOwnSectionAndPanelSwitch)
{
    usage(); // the started model renews the accounts list first
    // The list is static and not tied to one test, so the fixture's TearDown empties it. The id
    // "a1" gives the key "claude.a1" and the name "work" the title "Claude · Work"; both panes
    // below are made after it is set and so include the account.
    ModelKind::setClaudeAccounts({ { "a1", "work", std::nullopt } });
    auto& full = pane(false);
    EXPECT_EQ(full.providerSections(),
        (QStringList { "Codex", "Claude", "Claude \u00B7 Work", "Gemini \u00B7 Experimental" }));
    ASSERT_NE(full.providerSwitch("claude.a1"), nullptr);
    EXPECT_EQ(full.providerSwitch("claude.a1")->text(), "Enable Claude \u00B7 Work");
    EXPECT_TRUE(full.providerSwitch("claude.a1")->isChecked());

    auto& shown = display();
    auto* account = shown.providerSwitch("claude.a1");
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->isEnabled());
    account->click();
    EXPECT_EQ(defaults->boolean("modelMenu.claude.a1"), false);
}

TEST_F(ModelsPaneTest, LeavingThePaneAnnouncesOnceEvenWithoutAChange)
{
    auto& full = pane(false);
    full.show();
    // The spy starts after show(), so a notice sent while showing is not counted.
    QSignalSpy announced(&events, &AppEvents::meterPresentationChanged);
    full.hide();
    EXPECT_EQ(announced.count(), 1);
    // Destroys the pane while it is hidden. Leaving was announced by hide(), so the count has to
    // stay at 1.
    m_panes.clear();
    EXPECT_EQ(announced.count(), 1) << "a hidden pane has left already";
}

TEST_F(ModelsPaneTest, ThePanelDisplayShowsTheDefaultsAndPreviewsEachChoice)
{
    // A raw value the picker does not offer: it is expected to fall back to "7-day used".
    defaults->set("modelMenuMetric", { std::string("monthly") });
    auto& shown = display();
    for (const char* kind : { "codex", "claude", "gemini" })
        EXPECT_TRUE(shown.providerSwitch(kind)->isChecked()) << kind;
    // Checked yet disabled: the panel choice is kept apart from whether the provider is on.
    EXPECT_FALSE(shown.providerSwitch("gemini")->isEnabled()) << "the Gemini provider is off by default";
    EXPECT_EQ(menu(shown, "modelMenuMode").currentText(), "All");
    EXPECT_EQ(menu(shown, "modelMenuMetric").currentText(), "7-day used");
    // The square face has no font size, icon beside the figures or logos for letters to choose:
    // none is offered.
    EXPECT_TRUE(shown.findChildren<SegmentedPicker*>().empty());

    choose(menu(shown, "modelMenuMetric"), "fiveHourAvailable");
    EXPECT_EQ(defaults->text("modelMenuMetric"), "fiveHourAvailable");
    choose(menu(shown, "modelMenuMode"), "iconOnly");
    EXPECT_EQ(shown.preview()->text(), "Icon only");
    choose(menu(shown, "modelMenuMode"), "warningsOnly");
    // The preview has to match the text the store makes for the panel. The fixture collects no
    // model usage, and the result is "OK".
    EXPECT_EQ(shown.preview()->text(), QString::fromStdString(usage().menuBarItems()));
    EXPECT_EQ(shown.preview()->text(), "OK");
}

TEST_F(ModelsPaneTest, TheHistoryTabDimsItsControlsWithTheGraphAndKeepsTheirValues)
{
    auto& full = pane(false);
    auto& history = *full.historyTab();
    EXPECT_TRUE(history.showGraph()->isChecked());
    EXPECT_EQ(history.position()->current(), "bottom");
    EXPECT_TRUE(history.providerSwitch("codex")->isEnabled());
    EXPECT_FALSE(history.providerSwitch("gemini")->isEnabled());
    EXPECT_TRUE(history.providerSwitch("gemini")->isChecked());

    history.position()->button("top")->click();
    EXPECT_EQ(defaults->text("modelHistoryPosition"), "top");
    // Turning the graph off dims the position, shade and provider controls; the position set to
    // "top" just before and the shade switch must keep their values.
    history.showGraph()->click();
    EXPECT_EQ(defaults->boolean("modelShowHistory"), false);
    EXPECT_FALSE(history.position()->isEnabled());
    EXPECT_FALSE(history.providerSwitch("codex")->isEnabled());
    EXPECT_FALSE(history.shade()->isEnabled());
    EXPECT_TRUE(history.shade()->isChecked());
    EXPECT_EQ(history.position()->current(), "top");

    // With the graph on again, a provider's graph switch still depends on that provider being
    // enabled: Codex is switched off on the Providers tab and the history tab of the same pane
    // follows, while Claude stays usable.
    history.showGraph()->click();
    full.providerSwitch("codex")->click();
    EXPECT_FALSE(history.providerSwitch("codex")->isEnabled()) << "Codex's own switch is off";
    EXPECT_TRUE(history.providerSwitch("claude")->isEnabled());
    EXPECT_TRUE(history.shade()->isEnabled());
    history.providerSwitch("claude")->click();
    EXPECT_EQ(defaults->boolean("modelGraph.claude"), false);
}

} // namespace
} // namespace tallyvane
