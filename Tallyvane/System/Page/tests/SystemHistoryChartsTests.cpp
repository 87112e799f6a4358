// The 48-hour charts under the pointer after the archive they were drawn from has changed: the
// monitor records into its archive, compacts it and clears it, and the page updates the charts
// only on its next refresh.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <functional>
#include <optional>

#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Charts/ChartView.h"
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

} // namespace
} // namespace tallyvane
