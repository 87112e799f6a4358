// The bandwidth settings pane over a real bandwidth store: each control changes exactly its own
// field of the stored record, the two variants, and what the pane shows for stored values.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>

#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Settings/Panes/BandwidthSettingsView.h"
#include "Tallyvane/Settings/Panes/tests/PaneFixture.h"

namespace tallyvane {
namespace {

// The section titles, sorted (children are found in no fixed order).
std::string groupTitles(const QWidget& pane)
{
    QStringList titles;
    for (auto* group : pane.findChildren<QGroupBox*>())
        titles << group->title();
    titles.sort();
    return titles.join(", ").toStdString();
}

// An unknown title makes findText return -1 and fails the assertion, which returns from this
// helper only; the calling test goes on.
void pick(QComboBox& picker, const QString& title)
{
    const int index = picker.findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    picker.setCurrentIndex(index);
    // setCurrentIndex alone emits currentIndexChanged but not activated, the signal Qt keeps for a
    // choice made by the user, so it is sent by hand for a pane that listens to it.
    emit picker.activated(index);
}

void pick(SegmentedPicker& picker, const std::string& value)
{
    // The button is looked up by its value, such as "bits", not by its visible title, and checked
    // before it is dereferenced.
    ASSERT_NE(picker.button(value), nullptr) << value;
    picker.button(value)->click();
}

// Keeps one pane of each variant alive over the same bandwidth store, so a test can work a control
// in one and look at the other.
class BandwidthPaneTest : public PaneFixture {
protected:
    // Makes the variant at the first call and returns the same pane afterwards. Whatever a test
    // wants in the defaults or the store when the pane is made must therefore be written before
    // that call.
    BandwidthSettingsView& pane(bool menuBarOnly)
    {
        auto& made = menuBarOnly ? m_menuBar : m_full;
        if (!made)
            made = std::make_unique<BandwidthSettingsView>(
                BandwidthSettingsView::Services { .model = bandwidth(), .menuBarOnly = menuBarOnly });
        return *made;
    }
    void TearDown() override
    {
        // The panes were made over the bandwidth store that the base TearDown destroys, so they
        // have to go before it.
        m_full.reset();
        m_menuBar.reset();
        PaneFixture::TearDown();
    }
    std::unique_ptr<BandwidthSettingsView> m_full;
    std::unique_ptr<BandwidthSettingsView> m_menuBar;
};

TEST_F(BandwidthPaneTest, TheMenuBarVariantHasNoTabsAndTheFullPaneNoMenuBarSection)
{
    auto& menuBar = pane(true);
    EXPECT_EQ(menuBar.tabs(), nullptr);
    EXPECT_EQ(groupTitles(menuBar), "Panel");
    auto& full = pane(false);
    ASSERT_NE(full.tabs(), nullptr);
    ASSERT_EQ(full.tabs()->count(), 2);
    EXPECT_EQ(full.tabs()->tabText(0), "Units");
    EXPECT_EQ(full.tabs()->tabText(1), "Monitoring");
    for (int index = 0; index < 2; ++index)
        EXPECT_FALSE(full.tabs()->tabIcon(index).isNull()) << "a tab without its symbol: " << index;
    EXPECT_EQ(full.tabs()->currentIndex(), 0);
    // findChildren searches the whole widget tree, so the groups of the tab not showing are listed
    // too; the sorted order mixes both tabs.
    EXPECT_EQ(groupTitles(full), "App List, History, Monitoring, Speed Test, Units");
}

TEST_F(BandwidthPaneTest, BeforeAnythingIsStoredThePaneShowsTheFirstShownValues)
{
    auto& menuBar = pane(true);
    EXPECT_EQ(menuBar.metric()->currentText(), "Download and Upload");
    EXPECT_FALSE(menuBar.showArrows()->isChecked());
    // The square face has no layout, font size or icon to choose: only the rates and their arrows
    // are offered.
    EXPECT_TRUE(menuBar.findChildren<QSlider*>().isEmpty());
    EXPECT_TRUE(menuBar.findChildren<SegmentedPicker*>().isEmpty());
    EXPECT_EQ(menuBar.findChildren<QCheckBox*>(), QList<QCheckBox*> { menuBar.showArrows() });
    auto& full = pane(false);
    EXPECT_EQ(full.unit()->current(), "bytes");
    EXPECT_EQ(full.scale()->currentText(), "Auto");
    EXPECT_EQ(full.sampling()->currentText(), "3 seconds (Recommended)");
    EXPECT_EQ(full.smoothing()->currentText(), "3 seconds");
    EXPECT_TRUE(full.groupApps()->isChecked());
    EXPECT_EQ(full.retention()->current(), "30");
    EXPECT_FALSE(full.automaticTests()->isChecked());
    EXPECT_EQ(full.testInterval()->currentText(), "6 hours");
    EXPECT_FALSE(full.testInterval()->isEnabled());
}

// The notes spanning a section's rows, in the order they are shown.
QStringList sectionNotes(const QWidget& pane, const QString& title)
{
    QStringList notes;
    for (auto* group : pane.findChildren<QGroupBox*>()) {
        // A group with another title, or one whose layout is no form, leaves rows null, and the
        // loop below then runs zero times.
        auto* rows = group->title() == title ? qobject_cast<QFormLayout*>(group->layout()) : nullptr;
        for (int row = 0; rows && row < rows->rowCount(); ++row)
            if (auto* item = rows->itemAt(row, QFormLayout::SpanningRole))
                if (auto* label = qobject_cast<QLabel*>(item->widget()))
                    notes << label->text();
    }
    return notes;
}

TEST_F(BandwidthPaneTest, ThePanelSectionSaysItsSettingsConcernOnlyThePanelReadout)
{
    const QStringList notes = sectionNotes(pane(true), QStringLiteral("Panel"));
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.front().toStdString(), "These settings affect only the compact readout shown in the panel.");
}

// Each control, worked once, leaves every other field of the record as it was.
TEST_F(BandwidthPaneTest, EachControlWritesExactlyItsOwnField)
{
    auto& menuBar = pane(true);
    auto& full = pane(false);
    full.automaticTests()->click(); // so "Run every" can be used below
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void(BandwidthUISettings&)> expected;
    };
    // The cases run in order on one record without a reset, so each starts from what the former
    // ones stored. Picking "Off" for smoothing stores 1, not 0. The last case clicks the switch
    // that was turned on above, which is why it expects false.
    const std::vector<Case> cases {
        { "metric", [&] { pick(*menuBar.metric(), "Total"); }, [](auto& s) { s.menuMetric = MenuMetric::total; } },
        { "arrows", [&] { menuBar.showArrows()->click(); }, [](auto& s) { s.showMenuArrows = true; } },
        { "unit", [&] { pick(*full.unit(), "bits"); }, [](auto& s) { s.units = UnitPreference::bits; } },
        { "scale", [&] { pick(*full.scale(), "Mega"); }, [](auto& s) { s.unitScale = UnitScale::mega; } },
        { "round", [&] { full.roundValues()->click(); }, [](auto& s) { s.roundScaledMeasurements = true; } },
        { "sampling", [&] { pick(*full.sampling(), "1 second"); }, [](auto& s) { s.samplingIntervalSeconds = 1; } },
        { "smoothing off", [&] { pick(*full.smoothing(), "Off"); }, [](auto& s) { s.rateSmoothingSeconds = 1; } },
        { "group", [&] { full.groupApps()->click(); }, [](auto& s) { s.groupApps = false; } },
        { "hide system", [&] { full.hideSystemServices()->click(); }, [](auto& s) { s.hideSystemServices = true; } },
        { "retention", [&] { pick(*full.retention(), "90"); }, [](auto& s) { s.retentionDays = 90; } },
        { "interval", [&] { pick(*full.testInterval(), "12 hours"); }, [](auto& s) { s.speedTestIntervalHours = 12; } },
        { "automatic", [&] { full.automaticTests()->click(); }, [](auto& s) { s.automaticSpeedTestsEnabled = false; } },
    };
    for (const auto& c : cases) {
        // The record is copied before the control is worked and one field is changed in the copy.
        // Comparing whole records then also catches a control that touches a second field: for
        // "retention" the copy differs from the former record in retentionDays = 90 alone.
        auto expected = bandwidth().settings();
        c.expected(expected);
        c.act();
        EXPECT_EQ(bandwidth().settings(), expected) << c.name;
        EXPECT_EQ(model().bandwidthSettings().current(), expected) << c.name << ": stored";
    }
}

