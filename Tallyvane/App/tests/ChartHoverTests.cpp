// The pointer over every chart of the program, as the user moves it: what the chart draws then is
// only what its page states for the hour under the pointer, and where the page states nothing,
// nothing appears.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MeterCore/Clock.h"
#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Bandwidth/Dashboard/DashboardTrafficHistory.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Bandwidth/Page/InternetContent.h"
#include "Tallyvane/Bandwidth/Page/TrafficContent.h"
#include "Tallyvane/Bandwidth/Page/TrafficPage.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Models/Analysis/ModelActivityExplorer.h"
#include "Tallyvane/Models/Analysis/ModelTokenBars.h"
#include "Tallyvane/Models/Page/CycleChartViews.h"
#include "Tallyvane/Models/Page/ModelCycleChart.h"
#include "Tallyvane/Models/Page/ModelDailyBars.h"
#include "Tallyvane/Models/Page/ModelPastCyclesChart.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumn.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"
#include "Tallyvane/Models/Plots/ModelWindowHistoryPlot.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"
#include "Tallyvane/System/Analysis/GaugeHistoryContent.h"
#include "Tallyvane/System/Page/CPUStackChart.h"
#include "Tallyvane/System/Page/CPUStackContent.h"
#include "Tallyvane/System/Page/SystemHistoryCharts.h"
#include "Tallyvane/Weather/Analysis/AnalysisLanes.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverTrend.h"
#include "Tallyvane/Weather/Page/ForecastLanesView.h"
#include "Tallyvane/Weather/Page/tests/CompareChartFixture.h"
#include "Tallyvane/Weather/SolarMemo.h"

