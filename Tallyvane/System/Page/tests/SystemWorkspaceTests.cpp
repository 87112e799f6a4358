// The system page offscreen over the archives of this machine's readings (data/PROVENANCE.md),
// loaded by a system monitor that is not started.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/System/Page/CPURows.h"
#include "Tallyvane/System/Page/CPUStackChart.h"
#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"
#include "Tallyvane/System/Page/SystemWorkspace.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/TestSupport/TallWindow.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"

namespace tallyvane {
namespace {

void settle();

class SystemWorkspaceTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        defaults = std::make_unique<DefaultsStore>(root() / "defaults.json");
        cache = root() / "cache";
        std::filesystem::create_directories(cache);
    }
    void TearDown() override
    {
        freshOne.reset();
        page.reset();
        monitor.reset();
        TemporaryHome::TearDown();
    }
    // The monitor over the stored archives (none when `withArchives` is false; one the test put in
    // the cache folder is kept) and the page, its clock a minute after the last gauge bucket.
    SystemWorkspace& makePage(bool withArchives = true)
    {
        if (withArchives)
            for (const char* name : { "process-usage.json", "system-gauges.json" })
                if (!std::filesystem::exists(cache / name))
                    std::filesystem::copy_file(std::filesystem::path(TALLYVANE_TEST_DATA) / name, cache / name);
        monitor = std::make_unique<SystemMonitor>(SystemMonitor::Services {
            .defaults = *defaults, .clock = loopClock, .workers = workers, .cacheFolder = cache });
        if (withArchives)
            pageClock.set(monitor->archive().buckets.back().start + Seconds(60));
        page = std::make_unique<SystemWorkspace>(SystemWorkspace::Services { .monitor = *monitor,
            .defaults = *defaults,
            .clock = pageClock,
            .calendar = Calendar::utc(),
            .hourCycle = ClockText::HourCycle::twentyFourHour,
            .displayName = {},
            .openSettings = [this] { ++settingsOpened; },
            .exportMeasurements = [this] { ++exports; },
            .processors = 8,
            .machineMemory = 16 * 1'073'741'824.0 });
        return *page;
    }
    // A new page over the same monitor at the page's time, as a fresh window would draw it.
    SystemWorkspace& freshPage()
    {
        freshClock.set(pageClock.now());
        freshOne.reset();
        freshOne = std::make_unique<SystemWorkspace>(SystemWorkspace::Services { .monitor = *monitor,
            .defaults = *defaults,
            .clock = freshClock,
            .calendar = Calendar::utc(),
            .hourCycle = ClockText::HourCycle::twentyFourHour,
            .processors = 8,
            .machineMemory = 16 * 1'073'741'824.0 });
        return *freshOne;
    }
    // A fresh page on screen, 1100 × 1000 points, in the palette of the moment.
    SystemWorkspace& shownFreshPage()
    {
        auto& shown = freshPage();
        shown.resize(1100, 1000);
        shown.show();
        settle();
        return shown;
    }
    void setPeriods(const std::string& memory, const std::string& cpu)
    {
        defaults->set("window.system.memoryRange", { memory });
        defaults->set("window.system.cpuRange", { cpu });
    }
    QWidget* child(const char* name) const { return page->widget()->findChild<QWidget*>(QString::fromUtf8(name)); }

    ManualLoopClock loopClock;
    ManualClock pageClock;
    LoopWorkers workers;
    std::filesystem::path cache;
    std::unique_ptr<DefaultsStore> defaults;
    std::unique_ptr<SystemMonitor> monitor;
    std::unique_ptr<SystemWorkspace> page;
    ManualClock freshClock;
    std::unique_ptr<SystemWorkspace> freshOne;
    int settingsOpened = 0;
    int exports = 0;
};

TEST_F(SystemWorkspaceTest, StoredPeriodsOutsideTheThreeReadNowWhenThePageComesOnScreen)
{
    setPeriods("month", "today");
    auto& shown = makePage();
    EXPECT_EQ(defaults->text("window.system.memoryRange"), "now");
    EXPECT_EQ(defaults->text("window.system.cpuRange"), "today");
    EXPECT_EQ(shown.memoryPeriod(), SystemPeriod::now);
    EXPECT_EQ(shown.cpuPeriod(), SystemPeriod::today);
}

TEST_F(SystemWorkspaceTest, ArchiveSummariesAreComputedOncePerRedrawForBothSections)
{
    const std::pair<std::pair<const char*, const char*>, int> cases[] {
        { { "week", "week" }, 1 },
        { { "today", "week" }, 2 },
        { { "now", "today" }, 1 },
        { { "now", "now" }, 0 },
    };
    auto& shown = makePage();
    for (const auto& [periods, computed] : cases) {
        // From "now" to the periods, with new readings: both sections rebuilt.
        setPeriods("now", "now");
        shown.refresh(SystemWorkspace::kProcessParts);
        setPeriods(periods.first, periods.second);
        shown.refresh(SystemWorkspace::kProcessParts);
        EXPECT_EQ(shown.summariesComputed(), computed) << periods.first << " " << periods.second;
    }
}

TEST_F(SystemWorkspaceTest, SectionsOfUnchangedReadingsAreKeptAcrossRedrawsUntilTheirInputsChange)
{
    setPeriods("week", "week");
    auto& shown = makePage();
    shown.resize(1100, 1600);
    shown.show();
    QApplication::processEvents();
    const auto* chart = shown.cpuChart();
    ASSERT_NE(chart, nullptr);
    const auto bands = chart->bands().size();
    const auto buildsAfter = [&](const std::function<void()>& step) {
        step();
        QApplication::processEvents();
        return shown.cpuChart() != chart;
    };
    // A tick within the same buckets keeps the chart, shown, with its content; summaries not recomputed.
    EXPECT_FALSE(buildsAfter([&] {
        pageClock.advance(Seconds(30));
        shown.tick();
    }));
    EXPECT_EQ(shown.summariesComputed(), 0);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(shown.cpuChart()->bands().size(), bands);
    EXPECT_FALSE(buildsAfter([&] { shown.refresh(SystemWorkspace::kGaugeParts); }));
    // Opening a memory row rebuilds the memory section only.
    EXPECT_FALSE(buildsAfter([&] { shown.toggleExpanded("anything"); }));
    // Readings the open bucket takes in keep the week's chart, and so does a week whose start
    // passed the first bucket, with new bands; another period rebuilds it.
    EXPECT_FALSE(buildsAfter([&] { shown.refresh(SystemWorkspace::kProcessParts); }));
    EXPECT_TRUE(buildsAfter([&] { shown.setCPUPeriod(SystemPeriod::today); }));
    chart = shown.cpuChart();
    shown.setCPUPeriod(SystemPeriod::week);
    QApplication::processEvents();
    chart = shown.cpuChart();
    const auto& buckets = monitor->processes().archive().buckets;
    ASSERT_GE(buckets.size(), 2u);
    EXPECT_FALSE(buildsAfter([&] {
        pageClock.set(buckets.front().start + Seconds(604'800 + 1));
        shown.tick();
    }));
    EXPECT_EQ(shown.cpuChart()->bands().front().points.size(), buckets.size() - 1);
}

// Every text of the page's memory and CPU sections, in order.
std::vector<QString> sectionTexts(const SystemWorkspace& page)
{
    std::vector<QString> texts;
    for (const auto* label : page.widget()->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts.push_back(label->text() + "\t" + label->accessibleName());
    for (const auto* row : page.widget()->findChildren<QWidget*>())
        if (!row->accessibleName().isEmpty())
            texts.push_back(row->accessibleName());
    return texts;
}

// Two days of readings every 200 s of twelve applications whose load moves from the first to
// the last over the days, so that the totals, their order and the busiest apps change as the
// oldest buckets leave a period.
ProcessUsageArchive shiftingArchive(Date end)
{
    ProcessUsageArchive archive;
    const Date start = end - Seconds(2 * 86'400);
    for (Date at = start; at < end; at += Seconds(200)) {
        const double progress = (at - start).count() / (2 * 86'400.0);
        ProcessUsageSnapshot snapshot;
        snapshot.time = at;
        snapshot.estimatedAt = at;
        snapshot.unattributedCPU = 2;
        for (int i = 0; i < 12; ++i) {
            AppUsage app;
            app.name = "org.example.App" + std::to_string(i);
            app.cpu = 5 + 60 * std::max(0.0, 1 - std::abs(progress * 11 - i) / 3);
            app.resident = std::uint64_t(2e8 * (1 + std::max(0.0, 4 - std::abs(progress * 11 - i))));
            snapshot.apps.push_back(std::move(app));
        }
        archive.record(snapshot, 20);
    }
    return archive;
}

// The shifting archive of the two days before a fixed time, stored where the monitor reads it.
void storeShiftingArchive(const std::filesystem::path& cache)
{
    const nlohmann::json usage = shiftingArchive(dateFromUnixSeconds(1'765'600'000.0));
    std::ofstream(cache / "process-usage.json") << usage.dump();
}

TEST_F(SystemWorkspaceTest, BucketsLeavingThePeriodSetTheFiguresAFreshPageShowsInTheSameWidgets)
{
    setPeriods("week", "week");
    storeShiftingArchive(cache);
    auto& shown = makePage();
    const auto& buckets = monitor->processes().archive().buckets;
    ASSERT_GE(buckets.size(), 200u);
    // The week as it stands just before its first bucket leaves.
    pageClock.set(buckets.front().start + Seconds(604'800 - 1));
    shown.tick();
    shown.resize(1100, 700);
    shown.show();
    QApplication::processEvents();
    shown.verticalScrollBar()->setValue(300);
    const auto* chart = shown.cpuChart();
    ASSERT_NE(chart, nullptr);
    const auto texts = sectionTexts(shown);
    // The week's start passes one bucket, then many: the texts and bands become a new page's.
    for (const std::size_t passed : { 1u, 2u, 12u, 60u, 150u }) {
        SCOPED_TRACE(passed);
        WidgetConstructions made(&shown);
        pageClock.set(buckets[passed - 1].start + Seconds(604'800 + 1));
        shown.tick();
        QApplication::processEvents();
        EXPECT_EQ(made.count(), 0);
        EXPECT_EQ(shown.cpuChart(), chart);
        EXPECT_EQ(shown.verticalScrollBar()->value(), 300);

        auto& fresh = freshPage();
        fresh.resize(1100, 700);
        EXPECT_EQ(sectionTexts(shown), sectionTexts(fresh));
        ASSERT_NE(fresh.cpuChart(), nullptr);
        ASSERT_EQ(shown.cpuChart()->bands().size(), fresh.cpuChart()->bands().size());
        for (std::size_t band = 0; band < fresh.cpuChart()->bands().size(); ++band) {
            EXPECT_EQ(shown.cpuChart()->bands()[band].name, fresh.cpuChart()->bands()[band].name);
            const auto& kept = shown.cpuChart()->bands()[band].points;
            const auto& built = fresh.cpuChart()->bands()[band].points;
            ASSERT_EQ(kept.size(), built.size());
            for (std::size_t i = 0; i < built.size(); ++i)
                EXPECT_TRUE(kept[i].x == built[i].x && kept[i].y == built[i].y && kept[i].y0 == built[i].y0)
                    << band << " " << i;
        }
    }
    EXPECT_NE(sectionTexts(shown), texts);
}

TEST_F(SystemWorkspaceTest, PublishesAndTicksUpdateThePageInPlaceAndKeepItsScroll)
{
    setPeriods("week", "week");
    auto& shown = makePage();
    shown.resize(1100, 700);
    shown.show();
    QApplication::processEvents();
    const auto charts = shown.historyCharts();
    ASSERT_EQ(charts.size(), 2u); // CPU and memory: the test machine's archive holds no battery
    const auto* cpuChart = shown.cpuChart();
    shown.verticalScrollBar()->setValue(400);
    ASSERT_EQ(shown.verticalScrollBar()->value(), 400);
    const int widgets = widgetCount(shown);
    WidgetConstructions made(&shown);
    for (int i = 0; i < 50; ++i) {
        shown.refresh(i % 2 ? SystemWorkspace::kGaugeParts : SystemWorkspace::kProcessParts);
        QApplication::processEvents();
    }
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(shown), widgets);
    EXPECT_EQ(shown.verticalScrollBar()->value(), 400);
    EXPECT_EQ(shown.historyCharts(), charts);
    EXPECT_EQ(shown.cpuChart(), cpuChart);

    // The clock's step moves the history's window on in the same charts.
    const auto window = charts[0]->content().xDomain;
    ASSERT_TRUE(window);
    pageClock.advance(Seconds(30));
    shown.tick();
    QApplication::processEvents();
    EXPECT_EQ(shown.historyCharts(), charts);
    ASSERT_TRUE(charts[0]->content().xDomain);
    EXPECT_EQ(charts[0]->content().xDomain->second, window->second + 30);
    EXPECT_EQ(shown.verticalScrollBar()->value(), 400);

    // Steps that keep the 48 hours' buckets and one that drops one: the charts hold what a fresh
    // page draws at that time.
    for (const double step : { 30.0, 600.0, 3600.0 }) {
        SCOPED_TRACE(step);
        pageClock.advance(Seconds(step));
        shown.tick();
        const auto& fresh = freshPage();
        ASSERT_EQ(fresh.historyCharts().size(), charts.size());
        for (std::size_t c = 0; c < charts.size(); ++c) {
            const auto& kept = charts[c]->content();
            const auto& built = fresh.historyCharts()[c]->content();
            EXPECT_EQ(kept.xDomain, built.xDomain) << c;
            ASSERT_EQ(kept.series.size(), built.series.size()) << c;
            for (std::size_t i = 0; i < built.series.size(); ++i) {
                ASSERT_EQ(kept.series[i].points.size(), built.series[i].points.size()) << c;
                for (std::size_t p = 0; p < built.series[i].points.size(); ++p) {
                    const auto& a = kept.series[i].points[p];
                    const auto& b = built.series[i].points[p];
                    EXPECT_TRUE(a.x == b.x && (a.y == b.y || (std::isnan(a.y) && std::isnan(b.y)))) << c << " " << p;
                }
            }
        }
    }
}

TEST_F(SystemWorkspaceTest, WeekChartHasABandPerNamedAppAndOtherForEveryBucket)
{
    setPeriods("week", "week");
    auto& shown = makePage();
    ASSERT_NE(shown.cpuChart(), nullptr);
    const auto& series = shown.cpuChart()->bands();
    ASSERT_EQ(series.size(), 3u); // the build jobs, the system and "Other"
    EXPECT_EQ(series.back().name, "Other");
    for (const auto& band : series)
        EXPECT_EQ(band.points.size(), monitor->processes().archive().buckets.size());
    // No archive: the chart makes way for its empty text.
    setPeriods("now", "now");
    shown.redraw();
    EXPECT_EQ(shown.cpuChart(), nullptr);
}

// A screen reader finds every point of the bands, step by step, with its time, its cores and its
// app, where the point's bar is drawn.
TEST_F(SystemWorkspaceTest, EveryPointOfTheCPUBandsIsAMarkWithItsTimeCoresAndApp)
{
    setPeriods("week", "week");
    auto& shown = makePage();
    CPUStackChart* chart = shown.cpuChart();
    ASSERT_NE(chart, nullptr);
    chart->resize(600, 210);
    const auto& bands = chart->bands();
    const std::size_t steps = bands.front().points.size();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(chart);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->childCount(), int(steps * bands.size()));
    const QRegularExpression value(
        QStringLiteral("^Time (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (\\d\\d:\\d\\d), Cores (\\d+\\.\\d\\d), App (.+)$"));
    const auto [low, high] = chart->xRange();
    const QRectF plot = chart->plotRect();
    const auto mapX = [&](double x) { return plot.left() + plot.width() * (x - low) / (high - low); };
    for (const std::size_t step : { std::size_t(0), steps / 2, steps - 1 })
        for (std::size_t band = 0; band < bands.size(); ++band) {
            const int index = int(step * bands.size() + band);
            QAccessibleInterface* mark = element->child(index);
            ASSERT_NE(mark, nullptr);
            const ChartPoint& point = bands[band].points[step];
            EXPECT_EQ(mark->text(QAccessible::Name).toStdString(), bands[band].name);
            const auto match = value.match(mark->text(QAccessible::Value));
            ASSERT_TRUE(match.hasMatch()) << mark->text(QAccessible::Value).toStdString();
            const QDateTime time = QDateTime::fromSecsSinceEpoch(
                qint64(unixSeconds(monitor->processes().archive().buckets[step].start)), Qt::UTC);
            EXPECT_EQ(match.captured(2), time.toString(QStringLiteral("HH:mm")));
            EXPECT_NEAR(match.captured(3).toDouble(), point.y - point.y0, 0.005);
            EXPECT_EQ(match.captured(4).toStdString(), bands[band].name);
            EXPECT_NEAR(
                chart->markElementRect(std::size_t(index)).center().x(), (mapX(point.x) + mapX(point.x1)) / 2, 0.5);
        }
}

// A process names itself: a line feed, a tab or an escape in its name is shown, never obeyed.
TEST_F(SystemWorkspaceTest, AppNamesFromOtherProcessesShowTheirControlCharacters)
{
    std::string archive;
    {
        std::ifstream in(std::filesystem::path(TALLYVANE_TEST_DATA) / "process-usage.json");
        archive.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (auto at = archive.find("\"System\""); at != std::string::npos; at = archive.find("\"System\"", at))
        archive.replace(at, 8, "\"nl\\nname\\ttab\\u001b[2J\"");
    std::ofstream(cache / "process-usage.json") << archive;
    setPeriods("week", "week");
    auto& shown = makePage();
    shown.resize(1100, 1600);
    shown.redraw();
    std::vector<QString> names;
    for (const auto* label : shown.widget()->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QChar('\n')) || label->text().contains(QChar('\t'))
            || label->text().contains(QChar(0x1b)))
            << label->text().toStdString();
        if (label->text().startsWith(QStringLiteral("nl")))
            names.push_back(label->text());
    }
    EXPECT_FALSE(names.empty());
    for (const auto& name : names)
        EXPECT_EQ(name, QString::fromUtf8("nl\u240aname\u2409tab\u241b[2J"));
}

TEST_F(SystemWorkspaceTest, CardsAndBatteryStandInRowsFrom760PointsOn)
{
    auto& shown = makePage();
    for (const int width : { 759, 760 }) {
        shown.resize(width, 1600);
        shown.show();
        QApplication::processEvents();
        QWidget* battery = child("battery");
        QWidget* storage = child("storage");
        ASSERT_TRUE(battery && storage);
        const auto cards = shown.widget()->findChildren<QWidget*>(QStringLiteral("insight"));
        ASSERT_GE(cards.size(), 1);
        const bool wide = width >= 760;
        EXPECT_EQ(battery->mapTo(shown.widget(), QPoint()).y() == storage->mapTo(shown.widget(), QPoint()).y(), wide)
            << width;
        EXPECT_EQ(storage->mapTo(shown.widget(), QPoint()).x() > battery->mapTo(shown.widget(), QPoint()).x(), wide);
    }
}

TEST_F(SystemWorkspaceTest, ExportOnlyWithGaugeBucketsAndNoRefresh)
{
    const auto offered = makePage().actions();
    EXPECT_FALSE(offered.windowCanRefresh());
    EXPECT_TRUE(offered.windowCanExport());
    EXPECT_TRUE(offered.handle(MeterWindowCommand::exportSelection));
    EXPECT_EQ(exports, 1);
    page.reset();
    monitor.reset();
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache);
    EXPECT_FALSE(makePage(false).actions().windowCanExport());
}

TEST_F(SystemWorkspaceTest, PausedMonitoringSaysSoAndOffersTheSettings)
{
    auto& shown = makePage();
    EXPECT_EQ(shown.widget()->findChild<AnalysisState*>(), nullptr);
    monitor->setEnabled(false);
    shown.redraw();
    auto* state = shown.widget()->findChild<AnalysisState*>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->textLabel()->text(), QString::fromUtf8("System monitoring paused \u00b7 retained history"));
    ASSERT_NE(state->settingsButton(), nullptr);
    state->settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(SystemWorkspaceTest, PointingAtOneHistoryChartMarksTheTimeInTheOthers)
{
    auto& shown = makePage();
    shown.resize(1100, 1600);
    shown.show();
    QApplication::processEvents();
    const auto& charts = shown.historyCharts();
    ASSERT_EQ(charts.size(), 2u); // CPU and memory: the test machine's archive holds no battery
    const QPointF at(charts[0]->plotRect().right() - 2, charts[0]->plotRect().center().y());
    QMouseEvent move(QEvent::MouseMove, at, charts[0]->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(charts[0], &move);
    ASSERT_FALSE(charts[1]->content().series.empty());
    EXPECT_EQ(charts[1]->content().series.back().mark, ChartMark::rule);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(charts[0], &leave);
    for (const auto& series : charts[1]->content().series)
        EXPECT_NE(series.mark, ChartMark::rule);
}

TEST_F(SystemWorkspaceTest, TheClockAdvancesEveryTick)
{
    auto& shown = makePage();
    const Date before = shown.now();
    pageClock.advance(Seconds(30));
    shown.tick();
    EXPECT_EQ(shown.now(), before + Seconds(30));
}

} // namespace
} // namespace tallyvane

namespace tallyvane {
namespace {

// Counts the paints of the widgets under `root` while it lives, by class.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* root)
        : m_root(root)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;

    // Paints outside `except`: neither in it nor beneath it (its parents paint where it is).
    int outside(const QWidget* except = nullptr) const
    {
        int count = 0;
        for (const auto& widget : m_painted)
            count += int(widget && widget != except
                && !(except && (except->isAncestorOf(widget) || widget->isAncestorOf(except))));
        return count;
    }
    QString names() const
    {
        QString text;
        for (const auto& widget : m_painted)
            if (widget)
                text += QString::fromUtf8(widget->metaObject()->className()) + " ";
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && m_root->isAncestorOf(widget))
            m_painted.emplace_back(widget);
        return false;
    }

private:
    QWidget* m_root;
    std::vector<QPointer<QWidget>> m_painted;
};

// Three applications; the editor has two groups of helpers so its row can open.
ProcessUsageSnapshot liveReading(Date at, double editorMemory, double helperCPU, double playerMemory)
{
    ProcessUsageSnapshot snapshot;
    snapshot.time = at;
    snapshot.estimatedAt = at;
    snapshot.fromHelper = true;
    snapshot.unattributedCPU = 3;
    const auto app = [](const char* name, double memory, double cpu, std::vector<ProcessItemUsage> items) {
        AppUsage usage;
        usage.name = name;
        usage.cpu = cpu;
        usage.resident = std::uint64_t(memory);
        usage.estimate = std::uint64_t(memory);
        usage.processCount = std::int64_t(items.size()) + 1;
        usage.items = std::move(items);
        return usage;
    };
    snapshot.apps = { app("org.example.Editor", editorMemory, 40 + helperCPU,
                          { { "editor", 1, 40, 500'000'000, 500'000'000, false },
                              { "language-server", 2, helperCPU, 300'000'000, 300'000'000, false } }),
        app("org.example.Mail", 600'000'000, 12, {}), app("org.example.Player", playerMemory, 3, {}) };
    std::ranges::sort(snapshot.apps, [](const AppUsage& a, const AppUsage& b) { return a.memory() > b.memory(); });
    return snapshot;
}

bool showsText(const SystemWorkspace& page, const QString& text)
{
    return std::ranges::any_of(
        page.widget()->findChildren<QLabel*>(), [&](const QLabel* label) { return label->text() == text; });
}

// The page's refresh (a zero timer), the layouts and the paint that follow.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The page on screen at `size` once it has taken `reading`.
void showWithReading(SystemWorkspace& shown, ProcessMonitor& processes, QSize size, const ProcessUsageSnapshot& reading)
{
    shown.resize(size);
    shown.show();
    processes.takeReading(reading, reading.time);
    settle();
}

// The drawn colour of every swatch beside a row or legend name `name` (memory table, CPU table),
// sampled at the swatch's centre in a picture of the page's whole column.
std::vector<QColor> swatchColors(SystemWorkspace& page, const QString& name)
{
    QWidget& column = *page.widget();
    const QImage image = column.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    std::vector<QColor> colors;
    for (const auto* label : page.widget()->findChildren<ElidedLabel*>()) {
        if (label->fullText() != name || !label->isVisible())
            continue;
        const QRect line = label->geometry();
        for (const auto* swatch : label->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (swatch->size() == QSize(9, 9) && swatch->geometry().right() < line.left()
                && std::abs(swatch->geometry().center().y() - line.center().y()) <= 2) {
                const QPoint centre = swatch->mapTo(&column, swatch->rect().center());
                colors.push_back(image.pixelColor(centre * scale));
            }
    }
    return colors;
}

// A reading at `at` whose leaders by memory and CPU are App11, then App10, of the shifting archive.
ProcessUsageSnapshot leadersReading(Date at)
{
    ProcessUsageSnapshot reading;
    reading.time = at;
    reading.estimatedAt = at;
    reading.fromHelper = true;
    for (const auto& [name, memory, cpu] :
        { std::tuple { "org.example.App11", 3e9, 80.0 }, std::tuple { "org.example.App10", 2e9, 40.0 } }) {
        AppUsage app;
        app.name = name;
        app.cpu = cpu;
        app.resident = app.estimate = std::uint64_t(memory);
        app.processCount = 1;
        reading.apps.push_back(app);
    }
    return reading;
}

// Today and 7 days drawn before the first reading have no leaders to colour: gray. The first
// reading names them, and the same rows take the colours a page drawn afresh gives them, without
// waiting for a bucket to open or the period to change.
TEST_F(SystemWorkspaceTest, PeriodRowsTakeTheLeadersColoursOfTheFirstReading)
{
    setPeriods("week", "today");
    storeShiftingArchive(cache);
    auto& shown = makePage();
    ASSERT_FALSE(monitor->processes().latest());
    const auto& buckets = monitor->processes().archive().buckets;
    const Date at = buckets.back().start + Seconds(590);
    pageClock.set(at);
    shown.tick();
    shown.resize(1100, 1600);
    shown.show();
    settle();
    const QColor gray = systemColor(SystemColor::gray);
    const QStringList leaders { "org.example.App11", "org.example.App10" };
    for (const auto& name : leaders) {
        const auto before = swatchColors(shown, name);
        ASSERT_EQ(before.size(), 2u) << name.toStdString(); // the memory row and the CPU row
        for (const auto& color : before)
            EXPECT_EQ(color.name().toStdString(), gray.name().toStdString()) << name.toStdString();
    }

    // The reading falls in the newest bucket: the periods hold the same buckets.
    const auto bucketCount = buckets.size();
    monitor->processes().takeReading(leadersReading(at), at);
    settle();
    ASSERT_EQ(buckets.size(), bucketCount);
    auto& fresh = shownFreshPage();
    for (const auto& name : leaders) {
        SCOPED_TRACE(name.toStdString());
        const auto colors = swatchColors(shown, name);
        const auto expected = swatchColors(fresh, name);
        ASSERT_EQ(colors.size(), 2u);
        ASSERT_EQ(expected.size(), 2u);
        for (std::size_t i = 0; i < colors.size(); ++i) {
            EXPECT_NE(expected[i].name().toStdString(), gray.name().toStdString());
            EXPECT_EQ(colors[i].name().toStdString(), expected[i].name().toStdString());
        }
    }
}

// The memory row of an application, as assistive technology and the keyboard reach it.
QWidget* memoryRow(const SystemWorkspace& page, const QString& name)
{
    for (auto* row : page.widget()->findChildren<QWidget*>())
        if (row->accessibleName() == name)
            return row;
    return nullptr;
}

void pressKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

// A live memory row is a button a screen reader can press and hears open or closed, and the
// keyboard reaches with Tab and presses with Space or Enter; the row keeps the focus as it opens
// and closes. A period's row cannot open: still a button, neither focusable nor expandable.
TEST_F(SystemWorkspaceTest, MemoryRowsAreButtonsTheKeyboardAndScreenReadersOpen)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    showWithReading(shown, monitor->processes(), QSize(1100, 1000), liveReading(pageClock.now(), 1e9, 5, 2e8));
    shown.activateWindow();
    settle();
    const QString editor = QStringLiteral("org.example.Editor");
    const auto heard = [&] {
        auto* row = memoryRow(shown, editor);
        EXPECT_NE(row, nullptr);
        auto* element = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
        EXPECT_NE(element, nullptr);
        return element;
    };
    auto* element = heard();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), editor);
    ASSERT_NE(element->actionInterface(), nullptr);
    EXPECT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(element->state().expandable);
    EXPECT_TRUE(element->state().collapsed);
    EXPECT_FALSE(element->state().expanded);
    EXPECT_EQ(memoryRow(shown, editor)->focusPolicy(), Qt::TabFocus);

    // Space opens the row; the opened row has the focus and is heard expanded.
    memoryRow(shown, editor)->setFocus(Qt::TabFocusReason);
    pressKey(*memoryRow(shown, editor), Qt::Key_Space);
    settle();
    EXPECT_EQ(shown.expanded(), std::set<std::string> { "org.example.Editor" });
    EXPECT_TRUE(showsText(shown, QStringLiteral("language-server")));
    element = heard();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().expanded);
    EXPECT_FALSE(element->state().collapsed);
    EXPECT_EQ(QApplication::focusWidget(), memoryRow(shown, editor));

    // Enter closes it; so does the screen reader's press.
    pressKey(*QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(shown.expanded().empty());
    element = heard();
    ASSERT_NE(element, nullptr);
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(shown.expanded(), std::set<std::string> { "org.example.Editor" });
    element = heard();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().expanded);

    shown.setMemoryPeriod(SystemPeriod::week);
    settle();
    auto* periodRow = memoryRow(shown, editor);
    ASSERT_NE(periodRow, nullptr);
    auto* periodElement = QAccessible::queryAccessibleInterface(periodRow);
    EXPECT_EQ(periodElement->role(), QAccessible::Button);
    EXPECT_FALSE(periodElement->state().expandable);
    EXPECT_EQ(periodRow->focusPolicy(), Qt::NoFocus);
    pressKey(*periodRow, Qt::Key_Space);
    settle();
    EXPECT_EQ(shown.expanded(), std::set<std::string> { "org.example.Editor" });
}

// A reading without the helper's footprints is an estimate: the legend under the placement bar
// draws its symbol (a puzzle piece, in the secondary colour) beside the word.
TEST_F(SystemWorkspaceTest, EstimatedMemoryShowsTheEstimatesLegendWithItsSymbol)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    auto reading = liveReading(pageClock.now(), 1e9, 5, 2e8);
    reading.fromHelper = false;
    showWithReading(shown, monitor->processes(), QSize(1100, 1000), reading);
    EXPECT_TRUE(showsText(shown, "Estimates"));
    auto* symbol = shown.widget()->findChild<QLabel*>("estimatesSymbol");
    ASSERT_NE(symbol, nullptr);
    const QImage image = ChartPixels::render(*symbol, 1);
    const QColor paper = QApplication::palette().color(QPalette::Window);
    const QRect drawn = ChartPixels::inkBounds(image, image.rect(), paper);
    EXPECT_GE(drawn.width(), 8) << "the symbol is drawn across its box";
    EXPECT_GE(drawn.height(), 8);
    const QColor ink = ChartPixels::strongestInk(image, image.rect(), paper);
    // In the secondary colour, which is translucent: the thin outline's strongest pixel is the
    // colour's own hue at no more than its opacity (the primary colour would show nearly opaque).
    const QColor secondary = TextStyles::color(Tone::secondary);
    EXPECT_NEAR(ink.red(), ink.blue(), 8);
    EXPECT_NEAR(ink.green(), ink.blue(), 8);
    const double opacity = ChartPixels::opacityOver(ink, paper, QColor(secondary.rgb()));
    EXPECT_GT(opacity, 0.3);
    EXPECT_LT(opacity, secondary.alphaF() + 0.05);
}

// The opacity, over the secondary colour's own hue, of the upright rule drawn in `chart` at data
// x: the most common colour of its pixel column inside the plot (lines and grid cross it at few rows).
double ruleOpacityAt(ChartView& chart, double x)
{
    const QImage image = ChartPixels::render(chart, 1);
    const QColor paper = QApplication::palette().color(QPalette::Window);
    const QRectF plot = chart.plotRect();
    const double at
        = plot.left() + (x - chart.xRange().first) / (chart.xRange().second - chart.xRange().first) * plot.width();
    double opacity = 0;
    int most = 0;
    for (int column = int(at) - 1; column <= int(at) + 1; ++column) {
        std::map<QRgb, int> counts;
        for (int y = int(plot.top()) + 1; y < int(plot.bottom()) - 1; ++y)
            ++counts[image.pixel(column, y)];
        for (const auto& [colour, count] : counts) {
            const double over = ChartPixels::opacityOver(
                QColor(colour), paper, QColor(systemColor(SystemColor::secondaryLabel).rgb()));
            if (count > most && over > 0.05) {
                most = count;
                opacity = over;
            }
        }
    }
    return opacity;
}

// Pointing at a history chart marks the time in it and in the chart beside it with one rule: the
// secondary colour at 0.6 of its own opacity, light and dark; the per-app CPU chart's rule too.
TEST_F(SystemWorkspaceTest, TheSelectionRuleIsTheSecondaryColourAtSixTenthsInEveryChart)
{
    setPeriods("week", "week"); // the CPU chart of the stored archive
    makePage();
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const ChartPixels::AppearanceScope scope(appearance);
        auto& shown = freshPage();
        shown.resize(1100, 1600);
        shown.show();
        settle();
        const double expected = systemColor(SystemColor::secondaryLabel).alphaF() * 0.6;
        const auto& charts = shown.historyCharts();
        ASSERT_EQ(charts.size(), 2u);
        const QPointF at(charts[0]->plotRect().center());
        QMouseEvent move(QEvent::MouseMove, at, charts[0]->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(charts[0], &move);
        const auto pointed = charts[0]->currentReadout();
        ASSERT_TRUE(pointed);
        EXPECT_NEAR(ruleOpacityAt(*charts[0], pointed->x), expected, 0.04) << "the chart pointed at";
        EXPECT_NEAR(ruleOpacityAt(*charts[1], pointed->x), expected, 0.04) << "the chart beside it";
        ChartPixels::keep(ChartPixels::render(*charts[1], 1),
            std::string("history-rule ") + (appearance == Appearance::dark ? "dark" : "light"));

        auto* cpu = shown.cpuChart();
        ASSERT_NE(cpu, nullptr);
        const QPointF inside(cpu->plotRect().center());
        QMouseEvent over(
            QEvent::MouseMove, inside, cpu->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(cpu, &over);
        const auto cpuPointed = cpu->currentReadout();
        ASSERT_TRUE(cpuPointed);
        // Drawn over the stacked bands: the same rule, from the read-out's opacity.
        EXPECT_DOUBLE_EQ(cpuPointed->ruleOpacity, 0.6) << "the per-app CPU chart";
    }
}

// The colours of the page's swatches in the order they were made (their pictures' centres).
std::vector<QColor> allSwatchColors(const SystemWorkspace& page)
{
    std::vector<QColor> colors;
    for (const auto* swatch : page.widget()->findChildren<QLabel*>())
        if (swatch->size() == QSize(9, 9) && !swatch->pixmap().isNull()) {
            const QImage picture = swatch->pixmap().toImage();
            colors.push_back(picture.pixelColor(picture.width() / 2, picture.height() / 2));
        }
    return colors;
}

// The desktop turning dark or light while the page is on screen: the CPU chart's bands and every
// swatch (the legends', the tables') take the new appearance's colours on the next turn, as a page
// drawn in it shows them, not at the next bucket or tick. A reading names the leaders, so the
// bands and rows have app colours, not the gray of unnamed apps alone.
TEST_F(SystemWorkspaceTest, ALiveAppearanceSwitchColoursBandsAndSwatchesAsAFreshPage)
{
    setPeriods("today", "today");
    storeShiftingArchive(cache);
    const QPalette former = QApplication::palette();
    for (const auto to : { Appearance::dark, Appearance::light }) {
        const std::string look = to == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE("to " + look);
        QApplication::setPalette(ChartPixels::palette(to == Appearance::dark ? Appearance::light : Appearance::dark));
        freshOne.reset();
        page.reset();
        auto& switched = makePage();
        const Date at = monitor->processes().archive().buckets.back().start + Seconds(590);
        pageClock.set(at);
        switched.tick();
        monitor->processes().takeReading(leadersReading(at), at);
        switched.resize(1100, 1600);
        switched.show();
        settle();
        QApplication::setPalette(ChartPixels::palette(to));
        settle();
        auto& fresh = shownFreshPage();
        fresh.resize(1100, 1600);
        settle();
        ASSERT_NE(switched.cpuChart(), nullptr);
        ASSERT_NE(fresh.cpuChart(), nullptr);
        const QImage switchedBands = ChartPixels::render(*switched.cpuChart(), 1);
        const QImage freshBands = ChartPixels::render(*fresh.cpuChart(), 1);
        ChartPixels::keep(switchedBands, "cpu bands switched " + look);
        ChartPixels::keep(freshBands, "cpu bands fresh " + look);
        ASSERT_EQ(switchedBands.size(), freshBands.size());
        EXPECT_EQ(ChartPixels::pixelsUnlike(switchedBands, freshBands, 0), 0) << "pixels of the CPU chart";
        const auto colors = allSwatchColors(switched);
        const auto expected = allSwatchColors(fresh);
        const QColor gray = systemColor(SystemColor::gray);
        EXPECT_TRUE(std::ranges::any_of(expected, [&](const QColor& c) { return c.rgb() != gray.rgb(); }));
        ASSERT_EQ(colors.size(), expected.size());
        ASSERT_GE(expected.size(), 6u); // the history's, the placement's, the CPU legend's and rows'
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(colors[i].name(QColor::HexArgb).toStdString(), expected[i].name(QColor::HexArgb).toStdString())
                << "swatch " << i;
    }
    QApplication::setPalette(former);
}

// Both period pickers are 220 points wide, their three segments sharing that width: the drawn
// control runs from the picker's left edge to its right one, light and dark.
TEST_F(SystemWorkspaceTest, ThePeriodPickersAreTwoHundredTwentyPointsWide)
{
    makePage();
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look);
        const ChartPixels::AppearanceScope scope(appearance);
        auto& shown = shownFreshPage();
        std::vector<QWidget*> pickers;
        for (auto* widget : shown.findChildren<QWidget*>())
            if (widget->accessibleName() == "Period" && widget->isVisible())
                pickers.push_back(widget);
        ASSERT_EQ(pickers.size(), 2u) << "the memory and the CPU section's";
        for (auto* picker : pickers) {
            const QImage image = ChartPixels::render(*picker, 1);
            ChartPixels::keep(image, "system-period-picker " + look);
            const QColor window = QApplication::palette().color(QPalette::Window);
            const QRect ink = ChartPixels::inkBounds(image, image.rect(), window, 8);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_GE(ink.left(), 0);
            EXPECT_LE(ink.left(), 1);
            EXPECT_GE(ink.right(), 218);
            EXPECT_LE(ink.right(), 219);
        }
    }
}

// A secondary tag ("12 copies" of an ordinary group) has its text in the secondary colour and its
// capsule outline fainter again: the secondary colour's own translucency times 0.4, light and dark.
TEST_F(SystemWorkspaceTest, ASecondaryTagsOutlineIsTheSecondaryColourAtFourTenths)
{
    setPeriods("now", "now");
    makePage();
    auto reading = liveReading(pageClock.now(), 1e9, 5, 2e8);
    for (auto& app : reading.apps)
        if (app.name == "org.example.Editor")
            app.items[1].count = 12;
    monitor->processes().takeReading(reading, reading.time);
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        auto& shown = shownFreshPage();
        shown.toggleExpanded("org.example.Editor");
        settle();
        QLabel* tag = nullptr;
        for (auto* label : shown.widget()->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("12 copies"))
                tag = label;
        ASSERT_NE(tag, nullptr) << "the open row lists its group with the copies tag";
        const QImage image = ChartPixels::render(*tag, 1);
        ChartPixels::keep(image.scaled(image.size() * 4),
            std::string("copies-tag ") + (appearance == Appearance::dark ? "dark" : "light"));
        const QColor paper = QApplication::palette().color(QPalette::Window);
        const QColor secondary = TextStyles::color(Tone::secondary);
        // The outline's top edge above the middle of the words, where no arc of the capsule's
        // ends crosses it: a line of one point, its ink shared by the rows it straddles.
        double outline = 0;
        for (int y = 0; y < 2; ++y)
            outline += ChartPixels::opacityOver(image.pixelColor(image.width() / 2, y), paper, QColor(secondary.rgb()));
        EXPECT_NEAR(outline, secondary.alphaF() * 0.4, 0.04)
            << "over " << paper.name().toStdString() << ": "
            << image.pixelColor(image.width() / 2, 0).name().toStdString() << " "
            << image.pixelColor(image.width() / 2, 1).name().toStdString();
    }
}

// Until the compressed sizes are measured the rows stand on resident memory, and the line saying so
// starts with an orange hourglass of our own drawing: no installed font has the character, so a
// glyph would come out as a box or nothing.
TEST_F(SystemWorkspaceTest, MeasuringMemoryIsSaidBesideAnOrangeHourglass)
{
    setPeriods("now", "now");
    makePage();
    auto reading = liveReading(pageClock.now(), 1e9, 5, 2e8);
    reading.fromHelper = false;
    reading.estimatedAt.reset();
    monitor->processes().takeReading(reading, reading.time);
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        auto& shown = shownFreshPage();
        const QLabel* words = nullptr;
        for (const auto* label : shown.widget()->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8("Measuring compressed memory\u2026"))
                words = label;
        ASSERT_NE(words, nullptr) << "the words stand alone, the symbol is drawn beside them";
        const QImage image = ChartPixels::render(*shown.widget(), 1);
        const QPoint at = words->mapTo(shown.widget(), QPoint());
        const QRect before(at.x() - 24, at.y(), 24, words->height());
        const QColor paper = QApplication::palette().color(QPalette::Window);
        ChartPixels::keep(image.copy(before.adjusted(-8, -8, 240, 8)),
            std::string("measuring-memory ") + (appearance == Appearance::dark ? "dark" : "light"));
        const QRect drawn = ChartPixels::inkBounds(image, before, paper);
        EXPECT_GE(drawn.width(), 5) << "an hourglass left of the words";
        EXPECT_GE(drawn.height(), 8);
        const QColor ink = ChartPixels::strongestInk(image, before, paper);
        const QColor orange = systemColor(SystemColor::orange, appearance);
        EXPECT_NEAR(ink.red(), orange.red(), 24) << ink.name().toStdString();
        EXPECT_NEAR(ink.green(), orange.green(), 24) << ink.name().toStdString();
        EXPECT_NEAR(ink.blue(), orange.blue(), 24) << ink.name().toStdString();
    }
}

// The memory notes keep one line in a column of at most 210 points down to the page of the
// narrowest main window: "Idle · quit to free 3.0 GB" reads whole there, and a longer one is cut
// with "…".
TEST_F(SystemWorkspaceTest, MemoryNotesStayOnOneLineInTheNarrowestWindow)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    const double idleMemory = 3 * 1'073'741'824.0;
    auto reading = liveReading(pageClock.now() + Seconds(10), 1e9, 5, idleMemory);
    showWithReading(shown, monitor->processes(), { 620, 900 }, reading);
    const QLabel* note = nullptr;
    for (const auto* label : shown.widget()->findChildren<QLabel*>())
        if (label->text().startsWith(QString::fromUtf8("Idle \u00b7 quit to free")))
            note = label;
    ASSERT_NE(note, nullptr);
    EXPECT_LE(note->width(), 210);
    EXPECT_GE(note->contentsRect().width(), note->fontMetrics().horizontalAdvance(note->text()));
    EXPECT_FALSE(note->wordWrap());
    EXPECT_EQ(note->text().toStdString(), "Idle \u00b7 quit to free " + SystemFormat::bytes(idleMemory));
    EXPECT_LT(note->height(), 2 * note->fontMetrics().lineSpacing());
    EXPECT_FALSE(shown.horizontalScrollBar()->isVisible());
    EXPECT_LE(shown.widget()->minimumSizeHint().width(), shown.viewport()->width());
}

// An application's name in the memory table takes the room the figures and notes leave, in the
// narrowest window's page and in a wider one: it reads well past "org.ex…", every text in the rows
// is whole or ends in "…", and the page does not scroll sideways.
TEST_F(SystemWorkspaceTest, MemoryTableNamesTakeTheRoomTheOtherColumnsLeave)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    const QString name = QStringLiteral("org.example.LongApplicationName");
    auto reading = liveReading(pageClock.now() + Seconds(10), 1e9, 5, 2e8);
    // The smallest application: no insight card names it (a card's headline keeps its one line).
    reading.apps.back().name = name.toStdString();
    for (const int width : { 620, 820 }) {
        SCOPED_TRACE(width);
        showWithReading(shown, monitor->processes(), { width, 900 }, reading);
        reading.time = reading.time + Seconds(10);
        reading.estimatedAt = reading.time;
        const ElidedLabel* shownName = nullptr;
        int rows = 0;
        for (const auto* row : shown.widget()->findChildren<QWidget*>()) {
            // A memory row is one widget named after its application, holding the name.
            const auto labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            const auto named = std::ranges::find_if(labels, [row](const QLabel* label) {
                const auto* elided = qobject_cast<const ElidedLabel*>(label);
                return elided && !row->accessibleName().isEmpty() && elided->fullText() == row->accessibleName();
            });
            if (named == labels.end())
                continue;
            ++rows;
            if (row->accessibleName() == name)
                shownName = static_cast<const ElidedLabel*>(*named);
            for (const auto* label : labels) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << label->text().toStdString() << " cut at the column's edge";
                if (const auto* elided = qobject_cast<const ElidedLabel*>(label)) {
                    EXPECT_TRUE(label->text() == elided->fullText() || label->text().endsWith(QChar(0x2026)))
                        << label->text().toStdString();
                }
            }
        }
        EXPECT_EQ(rows, 3) << "the memory rows were found";
        ASSERT_NE(shownName, nullptr);
        const QString visible = shownName->text().chopped(shownName->text().endsWith(QChar(0x2026)) ? 1 : 0);
        EXPECT_GE(visible.size(), QStringLiteral("org.example.Long").size()) << shownName->text().toStdString();
        EXPECT_FALSE(shown.horizontalScrollBar()->isVisible());
        EXPECT_LE(shown.widget()->minimumSizeHint().width(), shown.viewport()->width());
    }
}

