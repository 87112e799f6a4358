// The bandwidth page while the store publishes: what the user scrolled, opened, selected, dragged
// and typed stays, and no widget is made again.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "Tallyvane/Bandwidth/Page/AppTrafficSection.h"
#include "Tallyvane/Bandwidth/Page/tests/PageFixture.h"
#include "Tallyvane/Charts/ReadingNotes.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"

using namespace tallyvane;

namespace {

// Seeds enough rows for the app, event and speed tables to scroll, then lets a test publish to the
// store while the page is on screen.
class BandwidthPageKeepsPlace : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        moveClockTo(local(2026, 3, 30, 12));
        std::vector<ActivityBucket> buckets;
        std::vector<TrafficBucket> archive;
        for (int minute = 0; minute < 40; ++minute) {
            const Date at = local(2026, 3, 30, 9, minute);
            // Each minute has its own app and its own total, from 1'000 to 40'000 bytes, so the
            // table gets forty rows and no two tie when ordered by download.
            buckets.push_back({ at, fmt::format("{}:app{:02}", 100 + minute, minute), fmt::format("app{:02}", minute),
                100 + minute, 1'000 * (minute + 1), 10 });
            archive.push_back({ at, 60, 1'000.0 * (minute + 1), 10, 60 });
        }
        std::vector<BandwidthEvent> events;
        for (int minute = 0; minute < 60; ++minute)
            events.push_back({ local(2026, 3, 30, 10, minute), "Interfaces", fmt::format("event {}", minute) });
        std::vector<SpeedTestResult> tests;
        for (int minute = 0; minute < 30; ++minute) {
            SpeedTestResult result;
            result.id = fmt::format("6F9619FF-8B86-D011-B42D-00C04FC964{:02}", minute);
            result.timestamp = local(2026, 3, 30, 11, minute);
            result.downloadMbps = 100 + minute;
            tests.push_back(result);
        }
        seed(buckets, TrafficArchive(archive, local(2026, 3, 30, 9, 40)), events, tests);
        view().resize(900, 600);
        view().show();
        view().activateWindow();
        // Keyboard focus needs an active window. A failure here ends the set-up and the test body
        // is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    }
    // A publish of each kind the page follows: a new event, a new connectivity state, a pass of
    // the per-process sampler.
    void publish(int times)
    {
        for (int i = 0; i < times; ++i) {
            store().recordEvent("Connectivity", fmt::format("publish {}", i));
            store().setInternetAvailable(i % 2 == 0);
            pass(1);
            drainEvents();
            // Events run in every round, so that the page can redraw for each publish instead of
            // once for all of them.
            QCoreApplication::processEvents();
        }
    }
    static void scrollTo(QAbstractScrollArea* area, int fraction)
    {
        auto* bar = area->verticalScrollBar();
        // Without room to scroll the position would stay 0 whatever the page did, and the later
        // checks would prove nothing.
        ASSERT_GT(bar->maximum(), 0);
        // The fraction is a percentage: 40 on a bar with a maximum of 250 gives 100.
        bar->setValue(bar->maximum() * fraction / 100);
    }
};

TEST_F(BandwidthPageKeepsPlace, TheTrafficPageKeepsScrollNotesSelectionDragAndTyping)
{
    auto* apps = view().appSection();
    auto* table = apps->table();
    ASSERT_EQ(table->rowCount(), 40);
    table->selectRow(30);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view().selected());
    // A copy, so the later comparison is against the id chosen now and not the page's current one.
    const std::string selected = *view().selected();
    scrollTo(table, 50);
    const int tableScroll = table->verticalScrollBar()->value();

    const auto notes = view().findChildren<ReadingNotes*>();
    ASSERT_EQ(notes.size(), 2); // the rates' and the chart's
    // A QPointer turns null when its object is destroyed, so a note that was replaced by a new one
    // is caught even if the new one is expanded as well.
    std::vector<QPointer<ReadingNotes>> opened(notes.begin(), notes.end());
    for (auto* note : notes)
        note->toggle()->click();

    auto* inspector = view().findChild<ReadingTimeInspector*>();
    ASSERT_NE(inspector, nullptr);
    QPointer<QSlider> slider = inspector->slider();
    slider->setSliderDown(true); // a drag in progress
    // The forty seeded minutes make 40 / 5 = 8 bars, so 5 is within the slider's reach.
    slider->setValue(5); // the day's 5-minute bars: 8 of them
    QCoreApplication::processEvents();
    ASSERT_TRUE(view().inspection());
    const Date inspected = *view().inspection();

    apps->searchField()->setFocus();
    // All forty names contain "app", so a filter on this text keeps every row and row 30 stays
    // where it is.
    QTest::keyClicks(apps->searchField(), "app");
    QCoreApplication::processEvents();
    // The page is scrolled last, so none of the steps above can move it after its position is
    // read.
    scrollTo(&view(), 70);
    const int pageScroll = view().verticalScrollBar()->value();

    // Counting starts once the page is fully set up and runs to the end of the test, over all 100
    // publishes.
    WidgetConstructions made(&view());
    const int widgets = widgetCount(view());
    publish(5);

    EXPECT_EQ(view().verticalScrollBar()->value(), pageScroll);
    EXPECT_EQ(table->verticalScrollBar()->value(), tableScroll);
    for (const auto& note : opened) {
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isExpanded());
    }
    ASSERT_TRUE(slider);
    EXPECT_TRUE(slider->isSliderDown());
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(view().inspection(), inspected);
    EXPECT_EQ(view().selected(), selected);
    // Five items are the cells of one row, so the selection has neither grown nor been lost.
    ASSERT_EQ(table->selectedItems().size(), 5);
    EXPECT_EQ(table->selectedItems().front()->row(), 30);
    EXPECT_EQ(QApplication::focusWidget(), apps->searchField());
    // Typing goes on where it stopped: "app3" shows that the text and the cursor both survived the
    // publishes.
    QTest::keyClicks(apps->searchField(), "3");
    EXPECT_EQ(apps->searchField()->text().toStdString(), "app3");

    publish(95);
    // Both checks are needed: a widget destroyed and made again leaves the total unchanged, but
    // not the number of constructions.
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(view()), widgets);
}

TEST_F(BandwidthPageKeepsPlace, TheEventAndSpeedTablesKeepTheirScroll)
{
    for (const auto& [page, name] : { std::pair("network", "eventsTable"), std::pair("speed", "speedTable") }) {
        view().setPage(page);
        QCoreApplication::processEvents();
        // Looked up after the page switch has been processed, and held weakly so that a rebuilt
        // table shows up as null.
        QPointer<QTableWidget> table = view().findChild<QTableWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(table) << name;
        scrollTo(table, 40);
        const int scroll = table->verticalScrollBar()->value();
        const int rows = table->rowCount();
        WidgetConstructions made(&view());
        publish(5);
        ASSERT_TRUE(table) << name;
        EXPECT_EQ(table->verticalScrollBar()->value(), scroll) << name;
        EXPECT_EQ(made.count(), 0) << name;
        // Comparing with a std::string compares the text, not the pointers. The speed table is
        // left out because publish() records no speed test.
        if (page == std::string("network")) {
            // Together with the unchanged scroll value, this shows that rows can be added without
            // moving what the user is reading.
            EXPECT_GT(table->rowCount(), rows); // the new events are added as rows
        }
    }
}

TEST_F(BandwidthPageKeepsPlace, AHiddenPageDoesNoWorkUntilShown)
{
    view().setPage("network");
    QCoreApplication::processEvents();
    QPointer<QTableWidget> events = view().findChild<QTableWidget*>(QStringLiteral("eventsTable"));
    ASSERT_TRUE(events);
    view().hide();
    // Started after the network page is built, so it covers both the hidden publishes and the
    // redraw on showing.
    WidgetConstructions made(&view());
    publish(3);
    ASSERT_TRUE(events);
    // Still the sixty seeded events, although publish() has recorded three more and run the event
    // loop each time.
    EXPECT_EQ(events->rowCount(), 60); // nothing drawn while hidden
    view().show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(events);
    // Showing the page is enough to catch up; nothing is published after show(), and the existing
    // table takes the new rows.
    EXPECT_GT(events->rowCount(), 60);
    EXPECT_EQ(made.count(), 0);
}

} // namespace
