// The Wi-Fi link page and its history cards on a system monitor that reads a fake machine with a
// Wi-Fi link, under a manual clock; the link card's texts from readings given directly.

#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/System/Analysis/GaugeHistory.h"
#include "Tallyvane/System/Analysis/TileGrid.h"
#include "Tallyvane/System/Analysis/WiFiAnalysisView.h"
#include "Tallyvane/System/Analysis/WiFiLinkContent.h"
#include "Tallyvane/System/Widgets/tests/SystemHarness.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"

namespace tallyvane {
namespace {

const AnalysisTexts::TimeStyle kUTC { Calendar::utc(), ClockText::HourCycle::twentyFourHour };

TEST(WiFiLinkContent, TilesReadTheLatestFiguresWithoutDecimals)
{
    const SystemReadings::Values full { { "wifi.rssi", -61.4 }, { "wifi.noise", -92 }, { "wifi.snr", 30.6 },
        { "wifi.rate", 866.7 }, { "wifi.channel", 44 } };
    const std::map<std::string, Date, std::less<>> seen { { "wifi.rssi", dateFromUnixSeconds(1733900000) } };
    const auto content = WiFiLinkContent::make(full, seen, kUTC);
    ASSERT_TRUE(content.hasLink);
    EXPECT_EQ(content.tiles,
        (std::vector<AnalysisTile> { { "Signal \u00B7 RSSI", "-61 dBm", "", "blue", "" },
            { "Noise", "-92 dBm", "", "", "" }, { "Signal / noise", "31 dB", "", "", "" },
            { "Negotiated link rate", "867 Mbps", "", "teal", "" } }));
    EXPECT_EQ(content.channel, "44");
    EXPECT_EQ(content.observed, "Observed Dec 11, 2024 at 06:53:20 \u00B7 every 15 seconds");

    // A link without noise, channel or last-seen time.
    const auto bare = WiFiLinkContent::make({ { "wifi.rssi", -70 } }, {}, kUTC);
    EXPECT_EQ(bare.tiles[1].value, "\u2014 dBm");
    EXPECT_EQ(bare.tiles[2].value, "\u2014 dB");
    EXPECT_EQ(bare.tiles[3].value, "\u2014 Mbps");
    EXPECT_EQ(bare.channel, "\u2014");
    EXPECT_EQ(bare.observed, "Observed not yet \u00B7 every 15 seconds");

    // No current signal: no figures at all.
    const auto none = WiFiLinkContent::make({ { "wifi.noise", -92 } }, seen, kUTC);
    EXPECT_FALSE(none.hasLink);
    EXPECT_TRUE(none.tiles.empty());
}

class WiFiPage : public SystemHarness {
protected:
    void SetUp() override
    {
        SystemHarness::SetUp();
        start = clock.now();
        machine->setRadio(RadioReading { -61, std::nullopt, 866.7, std::nullopt });
        makeMonitor().start(true);
        settle();
    }
    void TearDown() override
    {
        view.reset();
        SystemHarness::TearDown();
    }
    void press(ChartView& chart, double x)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, 60), chart.mapToGlobal(QPointF(x, 60)), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &event);
    }

    Date start;
    std::unique_ptr<WiFiAnalysisView> view;
};

TEST_F(WiFiPage, FollowsTheLinkAndKeepsItsHistory)
{
    view = std::make_unique<WiFiAnalysisView>(*monitor, start, start + Seconds(3600));
    view->setTimeStyle(kUTC);
    view->resize(700, 900);
    view->show();
    ASSERT_EQ(view->tiles().size(), 4u);
    EXPECT_EQ(view->tiles()[0]->valueLabel()->text(), QStringLiteral("-61 dBm"));
    EXPECT_EQ(view->tiles()[1]->valueLabel()->text(), QStringLiteral("\u2014 dBm"));
    EXPECT_EQ(view->tiles()[3]->valueLabel()->text(), QStringLiteral("867 Mbps"));
    EXPECT_EQ(view->channelValue()->text(), QStringLiteral("\u2014"));
    EXPECT_TRUE(view->noLinkLabel()->isHidden());
    // 700 points hold five columns of 120 with 12 between; the four tiles stand in one row.
    EXPECT_GE(view->tileGrid()->columnCount(), 4);

    // Five minutes of the link, then it goes away: the card says so, the charts keep the minutes.
    run(300);
    machine->setRadio(std::nullopt);
    run(20);
    EXPECT_FALSE(monitor->latest().contains("wifi.rssi"));
    EXPECT_FALSE(view->noLinkLabel()->isHidden());
    EXPECT_TRUE(view->tileGrid()->isHidden() || !view->tileGrid()->isVisibleTo(view.get()));
    const auto& signal = *view->signalHistory();
    EXPECT_TRUE(signal.emptyLabel()->isHidden());
    ASSERT_GE(signal.points().size(), 5u);
    EXPECT_EQ(signal.points().front().series, "Signal");
    EXPECT_EQ(signal.points().front().value, -61);
    EXPECT_FALSE(view->rateHistory()->points().empty());

    // A period without Wi-Fi buckets shows the empty text.
    view->setPeriod(start - Seconds(7200), start - Seconds(3600));
    EXPECT_FALSE(signal.emptyLabel()->isHidden());
    EXPECT_TRUE(signal.chart()->isHidden());
}