// The biggest process of a live row is a name another process chose: its line feed and escape are
// shown, never obeyed, as in every other name cell.
TEST_F(SystemWorkspaceTest, TheBiggestProcessCellShowsTheControlCharactersOfItsName)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    shown.resize(1100, 1000);
    auto reading = liveReading(pageClock.now() + Seconds(10), 1e9, 5, 2e8);
    for (auto& app : reading.apps)
        for (auto& item : app.items)
            if (item.label == "editor")
                item.label = "ed\nit\x1bor\xff";
    monitor->processes().takeReading(reading, pageClock.now() + Seconds(10));
    settle();
    shown.redraw();
    std::vector<QString> biggest;
    for (const auto* label : shown.widget()->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QChar('\n')) || label->text().contains(QChar(0x1b)))
            << label->text().toStdString();
        if (label->text().startsWith(QStringLiteral("ed")))
            biggest.push_back(label->text());
    }
    ASSERT_EQ(biggest.size(), 1u);
    EXPECT_TRUE(biggest[0].startsWith(QString::fromUtf8("ed\u240ait\u241bor\uFFFD "))) << biggest[0].toStdString();
}

// The biggest process is a group of the processes of one name: the table names it with the
// group's share, "cc1plus 500%" for five compilers.
TEST_F(SystemWorkspaceTest, TheBiggestProcessCellReadsTheGroupsNameAndShare)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    shown.resize(1100, 1000);
    const Date at = pageClock.now() + Seconds(10);
    auto reading = liveReading(at, 1e9, 5, 2e8);
    for (auto& app : reading.apps)
        if (app.name == "org.example.Editor")
            app.items.push_back({ "cc1plus", 5, 500, 100'000'000, 100'000'000, false });
    monitor->processes().takeReading(reading, at);
    settle();
    QStringList compilers;
    for (const auto* label : shown.widget()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("cc1plus")))
            compilers << label->text();
    EXPECT_EQ(compilers, QStringList { QStringLiteral("cc1plus 500%") });
}

