// The 48-hour charts under the pointer after the archive they were drawn from has changed: the
// monitor records into its archive, compacts it and clears it, and the page updates the charts
// only on its next refresh.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/System/Page/SystemHistoryCharts.h"

namespace tallyvane {
namespace {

const Date kChartsNow = Calendar::utc().instant(2026, 3, 4, 15, 0);

// Forty minutes of one CPU load and one gigabyte compressed.
GaugeArchive steadyLoad(double cpu)
{
    GaugeArchive archive;
    for (int minute = 40; minute > 0; --minute)
        archive.record({ { std::string(MetricKeys::cpuTotal), cpu },
                           { std::string(MetricKeys::memoryCompressed), 1'073'741'824.0 },
                           { std::string(MetricKeys::memorySwap), 0.0 } },
            kChartsNow - Seconds(60.0 * minute));
    return archive;
}

QString readoutUnderPointer(SystemHistoryCharts& charts)
{
    ChartView& cpu = *charts.charts().front();
    const QRectF plot = cpu.plotRect();
    // In from the corner: a move to where the pointer already is makes no event.
    QTest::mouseMove(&cpu, QPoint(1, 1));
    QTest::mouseMove(&cpu, QPoint(int(plot.left() + plot.width() * 0.5), int(plot.center().y())));
    QApplication::processEvents();
    for (const auto* label : charts.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" \u00b7 CPU ")))
            return label->text();
    return {};
}

TEST(SystemHistoryCharts, TheReadoutReadsTheBucketsTheChartsDrewAfterTheArchiveChanged)
{
    const struct {
        const char* name;
        std::function<void(std::optional<GaugeArchive>&)> change;
    } cases[] {
        // Copied over in place: the buckets the charts drew now hold other readings.
        { "copied over",
            [](auto& archive) {
                const GaugeArchive busy = steadyLoad(90);
                *archive = busy;
            } },
        { "moved over", [](auto& archive) { *archive = steadyLoad(90); } },
        { "cleared", [](auto& archive) { *archive = {}; } },
        { "gone", [](auto& archive) { archive.reset(); } },
    };
    for (const auto& change : cases) {
        std::optional<GaugeArchive> archive = steadyLoad(20);
        SystemHistoryCharts charts(*archive, kChartsNow, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        charts.resize(560, charts.sizeHint().height());
        charts.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&charts));
        change.change(archive);
        const QString readout = readoutUnderPointer(charts);
        EXPECT_TRUE(readout.contains(QStringLiteral(" \u00b7 CPU 20% \u00b7 compressed 1.0 GB")))
            << change.name << ": " << readout.toStdString();
    }
}

