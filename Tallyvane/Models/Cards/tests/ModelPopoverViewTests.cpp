/*
 * Runs the whole models dashboard over the fixture's store and checks the order of its content,
 * its figures, the pixels of its dividers, and that open zones, focus and scrolling outlast
 * updates. `view()` builds the dashboard on first use; later changes reach that same dashboard as
 * updates. Time comes from a clock the tests advance by hand. Switches written straight to the
 * defaults have to be announced through the preferences, and queued events drained before widgets
 * are counted.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Models/Cards/CompactBalanceTile.h"
#include "Tallyvane/Models/Cards/ModelDashboardControls.h"
#include "Tallyvane/Models/Cards/ModelPopoverView.h"
#include "Tallyvane/Models/Cards/ProviderZone.h"
#include "Tallyvane/Models/Cards/UsageHistoryChart.h"
#include "Tallyvane/Models/Cards/UsageHistorySection.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane {
namespace {

using Names = std::vector<std::string>;

class ModelPopoverViewTest : public UsageStoreTest {
protected:
    void TearDown() override
    {
        // The dashboard was built over the store, so it goes first, and the events it leaves
        // behind are handled before the base fixture takes its own parts down.
        m_view.reset();
        drainEvents();
        UsageStoreTest::TearDown();
    }
    ModelPopoverView& view()
    {
        // Made on the first call and again after `m_view` is reset, so what a test sets up before
        // that call is there when the dashboard is built. The fixed locale and UTC keep shown
        // times independent of the machine.
        if (!m_view)
            m_view = std::make_unique<ModelPopoverView>(
                store(), [this] { ++m_settingsOpened; }, [this](QSizeF delta) { m_deltas.push_back(delta); },
                ModelTimeFormat { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() }, m_clock);
        return *m_view;
    }
    // Every switch off but the given kinds'.
    void enableOnly(std::initializer_list<const char*> kinds)
    {
        // Clears all three switches before setting the named ones, so `enableOnly({})` leaves none
        // on. It writes the defaults only; a dashboard already made needs
        // `notifyPreferencesChanged()` afterwards.
        for (const char* kind : { "claude", "codex", "gemini" })
            m_defaults->set(std::string("provider.") + kind + ".enabled", { false });
        for (const char* kind : kinds)
            m_defaults->set(std::string("provider.") + kind + ".enabled", { true });
    }

    // Readings of Claude and Codex, each with a five-hour and a weekly window; Codex at `used` percent.
    void publishBoth(double used)
    {
        publish(
            "claude", reading({ window("5 hours", 20, ahead(2 * 3'600)), window("7 days", 40, ahead(3 * 86'400)) }));
        // Both Codex figures follow `used`: 30 publishes 15 for five hours and 30 for the week.
        publish("codex", reading({ window("5 hours", used / 2, ahead(3'600)), window("7 days", used, ahead(86'400)) }));
    }
    void showActive(ModelPopoverView& shown)
    {
        // Low enough that two zones and the history have to scroll. The window must become active,
        // or no widget would hold the application's focus.
        shown.resize(420, 300);
        shown.show();
        shown.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    }
    // Every shown text of the scroll area's content, top to bottom by zone.
    static std::vector<std::string> zoneTexts(const ModelPopoverView& shown)
    {
        std::vector<std::string> texts;
        for (const auto* zone : shown.zones()) {
            texts.push_back(zone->objectName().toStdString());
            // `isVisibleTo` asks whether a label would show if the zone did, which leaves out the
            // labels of closed details without depending on the window.
            for (const auto* label : zone->findChildren<QLabel*>())
                if (label->isVisibleTo(zone))
                    texts.push_back(label->text().toStdString());
            for (auto* tile : zone->tiles())
                if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile))
                    texts.push_back(element->text(QAccessible::Value).toStdString());
        }
        return texts;
    }

    std::unique_ptr<ModelPopoverView> m_view;
    int m_settingsOpened = 0;
    std::vector<QSizeF> m_deltas;
};

TEST_F(ModelPopoverViewTest, HistoryCardsAndDividersInOrder)
{
    model().setConnected("codex", true);
    auto& preferences = store().preferences();
    // Kinds in their listing order: Codex, Claude, further Claude accounts, Gemini.
    const Names cards { "allowanceDisplay", "zone:codex", "divider", "zone:claude" };
    auto expected = cards;
    expected.push_back("usageHistorySection");
    EXPECT_EQ(view().contentNames(), expected);

    // This setter and `setShowsHistory` take effect at once: the content is checked with no
    // announcement and no events drained.
    preferences.setHistoryPosition(HistoryGraphPosition::top);
    expected = cards;
    expected.insert(expected.begin(), "usageHistorySection");
    EXPECT_EQ(view().contentNames(), expected);

    preferences.setShowsHistory(false);
    EXPECT_EQ(view().contentNames(), cards);

    enableOnly({});
    preferences.notifyPreferencesChanged();
    EXPECT_EQ(view().contentNames(), (Names { "allowanceDisplay", "emptyState" }));
    // The top position chosen earlier outlasts the time the history was hidden. With no provider
    // on, the section still appears, with a text asking for a choice.
    preferences.setShowsHistory(true);
    EXPECT_EQ(view().contentNames(), (Names { "usageHistorySection", "allowanceDisplay", "emptyState" }));
    EXPECT_EQ(view().historySection()->content().emptyText,
        "Choose providers in Settings \u2192 Models \u2192 Dropdown history");
}

// The rules under the header, between the cards and above the footer are faint hairlines (the
// secondary colour at a quarter of its opacity over the ground), not lines of the text colour;
// light and dark.
TEST_F(ModelPopoverViewTest, TheDividersAreFaintHairlines)
{
    model().setConnected("codex", true);
    store().preferences().setShowsHistory(false);
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look);
        const ChartPixels::AppearanceScope scope(appearance);
        // Drops the previous round's dashboard so that this one is built under the scope's
        // appearance.
        m_view.reset();
        auto& shown = view();
        shown.resize(420, 700);
        shown.show();
        QApplication::processEvents();
        const QImage image = ChartPixels::render(shown, 1);
        ChartPixels::keep(image, "model-dashboard-dividers " + look);
        const QColor secondary = TextStyles::color(Tone::secondary);
        // The rule carries a quarter of the secondary colour's own alpha: an alpha of 0.6 would
        // give 0.15, and black over a white ground would then read 255 - 255 * 0.15, about 217.
        const double opacity = secondary.alphaF() * 0.25;
        // Counted because the loop would pass without a single check if no divider were found or
        // visible.
        int measured = 0;
        for (const auto* divider : shown.findChildren<QWidget*>("divider")) {
            if (!divider->isVisible())
                continue;
            const QPoint origin = divider->mapTo(&shown, QPoint(0, 0));
            const int x = origin.x() + divider->width() / 2;
            // The ground is what lies just above the divider; the rule is its row that differs most.
            const QColor ground = image.pixelColor(x, origin.y() - 1);
            const QColor seen = ChartPixels::strongestInk(image, QRect(x, origin.y(), 1, divider->height()), ground);
            ASSERT_TRUE(seen.isValid()) << "a rule is drawn at y " << origin.y();
            const auto blend = [&](int under, int over) { return under + (over - under) * opacity; };
            EXPECT_NEAR(seen.red(), blend(ground.red(), secondary.red()), 2) << "at y " << origin.y();
            EXPECT_NEAR(seen.green(), blend(ground.green(), secondary.green()), 2) << "at y " << origin.y();
            EXPECT_NEAR(seen.blue(), blend(ground.blue(), secondary.blue()), 2) << "at y " << origin.y();
            ++measured;
        }
        EXPECT_EQ(measured, 3) << "under the header, between the two cards, above the footer";
    }
}

TEST_F(ModelPopoverViewTest, AvailableChoiceIsStoredAndShownAtOnce)
{
    enableOnly({ "codex" });
    model().setConnected("codex", true);
    publish("codex", reading({ window("7 days", 30) }));
    view().show();
    auto* display = view().findChild<AllowanceDisplayControl*>("allowanceDisplay");
    ASSERT_NE(display, nullptr);
    display->segments()->group()->button(1)->click();
    drainEvents();
    EXPECT_EQ(m_defaults->boolean("dashboardShowsAvailable"), true);
    ASSERT_EQ(view().zones().size(), 1u);
    const auto tiles = view().zones()[0]->tiles();
    ASSERT_EQ(tiles.size(), 1);
    // 30 percent used leaves 100 - 30 = 70 available.
    EXPECT_EQ(tiles[0]->valueLabel()->text(), "70%");
    EXPECT_EQ(view().historySection()->content().title, "Allowance available");
}

TEST_F(ModelPopoverViewTest, ZonesStayOpenAcrossReloadsAndTheMinuteAdvancesNow)
{
    model().setConnected("claude", true);
    view().show();
    // The dashboard holds its own `now` and doesn't follow the clock by itself. Sixty seconds and
    // a tick give +60; twenty more leave it at +60 through a preference change, until a new
    // reading moves it to +80.
    const Date shown = view().now();
    view().zones()[0]->disclosureButton()->click();
    m_clock.advance(Seconds(60));
    view().tick();
    EXPECT_EQ(view().now(), shown + Seconds(60));
    ASSERT_FALSE(view().zones().empty());
    EXPECT_EQ(view().zones()[0]->card().accountLabel(), "codex");
    EXPECT_TRUE(view().zones()[0]->isExpanded());
    EXPECT_FALSE(view().zones()[1]->isExpanded());

    // A new history entry takes a fresh now; other changes keep it.
    m_clock.advance(Seconds(20));
    store().preferences().notifyPreferencesChanged();
    EXPECT_EQ(view().now(), shown + Seconds(60));
    publish("claude", reading({ window("7 days", 12) }));
    EXPECT_EQ(view().now(), shown + Seconds(80));
}

// New figures of the same providers, by readings and by the minute: the zones and every other widget
// stay the objects they were, so an open zone, the focus and the scroll position stay, and the
// zones read as a fresh dashboard's.
TEST_F(ModelPopoverViewTest, NewFiguresUpdateTheZonesInPlace)
{
    enableOnly({ "claude", "codex" });
    model().setConnected("claude", true);
    model().setConnected("codex", true);
    publishBoth(30);
    showActive(view());
    ASSERT_EQ(view().zones().size(), 2u);
    const auto zones = view().zones();
    // One zone is opened and the other focused, so losing either state shows up separately.
    zones[1]->disclosureButton()->click();
    zones[0]->disclosureButton()->setFocus();
    auto* scroll = view().findChild<QScrollArea*>()->verticalScrollBar();
    drainEvents();
    // Without 40 points of overflow the scroll bar would clamp the value set next, and the later
    // check for 40 couldn't hold.
    ASSERT_GE(scroll->maximum(), 40);
    scroll->setValue(40);
    // Guarded: a widget made after one was deleted can take its address.
    const QPointer<QWidget> chart = view().historySection()->chart();
    ASSERT_NE(chart, nullptr);
    const std::vector<QPointer<QWidget>> guarded(zones.begin(), zones.end());
    const auto widgets = view().findChildren<QWidget*>().size();

    for (int i = 0; i < 100; ++i) {
        m_clock.advance(Seconds(30));
        // Every fourth round is a minute tick and the other three publish. The figure jumps about
        // between 5 and 94: rounds 0, 1, 2 and 4 give 5, 42, 79 and 63.
        if (i % 4 == 3)
            view().tick();
        else
            publishBoth(5 + (i * 37) % 90);
        drainEvents();
    }
    // Brings the dashboard's `now` level with the clock that the fresh one below is given, so that
    // both describe the same moment.
    view().tick();
    drainEvents();
    EXPECT_EQ(view().findChildren<QWidget*>().size(), widgets);
    EXPECT_EQ(view().zones(), zones);
    EXPECT_TRUE(guarded[0] && guarded[1]);
    EXPECT_TRUE(chart);
    EXPECT_EQ(view().historySection()->chart(), chart);
    EXPECT_TRUE(zones[1]->isExpanded());
    EXPECT_TRUE(zones[1]->detailsPanel()->isVisible());
    EXPECT_FALSE(zones[0]->isExpanded());
    EXPECT_EQ(QApplication::focusWidget(), zones[0]->disclosureButton());
    EXPECT_EQ(scroll->value(), 40);

    ModelPopoverView fresh(
        store(), {}, {}, { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() }, m_clock);
    fresh.resize(420, 300);
    fresh.show();
    // Opened by hand because a new dashboard starts with its zones closed; otherwise the labels of
    // the details would be in one list only.
    fresh.zones()[1]->setExpanded(true);
    drainEvents();
    EXPECT_EQ(zoneTexts(view()), zoneTexts(fresh));
}

// Switching a provider off and on again takes away and brings back its zone and divider alone.
TEST_F(ModelPopoverViewTest, AProviderSwitchedOffOrOnChangesOnlyItsZone)
{
    enableOnly({ "claude", "codex" });
    model().setConnected("claude", true);
    model().setConnected("codex", true);
    publishBoth(30);
    // The history's legend has a line per provider too: this is about the zones alone.
    store().preferences().setShowsHistory(false);
    view().show();
    drainEvents();
    const auto widgets = view().findChildren<QWidget*>().size();
    const auto zones = view().zones();
    ASSERT_EQ(zones.size(), 2u);
    auto* display = view().findChild<AllowanceDisplayControl*>("allowanceDisplay");
    // `findChildren` leaves out the zone itself, hence the one added.
    const auto claudeWidgets = zones[1]->findChildren<QWidget*>().size() + 1;

    enableOnly({ "codex" });
    store().preferences().notifyPreferencesChanged();
    // Lets deletions left to the event loop finish before the widgets are counted.
    drainEvents();
    EXPECT_EQ(view().zones(), (std::vector<ProviderZone*> { zones[0] }));
    EXPECT_EQ(view().contentNames(), (Names { "allowanceDisplay", "zone:codex" }));
    // The zone and the divider before it.
    EXPECT_EQ(view().findChildren<QWidget*>().size(), widgets - claudeWidgets - 1);
    EXPECT_EQ(view().findChild<AllowanceDisplayControl*>("allowanceDisplay"), display);

    enableOnly({ "claude", "codex" });
    store().preferences().notifyPreferencesChanged();
    drainEvents();
    ASSERT_EQ(view().zones().size(), 2u);
    // Only the Codex zone is compared with its old pointer: Claude's zone was taken away, so
    // `zones[1]` must not be followed any more.
    EXPECT_EQ(view().zones()[0], zones[0]);
    EXPECT_EQ(view().contentNames(), (Names { "allowanceDisplay", "zone:codex", "divider", "zone:claude" }));
    EXPECT_EQ(view().findChildren<QWidget*>().size(), widgets);
}

TEST_F(ModelPopoverViewTest, GripInTheCornerReportsDragStepsAndSettingsOpens)
{
    view().resize(420, 520);
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    auto* handle = view().resizeHandle();
    // The grip is 20 by 20 and keeps 5 from the right and bottom edges, which puts its corner at
    // 395, 495.
    EXPECT_EQ(handle->geometry(), QRect(420 - 5 - 20, 520 - 5 - 20, 20, 20));

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
    // Each move reports the distance from the previous one: 12 - 2, 22 - 12, 32 - 22. The callback
    // merely records, so the dashboard keeps its size and the grip stays put; the release at 32
    // adds no step.
    for (const int x : { 12, 22, 32 })
        QTest::mouseMove(handle, QPoint(x, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(32, 10));
    EXPECT_EQ(m_deltas, (std::vector<QSizeF> { { 10, 0 }, { 10, 0 }, { 10, 0 } }));
    // A new drag reports from its own start, not from where the last one ended.
    m_deltas.clear();
    // Measured from the old end at 32 the step would be -18 across; from its own press it is 4,
    // and upward movement is negative.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(handle, QPoint(14, 7));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(14, 7));
    EXPECT_EQ(m_deltas, (std::vector<QSizeF> { { 4, -3 } }));

    view().settingsButton()->click();
    EXPECT_EQ(m_settingsOpened, 1);
    EXPECT_EQ(view().settingsButton()->accessibleName(), "Open settings");
    EXPECT_EQ(view().refreshButton()->accessibleName(), "Refresh usage");
}

} // namespace
} // namespace tallyvane