// The first live reading stands for the ten seconds until the next one: the chart's time axis
// spans those seconds and reads them, not ten minutes past the only reading.
TEST_F(SystemWorkspaceTest, TheFirstLiveReadingSpansOneReadingsTime)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    const Date at = pageClock.now() + Seconds(10);
    showWithReading(shown, monitor->processes(), QSize(1100, 1000), liveReading(at, 1e9, 5, 2e8));
    ASSERT_NE(shown.cpuChart(), nullptr);
    const auto& drawn = shown.cpuChart()->content();
    ASSERT_TRUE(drawn.xDomain);
    const double reading = unixSeconds(at);
    EXPECT_EQ(drawn.xDomain->first, reading);
    EXPECT_EQ(drawn.xDomain->second, reading + ProcessMonitor::kReadInterval);
    ASSERT_TRUE(drawn.xTicks);
    ASSERT_FALSE(drawn.xTicks->empty());
    const auto local = Calendar::utc().local(at);
    for (const auto& [tick, text] : *drawn.xTicks) {
        EXPECT_GE(tick, reading) << text;
        EXPECT_LE(tick, reading + ProcessMonitor::kReadInterval) << text;
        // Seconds apart, the marks read with their seconds, in the reading's minute.
        EXPECT_TRUE(text.starts_with(ClockText::hourMinute(local, ClockText::HourCycle::twentyFourHour).substr(0, 2)))
            << text;
        EXPECT_EQ(std::ranges::count(text, ':'), 2) << text;
    }
}

