// The bandwidth dashboard over a real central model and bandwidth store, fed with interface
// counters and per-process rows on a manual clock, drawn offscreen.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/Dashboard/BandwidthPopoverView.h"
#include "Tallyvane/Bandwidth/Dashboard/BandwidthRateSummary.h"
#include "Tallyvane/Bandwidth/Dashboard/DashboardTrafficHistory.h"
#include "Tallyvane/Bandwidth/tests/TrafficFeedFixture.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"
#include "Tallyvane/TestSupport/ButtonTitleInk.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PixelShots.h"
#include "Tallyvane/TestSupport/TitleInk.h"

namespace tallyvane {
namespace {

// Gathers the label texts that would show if root were shown. isVisibleTo looks at the widgets up
// to root and not at root's own state, so a hidden window does not empty the list. The order is
// that of findChildren, which lets two views be compared text by text.
QStringList visibleTexts(const QWidget& root)
{
    QStringList result;
    for (const auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            result << label->text();
    return result;
}

// The view is built on the first call of view(), so a test can prepare the store, the settings or
// the appearance beforehand. The callbacks write into the vectors below, where a test reads what
// the view asked for.
class DashboardTest : public TrafficFeedTest {
protected:
    // The view works over store(), so it is destroyed before the base fixture's own teardown runs.
    void TearDown() override
    {
        m_view.reset();
        TrafficFeedTest::TearDown();
    }
    BandwidthPopoverView& view()
    {
        // After m_view.reset() the next call builds a new view, which the tests of light and dark
        // looks use to have it made under each appearance.
        if (!m_view) {
            // Records whether the view was the active window at the moment settings were asked
            // for, which could not be told afterwards.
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
    // Names come in the order the view gives its rows, so a comparison checks the sorting as well
    // as the set of apps.
    QStringList appRowNames()
    {
        QStringList names;
        for (const auto* row : view().appRowWidgets())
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
    // An empty connection list leaves the title without a network to name, hence the general
    // "Network traffic" expected below.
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

// With collection paused no reading can come: the line says so instead of waiting.
TEST_F(DashboardTest, PausedCollectionSaysSoInsteadOfWaiting)
{
    store().setNetworkConnections({});
    store().setInternetAvailable(true);
    // The settings are copied, changed in one field and handed back whole, so the other settings
    // keep their values.
    auto settings = model().state().settings;
    settings.bandwidth.collect = false;
    model().setSettings(settings);
    view().show();
    QApplication::processEvents();
    EXPECT_EQ(view().statusLine()->text(), "Collection paused");
    EXPECT_TRUE(view().statusLine()->isVisibleTo(&view()));
}

TEST_F(DashboardTest, ReadingsFillTilesChartAndFooterAndGoStale)
{
    store().setNetworkConnections({ { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" } });
    store().setInternetAvailable(true);
    interfaceSecond(0, 0);
    // The pass after the one at zero provides the rate that the tile must show as 2.00 MB/s.
    interfaceSecond(2'000'000, 500'000);
    view().show();
    EXPECT_EQ(view().connectionTitle()->text(), "Ethernet");
    EXPECT_FALSE(view().statusLine()->isVisibleTo(&view()));
    EXPECT_EQ(view().downloadTile()->texts().number, "2.00");
    EXPECT_EQ(view().downloadTile()->texts().unit, "MB/s");
    EXPECT_TRUE(view().footerText()->text().startsWith("Updated "));
    EXPECT_FALSE(view().trafficHistory()->content().isEmpty());

    // Time passes on the manual clock here, so the test asks for the refresh itself instead of
    // waiting for a timer.
    m_clock.advance(Seconds(10.5));
    view().updateStatusLine();
    EXPECT_TRUE(view().statusLine()->isVisibleTo(&view()));
    // The match covers just the fixed beginning, because the text goes on with the time of the
    // last reading.
    EXPECT_TRUE(view().statusLine()->text().startsWith("Reading stale \u00b7 Last received "));
    // The internet being down wins over a stale reading.
    store().setInternetAvailable(false);
    EXPECT_EQ(view().statusLine()->text(), QString::fromStdString(store().statusText()));
}

// Each rate tile's large number and its smaller unit stand on one text baseline: the unit's "M"
// ends on the device row where the number's "2" does.
TEST_F(DashboardTest, EachRateAndItsUnitShareABaseline)
{
    interfaceSecond(0, 0);
    // Equal rates in both directions make both tiles read "2.00" and "MB/s", so the same glyphs
    // are measured in each.
    interfaceSecond(2'000'000, 2'000'000);
    view().show();
    QApplication::processEvents();
    const QImage image = DrawnText::drawnAtTwice(view());
    keepPixelShot(image, QStringLiteral("bandwidth-dashboard-rates"));
    for (auto* tile : { view().downloadTile(), view().uploadTile() }) {
        ASSERT_EQ(tile->numberLabel()->text(), QStringLiteral("2.00"));
        // The unit's label has no accessor used here, so it is found by its text. The assertion
        // after the loop stops the test if the tile's unit is not the expected one.
        const QLabel* unit = nullptr;
        for (const auto* label : tile->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("MB/s"))
                unit = label;
        ASSERT_TRUE(unit);
        const auto [number, letter] = DrawnText::feet(image, view(), *tile->numberLabel(), *unit);
        // A negative row would make the comparison below meaningless, so both feet must be found
        // first.
        ASSERT_GE(number, 0);
        ASSERT_GE(letter, 0);
        // The image is drawn at twice the size, so one device pixel of tolerance is half a logical
        // pixel.
        EXPECT_LE(std::abs(number - letter), 1) << "feet at " << number << " and " << letter << " (device pixels)";
    }
}

// "Inspect readings" is set in the secondary text colour, light and dark; its slider is heard by the
// read-out of the inspected time as its value, not by its bare position.
TEST_F(DashboardTest, InspectReadingsIsSecondaryAndItsSliderIsHeardByTheReadout)
{
    store().setNetworkConnections({ { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" } });
    store().setInternetAvailable(true);
    interfaceSecond(0, 0);
    interfaceSecond(2'000'000, 500'000);
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        // Dropping the view inside the appearance scope makes view() build a new one under that
        // appearance, rather than reuse the one from the previous pass.
        m_view.reset();
        view().show();
        QApplication::processEvents();
        auto* inspect = view().trafficHistory()->inspectButton();
        const QImage image = ChartPixels::render(*inspect, 2);
        ChartPixels::keep(image, "bandwidth-dashboard-inspect-readings " + look);
        const QColor paper = ChartPixels::background(appearance);
        // Antialiased letter edges are blends of text and paper, so the strongest ink is the
        // sample nearest to the text's true colour.
        const QColor ink = ChartPixels::strongestInk(image, image.rect(), paper);
        // The secondary tone carries its own opacity: as drawn over the window.
        const QColor tone = TextStyles::color(Tone::secondary);
        // Blends one channel over the window by the tone's opacity. A paint of 0 over a window of
        // 255 at opacity 0.5 gives 127.5, rounded to 128.
        const auto over
            = [&](int paint, int window) { return int(std::lround(window + (paint - window) * tone.alphaF())); };
        const QColor secondary(
            over(tone.red(), paper.red()), over(tone.green(), paper.green()), over(tone.blue(), paper.blue()));
        ASSERT_TRUE(ink.isValid()) << look;
        // Each channel may differ by 12 of 255 levels, which leaves room for strokes too thin to
        // reach the full colour.
        EXPECT_NEAR(ink.red(), secondary.red(), 12) << look << " " << ink.name().toStdString();
        EXPECT_NEAR(ink.green(), secondary.green(), 12) << look << " " << ink.name().toStdString();
        EXPECT_NEAR(ink.blue(), secondary.blue(), 12) << look << " " << ink.name().toStdString();
    }

    // This is the view left by the loop's last pass, the dark one; the rest of the test does not
    // depend on the look.
    auto* history = view().trafficHistory();
    // The click opens the inspection controls, so the slider is looked up after it.
    history->inspectButton()->click();
    QApplication::processEvents();
    auto* slider = history->slider();
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->role(), QAccessible::Slider);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Reading time"));
    const QString latest = QString::fromStdString(history->content().inspectionText());
    // An empty read-out would let the two comparisons below pass with nothing being spoken.
    EXPECT_FALSE(latest.isEmpty());
    EXPECT_EQ(heard->text(QAccessible::Value), latest);
    EXPECT_EQ(heard->text(QAccessible::Description), latest) << "what AT-SPI passes on";
    // Moving to the minimum inspects the start of the window. The same accessible interface is
    // asked again, so it has to follow the change and not repeat the value it gave first.
    slider->setValue(slider->minimum());
    QApplication::processEvents();
    const QString earliest = QString::fromStdString(history->content().inspectionText());
    // The two read-outs must differ, or the last check would also pass with a value that had not
    // been updated.
    EXPECT_NE(earliest, latest);
    EXPECT_EQ(heard->text(QAccessible::Value), earliest);
}

// A screen reader finds each reading of the traffic history as two marks, download and upload,
// each under its line's segment with the reading's time and its value in the axis unit.
TEST_F(DashboardTest, EachReadingOfTheTrafficHistoryIsAMarkPerDirection)
{
    store().setNetworkConnections({ { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" } });
    store().setInternetAvailable(true);
    interfaceSecond(0, 0);
    interfaceSecond(2'000'000, 500'000);
    view().show();
    QApplication::processEvents();
    auto* history = view().trafficHistory();
    const auto& samples = history->content().plotSamples();
    // Without samples the loop below would run zero times and the test would prove nothing.
    ASSERT_FALSE(samples.empty());
    const auto spoken = ChartElements::spoken(*history->chart());
    // The spoken marks follow the order in which chart() adds them: download then upload for one
    // reading, then the next reading.
    ASSERT_EQ(spoken.size(), 2 * samples.size());
    const std::string unit = history->content().unitLabel();
    for (std::size_t i = 0; i < spoken.size(); ++i) {
        SCOPED_TRACE(i);
        // Two marks belong to each sample, so mark 3 is the upload of sample 1. The number after
        // the direction is the sample's segment.
        EXPECT_EQ(spoken[i].first, (i % 2 ? "Upload " : "Download ") + std::to_string(samples[i / 2].segment));
        EXPECT_TRUE(spoken[i].second.starts_with("Time ")) << spoken[i].second;
        // The unit is looked for between a comma and a space because chart() writes the mark as
        // time, comma, unit, value.
        EXPECT_NE(spoken[i].second.find(", " + unit + " "), std::string::npos) << spoken[i].second;
    }
}

// The header's speedometer and the legend's colour bars are decoration: a screen reader meets the
// title and the legend's words, never an unnamed element for each mark.
TEST_F(DashboardTest, TheHeaderMarkAndTheLegendBarsAreNotOffered)
{
    view().show();
    QApplication::processEvents();
    const auto* mark = view().findChild<QWidget*>(QStringLiteral("dashboardMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(AccessibleTree::offers(view(), *mark));
    const auto bars = view().findChildren<QWidget*>(QStringLiteral("legendBar"));
    ASSERT_EQ(bars.size(), 2);
    for (const QWidget* bar : bars)
        EXPECT_FALSE(AccessibleTree::offers(view(), *bar)) << AccessibleTree::dump(view()).toStdString();
    // These names must be found. Otherwise the checks above could also pass on an accessible tree
    // that offers nothing at all.
    for (const char* text : { "Trafficor", "Download", "Upload", "Refresh readings" })
        EXPECT_FALSE(AccessibleTree::named(view(), QString::fromUtf8(text)).empty()) << text;
}

TEST_F(DashboardTest, DetailsButtonShowsAndHidesTheWholePanel)
{
    view().show();
    auto* button = view().detailsButton();
    // The interface is fetched once and asked again after the click, so the button's state has to
    // reach an interface that a screen reader already holds.
    auto* accessible = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Collapsed");
    // A closed panel is reported as null, so a caller has to test the pointer before using it.
    EXPECT_EQ(view().detailsPanel(), nullptr);
    button->click();
    EXPECT_EQ(accessible->text(QAccessible::Value), "Expanded");
    EXPECT_EQ(button->text(), "Hide details");
    QApplication::processEvents();
    // At least 98% of the title's ink must be drawn. The events are processed first so that the
    // layout has taken in the longer title.
    EXPECT_GE(titleInkShare(*button), 0.98) << "the row has room for the whole title";
    ASSERT_NE(view().detailsPanel(), nullptr);
    const auto texts = visibleTexts(*view().detailsPanel());
    for (const char* expected : { "Public address", "Every 3 seconds", "Interface counters", "Speed Test",
             "No completed tests", "Totals include traffic observed while Trafficor was running." })
        EXPECT_TRUE(texts.contains(expected)) << expected << " in " << texts.join('|').toStdString();
    button->click();
    // Closing brings back the null pointer, so any panel pointer taken earlier must not be used
    // from here on.
    EXPECT_EQ(view().detailsPanel(), nullptr);
}

// While a test runs, the Run button is pressed in and shows the running indicator in place of its
// word: no separate indicator beside it and no empty button.
TEST_F(DashboardTest, ARunningSpeedTestShowsItsIndicatorInsideTheButton)
{
    // A stand-in for the speed-test tool that takes a while and then fails, reaching no network.
    const auto tool = root() / "speedtest-cli";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(tool) << "#!/bin/sh\nsleep 3\nexit 1\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // Set before the first call of view(), which is also where this test first asks for the store.
    m_storeServices.speedTest = { .tool = tool, .timeoutSeconds = 30 };
    view().show();
    view().detailsButton()->click();
    QApplication::processEvents();
    auto* run = view().detailsPanel()->findChild<QPushButton*>(QStringLiteral("runSpeedTest"));
    ASSERT_NE(run, nullptr);
    // Kept to compare the button's right edge once the indicator has replaced the word.
    const QRect before = run->geometry();
    run->click();
    // The script sleeps for three seconds, which leaves time to look at the running state. If the
    // test had not started, the checks below would be about an idle button.
    ASSERT_TRUE(store().isRunningSpeedTest());
    QApplication::processEvents();

    auto* busy = view().detailsPanel()->findChild<QProgressBar*>();
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(run->isVisible());
    EXPECT_FALSE(run->isEnabled());
    EXPECT_TRUE(run->text().isEmpty());
    ASSERT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->parentWidget(), run) << "the indicator is the button's label";
    // The indicator's geometry is relative to the button, its parent, so the button's rectangle is
    // taken from the origin.
    EXPECT_TRUE(QRect(QPoint(), run->size()).contains(busy->geometry()))
        << busy->geometry().x() << "," << busy->geometry().y() << " " << busy->width() << "x" << busy->height()
        << " in " << run->width() << "x" << run->height();
    // Only the right edge is compared, so a change of the button's width is allowed.
    EXPECT_EQ(run->geometry().right(), before.right()) << "where the button stood";
    // Drawn: the button's middle holds the indicator, unlike its plain face beside it.
    const QImage image = run->grab().toImage();
    const QPoint centre = busy->geometry().center();
    // One pixel three to the left of the indicator stands for the plain face. It lies on the row
    // that is scanned, so a vertical shade in the button's face does not count as a mark.
    const QRgb face = image.pixel(busy->geometry().left() - 3, centre.y());
    int marked = 0;
    // right() is the last column inside the rectangle, so the loop includes it.
    for (int x = busy->geometry().left(); x <= busy->geometry().right(); ++x)
        marked += image.pixel(x, centre.y()) != face;
    // More than half of the row must differ from the face: an indicator 16 wide needs at least 9
    // marked pixels.
    EXPECT_GT(marked, busy->width() / 2);
    // The picture is saved only when the environment names a folder for it; the test's result does
    // not depend on it.
    if (const QString shots = qEnvironmentVariable("TALLYVANE_PIXEL_SHOTS"); !shots.isEmpty())
        view().detailsPanel()->grab().save(shots + QStringLiteral("/speed-test-running.png"));

    QElapsedTimer waited;
    waited.start();
    // qWait keeps the event loop running, so the end of the tool can be noticed. The 60-second
    // limit lies above the tool's own 30-second timeout, and a run that hangs fails the assertion
    // below instead of blocking the suite.
    while (store().isRunningSpeedTest() && waited.elapsed() < 60'000)
        QTest::qWait(50);
    ASSERT_FALSE(store().isRunningSpeedTest());
    // busy is still used after the run, so the view has to hide the indicator and not delete it
    // when the test ends.
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(run->text(), "Run");
    EXPECT_TRUE(run->isEnabled());
}

TEST_F(DashboardTest, AppListSortsTrimsExpandsAndOpensDetails)
{
    view().show();
    // Uploads in the opposite order of the downloads.
    auto rows = appRows({ { "alpha", 400 }, { "beta", 3'000 }, { "gamma", 2'000 }, { "delta", 1'000 } });
    // Gives uploads of 900 for alpha, 250 for beta, 500 for gamma and 750 for delta.
    for (auto& row : rows)
        row.upload = 1'000 - row.download / 4;
    store().updateApps(rows);
    // displayedApps() holds all four apps, while the shortened list has rows for the first three.
    ASSERT_EQ(view().displayedApps().size(), 4u);
    EXPECT_EQ(appRowNames(), (QStringList { "beta", "gamma", "delta" }));
    ASSERT_NE(view().expandAppsButton(), nullptr);
    EXPECT_EQ(view().expandAppsButton()->text(), "Show all 4 apps");
    view().setSortsDownload(false);
    // The shortening follows the sorting: by upload beta is last, so it is now the one left out.
    EXPECT_EQ(appRowNames(), (QStringList { "alpha", "delta", "gamma" }));
    view().expandAppsButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(appRowNames().size(), 4);
    EXPECT_EQ(view().expandAppsButton()->text(), "Show fewer apps");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view().expandAppsButton())->text(QAccessible::Value), "Expanded");
    // The list is still sorted by upload, so the front row is alpha, and the click must report
    // that app exactly once.
    view().appRowWidgets().front()->click();
    EXPECT_EQ(m_opened, std::vector<std::string> { "alpha" });
}

// The period picker is 175 points wide and the traffic range picker 86, their short titles sharing
// that width rather than each segment keeping the style's least button width; every title is drawn
// whole, light and dark, at 1x and 2x.
TEST_F(DashboardTest, ThePickersHaveTheirWidthsWithEveryTitleWhole)
{
    for (const auto& look : ChartPixels::kLooks) {
        const ChartPixels::AppearanceScope scope(look.appearance);
        m_view.reset(); // built in the look, as a window opened in it
        view().show();
        QApplication::processEvents();
        // The pickers are found by accessible name, so a changed name fails the contains check
        // below before the width is looked at.
        std::map<QString, SegmentedPicker*> pickers;
        for (auto* picker : view().findChildren<SegmentedPicker*>())
            pickers[picker->accessibleName()] = picker;
        for (const auto& [label, width] : { std::pair(QStringLiteral("App activity period"), 175),
                 std::pair(QStringLiteral("Traffic history range"), 86) }) {
            SCOPED_TRACE(label.toStdString() + " " + look.name());
            ASSERT_TRUE(pickers.contains(label));
            SegmentedPicker& picker = *pickers[label];
            // The width is in logical pixels, so the same number holds for every pixel ratio in
            // the looks.
            EXPECT_EQ(picker.width(), width);
            const QImage image = ChartPixels::render(picker, look.ratio);
            ChartPixels::keep(image, label.toStdString() + " " + look.name());
            // The expected value is an empty list, so a failure prints the titles that were cut.
            EXPECT_EQ(cutTitles(image, look.ratio, picker), std::vector<std::string> {});
        }
    }
}

TEST_F(DashboardTest, SettingsComeAfterActivationAndTheSizeKeepsItsMinimum)
{
    view().show();
    // The window has to be exposed before the click, because the callback asks which window is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    view().settingsButton()->click();
    // One entry that is true means the settings were asked for once, with the view already active.
    EXPECT_EQ(m_settingsOpenedActive, std::vector<bool> { true });
    // The request is below both minimums, so the view has to hold its size against it.
    view().resize(100, 100);
    EXPECT_GE(view().width(), BandwidthPopoverView::kMinimumWidth);
    EXPECT_GE(view().height(), BandwidthPopoverView::kMinimumHeight);
}

// Publishes while collecting change the figures and the order of the same apps: the rows, the open
// details panel and the scroll position stay, and what they show equals a freshly built view.
TEST_F(DashboardTest, PublishesUpdateRowsAndAnOpenDetailsPanelInPlace)
{
    const std::vector<std::string> names { "alpha", "beta", "gamma" };
    const auto publish = [&](int pass) { collectingPass(names, pass); };
    // Rows are compared as a set of pointers: a new order is allowed, but a row that was destroyed
    // and built again is not.
    const auto rowObjects = [this] {
        const auto rows = view().appRowWidgets();
        return std::set<QWidget*>(rows.begin(), rows.end());
    };
    store().setNetworkConnections({ { "eth0", "Ethernet", "Ethernet", "10.0.0.5", "N/A", "network" } });
    view().resize(420, 480); // short enough to scroll
    view().show();
    publish(0);
    view().detailsButton()->click();
    QApplication::processEvents();
    auto* scroll = view().findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll range must exceed 40, or setting the bar to 40 would be cut short and the later
    // check would fail for the wrong reason.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 40);
    scroll->verticalScrollBar()->setValue(40);

    // Counted with the panel open. An equal count after a hundred passes shows that no update
    // leaves extra widgets behind.
    const auto widgets = view().findChildren<QWidget*>().size();
    const auto rows = rowObjects();
    // A QPointer turns null when its widget is deleted, so a rebuilt panel shows up below as a
    // difference instead of a dangling pointer.
    const QPointer<QWidget> panel = view().detailsPanel();
    ASSERT_EQ(rows.size(), names.size());
    ASSERT_NE(panel, nullptr);
    QStringList orders;
    for (int pass = 1; pass <= 100; ++pass) {
        if (pass % 10 == 0) // the details' figures change too
            store().setNetworkConnections(
                { { "eth0", "Ethernet", "Ethernet", "10.0.0." + std::to_string(pass), "N/A", "network" } });
        publish(pass);
        QApplication::processEvents();
        orders << appRowNames().join(',');
    }
    orders.removeDuplicates();
    // If the order had stayed the same, keeping the rows would have been no test of moving them.
    EXPECT_GT(orders.size(), 1) << "the order never changed";
    EXPECT_EQ(view().findChildren<QWidget*>().size(), widgets);
    EXPECT_EQ(rowObjects(), rows);
    // This must hold before panel is used below, because a deleted panel would make it a null
    // pointer.
    ASSERT_EQ(view().detailsPanel(), panel.data());
    EXPECT_TRUE(view().detailsButton()->isExpanded());
    EXPECT_TRUE(panel->isVisibleTo(&view()));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);

    // The kept widgets show what a view built now shows.
    BandwidthPopoverView fresh(store(), {}, {},
        { .clock = m_clock, .calendar = Calendar::utc(), .cycle = ClockText::HourCycle::twentyFourHour });
    // The same size and the same open panel as the long-lived view, so that the comparison is
    // between equal states.
    fresh.resize(420, 480);
    fresh.show();
    fresh.setShowsDetails(true);
    QApplication::processEvents();
    QStringList freshNames;
    for (const auto* row : fresh.appRowWidgets())
        freshNames << row->accessibleName();
    EXPECT_EQ(appRowNames(), freshNames);
    EXPECT_EQ(visibleTexts(*view().appSection()), visibleTexts(*fresh.appSection()));
    EXPECT_TRUE(visibleTexts(*panel).contains("10.0.0.100")) << visibleTexts(*panel).join('|').toStdString();
    EXPECT_EQ(visibleTexts(*panel), visibleTexts(*fresh.detailsPanel()));
    // Comparing the number of widgets also finds hidden leftovers, which visibleTexts does not
    // report.
    EXPECT_EQ(
        view().detailsPanel()->findChildren<QWidget*>().size(), fresh.detailsPanel()->findChildren<QWidget*>().size());
}

// A new app adds one row and a gone one removes its own; the other rows are kept.
TEST_F(DashboardTest, AChangedAppSetAddsAndRemovesOnlyThoseRows)
{
    view().show();
    publishApps({ { "alpha", 3'000 }, { "beta", 2'000 } });
    // These pointers are the reference for the whole test: alpha at index 0 and beta at index 1.
    const auto before = view().appRowWidgets();
    ASSERT_EQ(before.size(), 2u);
    publishApps({ { "alpha", 3'000 }, { "beta", 2'000 }, { "gamma", 2'500 } });
    const auto grown = view().appRowWidgets();
    ASSERT_EQ(appRowNames(), (QStringList { "alpha", "gamma", "beta" }));
    // Gamma's 2,500 lies between the other two, so beta moves from index 1 to 2 and must still be
    // the same widget.
    EXPECT_EQ(grown[0], before[0]);
    EXPECT_EQ(grown[2], before[1]);
    publishApps({ { "alpha", 3'000 } });
    ASSERT_EQ(appRowNames(), (QStringList { "alpha" }));
    EXPECT_EQ(view().appRowWidgets()[0], before[0]);
    // An empty list must remove the last row and bring the placeholder text back.
    publishApps({});
    QApplication::processEvents();
    EXPECT_TRUE(view().appRowWidgets().empty());
    EXPECT_TRUE(visibleTexts(view()).contains("No app traffic reported. Apps appear after collection completes."));
    // Going from empty to one app checks the way back: the row appears and the placeholder leaves.
    publishApps({ { "beta", 1'000 } });
    QApplication::processEvents();
    EXPECT_EQ(appRowNames(), (QStringList { "beta" }));
    EXPECT_FALSE(visibleTexts(view()).contains("No app traffic reported. Apps appear after collection completes."));
}

} // namespace
} // namespace tallyvane
