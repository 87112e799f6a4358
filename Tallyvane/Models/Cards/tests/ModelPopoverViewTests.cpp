#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Models/Cards/CompactBalanceTile.h"
#include "Tallyvane/Models/Cards/ModelDashboardControls.h"
#include "Tallyvane/Models/Cards/ModelPopoverView.h"
#include "Tallyvane/Models/Cards/ProviderZone.h"
#include "Tallyvane/Models/Cards/UsageHistorySection.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"

namespace tallyvane {
namespace {

using Names = std::vector<std::string>;

class ModelPopoverViewTest : public UsageStoreTest {
protected:
    void TearDown() override
    {
        m_view.reset();
        drainEvents();
        UsageStoreTest::TearDown();
    }
    ModelPopoverView& view()
    {
        if (!m_view)
            m_view = std::make_unique<ModelPopoverView>(
                store(), [this] { ++m_settingsOpened; }, [this](QSizeF delta) { m_deltas.push_back(delta); },
                ModelTimeFormat { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() }, m_clock);
        return *m_view;
    }
    // Every switch off but the given kinds'.
    void enableOnly(std::initializer_list<const char*> kinds)
    {
        for (const char* kind : { "claude", "codex", "gemini" })
            m_defaults->set(std::string("provider.") + kind + ".enabled", { false });
        for (const char* kind : kinds)
            m_defaults->set(std::string("provider.") + kind + ".enabled", { true });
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

    preferences.setChoice(HistoryGraphPosition::top);
    expected = cards;
    expected.insert(expected.begin(), "usageHistorySection");
    EXPECT_EQ(view().contentNames(), expected);

    preferences.setFlag(ModelsFlag::showHistory, false);
    EXPECT_EQ(view().contentNames(), cards);

    enableOnly({});
    preferences.notifyChanged();
    EXPECT_EQ(view().contentNames(), (Names { "allowanceDisplay", "emptyState" }));
    preferences.setFlag(ModelsFlag::showHistory, true);
    EXPECT_EQ(view().contentNames(), (Names { "usageHistorySection", "allowanceDisplay", "emptyState" }));
    EXPECT_EQ(view().historySection()->content().emptyText, "Choose providers in Settings \u2192 History");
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
    EXPECT_EQ(tiles[0]->valueLabel()->text(), "70%");
    EXPECT_EQ(view().historySection()->content().title, "Allowance available");
}

TEST_F(ModelPopoverViewTest, ZonesStayOpenAcrossReloadsAndTheMinuteAdvancesNow)
{
    model().setConnected("claude", true);
    view().show();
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
    store().preferences().notifyChanged();
    EXPECT_EQ(view().now(), shown + Seconds(60));
    publish("claude", reading({ window("7 days", 12) }));
    EXPECT_EQ(view().now(), shown + Seconds(80));
}

TEST_F(ModelPopoverViewTest, GripInTheCornerReportsDragStepsAndSettingsOpens)
{
    view().resize(420, 520);
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    auto* handle = view().resizeHandle();
    EXPECT_EQ(handle->geometry(), QRect(420 - 5 - 20, 520 - 5 - 20, 20, 20));

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
    for (const int x : { 12, 22, 32 })
        QTest::mouseMove(handle, QPoint(x, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(32, 10));
    EXPECT_EQ(m_deltas, (std::vector<QSizeF> { { 10, 0 }, { 10, 0 }, { 10, 0 } }));
    // A new drag reports from its own start, not from where the last one ended.
    m_deltas.clear();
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