// The CPU table's longest explanation ("Processes that started and ended between samples") wraps
// in its column and is never cut at the column's edge.
TEST_F(SystemWorkspaceTest, TheCPUTablesExplanationsReadWhole)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    showWithReading(
        shown, monitor->processes(), { 1100, 1000 }, liveReading(pageClock.now() + Seconds(10), 1e9, 5, 2e8));
    const QLabel* explanation = nullptr;
    for (const auto* label : shown.widget()->findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(CPURows::kShortLivedTop))
            explanation = label;
    ASSERT_NE(explanation, nullptr);
    const QRect needed = explanation->fontMetrics().boundingRect(
        QRect(0, 0, explanation->contentsRect().width(), 10'000), Qt::TextWordWrap, explanation->text());
    EXPECT_TRUE(explanation->wordWrap() || needed.height() <= explanation->fontMetrics().lineSpacing())
        << "one line too long for its column";
    EXPECT_LE(needed.width(), explanation->contentsRect().width());
    EXPECT_GE(explanation->contentsRect().height(), needed.height());
}

// The main window's default width leaves the page about 850 points. A busy machine's answers
// ("Command-line tools 782% · Short-lived processes 15%") are together wider on one line than the
// row of cards: the details wrap, the page never widens past its viewport, and nothing is cut.
// Narrower, down to the narrowest main window, the biggest-process column and the legends wrap.
TEST_F(SystemWorkspaceTest, TheCardsNeverWidenThePagePastItsViewport)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    auto reading = liveReading(pageClock.now() + Seconds(10), 6.5e9, 742, 2e8);
    reading.apps.front().name = "Command-line tools";
    reading.unattributedCPU = 15;
    // Its row is open, and its groups and another application have names longer than any row.
    reading.apps.front().items[0].label = "language-server --stdio --workspace /home/someone/projects/a-long-folder";
    reading.apps.front().items[1].label = "com.example.AnUncommonlyLongHelperServiceNameThatNeverEnds.Worker";
    reading.apps.back().name = "org.example.AnApplicationWithAVeryLongIdentifierIndeedForTheNameColumn";
    showWithReading(shown, monitor->processes(), { 850, 780 }, reading);
    shown.toggleExpanded("Command-line tools");
    settle();
    const auto groups = shown.widget()->findChildren<QLabel*>();
    ASSERT_TRUE(std::ranges::any_of(groups, [](const QLabel* text) {
        return text->text().startsWith(QStringLiteral("language-server"));
    })) << "the row is open";
    // Wider, narrower, a column; 600 is narrower than the page of the narrowest main window.
    for (const int width : { 760, 800, 850, 1000, 900, 1200, 700, 600 }) {
        shown.resize(width, 780);
        settle();
        QString answers;
        for (const auto* card : shown.widget()->findChildren<InsightCard*>())
            answers += card->headlineLabel()->text() + " / " + card->detailLabel()->text() + "; ";
        ASSERT_TRUE(answers.contains(QStringLiteral("Short-lived"))) << answers.toStdString();
        EXPECT_LE(shown.widget()->minimumSizeHint().width(), shown.viewport()->width())
            << width << ": " << answers.toStdString();
        EXPECT_FALSE(shown.horizontalScrollBar()->isVisible()) << width;
        // No label runs past the viewport's right edge; the long names are cut with an ellipsis.
        int cut = 0;
        for (const auto* text : shown.widget()->findChildren<QLabel*>())
            if (text->isVisible()) {
                EXPECT_LE(text->mapTo(shown.widget(), QPoint(text->width(), 0)).x(), shown.viewport()->width())
                    << width << ": " << text->text().toStdString();
                cut += text->text().endsWith(QChar(0x2026)) && !text->text().startsWith(QStringLiteral("Measuring"));
            }
        if (width <= 1000) { // 1200 has room for them
            EXPECT_GE(cut, 2) << width << ": the opened groups' long names";
        }
        // The biggest-process column wraps on a narrow page: each of its labels is as tall as its
        // lines.
        for (const auto* text : shown.widget()->findChildren<QLabel*>()) {
            if (text->wordWrap() && text->isVisible()) {
                EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                    << width << ": " << text->text().toStdString();
            }
        }
        for (auto* card : shown.widget()->findChildren<InsightCard*>()) {
            const auto* detail = card->detailLabel();
            EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()))
                << width << ": " << detail->text().toStdString();
            if (width == 1200 || width == 700) { // room for every answer on one line: none wraps
                EXPECT_GE(detail->width(), detail->fontMetrics().horizontalAdvance(detail->text()))
                    << detail->text().toStdString();
            }
            EXPECT_LE(card->mapTo(shown.widget(), QPoint(card->width(), 0)).x(), shown.viewport()->width()) << width;
        }
    }
}

