// The bandwidth status item and its dropdown over a real central model and bandwidth store, fed
// with interface counters and per-process rows on a manual clock, drawn offscreen.

#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/ByteFormat.h"
#include "MeterCore/AppFiles.h"
#include "Platform/Linux/InterfaceCounterReader.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthAppDirectory.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuPopover.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthRateChart.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthShareBar.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthStatusItem.h"
#include "Tallyvane/Bandwidth/tests/TrafficFeedFixture.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/TestSupport/ChannelDistance.h"
#include "Tallyvane/TestSupport/DrawnText.h"

namespace tallyvane {
namespace {

// What the event loop's next turn does for the open dropdown: the redraw the store's changes asked
// for, then the deletion of the sections it replaced.
void nextTurn()
{
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList texts(const QWidget& root, const char* name)
{
    QStringList result;
    for (const auto* label : root.findChildren<QLabel*>(QString::fromUtf8(name)))
        if (!label->isHidden())
            result << label->text();
    return result;
}

class BandwidthItemTest : public TrafficFeedTest {
protected:
    void TearDown() override
    {
        m_item.reset();
        TrafficFeedTest::TearDown();
    }
    BandwidthStatusItem& item()
    {
        if (!m_item)
            m_item = std::make_unique<BandwidthStatusItem>(BandwidthStatusItem::Services {
                .bandwidth = store(), .defaults = *m_defaults, .applications = m_directory, .clock = m_clock });
        return *m_item;
    }
    // Over the store with its caches loaded, or over `bandwidth` as it stands.
    std::unique_ptr<BandwidthMenuPopover> dropdown(StatusDropdownHooks hooks = {}, BandwidthModel* bandwidth = nullptr)
    {
        auto page = std::make_unique<BandwidthMenuPopover>(
            BandwidthMenuPopover::Services { .bandwidth = bandwidth ? *bandwidth : store(),
                .defaults = *m_defaults,
                .applications = m_directory,
                .openAppDetail =
                    [this](const AppBandwidth& app) {
                        m_opened.push_back(app.displayName);
                        m_openedRates.push_back(app.downloadBps);
                    },
                .clock = m_clock,
                .calendar = Calendar::utc(),
                .cycle = ClockText::HourCycle::twentyFourHour },
            std::move(hooks));
        page->resize(page->sizeHint());
        return page;
    }
    // The dropdown as a user sees it: shown, so it follows every publish (hidden, it waits for its
    // next showing).
    std::unique_ptr<BandwidthMenuPopover> opened(BandwidthModel* bandwidth = nullptr)
    {
        auto page = dropdown({}, bandwidth);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        return page;
    }

    BandwidthAppDirectory m_directory { [] {
        return std::vector<DesktopApplication> { { .id = "org.mozilla.Thunderbird",
            .path = {},
            .name = "Thunderbird Mail",
            .exec = "thunderbird %u",
            .startupWMClass = std::nullopt,
            .icon = "thunderbird" } };
    } };
    std::unique_ptr<BandwidthStatusItem> m_item;
    std::vector<std::string> m_opened;
    std::vector<double> m_openedRates;
};

TEST_F(BandwidthItemTest, FaceShowsTheRatesOrThePauseSignWithAThreeLineTooltip)
{
    interfaceSecond(0, 0);
    interfaceSecond(2'000'000, 500'000);
    const StatusItemContext context {
        .pixelRatio = 2, .foreground = Qt::black, .nowUnixSeconds = 0, .slot = { 22, 22 }
    };
    const auto live = item().render(context);
    EXPECT_EQ(live.toolTip.toStdString(), "Trafficor\n↓ 2.00 MB/s\n↑ 500 KB/s");
    ASSERT_FALSE(live.image.isNull());
    EXPECT_EQ(live.image.deviceIndependentSize(), QSizeF(22, 22)) << "a tray's square: the rates stacked";
    EXPECT_EQ(live.image.devicePixelRatio(), 2);
    auto panel = context;
    panel.slot = { 200, 22 };
    EXPECT_GT(item().render(panel).image.deviceIndependentSize().width(), 22) << "a wide slot: the rates in a row";
    const auto liveKey = item().renderKey(context);

    auto settings = model().state().settings;
    settings.bandwidth.collect = false;
    model().setSettings(settings);
    const auto paused = item().render(context);
    EXPECT_NE(item().renderKey(context), liveKey);
    EXPECT_EQ(paused.toolTip.toStdString(), "Trafficor\n↓ 0 B/s\n↑ 0 B/s");
    // In bits the tooltip counts megabits from 1,000,000 bit/s on, kilobits below.
    settings.bandwidth.collect = true;
    settings.bitsPerSecond = true;
    model().setSettings(settings);
    EXPECT_EQ(item().render(context).toolTip.toStdString(), "Trafficor\n↓ 16.0 Mb/s\n↑ 4.0 Mb/s");
    interfaceSecond(124'000, 125);
    EXPECT_EQ(item().render(context).toolTip.toStdString(), "Trafficor\n↓ 992 Kb/s\n↑ 1 Kb/s");
    EXPECT_EQ(paused.image.deviceIndependentSize(), QSizeF(22, 22));
    // "Ⅱ": ink in the middle column, none at the edges.
    const auto image = paused.image;
    int middle = 0, edge = 0;
    for (int y = 0; y < image.height(); ++y) {
        middle += qAlpha(image.pixel(image.width() / 2 - 3, y)) + qAlpha(image.pixel(image.width() / 2 + 3, y));
        edge += qAlpha(image.pixel(0, y)) + qAlpha(image.pixel(image.width() - 1, y));
    }
    EXPECT_GT(middle, 0);
    EXPECT_EQ(edge, 0);
}

TEST_F(BandwidthItemTest, KeyFollowsTheRatesAndTheDisplaySettings)
{
    interfaceSecond(0, 0);
    interfaceSecond(1000, 1000);
    const StatusItemContext context;
    const auto first = item().renderKey(context);
    EXPECT_EQ(item().renderKey(context), first);
    interfaceSecond(5000, 1000);
    const auto second = item().renderKey(context);
    EXPECT_NE(second, first);
    auto settings = store().settings();
    settings.showIcon = !settings.showIcon;
    store().setSettings(settings);
    const auto third = item().renderKey(context);
    EXPECT_NE(third, second);
    EXPECT_EQ(item().renderKey(context), third) << "nothing new, nothing to draw";

    const auto tip = item().toolTip();
    auto central = model().state().settings;
    central.bitsPerSecond = !central.bitsPerSecond;
    model().setSettings(central);
    ASSERT_NE(item().toolTip(), tip);
    EXPECT_NE(item().renderKey(context), third) << "the tooltip's rates in bits";
}

TEST_F(BandwidthItemTest, DropdownListsMergedAppsAndFollowsEveryPublish)
{
    interfaceSecond(0, 0);
    interfaceSecond(3000, 1000);
    publishApps({ { "curl", 4000 }, { "launchd", 100 }, { "thunderbird", 2000 }, { "configd", 300 } },
        { "launchd", "configd" });
    auto page = opened();
    ASSERT_EQ(page->rows().size(), 3u);
    EXPECT_EQ(texts(*page, "appName"), (QStringList { "curl", "thunderbird", "System" }));
    EXPECT_EQ(texts(*page, "appDown").front(), "4.00 KB/s");
    EXPECT_EQ(texts(*page, "appUp").front(), "↑ 1.00 KB/s");
    EXPECT_EQ(texts(*page, "downloadRate"), QStringList { "3.00" });
    EXPECT_EQ(texts(*page, "connectionLabel"), QStringList { "Connected" })
        << "no connection is listed, yet bytes flow";
    EXPECT_EQ(texts(*page, "speedTestState"), QStringList { "Not run yet" });

    // A click opens the first record of the row.
    auto rows = page->findChildren<QPushButton*>(QStringLiteral("appRow"));
    ASSERT_EQ(rows.size(), 3);
    rows[2]->click();
    EXPECT_EQ(m_opened, std::vector<std::string> { "launchd" });

    // Every publish reaches the tiles, the list and the status row.
    interfaceSecond(7000, 1000);
    store().setNetworkConnections(
        { { .id = "wlan0", .type = "Wi-Fi", .name = "Café <i>", .localIP = {}, .signal = {}, .symbolName = "wifi" } });
    nextTurn();
    EXPECT_EQ(texts(*page, "downloadRate"), QStringList { "7.00" });
    EXPECT_EQ(texts(*page, "downloadTotal"), QStringList { "10 KB in 24 h" });
    EXPECT_EQ(texts(*page, "connectionLabel"), QStringList { "Café <i>" });

    // Outside text stays plain text.
    publishApps({ { "<b>evil</b>", 9000 } });
    nextTurn();
    const auto names = page->findChildren<QLabel*>(QStringLiteral("appName"));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(names[0]->text(), "<b>evil</b>");
}

// Kept hidden between openings, the dropdown redraws nothing as readings come, and shows the
// latest as it opens again.
TEST_F(BandwidthItemTest, AHiddenDropdownTakesTheReadingsMadeMeanwhileAsItIsShown)
{
    interfaceSecond(0, 0);
    interfaceSecond(3000, 1000);
    auto page = opened();
    ASSERT_EQ(texts(*page, "downloadRate"), QStringList { "3.00" });
    page->hide();
    interfaceSecond(7000, 1000);
    nextTurn();
    EXPECT_EQ(texts(*page, "downloadRate"), QStringList { "3.00" }) << "redrawn while hidden";
    page->show();
    EXPECT_EQ(texts(*page, "downloadRate"), QStringList { "7.00" });
}

// Each process is the system's or not by its own unit: a user's download and a system service of
// the same name are two rows, whichever the pass lists last, grouped or not, live and over the day.
TEST_F(BandwidthItemTest, ProcessesOfOneNameAreTheSystemsOrNotEachByItsOwnUnit)
{
    const auto python = [](std::int64_t pid, double rate, const char* cgroup) {
        ProcessTraffic row { "python3.11", pid };
        row.download = rate;
        row.receivedInInterval = std::uint64_t(rate);
        row.origin.cgroup = cgroup;
        return row;
    };
    const auto user = python(100, 5'000'000, "/user.slice/user-1000.slice/session-2.scope");
    const auto service = python(200, 2'000, "/system.slice/backup.service");
    for (const bool serviceLast : { true, false }) {
        for (const bool grouped : { true, false }) {
            for (const char* range : { "live", "24h" }) {
                SCOPED_TRACE(fmt::format("service last {}, grouped {}, {}", serviceLast, grouped, range));
                m_defaults->set("groupApps", { grouped });
                m_defaults->set(BandwidthMenuPopover::kAppsKey, { std::string(range) });
                store().updateApps(serviceLast ? std::vector { user, service } : std::vector { service, user });
                auto page = dropdown();
                EXPECT_EQ(texts(*page, "appName"), (QStringList { "python3.11", "System" }));
                ASSERT_EQ(page->rows().size(), 2u);
                EXPECT_EQ(page->rows()[0].icon, "python3.11");
                EXPECT_EQ(page->rows()[1].icon, BandwidthMenu::fileManagerOwner);
                if (std::string_view(range) == "live") {
                    EXPECT_EQ(texts(*page, "appDown"), (QStringList { "5.00 MB/s", "2.00 KB/s" }));
                }
            }
        }
    }
}

TEST_F(BandwidthItemTest, NewFiguresOfTheSameAppsChangeTheRowsInPlace)
{
    publishApps({ { "curl", 4000 }, { "wget", 1000 } });
    auto page = opened();
    const auto rows = page->findChildren<QPushButton*>(QStringLiteral("appRow"));
    ASSERT_EQ(rows.size(), 2);
    const auto bars = [&] {
        std::vector<std::pair<double, double>> result;
        for (const auto* bar : page->findChildren<BandwidthShareBar*>())
            result.push_back(bar->widths());
        return result;
    };
    EXPECT_EQ(bars(), (std::vector<std::pair<double, double>> { { 40, 10 }, { 10, 2.5 } }));

    publishApps({ { "curl", 2000 }, { "wget", 2000 } });
    nextTurn();
    EXPECT_EQ(page->findChildren<QPushButton*>(QStringLiteral("appRow")), rows);
    EXPECT_EQ(texts(*page, "appDown"), (QStringList { "2.00 KB/s", "2.00 KB/s" }));
    EXPECT_EQ(texts(*page, "appUp"), (QStringList { "↑ 500 B/s", "↑ 500 B/s" }));
    EXPECT_EQ(bars(), (std::vector<std::pair<double, double>> { { 40, 10 }, { 40, 10 } }));
    // A click opens the record as it is now, not as it was when the row was built.
    rows[1]->click();
    EXPECT_EQ(m_opened, std::vector<std::string> { "wget" });
    EXPECT_EQ(m_openedRates, std::vector<double> { 2000 });

    // A new order of the same apps moves their rows.
    publishApps({ { "wget", 9000 }, { "curl", 100 } });
    nextTurn();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->findChildren<QPushButton*>(QStringLiteral("appRow")), (QList { rows[1], rows[0] }));
    EXPECT_EQ(texts(*page, "appName"), (QStringList { "wget", "curl" }));
    EXPECT_EQ(texts(*page, "appDown"), (QStringList { "9.00 KB/s", "100 B/s" }));
    page->findChildren<QPushButton*>(QStringLiteral("appRow")).at(0)->click();
    EXPECT_EQ(m_opened.back(), "wget");
    EXPECT_EQ(m_openedRates.back(), 9000);
}

// While collecting, every publish brings new rates and often a new order of the same apps: the
// dropdown keeps its widgets and shows what a fresh one shows.
TEST_F(BandwidthItemTest, ManyPublishesKeepTheDropdownsWidgets)
{
    const std::vector<std::string> names { "curl", "wget", "rsync", "git" };
    const auto publish = [&](int pass) { collectingPass(names, pass); };
    publish(0);
    auto page = dropdown();
    page->show();
    QApplication::processEvents();
    // The first redraw replaced the empty sections the page starts with.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto widgets = page->findChildren<QWidget*>().size();
    const auto rowsBefore = page->findChildren<QPushButton*>(QStringLiteral("appRow"));
    ASSERT_EQ(rowsBefore.size(), qsizetype(names.size()));
    QStringList orders;
    for (int pass = 1; pass <= 100; ++pass) {
        publish(pass);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        orders << texts(*page, "appName").join(',');
    }
    orders.removeDuplicates();
    EXPECT_GT(orders.size(), 1) << "the order never changed";
    EXPECT_EQ(page->findChildren<QWidget*>().size(), widgets);
    const auto rowsAfter = page->findChildren<QPushButton*>(QStringLiteral("appRow"));
    EXPECT_EQ(QSet(rowsAfter.begin(), rowsAfter.end()), QSet(rowsBefore.begin(), rowsBefore.end()));
    const auto fresh = dropdown();
    for (const char* part : { "appName", "appDown", "appUp", "downloadRate", "uploadRate" })
        EXPECT_EQ(texts(*page, part), texts(*fresh, part)) << part;
}

TEST_F(BandwidthItemTest, ExpandingAndSwitchingTheListAskForARefit)
{
    publishApps({ { "a1", 60 }, { "a2", 50 }, { "a3", 40 }, { "a4", 30 }, { "a5", 20 }, { "a6", 10 } });
    int resized = 0;
    auto page = dropdown({ .close = {}, .onResize = [&] { ++resized; }, .openWindow = {} });
    EXPECT_EQ(texts(*page, "appName").size(), 5);
    auto* more = page->findChild<QPushButton*>(QStringLiteral("moreApps"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "Show more apps");
    more->click();
    nextTurn();
    EXPECT_EQ(texts(*page, "appName").size(), 6);
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("moreApps"))->text(), "Show fewer");
    EXPECT_EQ(resized, 1);

    // The chart's range does not refit; the list's range does, once.
    auto segments = [&](const char* name) { return page->findChild<MenuSegments*>(QString::fromUtf8(name)); };
    segments("rangePicker")->group()->buttons().at(1)->click();
    EXPECT_EQ(m_defaults->text(BandwidthMenuPopover::kRangeKey), "24h");
    EXPECT_EQ(resized, 1);
    segments("appsPicker")->group()->buttons().at(1)->click();
    EXPECT_EQ(m_defaults->text(BandwidthMenuPopover::kAppsKey), "24h");
    EXPECT_EQ(resized, 2);
    nextTurn();
    EXPECT_TRUE(page->moreApps()); // switching the range keeps the expansion
    EXPECT_EQ(page->rows().size(), 6u); // the day's buckets hold the same six
}

// An open dropdown refits to its page when the list fills or grows: the fresh list counts in the
// size it measures, not only on the layout's next turn.
TEST_F(BandwidthItemTest, TheOpenDropdownFitsTheListItShows)
{
    StatusDropdown shell;
    auto page = dropdown({ .close = {},
        .onResize = [&shell] { QTimer::singleShot(0, &shell, [&shell] { shell.refit(); }); },
        .openWindow = {} });
    auto* shown = page.get();
    shell.setContent(page.release());
    shell.place(QRect(900, 0, 24, 24), QPoint(910, 10));
    shell.show();
    nextTurn();
    // Each step runs the event loop's turn in which the refit asked for happens.
    const auto settle = [] {
        nextTurn();
        QApplication::processEvents();
    };
    publishApps({ { "a1", 60 }, { "a2", 50 }, { "a3", 40 }, { "a4", 30 }, { "a5", 20 }, { "a6", 10 } });
    settle();
    ASSERT_EQ(texts(*shown, "appName").size(), 5);
    EXPECT_EQ(shell.height(), shown->sizeHint().height() + 2 * shell.frameWidth()) << "filled";
    for (const char* text : { "Show fewer", "Show more apps" }) {
        shown->findChild<QPushButton*>(QStringLiteral("moreApps"))->click();
        settle();
        EXPECT_EQ(shown->findChild<QPushButton*>(QStringLiteral("moreApps"))->text(), text);
        EXPECT_EQ(shell.height(), shown->sizeHint().height() + 2 * shell.frameWidth()) << text;
    }
}

// A failed internet check is "Offline", whatever local traffic flows.
TEST_F(BandwidthItemTest, AFailedCheckIsOfflineWhileBytesFlow)
{
    interfaceSecond(0, 0);
    interfaceSecond(0, 0);
    store().setInternetAvailable(false);
    auto page = dropdown();
    EXPECT_EQ(texts(*page, "statusChip"), QStringList { "Offline" });
    EXPECT_EQ(store().statusText(), "Internet down");

    interfaceSecond(2'400'000, 20'000);
    nextTurn();
    EXPECT_GT(store().currentDownloadRate(), 0);
    EXPECT_EQ(texts(*page, "statusChip"), QStringList { "Offline" });
    EXPECT_EQ(store().statusText(), "Internet down");
}

// A download paced by its reader reaches the interface in bursts: the counters below were recorded
// beside a steady 2.2 MB/s download, at the sampling loop's ticks, which land a little before or
// after each 3 s step. Every other window holds almost nothing. Read through the kernel's table,
// the shown rate (the tooltip's and the dropdown's) is the mean of the latest sample and the one a
// step before it, late or not, and so never falls to the few bytes of an empty window.
TEST_F(BandwidthItemTest, BurstyCountersShowTheMeanOfTheLatestTwoSamples)
{
    namespace fs = std::filesystem;
    const auto proc = root() / "proc-net";
    const auto sys = root() / "sys-class-net";
    fs::create_directories(proc);
    fs::create_directories(sys / "eth0" / "device");
    std::ofstream(sys / "eth0" / "flags") << "0x1003\n";
    std::uint64_t received = 7'000'000'000;
    std::uint64_t sent = 90'000'000;
    // Rewritten in place: the reader keeps the table open and reads it again from its start.
    const auto writeTable = [&] {
        std::ofstream(proc / "dev")
            << "Inter-|   Receive                                                |  Transmit\n"
               " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo "
               "colls carrier compressed\n"
            << fmt::format("  eth0: {} 900 0 0 0 0 0 0 {} 700 0 0 0 0 0 0\n", received, sent);
    };
    writeTable();
    m_interfaceCounters = std::make_shared<InterfaceCounterReader>(proc / "dev", sys);
    m_defaults->set("rateSmoothingSeconds", { 3.0 });
    model().trafficPass();
    auto page = opened();

    struct Window {
        double seconds;
        std::uint64_t received;
        std::uint64_t sent;
    };
    const std::vector<Window> recorded { { 2.987, 8'119'440, 5'250 }, { 3.174, 10'682'482, 5'730 }, { 2.829, 132, 132 },
        { 3.000, 10'646'062, 6'514 }, { 3.011, 2'211'824, 15'906 }, { 3.054, 13'477'468, 4'290 }, { 2.943, 132, 132 },
        { 3.035, 10'663'766, 5'160 }, { 2.953, 66, 66 }, { 3.061, 10'432'586, 8'118 }, { 2.938, 16'628'472, 9'468 },
        { 3.009, 9'871'640, 1'254 }, { 2.991, 378'158, 276 }, { 3.059, 10'448'822, 2'310 }, { 2.941, 132, 132 },
        { 3.005, 10'083'688, 4'026 }, { 2.994, 10'606'728, 2'034 }, { 3.186, 198, 132 }, { 2.814, 10'163'028, 2'694 },
        { 3.026, 132, 132 } };
    double previous = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const auto& window = recorded[i];
        received += window.received;
        sent += window.sent;
        writeTable();
        m_clock.advance(Seconds(window.seconds));
        model().trafficPass();
        nextTurn();
        const double rate = double(window.received) / window.seconds;
        const double shown = i == 0 ? rate : (rate + previous) / 2;
        previous = rate;
        const auto line = item().toolTip().substr(item().toolTip().find('\n') + 1);
        EXPECT_EQ(line.substr(0, line.find('\n')), "\u2193 " + model().rateText(shown)) << "window " << i;
        const auto figure
            = ByteFormat::speedParts(store().settings().units, store().settings().unitScale, false, shown);
        EXPECT_EQ(texts(*page, "downloadRate"), QStringList { QString::fromStdString(figure.number) })
            << "window " << i;
        if (i > 0) {
            EXPECT_GT(store().currentDownloadRate(), 1'000'000) << "window " << i << " of a 2.2 MB/s download";
        }
    }
}

// On screen, the dropdown has every reading brought to it as it is taken.
TEST_F(BandwidthItemTest, AShownDropdownWatchesTheLiveRates)
{
    auto page = dropdown();
    const auto& watches = *model().liveRateWatches();
    EXPECT_EQ(watches.load(), 0);
    page->show();
    EXPECT_EQ(watches.load(), 1);
    page->hide();
    EXPECT_EQ(watches.load(), 0);
    page->show();
    page.reset();
    EXPECT_EQ(watches.load(), 0) << "a dropdown closed by its end";
}

TEST_F(BandwidthItemTest, EmptyListsSayWhy)
{
    m_defaults->set(BandwidthMenuPopover::kAppsKey, { std::string("live") });
    auto page = dropdown();
    EXPECT_EQ(texts(*page, "emptyList"), QStringList { "No app traffic right now" });
    m_defaults->set(BandwidthMenuPopover::kAppsKey, { std::string("anything") });
    page->refresh();
    nextTurn();
    EXPECT_EQ(texts(*page, "emptyList"), QStringList { "No app traffic in the last 24 h" });
}

// The last day's totals and apps come from the stored history, as the page and the overview read
// it: until its load is in, the dropdown says so instead of showing this run's part as the day.
TEST_F(BandwidthItemTest, TheLastDayWaitsForTheStoredHistoryAndSaysWhatItSums)
{
    const Date now = m_clock.now();
    const auto onMinute = [](Date instant) { return dateFromUnixSeconds(std::floor(unixSeconds(instant) / 60) * 60); };
    const auto minute = [&](double hoursAgo, double down, double up) {
        return TrafficBucket { onMinute(now - Seconds(hoursAgo * 3'600)), 60, down, up, 60 };
    };
    // Older than a day, then three minutes of the last day; the samples' history holds none of it.
    const TrafficArchive archive({ minute(25, 9'000'000, 9'000'000), minute(23, 2'000'000, 1'000'000),
                                     minute(10, 2'000'000, 1'000'000), minute(1, 2'000'000, 1'000'000) },
        now - Seconds(3'600));
    std::filesystem::create_directories(cache());
    AppFiles::writeBytes(nlohmann::json(archive).dump(), cache() / BandwidthModel::kArchiveFile);
    const ActivityBucket curl { onMinute(now - Seconds(7'200)), "7:curl", "curl", 7, 2'400'000, 1'000 };
    AppFiles::writeBytes(nlohmann::json::array({ curl }).dump(), cache() / BandwidthModel::kBucketsFile);

    m_defaults->set(BandwidthMenuPopover::kAppsKey, { std::string("24h") });
    auto& started = startedStore();
    auto page = opened(&started);
    ASSERT_FALSE(started.loaded());
    EXPECT_EQ(texts(*page, "downloadTotal"), QStringList { "Loading history\u2026" });
    EXPECT_EQ(texts(*page, "emptyList"), QStringList { "Loading history\u2026" });

    started.finishLoading();
    nextTurn();
    EXPECT_EQ(texts(*page, "downloadTotal"), QStringList { "6 MB in 24 h" });
    EXPECT_EQ(texts(*page, "uploadTotal"), QStringList { "3 MB in 24 h" });
    EXPECT_EQ(texts(*page, "appName"), QStringList { "curl" });
    EXPECT_EQ(started.downloadedLast24Hours(), 6'000'000) << "the archive's sum, as the overview reads the same span";
    EXPECT_EQ(started.uploadedLast24Hours(), 3'000'000);
    EXPECT_EQ(started.last24HourTotals(),
        (BandwidthModel::DayTotals { started.downloadedLast24Hours(), started.uploadedLast24Hours() }));
}

TEST_F(BandwidthItemTest, ChartCaptionNamesThePeakOrTheInspectedPoint)
{
    auto page = opened();
    EXPECT_EQ(page->chart()->caption().left, "Waiting for traffic readings");
    interfaceSecond(0, 0);
    interfaceSecond(1000, 0);
    interfaceSecond(8000, 2000);
    interfaceSecond(8000, 0);
    nextTurn();
    const auto caption = page->chart()->caption();
    EXPECT_EQ(caption.right, "last 10 min");
    ASSERT_EQ(page->chart()->points().size(), 3u);
    const auto peakTime = page->chart()->points()[1].time;
    const auto peakClock = ClockText::hourMinute(Calendar::utc().local(peakTime), ClockText::HourCycle::twentyFourHour);
    EXPECT_EQ(caption.left, "Peak ↓ 8.00 KB/s at " + peakClock);

    page->chart()->resize(300, page->chart()->height());
    const auto moveTo = [&](QPointF point) {
        QMouseEvent move(QEvent::MouseMove, point, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page->chart(), &move);
    };
    moveTo({ 299, 10 });
    EXPECT_EQ(page->chart()->inspected(), 2u);
    const auto inspected = page->chart()->caption();
    EXPECT_EQ(inspected.down, "↓ 8.00 KB/s");
    EXPECT_EQ(inspected.up, "↑ 0 B/s");
    EXPECT_EQ(inspected.left.size(), 8u); // hh:mm:ss in the 10-minute range

    // Over the caption, or after leaving, nothing is inspected and the peak is named again.
    moveTo({ 150, BandwidthMenu::kChartHeight + 3 });
    EXPECT_EQ(page->chart()->inspected(), std::nullopt);
    moveTo({ 150, 10 });
    EXPECT_EQ(page->chart()->inspected(), 1u);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page->chart(), &leave);
    EXPECT_EQ(page->chart()->inspected(), std::nullopt);
    EXPECT_EQ(page->chart()->caption(), caption);
}

// The dropdown drawn into an image at its real width, light and then dark.
class DrawnDropdownTest : public BandwidthItemTest {
protected:
    void TearDown() override
    {
        QApplication::setPalette(m_original);
        BandwidthItemTest::TearDown();
    }
    static QPalette darkPalette()
    {
        QPalette dark(QColor(50, 50, 50), QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
        dark.setColor(QPalette::Text, QColor(235, 235, 235));
        return dark;
    }
    // Each appearance in turn, with the dropdown made under it.
    template <class Check> void inBothAppearances(Check check)
    {
        for (const bool dark : { false, true }) {
            SCOPED_TRACE(dark ? "dark" : "light");
            QApplication::setPalette(dark ? darkPalette() : m_original);
            auto page = dropdown();
            const int height
                = page->hasHeightForWidth() ? page->heightForWidth(MenuDropdown::width) : page->sizeHint().height();
            page->resize(MenuDropdown::width, height);
            page->show();
            QApplication::processEvents();
            QImage image(page->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(page->palette().color(QPalette::Window));
            page->render(&image);
            ChartPixels::keep(image,
                std::string("bandwidth-dropdown ") + ::testing::UnitTest::GetInstance()->current_test_info()->name()
                    + (dark ? " dark" : " light"));
            check(*page, image);
        }
    }
    // Device pixels of `area` (in the page's points) within `tolerance` of `colour`, or beyond it.
    static int pixelsNear(const QImage& image, const QRect& area, const QColor& colour, bool beyond = false)
    {
        int count = 0;
        const QRect pixels(area.topLeft() * 2, area.size() * 2);
        for (int y = std::max(0, pixels.top()); y <= std::min(image.height() - 1, pixels.bottom()); ++y)
            for (int x = std::max(0, pixels.left()); x <= std::min(image.width() - 1, pixels.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int distance = std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue());
                count += beyond ? distance > 90 : distance < 60;
            }
        return count;
    }
    // Pixels of text or marks: far from the background.
    static int inkPixels(const QImage& image, const QRect& area, const QColor& background)
    {
        return pixelsNear(image, area, background, true);
    }
    QPalette m_original = QApplication::palette();
};

// The last speed test's time is one caption line at the dropdown's width: where the row is too
// narrow for "Mbps · 3 hours ago" it is cut with "…" (never cut bare at the label's edge, which
// would read "Mbps · 3 hours", a duration), and the whole text is the label's tooltip.
TEST_F(DrawnDropdownTest, TheSpeedTestRowShowsTheTimeOnOneLine)
{
    SpeedTestResult result;
    result.id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    result.timestamp = m_clock.now() - Seconds(3 * 3'600 + 120);
    result.downloadMbps = 120.4;
    result.uploadMbps = 35.6;
    std::filesystem::create_directories(cache());
    std::ofstream(cache() / BandwidthModel::kSpeedTestsFile) << nlohmann::json(std::vector { result }).dump();
    inBothAppearances([](QWidget& page, const QImage& image) {
        EXPECT_EQ(texts(page, "speedTestFigures"), QStringList { "120\u2193 36\u2191" });
        auto* detail = page.findChild<ElidedLabel*>(QStringLiteral("speedTestState"));
        ASSERT_TRUE(detail);
        const QString whole = QStringLiteral("Mbps \u00b7 3 hours ago");
        EXPECT_EQ(detail->fullText(), whole);
        EXPECT_TRUE(detail->toolTip().contains(whole)) << detail->toolTip().toStdString();
        EXPECT_TRUE(detail->text() == whole || detail->text().endsWith(QChar(0x2026))) << detail->text().toStdString();
        EXPECT_FALSE(detail->wordWrap());
        EXPECT_LT(detail->height(), 2 * detail->fontMetrics().lineSpacing()) << "one line";
        EXPECT_LE(detail->fontMetrics().horizontalAdvance(detail->text()), detail->contentsRect().width());
        // Drawn: ink on one line, clear of the label's right edge.
        const QRect area(detail->mapTo(&page, QPoint(0, 0)), detail->size());
        const QColor background = page.palette().color(QPalette::Window);
        EXPECT_GT(inkPixels(image, area, background), 40);
        EXPECT_EQ(inkPixels(image, QRect(area.right() - 1, area.top(), 2, area.height()), background), 0);
        auto* run = page.findChild<QPushButton*>(QStringLiteral("runSpeedTest"));
        ASSERT_TRUE(run);
        EXPECT_LE(run->mapTo(&page, QPoint(run->width(), 0)).x(), page.width()) << "Run stays whole";
    });
}

// Each rate tile's figure, 24 points in a 13-point body, and its caption-sized unit stand on one
// text baseline: the flat foot of the unit's first letter ends on the pixel row where the figure ends.
TEST_F(DrawnDropdownTest, TheRateAndItsUnitShareABaseline)
{
    inBothAppearances([](QWidget& page, const QImage& image) {
        const QColor background = page.palette().color(QPalette::Window);
        const auto numbers = page.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^(download|upload)Rate$")));
        const auto units = page.findChildren<QLabel*>(QStringLiteral("rateUnit"));
        ASSERT_EQ(numbers.size(), 2);
        ASSERT_EQ(units.size(), 2);
        for (int tile = 0; tile < 2; ++tile) {
            const QLabel& number = *numbers[tile];
            const QLabel& unit = *units[tile];
            ASSERT_EQ(number.text(), QStringLiteral("0"));
            ASSERT_EQ(unit.text(), QStringLiteral("B/s"));
            const auto figure = DrawnText::inkRows(image, 2, page, number, 1, background);
            const auto letter = DrawnText::inkRows(image, 2, page, unit, 1, background);
            ASSERT_GE(figure.first, 0);
            ASSERT_GE(letter.first, 0);
            EXPECT_LE(std::abs(figure.second - letter.second), 1)
                << "feet at " << figure.second << " and " << letter.second << " (device pixels)";
            EXPECT_NEAR(figure.second - figure.first + 1, DrawnText::capHeight(24, 2), 3);
        }
    });
}

// A process name longer than its room ends in "…" where it is cut, not in half a letter, and the
// row's tooltip reads it whole.
TEST_F(DrawnDropdownTest, ALongAppNameEndsInAnEllipsis)
{
    const QString longName = QStringLiteral("org.example.VeryLongDownloaderProcessNam"); // 40 characters
    ASSERT_EQ(longName.size(), 40);
    interfaceSecond(0, 0);
    interfaceSecond(3000, 1000);
    publishApps({ { longName.toStdString(), 2'000'000 } });
    inBothAppearances([&](BandwidthMenuPopover& page, const QImage& image) {
        const bool dark = page.palette().color(QPalette::Window).lightness() < 128;
        ChartPixels::keep(image, std::string("dropdown-long-name ") + (dark ? "dark" : "light"));
        auto* name = page.findChild<QLabel*>(QStringLiteral("appName"));
        ASSERT_TRUE(name);
        ASSERT_TRUE(name->text().endsWith(QStringLiteral("…"))) << name->text().toStdString();
        EXPECT_TRUE(longName.startsWith(name->text().chopped(1))) << name->text().toStdString();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
        auto* row = page.findChild<QPushButton*>(QStringLiteral("appRow"));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->toolTip(), longName);

        // Drawn: the last inked stretch of the label is the three dots on the baseline, low and
        // short, where a letter cut at the edge would stand as tall as the text.
        const QRect area(name->mapTo(&page, QPoint(0, 0)) * 2, name->size() * 2);
        const QColor background = page.palette().color(QPalette::Window);
        const QRect ink = ChartPixels::inkBounds(image, area, background, 60);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LE(ink.right(), area.right());
        const int dots = int(name->fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2 * 0.6);
        const QRect last = ChartPixels::inkBounds(
            image, QRect(ink.right() - dots, area.top(), dots + 1, area.height()), background, 60);
        ASSERT_FALSE(last.isEmpty());
        EXPECT_LT(last.height(), ink.height() / 3)
            << "the end of the name stands " << last.height() << " of " << ink.height() << " device pixels tall";
        EXPECT_GE(last.bottom(), ink.bottom() - ink.height() / 3) << "the dots sit on the baseline";
    });
}

// The 24-hour chart while one 15-minute bucket holds data: the bucket sits on the left edge with
// no neighbour to join, so no level runs across the chart; the caption names it as the peak. Its
// area from the baseline to its level and back has no width, and its line is a single vertex: the
// point leaves no mark of its own, also not in the columns at x = 0 to 2 where it stands.
TEST_F(DrawnDropdownTest, TheDayChartPlacesItsOnlyBucketOnTheLeftEdge)
{
    m_defaults->set(BandwidthMenuPopover::kRangeKey, { std::string("24h") });
    interfaceSecond(0, 0);
    for (int second = 0; second < 5; ++second)
        interfaceSecond(2'000'000, 400'000);
    inBothAppearances([](BandwidthMenuPopover& page, const QImage& image) {
        auto* chart = page.chart();
        ASSERT_TRUE(chart);
        ChartPixels::keep(image,
            std::string("dropdown-one-bucket ")
                + (page.palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light"));
        const auto shape = BandwidthMenu::geometry(chart->points(), chart->width());
        ASSERT_EQ(shape.x.size(), 1u);
        EXPECT_EQ(shape.x[0], 0);
        EXPECT_TRUE(chart->caption().left.starts_with("Peak ↓ 2.00 MB/s at ")) << chart->caption().left;
        // At the point's own columns (x = 0 to 2) and right of them, above and below the
        // baseline's row: the chart's faint backdrop only.
        const int base = int(shape.base);
        const QColor background = page.palette().color(QPalette::Window);
        for (const auto& [left, width] : { std::pair(0, 3), std::pair(3, chart->width() - 3) }) {
            const QPoint origin = chart->mapTo(&page, QPoint(left, 0));
            const QRect above(origin, QSize(width, base - 1));
            const QRect below(origin + QPoint(0, base + 2), QSize(width, int(BandwidthMenu::kChartHeight) - base - 2));
            for (const QRect& side : { above, below }) {
                EXPECT_EQ(pixelsNear(image, side, MeterChartStyle::blue().resolve()), 0) << "from x = " << left;
                EXPECT_EQ(pixelsNear(image, side, MeterChartStyle::teal().resolve()), 0) << "from x = " << left;
                EXPECT_EQ(inkPixels(image, side, background), 0) << "from x = " << left;
            }
        }
    });
}

// The download line is one stroke with round joins: a spike between two quiet readings, rising and
// falling at 45 degrees, is capped by the join's half-width (0.65 points) above its point, where
// square-capped pieces would stand 0.92 points above it. Drawn at 4x, light and dark.
TEST(BandwidthRateChartPixels, ASpikeEndsInARoundJoin)
{
    const Date start = dateFromUnixSeconds(1'765'600'000);
    const std::vector<BandwidthMenu::Point> points { { start, 0, 0 }, { start + Seconds(10), 4e6, 0 },
        { start + Seconds(20), 0, 0 } };
    const double rise = 0.6 * BandwidthMenu::kChartHeight - 4;
    const double ratio = 4;
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        BandwidthRateChart chart(Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        chart.setContent(points, true, {});
        chart.resize(int(2 * rise), chart.height());
        const auto shape = BandwidthMenu::geometry(points, chart.width());
        ASSERT_DOUBLE_EQ(shape.down[1], 4);
        const QImage image = ChartPixels::render(chart, ratio);
        ChartPixels::keep(
            image, std::string("rate-chart-spike ") + (appearance == Appearance::dark ? "dark" : "light"));
        const QColor paper = QApplication::palette().color(QPalette::Window);
        const int spike = int(std::lround(shape.x[1] * ratio));
        // Device rows wholly above the point less the half-width.
        const int clear = int(std::floor((shape.down[1] - 0.65) * ratio));
        const QRect above(spike - 12, 0, 24, clear);
        EXPECT_TRUE(ChartPixels::inkBounds(image, above, paper, 12).isEmpty())
            << "ink above the spike's join: " << ChartPixels::inkBounds(image, above, paper, 12).top();
        const QRect line(spike - 12, clear, 24, int(2 * ratio));
        EXPECT_FALSE(ChartPixels::inkBounds(image, line, paper, 12).isEmpty()) << "the spike is drawn";
    }
}

// Pointing at the chart's last reading puts the rates at the caption's right end: the upload figure
// is drawn whole there, its ink as much as the same text drawn on its own, and the widget's last
// column stays bare (a figure running past the edge would be cut there, "↑ 206 B/").
TEST(BandwidthRateChartPixels, TheInspectedRatesEndWholeInsideTheChart)
{
    const Date start = dateFromUnixSeconds(1'765'600'000);
    const std::vector<BandwidthMenu::Point> points { { start, 180, 150 }, { start + Seconds(10), 195, 170 },
        { start + Seconds(20), 210, 206 } };
    const auto rateText = [](double value) { return fmt::format("{:.0f} B/s", value); };
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        BandwidthRateChart chart(Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        chart.setContent(points, true, rateText);
        chart.resize(chart.sizeHint());
        const QPointF edge(chart.width() - 1, 10);
        QMouseEvent move(QEvent::MouseMove, edge, edge, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        ASSERT_EQ(chart.inspected(), 2u);
        const auto caption = chart.caption();
        ASSERT_EQ(caption.up, "↑ 206 B/s");
        const QImage image = ChartPixels::render(chart, look.ratio);
        ChartPixels::keep(image, "rate-chart-inspected-edge " + look.name());
        const QColor paper = QApplication::palette().color(QPalette::Window);
        const int captionTop = int(std::ceil(BandwidthMenu::kChartHeight * look.ratio)) + 1;
        const QRect captionRows(0, captionTop, image.width(), image.height() - captionTop);
        const auto inkMass = [&paper](const QImage& picture, QRect area) {
            long mass = 0;
            area &= picture.rect();
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    mass += channelDistance(picture.pixelColor(x, y), paper);
            return mass;
        };
        EXPECT_EQ(inkMass(image, QRect(image.width() - 1, captionTop, 1, captionRows.height())), 0)
            << "ink in the caption's last column";

        // The upload figure alone, in its font and colour, as a whole drawing.
        auto font = TextStyles::font(TextStyle::caption);
        font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        const QString up = QString::fromStdString(*caption.up);
        const double advance = QFontMetricsF(font).horizontalAdvance(up);
        QImage alone(QSize(int(advance + 20), chart.height()) * look.ratio, QImage::Format_ARGB32);
        alone.setDevicePixelRatio(look.ratio);
        alone.fill(paper);
        {
            QPainter painter(&alone);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(font);
            painter.setPen(MeterChartStyle::teal().resolve());
            painter.drawText(QPointF(10, QFontMetricsF(font).ascent()), up);
        }
        const long whole = inkMass(alone, alone.rect());
        ASSERT_GT(whole, 0);
        // The caption's last stretch as wide as the figure holds it, and nothing of the download's.
        const int from = int((chart.width() - advance - 2) * look.ratio);
        const long drawn = inkMass(image, QRect(from, captionTop, image.width() - from, captionRows.height()));
        EXPECT_NEAR(double(drawn) / double(whole), 1.0, 0.04) << "drawn " << drawn << " of " << whole;
    }
}

// The inspection rule is dashed two points on, two off, at every pixel ratio: the dashes keep their
// length rather than growing by the pen's caps.
TEST(BandwidthRateChartPixels, TheInspectionRuleIsDashedTwoOnTwoOff)
{
    const Date start = dateFromUnixSeconds(1'765'600'000);
    const std::vector<BandwidthMenu::Point> points { { start, 0, 0 }, { start + Seconds(10), 0, 0 },
        { start + Seconds(20), 0, 0 } };
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        BandwidthRateChart chart(Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        chart.setContent(points, true, {});
        chart.resize(chart.sizeHint());
        const auto shape = BandwidthMenu::geometry(points, chart.width());
        const QPointF at(shape.x[1], 10);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        ASSERT_EQ(chart.inspected(), 1u);
        const QImage image = ChartPixels::render(chart, look.ratio);
        ChartPixels::keep(image, "rate-chart-inspection-rule " + look.name());
        const int column = int(std::floor(shape.x[1] * look.ratio));
        const QColor backdrop = image.pixelColor(column + int(6 * look.ratio), int(4 * look.ratio));
        const auto runs = ChartPixels::runsAlongColumn(image, column, 0, int((shape.base - 2) * look.ratio), backdrop);
        const auto dashes = ChartPixels::innerDashLengths(runs);
        ASSERT_GE(dashes.size(), 6u) << "a dashed rule above the baseline";
        const int expected = int(std::lround(2 * look.ratio));
        for (const int length : dashes)
            EXPECT_NEAR(length, expected, 1) << "a dash or gap of " << length << " px";
    }
}

} // namespace
} // namespace tallyvane
