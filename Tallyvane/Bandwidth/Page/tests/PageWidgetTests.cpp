#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/Page/AppTrafficSection.h"
#include "Tallyvane/Bandwidth/Page/InternetAnalysisView.h"
#include "Tallyvane/Bandwidth/Page/NetworkPage.h"
#include "Tallyvane/Bandwidth/Page/TrafficPage.h"
#include "Tallyvane/Bandwidth/Page/tests/PageFixture.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "Tallyvane/TestSupport/TallWindow.h"

using namespace tallyvane;

namespace {

class BandwidthPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        moveClockTo(local(2026, 3, 30, 12));
        const Date minute = local(2026, 3, 30, 9);
        seed({ { local(2026, 3, 29, 10), "5:wget", "wget", 5, 50, 0 }, { minute, "2:curl", "curl", 2, 3'000, 100 },
                 { minute, "4:Safari", "Safari", 4, 1'000, 0 } },
            TrafficArchive({ { minute, 60, 3'000, 100, 60 } }, minute),
            { { local(2026, 3, 30, 8), "Interfaces", "Wi-Fi (wlan0)" },
                { local(2026, 3, 30, 12), "Connectivity", "at the end" } },
            { speedTest(local(2026, 3, 30, 10), 0) });
    }
    static SpeedTestResult speedTest(Date when, double latency)
    {
        SpeedTestResult result;
        result.id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        result.timestamp = when;
        result.downloadMbps = 120.44;
        result.uploadMbps = 35.6;
        result.latencyMs = latency;
        return result;
    }
    void setCollect(bool collect)
    {
        auto settings = model().state().settings;
        settings.bandwidth.collect = collect;
        settings.perAppBandwidth = collect;
        model().setSettings(settings);
    }
    std::vector<std::string> tableColumn(QTableWidget* table, int column)
    {
        std::vector<std::string> cells;
        for (int r = 0; r < table->rowCount(); ++r)
            cells.push_back(table->item(r, column)->text().toStdString());
        return cells;
    }
    template <class T> T* findNamed(const char* name) { return view().findChild<T*>(QString::fromLatin1(name)); }
};

TEST_F(BandwidthPage, TheTableListsTheRangesRowsSortsByHeaderAndSearches)
{
    auto* apps = view().appSection();
    auto* table = apps->table();
    EXPECT_EQ(tableColumn(table, 0), (std::vector<std::string> { "curl", "Safari" })); // today: wget is yesterday's
    EXPECT_EQ(tableColumn(table, 3), (std::vector<std::string> { "3.10 KB", "1.00 KB" }));
    EXPECT_EQ(tableColumn(table, 4), (std::vector<std::string> { "75.6%", "24.4%" }));
    EXPECT_EQ(table->item(0, 0)->toolTip().toStdString(), "curl");

    table->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(m_defaults->text("window.bandwidth.order"), "name");
    EXPECT_EQ(m_defaults->boolean("window.bandwidth.sortAscending"), true);
    EXPECT_EQ(tableColumn(table, 0), (std::vector<std::string> { "curl", "Safari" }));
    table->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(tableColumn(table, 0), (std::vector<std::string> { "Safari", "curl" }));

    table->selectRow(0); // the user's pick reaches the page once the table's signal returned
    QCoreApplication::processEvents();
    EXPECT_EQ(view().selected(), "4:Safari");
    ASSERT_NE(apps->inspectionPanel(), nullptr);

    apps->searchField()->setText("saf");
    EXPECT_EQ(tableColumn(table, 0), (std::vector<std::string> { "Safari" }));
    EXPECT_EQ(tableColumn(table, 4), (std::vector<std::string> { "100.0%" }));
    apps->searchField()->setText("zzz");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(apps->emptyCaption()->isHidden());
}

// A screen reader finds the selected app's chart by the app's name and each bar by its direction,
// with its minute and megabytes.
TEST_F(BandwidthPage, TheAppChartAndItsBarsAreNamedForScreenReaders)
{
    auto* apps = view().appSection();
    apps->table()->selectRow(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(view().selected(), "2:curl");
    ASSERT_NE(apps->inspectionPanel(), nullptr);
    auto* chart = apps->inspectionPanel()->findChild<ChartView*>();
    ASSERT_NE(chart, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(chart);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(), "curl: download and upload in megabytes per minute");
    const std::string minute = view().services().clock.dateShortTime(local(2026, 3, 30, 9));
    EXPECT_EQ(ChartElements::spoken(*chart),
        (std::vector<std::pair<std::string, std::string>> {
            { "Download", "Time " + minute + ", MB 0.003" }, { "Upload", "Time " + minute + ", MB 0.0001" } }));
}

// The smallest window beside the widest sidebar leaves the table less than its columns' ideal
// widths: they give way down to their least before it scrolls sideways, so "Share" stays whole;
// with room again each gets its ideal.
TEST_F(BandwidthPage, TheColumnsGiveWayBeforeTheTableScrolls)
{
    auto* table = view().appSection()->table();
    const auto* header = table->horizontalHeader();
    view().resize(820 - 240, 900);
    view().show();
    QCoreApplication::processEvents();
    const int room = table->viewport()->width();
    ASSERT_LT(room, 180 + 3 * 95 + 65) << "the table has room for every ideal width";
    const int least[] = { 120, 80, 80, 80, 60 };
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(header->sectionSize(c), least[c]) << "column " << c;
    EXPECT_LE(header->sectionViewportPosition(4) + header->sectionSize(4), room);
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());

    view().resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), 180);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(header->sectionSize(c), 95) << "column " << c;
    EXPECT_GE(header->sectionSize(4), 65);
    view().hide();
}

// A large stored history takes seconds to read: until it is in, the page says so where it would
// otherwise call the range empty, and its rows show as soon as it is in.
TEST_F(BandwidthPage, SaysTheHistoryIsLoadingUntilItIsInThenShowsItsRows)
{
    auto& started = startedStore();
    auto& page = viewOf(started);
    ASSERT_FALSE(started.loaded());
    auto* apps = page.appSection();
    EXPECT_EQ(apps->table()->rowCount(), 0);
    EXPECT_FALSE(apps->emptyCaption()->isHidden());
    EXPECT_EQ(apps->emptyCaption()->text().toStdString(), "Loading history\u2026");
    EXPECT_EQ(page.ratesSection()->caption()->text().toStdString(), "Loading history\u2026");

    started.finishLoading();
    QCoreApplication::processEvents(); // the redraw the store's change asked for
    EXPECT_EQ(tableColumn(apps->table(), 0), (std::vector<std::string> { "curl", "Safari" }));
    EXPECT_TRUE(apps->emptyCaption()->isHidden());
    EXPECT_EQ(
        page.ratesSection()->caption()->text().toStdString(), "Rates: latest reading \u00b7 totals: selected range");

    apps->searchField()->setText("zzz");
    EXPECT_EQ(apps->emptyCaption()->text().toStdString(), "No attributed traffic recorded in this range.");
}

TEST_F(BandwidthPage, ASelectedRowKeepsItsPanelUnderASearchUntilTheRangeChanges)
{
    view().setSelected("2:curl");
    view().setInspection(local(2026, 3, 30, 9));
    auto* apps = view().appSection();
    ASSERT_NE(apps->inspectionPanel(), nullptr);
    apps->searchField()->setText("Safari");
    ASSERT_NE(apps->inspectionPanel(), nullptr);
    auto* inspect = apps->inspectionPanel()->findChild<QPushButton*>();
    ASSERT_NE(inspect, nullptr);
    inspect->click();
    EXPECT_EQ(m_detailRows, (std::vector<std::string> { "2:curl" }));

    view().rangePicker()->button("week")->click();
    EXPECT_EQ(m_defaults->text("window.bandwidth.range"), "week");
    EXPECT_FALSE(view().selected());
    EXPECT_FALSE(view().inspection());
    EXPECT_EQ(apps->inspectionPanel(), nullptr);
    EXPECT_EQ(view().activityRows().size(), 3u); // the week holds wget too
}

// A search that hides every row, the selected one too, keeps that row's inspection panel; the
// caption saying nothing is shown comes after the panel, where the section ends.
TEST_F(BandwidthPage, TheEmptyCaptionComesAfterTheInspectionPanel)
{
    view().setSelected("2:curl");
    view().setInspection(local(2026, 3, 30, 9));
    auto* apps = view().appSection();
    apps->searchField()->setText("zzz");
    view().resize(1200, 2400);
    view().show();
    QCoreApplication::processEvents();
    QWidget* panel = apps->inspectionPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(apps->emptyCaption()->isVisible());
    const int panelBottom = panel->mapTo(apps, QPoint(0, panel->height())).y();
    EXPECT_GE(apps->emptyCaption()->mapTo(apps, QPoint(0, 0)).y(), panelBottom);
    view().hide();
}

// The week's bars are two-hour intervals on the user's clock (Berlin, an hour ahead of UTC before
// the spring change): the bar from 10:00 holds the hours of 10:00 and 11:00, and pointing at it
// reads that interval's bytes, not one hour's; at 09:30 the pointer is over the bar from 08:00.
TEST_F(BandwidthPage, TheVolumeReadoutGivesTheIntervalTheBarDraws)
{
    const Date ten = local(2026, 3, 25, 10);
    seed({},
        TrafficArchive({ { ten - Seconds(3'600), 3'600, 1e6, 1e5, 3'600 }, { ten, 3'600, 2e6, 2e5, 3'600 },
                           { ten + Seconds(3'600), 3'600, 4e6, 4e5, 1'800 } },
            ten + Seconds(7'200)));
    view().setPage("traffic");
    view().setRange("week");
    view().setInspection(ten + Seconds(1'200));
    QCoreApplication::processEvents();
    auto* readout = findNamed<QLabel>("trafficReadout");
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->text().toStdString(),
        "Mar 25, 2026 at 10:00 \u00b7 \u2193 6.00 MB \u00b7 \u2191 600 KB \u00b7 5400 measured seconds");
    view().setInspection(ten - Seconds(1'800));
    QCoreApplication::processEvents();
    EXPECT_EQ(readout->text().toStdString(),
        "Mar 25, 2026 at 08:00 \u00b7 \u2193 1.00 MB \u00b7 \u2191 100 KB \u00b7 3600 measured seconds");
}

// An inspected time is a rule across the recent hour's rates; on the bars of a longer range it is the
// read-out under the chart alone, and the chart draws just as before.
TEST_F(BandwidthPage, OnlyTheRateChartDrawsARuleAtTheInspectedTime)
{
    const Date nine = local(2026, 3, 30, 9);
    seed({}, TrafficArchive({ { nine, 3'600, 2.345e9, 1.0876e9, 3'600 } }, nine + Seconds(3'600)));
    view().setPage("traffic");
    view().resize(900, 900);
    view().show();
    auto* readout = findNamed<QLabel>("trafficReadout");
    ASSERT_TRUE(readout);
    auto* chart = readout->parentWidget()->findChild<ChartView*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(chart);
    const auto drawnWith = [&](const char* range, Date inspected) {
        view().setRange(range);
        drainEvents();
        const QImage before = chart->grab().toImage();
        view().setInspection(inspected);
        drainEvents();
        return std::pair(before, chart->grab().toImage());
    };
    const auto [week, weekInspected] = drawnWith("week", nine + Seconds(600));
    ChartPixels::keep(weekInspected, "traffic-week-inspected");
    EXPECT_FALSE(readout->isHidden());
    EXPECT_EQ(week, weekInspected) << "the volume chart draws something at the inspected time";
    const auto [recent, recentInspected] = drawnWith("recent", local(2026, 3, 30, 11, 30));
    ChartPixels::keep(recentInspected, "traffic-recent-inspected");
    EXPECT_NE(recent, recentInspected) << "the rate chart draws no rule at the inspected time";
    view().hide();
}

TEST_F(BandwidthPage, PausedMonitoringShowsItsNoticeAndTheWarningAboveTheTable)
{
    setCollect(false);
    drainEvents();
    view().redraw();
    const auto notices = view().findChildren<AnalysisState*>();
    std::vector<std::string> shown;
    for (auto* notice : notices)
        if (!notice->isHidden())
            shown.push_back(notice->textLabel()->text().toStdString());
    EXPECT_EQ(shown,
        (std::vector<std::string> { "Monitoring paused \u00b7 last rates and retained history",
            "Per-app measurement is off; retained data shown" }));
    EXPECT_EQ(view().appSection()->table()->rowCount(), 2); // retained buckets are still listed
    notices.front()->settingsButton()->click();
    EXPECT_EQ(model().state().selection, "settings");
    EXPECT_EQ(model().state().settingsSection, "bandwidth");

    view().setPage("speed");
    auto* run = findNamed<QPushButton>("runSpeedTest");
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(run->isEnabled());
    EXPECT_EQ(run->text().toStdString(), "Run speed test");
}

// The speed-test note beside the button reads on one line, not broken inside its words.
TEST_F(BandwidthPage, TheSpeedTestNoteHasTheRowsWidth)
{
    view().setPage("speed");
    view().resize(1200, 900);
    view().show();
    QCoreApplication::processEvents();
    QLabel* note = nullptr;
    for (auto* label : view().findChildren<QLabel*>())
        if (label->text() == "Transfers internet data using speedtest-cli.")
            note = label;
    ASSERT_NE(note, nullptr);
    EXPECT_GE(note->contentsRect().width(), note->fontMetrics().horizontalAdvance(note->text()));
    view().hide();
}

// The check's text keeps one line beside "Refresh identity", in the page of the main window's
// default width and of its narrowest, and the button stays inside the page.
TEST_F(BandwidthPage, TheCheckTextKeepsOneLineBesideItsButton)
{
    view().setPage("network");
    view().show();
    for (const int width : { 820, 620 }) {
        SCOPED_TRACE(width);
        view().resize(width, 900);
        QCoreApplication::processEvents();
        QLabel* check = nullptr;
        for (auto* label : view().findChildren<QLabel*>())
            if (label->text() == "HTTP check pending")
                check = label;
        ASSERT_NE(check, nullptr);
        QPushButton* refresh = nullptr;
        for (auto* button : view().findChildren<QPushButton*>())
            if (button->text() == "Refresh identity")
                refresh = button;
        ASSERT_NE(refresh, nullptr);
        EXPECT_GE(check->contentsRect().width(), check->fontMetrics().horizontalAdvance(check->text()));
        EXPECT_LT(check->height(), 2 * check->fontMetrics().lineSpacing()) << check->height() << " px high";
        const QRect button(refresh->mapTo(view().viewport(), QPoint(0, 0)), refresh->size());
        EXPECT_TRUE(view().viewport()->rect().contains(button))
            << button.right() << " beyond " << view().viewport()->width();
        EXPECT_LE(check->mapTo(view().viewport(), check->rect().topRight()).x(), button.left());
    }
    view().hide();
}

TEST_F(BandwidthPage, NetworkAndSpeedPagesListTheirRange)
{
    view().setPage("network");
    auto* events = findNamed<QTableWidget>("eventsTable");
    ASSERT_NE(events, nullptr);
    // The event at exactly now (the range end) is left out.
    EXPECT_EQ(tableColumn(events, 2), (std::vector<std::string> { "Wi-Fi (wlan0)" }));
    EXPECT_EQ(events->columnWidth(1), 100) << "the Event column keeps its width, not its longest kind's";
    EXPECT_EQ(tableColumn(events, 0), (std::vector<std::string> { "Mar 30, 2026 at 08:00:00" }));
    bool pending = false;
    for (auto* label : view().findChildren<QLabel*>())
        pending = pending || label->text() == "HTTP check pending";
    EXPECT_TRUE(pending);

    // An unknown stored detail shows the events; "internet" without a system monitor says so.
    auto* network = view().findChild<NetworkPage*>();
    ASSERT_NE(network, nullptr);
    network->detailPicker()->button("wifi")->click();
    drainEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_defaults->text("window.bandwidth.networkPage"), "wifi");
    bool placeholder = false;
    for (auto* label : view().findChildren<QLabel*>())
        placeholder = placeholder || label->text().startsWith("The Wi-Fi link history");
    EXPECT_TRUE(placeholder);

    view().setPage("speed");
    auto* speed = findNamed<QTableWidget>("speedTable");
    ASSERT_NE(speed, nullptr);
    ASSERT_EQ(speed->rowCount(), 1);
    EXPECT_EQ(tableColumn(speed, 1), (std::vector<std::string> { "120.4" }));
    EXPECT_EQ(tableColumn(speed, 3), (std::vector<std::string> { "\u2014" }));
    view().setRange("recent");
    EXPECT_EQ(findNamed<QTableWidget>("speedTable")->rowCount(), 0);
}

// Offline (the check's host refuses at once), the public identity ends its "Checking" with the
// first failed check, and "Refresh identity" does not bring it back for the rest of the session.
TEST_F(BandwidthPage, OfflineThePublicIdentityStopsCheckingAfterTheFirstCheck)
{
    view().setPage("network");
    const auto shownTexts = [this] {
        QCoreApplication::processEvents();
        std::vector<std::string> texts;
        for (auto* label : view().findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
        return texts;
    };
    const auto shows = [&](const std::string& text) {
        const auto texts = shownTexts();
        return std::count(texts.begin(), texts.end(), text);
    };
    ASSERT_EQ(shows("Checking"), 2) << "the address and the location, before any check";
    store().resume();
    ASSERT_TRUE(pumpUntil([&] { return shows("HTTP check failed") == 1; }));
    EXPECT_EQ(shows("Checking"), 0);
    EXPECT_EQ(shows("Unavailable"), 2);

    QPushButton* refresh = nullptr;
    for (auto* button : view().findChildren<QPushButton*>())
        refresh = button->text() == "Refresh identity" ? button : refresh;
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    m_clock.advance(Seconds(1));
    drainEvents();
    EXPECT_EQ(shows("Checking"), 0);
    EXPECT_EQ(shows("Unavailable"), 2);
}

// Without an icon theme an interface row shows our own drawing of its kind (a Wi-Fi fan, a wired
// network's tree), in the text colour, and its name even where the name is the type.
TEST_F(BandwidthPage, InterfaceRowsDrawTheirKindWithoutAnIconTheme)
{
    const QString formerTheme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("tallyvane-no-such-theme"));
    store().setNetworkConnections({ { "wlan0", "Wi-Fi", "Home", "10.0.0.2", "-60 dBm", "wifi" },
        { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" } });
    view().setPage("network");
    drainEvents();
    view().resize(900, 700);
    ChartPixels::keep(view().grab().toImage(), "bandwidth-network-rows");
    std::vector<QImage> icons;
    std::vector<std::string> texts;
    for (auto* label : view().findChildren<QLabel*>()) {
        if (!label->pixmap().isNull() && label->pixmap().width() == 16)
            icons.push_back(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32));
        texts.push_back(label->text().toStdString());
    }
    QIcon::setThemeName(formerTheme);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Ethernet"), 2) << "type and name";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Home"), 1);

    // The longest run of ink along a row of the image, and the row it is on.
    const auto longestRun = [](const QImage& image, int fromRow, int toRow) {
        int longest = 0;
        for (int y = fromRow; y <= toRow; ++y)
            for (int x = 0, run = 0; x < image.width(); ++x) {
                run = image.pixelColor(x, y).alpha() > 120 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        return longest;
    };
    // The wired tree's crossbar runs along the middle; the up-down arrows have only their shafts
    // there. The Wi-Fi fan's widest arc spans the top half.
    EXPECT_GE(longestRun(icons[1], 7, 9), 8) << "wired: no crossbar";
    EXPECT_GE(longestRun(icons[0], 2, 6), 6) << "Wi-Fi: no arc";
    const QColor text = view().palette().color(QPalette::WindowText);
    for (const QImage& icon : icons) {
        int offTone = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                offTone += pixel.alpha() > 200 && std::abs(pixel.lightness() - text.lightness()) >= 60;
            }
        EXPECT_EQ(offTone, 0) << "ink not in the text colour";
    }
}

// The page over a system monitor whose history holds a check a minute for the last four minutes,
// the third failed, shown on the network page's internet detail.
class BandwidthInternetPage : public BandwidthPage {
protected:
    void SetUp() override
    {
        BandwidthPage::SetUp();
        m_monitor = std::make_unique<SystemMonitor>(
            SystemMonitor::Services { *m_defaults, m_clock, model().workers(), cache() });
        m_monitor->setKeepResponseHistory(true);
        for (int minute = 0; minute < 4; ++minute) {
            m_checkTimes.push_back(m_clock.now());
            m_monitor->recordInternetCheck(minute != 2, 40 + minute);
            m_clock.advance(Seconds(60));
        }
        m_system = m_monitor.get();
        view().setPage("network");
        view().setNetworkPage("internet");
        drainEvents();
    }
    void TearDown() override
    {
        m_view.reset();
        m_monitor.reset();
        BandwidthPage::TearDown();
    }
    InternetAnalysisView& page()
    {
        auto* page = view().findChild<InternetAnalysisView*>();
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The inspection line under the chart, empty while it is hidden.
    std::string inspectionLine()
    {
        auto* line = page().findChild<QLabel*>(QStringLiteral("checkReadout"));
        return line && !line->isHidden() ? line->text().toStdString() : std::string();
    }
    ReadingTimeInspector& inspector() { return *page().findChild<ReadingTimeInspector*>(); }
    // A publish a few seconds on: "now", and with it the end of every range but a past custom one, moves.
    void publishLater(double seconds)
    {
        m_clock.advance(Seconds(seconds));
        store().recordEvent("Connectivity", "publish");
        drainEvents();
    }
    std::string timeOf(int minute) { return view().services().clock.dateStandardTime(m_checkTimes[minute]); }

    std::unique_ptr<SystemMonitor> m_monitor;
    std::vector<Date> m_checkTimes;
};

// A stepped-to check stays inspected while the range ends now and so moves with every redraw; its
// line goes when the check falls out of the range, and picking another range drops the pick.
TEST_F(BandwidthInternetPage, TheInspectedCheckStaysUntilAnotherRangeIsPicked)
{
    view().resize(900, 1'000);
    view().show();
    for (const char* range : { "today", "recent" }) {
        SCOPED_TRACE(range);
        view().setRange(range);
        drainEvents();
        ASSERT_EQ(inspector().slider()->value(), 3) << "at rest on the latest check";
        inspector().previousButton()->click();
        EXPECT_EQ(inspectionLine(), timeOf(2) + " \u00b7 Failed check");
        for (int publish = 0; publish < 3; ++publish)
            publishLater(2);
        EXPECT_EQ(inspectionLine(), timeOf(2) + " \u00b7 Failed check");
        EXPECT_EQ(inspector().slider()->value(), 2);
        ChartPixels::keep(page().grab().toImage(), std::string("internet-inspected-after-publishes ") + range);
        inspector().previousButton()->click();
        EXPECT_EQ(inspectionLine(), timeOf(1) + " \u00b7 41 ms");
        view().setRange("week");
        drainEvents();
        EXPECT_EQ(inspectionLine(), "") << "picking another range kept the pick";
        EXPECT_EQ(inspector().slider()->value(), 3);
    }

    // A custom range through today ends now too; other custom days are another choice.
    view().setRange("custom");
    drainEvents();
    inspector().previousButton()->click();
    publishLater(2);
    EXPECT_EQ(inspectionLine(), timeOf(2) + " \u00b7 Failed check");
    const auto& state = view().state();
    view().setCustomDays(state.fromTimestamp - 86'400, state.toTimestamp);
    drainEvents();
    EXPECT_EQ(inspectionLine(), "") << "other custom days kept the pick";

    // In the recent hour the inspected check ages out of the range: no line for it, though the
    // pick stays.
    view().setRange("recent");
    drainEvents();
    inspector().previousButton()->click();
    ASSERT_EQ(inspectionLine(), timeOf(2) + " \u00b7 Failed check");
    m_clock.advance(Seconds(3'600));
    m_monitor->recordInternetCheck(true, 50);
    publishLater(1);
    EXPECT_EQ(inspectionLine(), "");
    EXPECT_EQ(page().inspection(), m_checkTimes[2]);
    view().hide();
}

// The response chart offers each check to assistive technology in recording order: a success with
// its time and milliseconds, a failure (a rule across the plot) with its time.
TEST_F(BandwidthInternetPage, TheResponseChartNamesEachCheckForScreenReaders)
{
    view().resize(900, 900);
    view().show();
    drainEvents();
    auto* chart = page().findChild<ChartView*>();
    ASSERT_NE(chart, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(chart);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(),
        "HTTPS response times in milliseconds; vertical dashed lines are failed checks");
    EXPECT_EQ(ChartElements::spoken(*chart),
        (std::vector<std::pair<std::string, std::string>> { { "Response", "Time " + timeOf(0) + ", Response ms 40" },
            { "Response", "Time " + timeOf(1) + ", Response ms 41" }, { "Failed check", "Failed check " + timeOf(2) },
            { "Response", "Time " + timeOf(3) + ", Response ms 43" } }));
    ASSERT_EQ(element->childCount(), 4);
    const QRectF plot = chart->plotRect();
    const QRect rule = element->child(2)->rect();
    EXPECT_NEAR(chart->mapFromGlobal(rule.topLeft()).y(), plot.top(), 1) << "the rule's element spans the plot";
    EXPECT_NEAR(rule.height(), plot.height(), 1.5);
    view().hide();
}

TEST_F(BandwidthPage, TheFiveSecondTimerAndPresentationChangesRebuildTheRows)
{
    EXPECT_EQ(view().analysisTimer()->interval(), 5'000);
    EXPECT_EQ(view().activityRows().size(), 2u);
    m_clock.advance(Seconds(30)); // the new bucket's minute then lies before now
    store().updateApps({ [] {
        auto traffic = row("ssh", 9, 0, 0);
        traffic.receivedInInterval = 70;
        return traffic;
    }() });
    EXPECT_EQ(view().activityRows().size(), 2u); // never rebuilt on a draw
    view().analysisTimer()->timeout({});
    EXPECT_EQ(view().activityRows().size(), 3u);
    m_defaults->set("hideSystemServices", { true });
    m_defaults->set("groupApps", { true });
    emit m_events.meterPresentationChanged();
    EXPECT_EQ(view().activityRows().size(), 3u);
    EXPECT_EQ(view().activityRows().front().id, view().activityRows().front().displayName); // grouped rows
}

TEST_F(BandwidthPage, TheWindowOffersExportButNoRefresh)
{
    const auto actions = view().actions();
    EXPECT_FALSE(actions.windowCanRefresh());
    EXPECT_TRUE(actions.windowCanExport());
    EXPECT_TRUE(actions.handle(MeterWindowCommand::exportSelection));
    EXPECT_EQ(m_savedNames, (std::vector<std::string> { "Aggregate-Traffic.csv" }));
}

// A window taller than the page leaves its spare height below the selected page: the sections,
// the speed-test title and its button stand as in a short window and nothing is drawn below
// them, light and dark.
TEST_F(BandwidthPage, ATallWindowLeavesItsSpareHeightBelowThePage)
{
    view().show();
    for (const char* page : { "traffic", "network", "speed" }) {
        view().setPage(page);
        for (const auto appearance : { Appearance::light, Appearance::dark }) {
            const ChartPixels::AppearanceScope scope(appearance);
            view().resize(820 - 240, 700);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            const auto placed = TallWindow::placements(*view().widget());
            const QImage shortPicture = ChartPixels::render(*view().widget(), 1);
            view().resize(820 - 240, 2400);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            ASSERT_GT(view().widget()->height(), shortPicture.height() + 200) << page << ": the page fills the window";
            EXPECT_EQ(TallWindow::placements(*view().widget()), placed) << page;
            const QImage tall = ChartPixels::render(*view().widget(), 1);
            ChartPixels::keep(tall, std::string("bandwidth-page-tall ") + page + " " + std::to_string(int(appearance)));
            EXPECT_EQ(TallWindow::pixelsBelowUnlikeWindow(shortPicture, tall), 0)
                << page << ", appearance " << int(appearance);
        }
    }
    view().hide();
}

} // namespace