TEST_F(SystemWorkspaceTest, LiveReadingsSetTheirFiguresInTheSameWidgetsAndEqualOnesRepaintNothing)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    // Tall enough that both sections are on screen (what is not, does not paint).
    shown.resize(1100, 1000);
    shown.show();
    Date at = pageClock.now();
    const auto take = [&](double editorMemory, double helperCPU, double playerMemory) {
        at += Seconds(10);
        monitor->processes().takeReading(liveReading(at, editorMemory, helperCPU, playerMemory), at);
        settle();
    };
    take(1e9, 5, 2e8);
    take(1e9, 5, 2e8);
    shown.toggleExpanded("org.example.Editor");
    settle();
    shown.verticalScrollBar()->setValue(40);
    settle();
    ASSERT_EQ(shown.verticalScrollBar()->value(), 40);
    const auto* chart = shown.cpuChart();
    ASSERT_NE(chart, nullptr);
    const int widgets = widgetCount(shown);

    // Each reading changes one figure (the editor's memory, its helpers' CPU, the player's
    // memory, which puts it above the mail), then nothing; what a page drawn afresh would show is
    // set in the widgets already there.
    const struct {
        const char* change;
        double editorMemory;
        double helperCPU;
        double playerMemory;
        std::string shows;
    } steps[] {
        { "the editor's memory", 1.5e9, 5, 2e8, SystemFormat::bytes(1.5e9) },
        { "its helpers' CPU", 1.5e9, 25, 2e8, SystemFormat::percent(25) },
        { "the player above the mail", 1.5e9, 25, 7e8, SystemFormat::bytes(7e8) },
        { "nothing", 1.5e9, 25, 7e8, SystemFormat::bytes(7e8) },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        WidgetConstructions made(&shown);
        PaintCount paints(&shown);
        take(step.editorMemory, step.helperCPU, step.playerMemory);
        EXPECT_EQ(made.count(), 0);
        EXPECT_EQ(widgetCount(shown), widgets);
        EXPECT_EQ(shown.cpuChart(), chart);
        EXPECT_EQ(shown.verticalScrollBar()->value(), 40);
        EXPECT_TRUE(showsText(shown, QString::fromStdString(step.shows)));
        EXPECT_EQ(shown.expanded(), std::set<std::string> { "org.example.Editor" });
        auto& fresh = freshPage();
        fresh.toggleExpanded("org.example.Editor");
        fresh.redraw();
        // Sections rebuilt at other times list their widgets in another order.
        auto kept = sectionTexts(shown);
        auto built = sectionTexts(fresh);
        std::ranges::sort(kept);
        std::ranges::sort(built);
        EXPECT_TRUE(kept == built);
        // The CPU chart takes the new reading's point; with equal figures nothing else repaints.
        if (std::string_view(step.change) == "nothing")
            EXPECT_EQ(paints.outside(chart), 0) << paints.names().toStdString();
        else
            EXPECT_GT(paints.outside(chart), 0);
    }
    // The row that now holds the player opens the player.
    const auto rows = shown.widget()->findChildren<QWidget*>();
    const auto found = std::ranges::find_if(
        rows, [](const QWidget* row) { return row->accessibleName() == QStringLiteral("org.example.Player"); });
    ASSERT_NE(found, rows.end());
    auto* player = *found;
    for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent click(type, QPointF(5, 5), player->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(player, &click);
    }
    settle();
    EXPECT_EQ(shown.expanded(), (std::set<std::string> { "org.example.Editor", "org.example.Player" }));
    shown.toggleExpanded("org.example.Player");
    settle();

    // A pass of the whole-machine gauges that changes none of them repaints nothing at all.
    PaintCount paints(&shown);
    WidgetConstructions made(&shown);
    shown.refresh(SystemWorkspace::kGaugeParts);
    settle();
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(paints.outside(), 0) << paints.names().toStdString();
}