TEST_F(BandwidthPaneTest, TheUnitFollowsAndSetsTheApplicationWideBitsSwitch)
{
    auto& full = pane(false);
    pick(*full.unit(), "bits");
    EXPECT_TRUE(model().state().settings.bitsPerSecond);
    // storedSettings() parses the defaults anew, so this checks what was written, while the line
    // before checks the model's state in memory.
    EXPECT_TRUE(storedSettings().bitsPerSecond);
    pick(*full.unit(), "bytes");
    EXPECT_FALSE(storedSettings().bitsPerSecond);

    // Changed elsewhere: the picker shows it at the next redraw.
    auto settings = model().state().settings;
    settings.bitsPerSecond = true;
    model().setSettings(settings);
    emit bandwidth().changed();
    EXPECT_EQ(full.unit()->current(), "bits");
}

TEST_F(BandwidthPaneTest, AutomaticTestsOffDimsTheIntervalWhichKeepsItsValue)
{
    auto& full = pane(false);
    full.automaticTests()->click();
    ASSERT_TRUE(full.testInterval()->isEnabled());
    pick(*full.testInterval(), "24 hours");
    // The value picked must survive the dimming: 24 hours is chosen while the switch is on, still
    // shown while it is off, and still stored as 24 once it is on again.
    full.automaticTests()->click();
    EXPECT_FALSE(full.testInterval()->isEnabled());
    EXPECT_EQ(full.testInterval()->currentText(), "24 hours");
    full.automaticTests()->click();
    EXPECT_TRUE(full.testInterval()->isEnabled());
    EXPECT_EQ(bandwidth().settings().speedTestIntervalHours, 24);
}