// Three readings a minute, a minute and half an hour apart: the pause starts a new run.
GaugeArchive pausedLoad(double cpu)
{
    GaugeArchive archive;
    for (int minute : { 40, 39, 10 })
        archive.record({ { std::string(MetricKeys::cpuTotal), minute == 10 ? cpu + 15 : cpu },
                           { std::string(MetricKeys::memoryCompressed), 1.5 * 1'073'741'824.0 },
                           { std::string(MetricKeys::memorySwap), 0.25 * 1'073'741'824.0 } },
            kChartsNow - Seconds(60.0 * minute));
    return archive;
}

// A screen reader finds every reading as a point of its line (the series and the run it belongs
// to), with its time and its value under the chart's unit; the points follow a new archive.
TEST(SystemHistoryCharts, EveryReadingIsAMarkOfItsLineWithItsTimeAndValue)
{
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    SystemHistoryCharts charts(pausedLoad(20), kChartsNow, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
    charts.resize(560, charts.sizeHint().height());
    ASSERT_EQ(charts.charts().size(), 2u); // CPU and memory: no battery reading
    EXPECT_EQ(ChartElements::spoken(*charts.charts()[0]),
        (Spoken { { "Average0", "Time Wed 14:20, % 20, Run Average0, Series Average" },
            { "Average0", "Time Wed 14:21, % 20, Run Average0, Series Average" },
            { "Average1", "Time Wed 14:50, % 35, Run Average1, Series Average" } }));
    EXPECT_EQ(ChartElements::spoken(*charts.charts()[1]),
        (Spoken { { "Compressed0", "Time Wed 14:20, GB 1.5, Run Compressed0, Series Compressed" },
            { "Compressed0", "Time Wed 14:21, GB 1.5, Run Compressed0, Series Compressed" },
            { "Compressed1", "Time Wed 14:50, GB 1.5, Run Compressed1, Series Compressed" },
            { "Swap0", "Time Wed 14:20, GB 0.25, Run Swap0, Series Swap" },
            { "Swap0", "Time Wed 14:21, GB 0.25, Run Swap0, Series Swap" },
            { "Swap1", "Time Wed 14:50, GB 0.25, Run Swap1, Series Swap" } }));
    // Each lies where its point is drawn.
    ChartView& cpu = *charts.charts()[0];
    const QRectF plot = cpu.plotRect();
    const auto [from, to] = cpu.xRange();
    const double x = plot.left() + plot.width() * (unixSeconds(kChartsNow - Seconds(600)) - from) / (to - from);
    EXPECT_NEAR(cpu.markElementRect(2).center().x(), x, 0.5);
    EXPECT_NEAR(cpu.markElementRect(2).center().y(), plot.bottom() - plot.height() * 0.35, 0.5);

    // A minute later, with other readings: the charts are updated in place.
    ASSERT_TRUE(charts.update(pausedLoad(50), kChartsNow + Seconds(60)));
    const auto updated = ChartElements::spoken(cpu);
    ASSERT_EQ(updated.size(), 3u);
    EXPECT_EQ(updated.back(),
        (std::pair<std::string, std::string>("Average1", "Time Wed 14:50, % 65, Run Average1, Series Average")));
}

// The pointer resting on the CPU chart while the page shows a new reading, or only a later time:
// the rule at the pointed time stays drawn across the memory chart's plot.
TEST(SystemHistoryCharts, ARestingPointerKeepsItsRuleBesideItWhenTheChartsUpdate)
{
    GaugeArchive busier = steadyLoad(20);
    busier.record({ { std::string(MetricKeys::cpuTotal), 80.0 },
                      { std::string(MetricKeys::memoryCompressed), 2 * 1'073'741'824.0 },
                      { std::string(MetricKeys::memorySwap), 0.0 } },
        kChartsNow);
    const struct {
        const char* name;
        GaugeArchive archive;
        Date now;
    } cases[] { { "new reading", busier, kChartsNow + Seconds(4) },
        { "later", steadyLoad(20), kChartsNow + Seconds(30) } };
    const ChartPixels::AppearanceScope scope(Appearance::light);
    for (const auto& change : cases) {
        SCOPED_TRACE(change.name);
        SystemHistoryCharts charts(steadyLoad(20), kChartsNow, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        charts.resize(560, charts.sizeHint().height());
        charts.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&charts));
        ChartView& cpu = *charts.charts()[0];
        ChartView& memory = *charts.charts()[1];
        // The share of the memory chart's plot rows inked at the pointed time.
        const auto ruleShare = [&](const std::string& name) {
            const auto pointed = cpu.currentReadout();
            if (!pointed)
                return 0.0;
            const QImage image = ChartPixels::render(memory, 1);
            ChartPixels::keep(image, "history rule " + name + " " + change.name);
            const QRectF plot = memory.plotRect();
            const auto [from, to] = memory.xRange();
            const int x = int(plot.left() + plot.width() * (pointed->x - from) / (to - from));
            const QColor paper = QApplication::palette().color(QPalette::Window);
            int inked = 0;
            int rows = 0;
            for (int y = int(plot.top()) + 1; y < int(plot.bottom()); ++y, ++rows)
                inked += ChartPixels::inked(image, { x - 1, y }, paper) || ChartPixels::inked(image, { x, y }, paper)
                    || ChartPixels::inked(image, { x + 1, y }, paper);
            return double(inked) / std::max(rows, 1);
        };
        const QPointF at = cpu.plotRect().center();
        QMouseEvent move(QEvent::MouseMove, at, cpu.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&cpu, &move);
        ASSERT_GE(ruleShare("before update"), 0.95);
        ASSERT_TRUE(charts.update(change.archive, change.now));
        EXPECT_GE(ruleShare("after update"), 0.95);
    }
}

// The desktop turning light or dark while the pointer rests on one chart: the rule marking its time
// in the chart beside it is drawn as in charts built in the new look and pointed at there.
TEST(SystemHistoryCharts, ALiveAppearanceSwitchDrawsTheRuleBesideThePointerAsFreshCharts)
{
    const GaugeArchive archive = steadyLoad(20);
    const auto pointedAt = [&]() -> std::unique_ptr<QWidget> {
        auto charts = std::make_unique<SystemHistoryCharts>(
            archive, kChartsNow, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        charts->resize(560, charts->sizeHint().height());
        charts->show();
        // Sent, not moved to: the pointer entering the fresh charts must not leave these.
        ChartView& cpu = *charts->charts().front();
        const QPointF at = cpu.plotRect().center();
        QMouseEvent move(QEvent::MouseMove, at, cpu.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&cpu, &move);
        EXPECT_TRUE(cpu.currentReadout());
        return charts;
    };
    const SystemHistoryCharts sized(archive, kChartsNow, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
    const QSize size(560, sized.sizeHint().height());
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        const std::string name = std::string("history rule") + (to == Appearance::dark ? " to dark" : " to light");
        SCOPED_TRACE(name);
        EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(to, size, pointedAt, name), 0);
    }
}

} // namespace
} // namespace tallyvane