// Where a card's panel is drawn along the row `y` of `image`: the first and last pixel of the
// panel's fill, which is sampled just inside its left edge.
std::pair<int, int> drawnSpan(const QImage& image, const QRect& card, int y)
{
    const QColor fill = image.pixelColor(card.left() + 4, y);
    const auto isFill = [&](int x) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue())
            <= 6;
    };
    int left = card.left() + 4;
    while (left > 0 && isFill(left - 1))
        --left;
    int right = card.left() + 4;
    while (right + 1 < image.width() && (isFill(right + 1) || right + 1 < card.right() - 4))
        ++right;
    while (!isFill(right))
        --right;
    return { left, right };
}

// The insight cards form a grid at the narrowest main window and at a wide one, light and dark: in
// a column they share their drawn left and right edges, in a row their tops; none reaches past the
// page. A column of centred cards of their own widths read as a staggered pyramid.
TEST_F(SystemWorkspaceTest, TheCardsKeepAGridInTheNarrowestAndAWideWindow)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    auto reading = liveReading(pageClock.now() + Seconds(10), 6.5e9, 742, 2e8);
    reading.unattributedCPU = 15;
    // The page beside the sidebar of an 820-point and of a 1,400-point main window.
    for (const int width : { 620, 1180 }) {
        showWithReading(shown, monitor->processes(), { width, 900 }, reading);
        const auto cards = shown.widget()->findChildren<InsightCard*>();
        ASSERT_GE(cards.size(), 2) << width;
        const bool row = width >= 760;
        for (const auto appearance : { Appearance::light, Appearance::dark }) {
            const ChartPixels::AppearanceScope scope(appearance);
            settle();
            const QImage image = ChartPixels::render(*shown.widget(), 1);
            std::vector<std::pair<int, int>> spans;
            std::vector<int> tops;
            for (const auto* card : cards) {
                const QRect area(card->mapTo(shown.widget(), QPoint()), card->size());
                spans.push_back(drawnSpan(image, area, area.center().y()));
                tops.push_back(area.top());
                EXPECT_LE(spans.back().second, shown.viewport()->width()) << width;
            }
            for (std::size_t i = 1; i < spans.size(); ++i) {
                if (row) {
                    EXPECT_EQ(tops[i], tops[0]) << width;
                    EXPECT_GT(spans[i].first, spans[i - 1].second) << width << ": side by side";
                } else {
                    EXPECT_EQ(spans[i], spans[0]) << width << " card " << i << ", appearance " << int(appearance);
                    EXPECT_GT(tops[i], tops[i - 1]) << width;
                }
            }
            if (!row) { // the column spans the page
                EXPECT_GT(spans[0].second - spans[0].first, width * 3 / 4) << width;
            }
        }
    }
}

