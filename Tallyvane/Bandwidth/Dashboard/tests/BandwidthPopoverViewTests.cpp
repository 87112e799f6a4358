// The bandwidth dashboard over a real central model and bandwidth store, fed with interface
// counters and per-process rows on a manual clock, drawn offscreen.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/Dashboard/BandwidthPopoverView.h"
#include "Tallyvane/Bandwidth/Dashboard/BandwidthRateSummary.h"
#include "Tallyvane/Bandwidth/Dashboard/DashboardTrafficHistory.h"
#include "Tallyvane/Bandwidth/tests/TrafficFeedFixture.h"
#include "Tallyvane/Kit/DisclosureButton.h"

namespace tallyvane {
namespace {

QStringList visibleTexts(const QWidget& root)
{
    QStringList result;
    for (const auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            result << label->text();
    return result;
}

class DashboardTest : public TrafficFeedTest {
protected:
    void TearDown() override
    {
        m_view.reset();
        TrafficFeedTest::TearDown();
    }
    BandwidthPopoverView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<BandwidthPopoverView>(
                store(), [this] { m_settingsOpenedActive.push_back(QApplication::activeWindow() == m_view.get()); },
                [this](QSizeF delta) { m_drags.push_back(delta); },
                BandwidthDashboardServices { .clock = m_clock,
                    .calendar = Calendar::utc(),
                    .cycle = ClockText::HourCycle::twentyFourHour,
                    .openAppDetail = [this](const AppBandwidth& app) { m_opened.push_back(app.displayName); } });
            m_view->resize(420, 900);
        }
        return *m_view;
    }
    QStringList appRowNames()
    {
        QStringList names;
        for (const auto* row : view().findChildren<QPushButton*>(QStringLiteral("appRow")))
            names << row->accessibleName();
        return names;
    }

    std::unique_ptr<BandwidthPopoverView> m_view;
    std::vector<bool> m_settingsOpenedActive;
    std::vector<QSizeF> m_drags;
    std::vector<std::string> m_opened;
};

TEST_F(DashboardTest, WithoutReadingsTheTilesDashAndTheFooterWaits)
{
    store().setNetworkConnections({});
    store().setInternetAvailable(true);
    view().show();
    QApplication::processEvents(); // children laid into a shown widget appear on the next turn
    EXPECT_EQ(view().connectionTitle()->text(), "Network traffic");
    EXPECT_EQ(view().statusLine()->text(), "Waiting for a traffic reading");
    EXPECT_EQ(view().footerText()->text(), "Waiting for a reading");
    EXPECT_EQ(view().downloadTile()->texts().number, "\u2014");
    EXPECT_EQ(view().uploadTile()->texts().number, "\u2014");
    EXPECT_TRUE(view().trafficHistory()->content().isEmpty());
    EXPECT_TRUE(visibleTexts(view()).contains("No app traffic reported. Apps appear after collection completes."));
}

TEST_F(DashboardTest, ReadingsFillTilesChartAndFooterAndGoStale)
{
    store().setNetworkConnections({ { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" } });
    store().setInternetAvailable(true);
    interfaceSecond(0, 0);
    interfaceSecond(2'000'000, 500'000);
    view().show();
    EXPECT_EQ(view().connectionTitle()->text(), "Ethernet");
    EXPECT_FALSE(view().statusLine()->isVisibleTo(&view()));
    EXPECT_EQ(view().downloadTile()->texts().number, "2.00");
    EXPECT_EQ(view().downloadTile()->texts().unit, "MB/s");
    EXPECT_TRUE(view().footerText()->text().startsWith("Updated "));
    EXPECT_FALSE(view().trafficHistory()->content().isEmpty());

    m_clock.advance(Seconds(10.5));
    view().updateStatusLine();
    EXPECT_TRUE(view().statusLine()->isVisibleTo(&view()));
    EXPECT_TRUE(view().statusLine()->text().startsWith("Reading stale \u00b7 Last received "));
    // The internet being down wins over a stale reading.
    store().setInternetAvailable(false);
    EXPECT_EQ(view().statusLine()->text(), QString::fromStdString(store().statusText()));
}

TEST_F(DashboardTest, DetailsButtonShowsAndHidesTheWholePanel)
{
    view().show();
    auto* button = view().detailsButton();
    auto* accessible = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Collapsed");
    EXPECT_EQ(view().detailsPanel(), nullptr);
    button->click();
    EXPECT_EQ(accessible->text(QAccessible::Value), "Expanded");
    EXPECT_EQ(button->text(), "Hide details");
    ASSERT_NE(view().detailsPanel(), nullptr);
    const auto texts = visibleTexts(*view().detailsPanel());
    for (const char* expected : { "Public address", "Every 3 seconds", "Interface counters", "Speed Test",
             "No completed tests", "Totals include traffic observed while Trafficor was running." })
        EXPECT_TRUE(texts.contains(expected)) << expected << " in " << texts.join('|').toStdString();
    button->click();
    EXPECT_EQ(view().detailsPanel(), nullptr);
}

TEST_F(DashboardTest, AppListSortsTrimsExpandsAndOpensDetails)
{
    view().show();
    // Uploads in the opposite order of the downloads.
    auto rows = appRows({ { "alpha", 400 }, { "beta", 3'000 }, { "gamma", 2'000 }, { "delta", 1'000 } });
    for (auto& row : rows)
        row.upload = 1'000 - row.download / 4;
    store().updateApps(rows);
    ASSERT_EQ(view().displayedApps().size(), 4u);
    EXPECT_EQ(appRowNames(), (QStringList { "beta", "gamma", "delta" }));
    ASSERT_NE(view().expandAppsButton(), nullptr);
    EXPECT_EQ(view().expandAppsButton()->text(), "Show all 4 apps");
    view().setSortsDownload(false);
    EXPECT_EQ(appRowNames(), (QStringList { "alpha", "delta", "gamma" }));
    view().expandAppsButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(appRowNames().size(), 4);
    EXPECT_EQ(view().expandAppsButton()->text(), "Show fewer apps");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view().expandAppsButton())->text(QAccessible::Value), "Expanded");
    view().findChildren<QPushButton*>(QStringLiteral("appRow")).front()->click();
    EXPECT_EQ(m_opened, std::vector<std::string> { "alpha" });
}

TEST_F(DashboardTest, SettingsComeAfterActivationAndTheSizeKeepsItsMinimum)
{
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    view().settingsButton()->click();
    EXPECT_EQ(m_settingsOpenedActive, std::vector<bool> { true });
    view().resize(100, 100);
    EXPECT_GE(view().width(), BandwidthPopoverView::kMinimumWidth);
    EXPECT_GE(view().height(), BandwidthPopoverView::kMinimumHeight);
}

} // namespace
} // namespace tallyvane