TEST_F(WiFiPage, InspectionShowsTheRuleAndTheReadingsOfAChosenTime)
{
    run(240);
    GaugeHistory history(*monitor, WiFiLinkContent::signalHistory(start, start + Seconds(3600)), clock, kUTC);
    history.resize(600, 400);
    history.show();
    ASSERT_GE(history.points().size(), 4u);
    EXPECT_FALSE(history.inspectionLabel()->isVisibleTo(&history));

    // Pointing between two readings: the rule and the date, no rows.
    ChartView& chart = *history.chart();
    const QRectF plot = chart.plotRect();
    const auto [low, high] = chart.xRange();
    const double between = unixSeconds(history.points()[0].time) + 30;
    press(chart, plot.left() + (between - low) / (high - low) * plot.width());
    ASSERT_TRUE(history.inspection());
    EXPECT_NEAR(unixSeconds(*history.inspection()), between, (high - low) / plot.width());
    EXPECT_TRUE(history.inspectionLabel()->isVisibleTo(&history));
    EXPECT_TRUE(history.readoutRows().empty());
    EXPECT_EQ(chart.content().series.back().mark, ChartMark::rule);

    // The inspector steps onto a reading time: one row for the signal (no noise was measured).
    history.inspector()->nextButton()->click();
    ASSERT_TRUE(history.inspection());
    const auto rows = history.readoutRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, QStringLiteral("Signal"));
    EXPECT_EQ(rows[0].second, QStringLiteral("-61.0 dBm"));
    EXPECT_EQ(history.inspectionLabel()->text().toStdString(), AnalysisTexts::dateTime(*history.inspection(), kUTC));

    // The monitor's publishes while a reading is inspected keep its rows: the same widgets, no
    // more of them, the same figures.
    const auto widgets = history.findChildren<QWidget*>();
    int publishes = 0;
    const auto counted = QObject::connect(monitor.get(), &SystemMonitor::changed, [&publishes] { ++publishes; });
    run(300);
    QObject::disconnect(counted);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(publishes, 10);
    EXPECT_EQ(history.findChildren<QWidget*>(), widgets);
    EXPECT_EQ(history.readoutRows(), rows);

    // A press left of the plot clears the inspection.
    press(chart, 1);
    EXPECT_FALSE(history.inspection());
    EXPECT_TRUE(history.readoutRows().empty());
}

// A read-out row is read as one element: the series and its value, not the two labels again.
TEST_F(WiFiPage, AReadoutRowIsReadAsOneElement)
{
    run(240);
    GaugeHistory history(*monitor, WiFiLinkContent::signalHistory(start, start + Seconds(3600)), clock, kUTC);
    history.resize(600, 400);
    history.show();
    ASSERT_FALSE(history.points().empty());
    history.setInspection(history.points().front().time);
    ASSERT_EQ(history.readoutRows().size(), 1u);
    QCoreApplication::processEvents();
    // The chart's own marks are named by their series, so only the value tells a label apart.
    const QStringList faults
        = AccessibleTree::faults(history, { QStringLiteral("Signal -61.0 dBm"), {}, { QStringLiteral("-61.0 dBm") } });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n"
                                  << AccessibleTree::dump(history).toStdString();
}

} // namespace
} // namespace tallyvane