// A process name too long for the Biggest process column is cut with "…" and keeps its share on
// its one line, on the first reading and after the next one; its whole name is the cell's tooltip.
// In the narrowest window the column narrows so the application's own name keeps its room, the
// process name stays on one line, light and dark, and the page does not scroll sideways.
TEST_F(SystemWorkspaceTest, ALongBiggestProcessNameIsCutWithAnEllipsis)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    const std::string name = "org.example.AnUncommonlyLongProcessNameWithoutAnySpaces";
    auto reading = liveReading(pageClock.now() + Seconds(10), 1e9, 5, 2e8);
    reading.apps.front().items[0].label = name;
    showWithReading(shown, monitor->processes(), { 620, 1000 }, reading);
    for (const char* share : { "40%", "41%" }) {
        const QLabel* cell = nullptr;
        for (const auto* label : shown.widget()->findChildren<QLabel*>())
            if (label->toolTip().contains(QString::fromStdString(name)))
                cell = label;
        ASSERT_NE(cell, nullptr) << share;
        const QString text = cell->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("org.example.")) && text.contains(QChar(0x2026)))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(" ") + QLatin1String(share))) << text.toStdString();
        EXPECT_LE(cell->fontMetrics().horizontalAdvance(text), cell->contentsRect().width()) << text.toStdString();
        EXPECT_EQ(cell->toolTip(), QString::fromStdString(name) + QStringLiteral(" ") + QLatin1String(share));
        EXPECT_EQ(cell->width(), 130);
        EXPECT_FALSE(shown.horizontalScrollBar()->isVisible());
        for (const auto appearance : { Appearance::light, Appearance::dark }) {
            const ChartPixels::AppearanceScope scope(appearance);
            const QImage image = ChartPixels::render(*shown.widget(), 1);
            const QRect area(cell->mapTo(shown.widget(), QPoint()), cell->size());
            const QRect drawn = ChartPixels::inkBounds(image, area, QApplication::palette().color(QPalette::Window));
            ChartPixels::keep(image.copy(area.adjusted(-300, -8, 8, 8)),
                std::string("biggest-process ") + share + (appearance == Appearance::dark ? " dark" : " light"));
            EXPECT_GT(drawn.width(), 100) << "the column's width is used";
            EXPECT_LT(drawn.height(), 1.5 * cell->fontMetrics().lineSpacing()) << "one line";
        }
        reading.time = reading.time + Seconds(10);
        reading.estimatedAt = reading.time;
        reading.apps.front().items[0].cpu = 41;
        monitor->processes().takeReading(reading, reading.time);
        settle();
    }
}