TEST_F(BandwidthPaneTest, AStoredValueThatIsNoOptionStaysAndShowsNoSelection)
{
    // Written before bandwidth() is first called, since that call makes the store that reads them.
    // Neither 45 days nor 5 hours is among the choices.
    defaults->set("retentionDays", { 45.0 });
    defaults->set("speedTestIntervalHours", { 5.0 });
    ASSERT_EQ(bandwidth().settings().retentionDays, 45) << "the store keeps what it reads";
    auto& full = pane(false);
    EXPECT_EQ(full.retention()->current(), "");
    EXPECT_EQ(full.testInterval()->currentIndex(), -1);
    // Writes another field of the record. A pane that wrote back what its pickers show would lose
    // the 45 and the 5 here.
    full.groupApps()->click();
    EXPECT_EQ(bandwidth().settings().retentionDays, 45);
    EXPECT_EQ(bandwidth().settings().speedTestIntervalHours, 5);
}

TEST_F(BandwidthPaneTest, AChangeInOneVariantShowsInTheOther)
{
    auto& menuBar = pane(true);
    // pane(true) would return the first pane again, so the second is made directly. The first pane
    // is its parent and deletes it.
    auto& other = *new BandwidthSettingsView({ .model = bandwidth(), .menuBarOnly = true }, &menuBar);
    menuBar.showArrows()->click();
    EXPECT_TRUE(other.showArrows()->isChecked());
    auto& full = pane(false);
    full.hideSystemServices()->click();
    EXPECT_TRUE(bandwidth().settings().hideSystemServices);
    EXPECT_TRUE(bandwidth().settings().showMenuArrows) << "the full pane's write kept the menu-bar field";
}

} // namespace
} // namespace tallyvane