namespace tallyvane {
namespace chart_hover_tests {

using namespace plottest;
using namespace ChartPixels;

// What the page states for the pointer over its chart.
enum class Stated {
    nothing, // the chart stays as it was
    ownState, // the page's own state follows the pointer: the same as a fresh view put there
    ruleOnly, // a rule at the pointer, one point wide, and nothing else
    // A rule at the pointer's time in every chart of the group, and the page's line for the
    // nearest reading under them; nothing else.
    rulesAndLine,
};

struct Shown {
    std::shared_ptr<void> kept {}; // what the widget reads, outliving it
    std::unique_ptr<QWidget> widget {};
    ChartView* chart = nullptr;
    std::vector<ChartView*> group {};
    QLabel* line = nullptr;
};

struct HoverCase {
    const char* name;
    std::function<Shown()> make;
    Stated stated = Stated::nothing;
    // The page's own state for the pointer at widget x `position` of its chart, set another way.
    std::function<void(Shown&, double position)> putThere {};
    // The page's line for the pointer at widget x `position` of its chart.
    std::function<QString(Shown&, double position)> lineThere {};
};

Shown chartOf(ChartContent content)
{
    auto chart = std::make_unique<ChartView>();
    chart->setCalendar(Calendar::utc());
    chart->setContent(std::move(content));
    ChartView* view = chart.get();
    return { .widget = std::move(chart), .chart = view };
}

// Twelve forecast hours, temperatures with decimals and rain chances such as 10.7 %.
std::vector<WeatherSample> twelveHours()
{
    std::vector<WeatherSample> samples;
    for (int i = 0; i < 12; ++i) {
        WeatherSample sample;
        sample.date = Calendar::current().instant(2026, 3, 1, 8 + i);
        sample.temperatureC = 6.4 + i * 0.7;
        sample.precipitationProbability = 0.107 + i * 0.05;
        samples.push_back(sample);
    }
    return samples;
}

Shown trendPanel(TrendChartContent::Metric metric)
{
    auto panel = std::make_unique<MacPopoverTrend>();
    panel->setValues(twelveHours(),
        WeatherSettings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12, 16, 30, {},
            WeatherSettings::currentProviderCatalogVersion, true, true, true, false));
    panel->setMetric(metric);
    ChartView* chart = panel->chartView();
    return { .widget = std::move(panel), .chart = chart };
}

// The panel inspects the hour nearest the pointer, as its hover and its drag do.
void inspectTrend(Shown& shown, double position)
{
    static_cast<MacPopoverTrend&>(*shown.widget).updateInspection(position);
}

// Readings every ten seconds over the recent hour with one pause, so two runs of each direction.
Shown rateChart()
{
    std::deque<TrafficSample> history;
    const Date start = at(0);
    for (int i = 0; i < 300; ++i) {
        if (i > 120 && i < 150)
            continue;
        const double seconds = 10.0 * i;
        history.push_back({ start + Seconds(seconds), 450'000.0 + 40'000 * (i % 7), 80'000.0 + 9'000 * (i % 5), 0, 0 });
    }
    const BandwidthUISettings settings;
    const Date end = start + Seconds(3600);
    return chartOf(
        TrafficContent::rateChart(TrafficContent::plotPoints(history, start, end, TrafficContent::gapLimit(settings)),
            settings, start, end, std::nullopt, PageClock {}));
}

Shown volumeChart()
{
    std::vector<TrafficBucket> buckets;
    for (int hour = 0; hour < 24; ++hour)
        buckets.push_back({ at(hour), 3600, 40e6 + hour * 3e6, 6e6 + hour * 1e6, 3600 });
    return chartOf(TrafficContent::volumeChart(buckets, at(0), at(24), PageClock { .calendar = Calendar::utc() }));
}

// A check every five minutes, one in twelve failed.
Shown internetChecks()
{
    std::vector<InternetCheck> checks;
    for (int i = 0; i < 288; ++i)
        checks.push_back({ at(0) + Seconds(300.0 * i), 40.0 + i % 17 * 3.5, i % 12 != 5 });
    return chartOf(InternetContent::chart(checks, PageClock {}));
}

// One application's minutes of traffic over the recent hour.
Shown appTraffic()
{
    std::vector<AppActivityRows::AppBucketPoint> points;
    for (int minute = 0; minute < 60; ++minute)
        points.push_back({ at(0) + Seconds(60.0 * minute), 2'000'000 + minute * 37'000, 150'000 + minute * 4'000 });
    return chartOf(TrafficPage::appChart(points, PageClock { .calendar = Calendar::utc() }));
}

Shown dailyBars()
{
    const Calendar utc = Calendar::utc();
    const Date today = utc.startOfDay(at(0));
    ModelDailyBars bars { { { "Codex", QColor(45, 127, 65), {} }, { "Claude Code", QColor(156, 88, 10), {} } }, 30,
        190 };
    for (int day = 0; day < 30; ++day) {
        bars.series[0].days[today - Seconds(86400.0 * day)] = 120'000 + day * 9'000;
        bars.series[1].days[today - Seconds(86400.0 * day)] = day % 3 ? 0 : 50'000;
    }
    return chartOf(bars.content(at(0), utc, usFormat()));
}

// Codex's weekly allowance at hour 50 of its cycle, with eight cycles before it.
ModelInsights codexWeek()
{
    return pagetest::insights({ { 1, 2 }, { 9, 8.5 }, { 20, 17 }, { 33, 26.5 }, { 49, 38 } }, 8);
}

Shown cycleChart()
{
    auto view = std::make_unique<CycleChartView>(ModelCycleChart(codexWeek()));
    ChartView* chart = view->plot();
    return { .widget = std::move(view), .chart = chart };
}

Shown pastCycles()
{
    auto view = std::make_unique<PastCyclesChartView>(
        ModelPastCyclesChart(codexWeek(), pagetest::usFormat()), Calendar::utc());
    ChartView* chart = view->plot();
    return { .widget = std::move(view), .chart = chart };
}

// Readings six hours apart stay one line.
constexpr double kJoiningGap = 8 * kHour;

std::vector<QuotaObservation> weekOfReadings(const std::string& window)
{
    std::vector<QuotaObservation> rows;
    for (double hours = 1; hours < 160; hours += 6)
        rows.push_back(reading("Codex", window, hours, std::min(95.0, 5 + hours / 2), 168));
    return rows;
}

ModelConsumptionPlot consumption(bool aligned)
{
    return { shared(ModelAllowanceSeries::build(weekOfReadings("7 days"), kJoiningGap).front()), { at(0), at(168) },
        kJoiningGap, aligned, std::nullopt, std::nullopt, usFormat() };
}

Shown consumptionView(bool aligned)
{
    auto view = std::make_unique<ModelConsumptionPlotView>(consumption(aligned));
    ChartView* chart = view->chart();
    return { .widget = std::move(view), .chart = chart };
}

// The models analysis page's inspector follows the selection the pointer makes.
void pointedAt(Shown& shown, double position, bool aligned)
{
    auto plot = consumption(aligned);
    plot.pointAt(*shown.chart->valueAt(position));
    static_cast<ModelConsumptionPlotView&>(*shown.widget).setPlot(plot);
}

Shown windowHistory()
{
    auto rows = weekOfReadings("7 days");
    const auto hourly = weekOfReadings("5 hours");
    rows.insert(rows.end(), hourly.begin(), hourly.end());
    return chartOf(ModelWindowHistoryPlot {
        ModelKind::codex(), rows, { at(0), at(168) }, kJoiningGap, 230, std::nullopt, usFormat() }
                       .content());
}

Shown tokenBars()
{
    std::vector<ReportedTokenDay> days;
    for (int day = 1; day <= 14; ++day)
        days.push_back({ fmt::format("2026-03-{:02}", day), 800'000 + day * 120'000 });
    return chartOf(ModelTokenBars::content(days, std::nullopt));
}

Shown comparisonColumn()
{
    const ModelComparisonColumn column { ModelKind::codex(),
        sharedAll(ModelAllowanceSeries::build(weekOfReadings("7 days"), kJoiningGap)), {}, { at(0), at(168) }, "Fresh",
        {} };
    return chartOf(column.chart(*column.series.front()));
}

std::vector<GaugePlot> signalReadings()
{
    std::vector<GaugePlot> points;
    for (int minute = 0; minute < 120; ++minute) {
        const Date time = at(0) + Seconds(60.0 * minute);
        points.push_back({ "rssi" + std::to_string(minute), time, -60.0 - minute % 9, "Signal", "wifi.rssi0" });
        points.push_back({ "noise" + std::to_string(minute), time, -92.0 + minute % 3, "Noise", "wifi.noise0" });
    }
    return points;
}

Shown gaugeHistory(bool interactive)
{
    GaugeHistorySpec spec;
    spec.keys = { { "wifi.rssi", "Signal" }, { "wifi.noise", "Noise" } };
    spec.unit = "dBm";
    spec.title = "Signal and noise history";
    spec.interactive = interactive;
    return chartOf(GaugeHistoryContent::chart(
        spec, signalReadings(), std::nullopt, { Calendar::utc(), ClockText::HourCycle::twentyFourHour }));
}

// Two days of one source's hourly temperatures on the weather page's comparison.
Shown weatherComparison()
{
    return chartOf(comparefixture::metNorwayContent(Calendar::utc().instant(2026, 1, 10, 10)));
}

// A day of blended hours with the sources' spread, on the weather analysis page.
Shown analysisTemperature()
{
    std::vector<CombinedPoint> points;
    for (int hour = 0; hour < 24; ++hour) {
        CombinedPoint point;
        point.time = Calendar::utc().instant(2026, 3, 1, hour, 0);
        point.temperature = 4.3 + hour % 12 * 0.8;
        point.low = point.temperature - 1.5;
        point.high = point.temperature + 2.1;
        point.contributors = 3;
        points.push_back(point);
    }
    return chartOf(AnalysisLanes::temperatureChart(
        points, { points.front().time, points.back().time }, std::nullopt, TemperatureUnit::celsius));
}

// Two days of the same gauges every minute, kept as the monitor keeps them: minute buckets for the
// latest day, hourly ones before.
Shown systemHistory()
{
    GaugeArchive archive;
    const Date now = at(48);
    for (int minute = 2880; minute > 0; --minute)
        archive.record(
            { { std::string(MetricKeys::cpuTotal), 36.5 },
                { std::string(MetricKeys::memoryCompressed), 1'610'612'736.0 },
                { std::string(MetricKeys::memorySwap), 536'870'912.0 },
                { std::string(MetricKeys::batteryCharge), 87.0 }, { std::string(MetricKeys::batteryExternal), 1.0 } },
            now - Seconds(60.0 * minute));
    archive.compact(30, now);
    auto charts
        = std::make_unique<SystemHistoryCharts>(archive, now, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
    Shown shown { .chart = charts->charts().front(), .group = charts->charts() };
    shown.line = qobject_cast<QLabel*>(charts->layout()->itemAt(charts->layout()->count() - 1)->widget());
    shown.widget = std::move(charts);
    return shown;
}

// The read-out of the minute nearest the pointer (past the middle, in the latest day); every
// minute read the same gauges.
QString systemHistoryLine(Shown& shown, double position)
{
    const double time = std::round(*shown.chart->valueAt(position) / 60) * 60;
    const auto local = Calendar::utc().local(dateFromUnixSeconds(time));
    static constexpr const char* kWeekdays[] { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    return QString::fromStdString(
        fmt::format("{} {:02}:{:02} \u00b7 CPU 37% \u00b7 compressed 1.5 GB \u00b7 swap 512 MB "
                    "\u00b7 battery 87% on charger",
            kWeekdays[local.weekday - 1], local.hour, local.minute));
}

// Five minutes of readings every two seconds, the browser busiest, the rest as "Other".
Shown liveCPU()
{
    CPUSteps steps { { "firefox", "cc1plus", "Other" }, {}, {} };
    for (int i = 0; i < 150; ++i) {
        steps.times.push_back(at(0) + Seconds(2.0 * i));
        steps.cores.insert(steps.cores.end(), { 1.26 + i % 4 * 0.1, 0.4 + i % 3 * 0.2, 0.126 });
    }
    auto content = CPUStackContent::content(
        steps, [](const std::string& name) { return name == "firefox" ? QColor(200, 90, 40) : QColor(60, 120, 200); });
    CPUStackContent::markTime(content, true, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
    CPUStackContent::setReadout(
        content, std::make_shared<const CPUSteps>(steps), true, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
    auto chart = std::make_unique<CPUStackChart>();
    chart->setCalendar(Calendar::utc());
    chart->setFixedHeight(210);
    chart->setBands(std::move(content));
    ChartView* view = chart.get();
    return { .widget = std::move(chart), .chart = view };
}

// The bandwidth dashboard's last ten minutes, a reading every two seconds.
Shown dashboardTraffic()
{
    auto clock = std::make_shared<ManualClock>(at(0) + Seconds(600));
    auto history = std::make_unique<DashboardTrafficHistory>(
        DashboardTrafficHistory::Clocking { *clock, Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    std::vector<BandwidthRatePoint> points;
    for (int i = 0; i < 300; ++i)
        points.push_back({ at(0) + Seconds(2.0 * i), 3.2e6 + i % 9 * 2.5e5, 4.1e5 + i % 5 * 3e4 });
    history->setInputs(points, BandwidthUISettings {});
    ChartView* chart = history->chart();
    return { .kept = clock, .widget = std::move(history), .chart = chart };
}

// Thirteen hours of the blended forecast on the weather page's lanes.
Shown forecastLanes()
{
    std::vector<CombinedPoint> points;
    for (int hour = 0; hour < 13; ++hour) {
        CombinedPoint point;
        point.time = Calendar::utc().instant(2026, 1, 10, 10 + hour);
        point.temperature = 6.5 + hour % 5;
        point.low = point.temperature - 2;
        point.high = point.temperature + 1.5;
        point.rainChance = 10 + hour * 4;
        point.windKph = 12 + hour;
        point.contributors = 3;
        points.push_back(point);
    }
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = points.front().time;
    auto memo = std::make_shared<SolarMemo>();
    auto view = std::make_unique<ForecastLanesView>(
        WeatherForecastChart { std::move(points), context, std::nullopt, std::nullopt }, *memo);
    ChartView* chart = view->chartView();
    return { .kept = memo, .widget = std::move(view), .chart = chart };
}

// The tokens Codex reported for each of the last fourteen days, in the activity explorer; a day is
// chosen by a press, not by passing over it.
Shown activityExplorer()
{
    struct Kept {
        ManualClock clock { Calendar::utc().instant(2026, 3, 14, 10) };
        ActivityExplorerState state;
    };
    auto kept = std::make_shared<Kept>();
    ModelAccountAnalysis analysis;
    std::vector<ReportedTokenDay> days;
    for (int day = 1; day <= 14; ++day)
        days.push_back({ fmt::format("2026-03-{:02}", day), 900'000 + day % 4 * 350'000 });
    analysis.codexActivity = CodexAccountActivity { kept->clock.now(), days, std::nullopt };
    auto explorer = std::make_unique<ModelActivityExplorer>(
        ModelActivityExplorer::Inputs { ModelKind::codex(), analysis, 30, {}, false, kept->clock, usFormat() },
        kept->state);
    auto* chart = explorer->findChild<ChartView*>(QStringLiteral("tokenBars"));
    return { .kept = kept, .widget = std::move(explorer), .chart = chart };
}

const HoverCase kCharts[] {
    { "weather dashboard trend, temperature", [] { return trendPanel(TrendChartContent::Metric::temperature); },
        Stated::ownState, inspectTrend },
    { "weather dashboard trend, rain", [] { return trendPanel(TrendChartContent::Metric::rain); }, Stated::ownState,
        inspectTrend },
    { "bandwidth rate chart, recent hour", rateChart },
    { "bandwidth measured volume", volumeChart },
    { "internet check history", internetChecks },
    { "application traffic panel", appTraffic },
    { "models daily activity bars", dailyBars },
    { "allowance consumption by date", [] { return consumptionView(false); }, Stated::ownState,
        [](Shown& shown, double position) { pointedAt(shown, position, false); } },
    { "allowance consumption since reset", [] { return consumptionView(true); }, Stated::ownState,
        [](Shown& shown, double position) { pointedAt(shown, position, true); } },
    { "weekly cycle chart", cycleChart, Stated::ownState,
        [](Shown& shown, double position) { static_cast<CycleChartView&>(*shown.widget).hoverAt(position); } },
    { "past cycles timeline", pastCycles, Stated::ownState,
        [](Shown& shown, double position) { static_cast<PastCyclesChartView&>(*shown.widget).hoverAt(position); } },
    { "per-limit usage history", windowHistory },
    { "usage drivers token bars", tokenBars },
    { "models comparison column", comparisonColumn },
    { "gauge history, plain", [] { return gaugeHistory(false); } },
    { "gauge history, interactive", [] { return gaugeHistory(true); } },
    { "weather source comparison", weatherComparison, Stated::ruleOnly },
    { "weather analysis temperature", analysisTemperature },
    { "system history, last 2 days", systemHistory, Stated::rulesAndLine, {}, systemHistoryLine },
    { "system per-app CPU, live", liveCPU, Stated::ruleOnly },
    { "bandwidth dashboard traffic history", dashboardTraffic, Stated::ownState,
        [](Shown& shown, double position) { static_cast<DashboardTrafficHistory&>(*shown.widget).hoverAt(position); } },
    { "weather page forecast lanes", forecastLanes },
    { "models activity explorer token bars", activityExplorer },
};

// The columns in which two pictures of one size differ; (width, -1) when they are alike.
std::pair<int, int> differingColumns(const QImage& one, const QImage& other)
{
    int first = one.width();
    int last = -1;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return { first, last };
}

// The widget x of `value` on a chart's plot.
double xOf(const ChartView& chart, double value)
{
    const QRectF plot = chart.plotRect();
    const auto [low, high] = chart.xRange();
    return plot.left() + (value - low) / (high - low) * plot.width();
}

// What changed is a rule at widget x `position`, one point wide, and nothing else.
void expectOnlyRule(const QImage& before, const QImage& after, int position, double ratio, const std::string& name)
{
    const auto [first, last] = differingColumns(before, after);
    EXPECT_GE(first, (position - 1) * ratio) << name << ": drawn left of the rule";
    EXPECT_LE(last, (position + 1) * ratio) << name << ": drawn right of the rule";
    EXPECT_NE(last, -1) << name << ": no rule";
}

Shown shownAt(const HoverCase& hoverCase)
{
    Shown shown = hoverCase.make();
    shown.widget->resize(560, shown.widget->sizeHint().height() + 40);
    shown.widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.widget.get())) << hoverCase.name;
    return shown;
}

TEST(ChartHover, EveryChartShowsOnlyWhatItsPageStatesUnderThePointer)
{
    for (const HoverCase& hoverCase : kCharts) {
        for (const Look& look : kLooks) {
            const AppearanceScope scope(look.appearance);
            const std::string name = std::string(hoverCase.name) + " " + look.name();
            Shown shown = shownAt(hoverCase);
            ASSERT_TRUE(shown.chart) << name;
            const QRectF plot = shown.chart->plotRect();
            const QPoint pointer(int(plot.left() + plot.width() * 0.62), int(plot.center().y()));
            // The pointer comes in from the chart's corner, outside the plot.
            QTest::mouseMove(shown.chart, QPoint(1, 1));
            QApplication::processEvents();
            const QImage before = render(*shown.widget, look.ratio);
            const QImage chartBefore = render(*shown.chart, look.ratio);
            std::vector<QImage> groupBefore;
            for (ChartView* chart : shown.group)
                groupBefore.push_back(render(*chart, look.ratio));
            QTest::mouseMove(shown.chart, pointer);
            QApplication::processEvents();
            const QImage hovered = render(*shown.widget, look.ratio);
            keep(hovered, "hovered " + name);

            switch (hoverCase.stated) {
            case Stated::nothing:
                EXPECT_EQ(differingColumns(before, hovered).second, -1) << name << ": something appeared";
                break;
            case Stated::ownState: {
                Shown fresh = shownAt(hoverCase);
                hoverCase.putThere(fresh, pointer.x());
                QApplication::processEvents();
                EXPECT_EQ(hovered, render(*fresh.widget, look.ratio)) << name << ": more than the page's own state";
                EXPECT_NE(hovered, before) << name << ": the page did not follow the pointer";
                break;
            }
            case Stated::ruleOnly:
                // The page's words for the hour stand under the chart; the chart itself takes the rule.
                expectOnlyRule(chartBefore, render(*shown.chart, look.ratio), pointer.x(), look.ratio, name);
                break;
            case Stated::rulesAndLine:
                // The charts share one time range: each takes its rule at the pointer's time, which
                // stands where that chart's own plot (its value labels are of another width) puts it.
                for (std::size_t i = 0; i < shown.group.size(); ++i)
                    expectOnlyRule(groupBefore[i], render(*shown.group[i], look.ratio),
                        int(std::lround(xOf(*shown.group[i], *shown.chart->valueAt(pointer.x())))), look.ratio,
                        name + " chart " + std::to_string(i));
                ASSERT_TRUE(shown.line) << name;
                EXPECT_EQ(shown.line->text(), hoverCase.lineThere(shown, pointer.x())) << name;
                break;
            }
        }
    }
}

} // namespace chart_hover_tests
} // namespace tallyvane