// A window taller than the page leaves its spare height below the storage section: the cards, the
// sections and the battery and storage pair stand as in a short window and nothing is drawn below
// them, in the narrow window's column and in the wide one's rows, light and dark.
TEST_F(SystemWorkspaceTest, ATallWindowLeavesItsSpareHeightBelowTheSections)
{
    setPeriods("now", "now");
    auto& shown = makePage();
    const auto reading = liveReading(pageClock.now() + Seconds(10), 6.5e9, 742, 2e8);
    for (const int width : { 620, 1180 }) {
        showWithReading(shown, monitor->processes(), { width, 700 }, reading);
        for (const auto appearance : { Appearance::light, Appearance::dark }) {
            const ChartPixels::AppearanceScope scope(appearance);
            shown.resize(width, 700);
            settle();
            // The column's own height follows the window's: what stands in it is compared.
            QWidget& column = *shown.widget()->layout()->itemAt(0)->widget();
            const auto placed = TallWindow::placements(column);
            const QImage shortPicture = ChartPixels::render(*shown.widget(), 1);
            shown.resize(width, 2600);
            settle();
            ASSERT_GT(shown.widget()->height(), shortPicture.height() + 200) << width << ": the page fills the window";
            EXPECT_EQ(TallWindow::placements(column), placed) << width;
            const QImage tall = ChartPixels::render(*shown.widget(), 1);
            ChartPixels::keep(
                tall, "system-page-tall " + std::to_string(width) + " " + std::to_string(int(appearance)));
            EXPECT_EQ(TallWindow::pixelsBelowUnlikeWindow(shortPicture, tall), 0)
                << width << ", appearance " << int(appearance);
        }
    }
}

// In the narrow 130-point column a process with a share still keeps one line: its name is cut
// before " 742%"; a short one stays whole and a text that explains a row wraps.
TEST(SystemPageBlocksText, AProcessKeepsOneLineAndAnExplanationWraps)
{
    struct Case {
        const char* text;
        const char* tail;
        bool cut;
    };
    const Case cases[] = {
        { "language-server-with-a-longer-name-and-its-options 742%", " 742%", true },
        { "language server with spaces in its name 35%", " 35%", true },
        { "node 35%", " 35%", false },
        { "Processes that started and ended between samples", "samples", false },
    };
    QWidget parent;
    for (const auto& c : cases) {
        QLabel* cell = SystemPageBlocks::cell("", 130, Qt::AlignLeft, &parent);
        cell->setWordWrap(true);
        const QString text = QString::fromUtf8(c.text);
        SystemPageBlocks::setWrappedText(*cell, text);
        const QString shown = cell->text();
        EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.tail))) << shown.toStdString();
        EXPECT_EQ(shown.contains(QChar(0x2026)), c.cut) << shown.toStdString();
        EXPECT_EQ(cell->toolTip().isEmpty(), !c.cut) << c.text;
        if (shown.endsWith(QLatin1Char('%')))
            EXPECT_LE(cell->fontMetrics().horizontalAdvance(shown), 130) << "one line: " << shown.toStdString();
        else
            EXPECT_EQ(shown, text) << "an explanation keeps its words and wraps";
    }
}

} // namespace
} // namespace tallyvane
