// The older system analysis page and the overview panel on a system monitor that reads a fake
// machine, beside a central model on the same defaults.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "MeterCore/AppFiles.h"
#include "MeterCore/GaugeArchive.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/System/Analysis/GaugeHistory.h"
#include "Tallyvane/System/Analysis/SystemAnalysisContent.h"
#include "Tallyvane/System/Analysis/SystemAnalysisView.h"
#include "Tallyvane/System/Analysis/SystemOverview.h"
#include "Tallyvane/System/Analysis/TileGrid.h"
#include "Tallyvane/System/Widgets/tests/SystemModelHarness.h"

namespace tallyvane {
namespace {

// Collects the labels at any depth that would be seen if root were shown. Asking for visibility
// relative to root lets tests read a view they never show, and leaves out labels in hidden or
// folded parts.
QStringList labelTexts(const QWidget& root)
{
    QStringList texts;
    for (const auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root))
            texts << label->text();
    return texts;
}

// The rows of the battery tab's recorded power states, top to bottom.
std::vector<QWidget*> powerStateRows(const QWidget& root)
{
    // Found by object name, so the list must keep the name "powerStates". Without such a widget
    // the result is empty; with one, its layout gives the drawn order. Layout items that hold no
    // widget, and hidden rows, are passed over.
    const auto* list = root.findChild<QWidget*>(QStringLiteral("powerStates"));
    if (!list)
        return {};
    const auto* layout = list->layout();
    std::vector<QWidget*> rows;
    for (int index = 0; index < layout->count(); ++index)
        if (auto* row = layout->itemAt(index)->widget(); row && row->isVisibleTo(&root))
            rows.push_back(row);
    return rows;
}

// The titles of the history cards of the current tab, in the order the view gives them; empty for
// a tab without histories.
std::vector<std::string> historyTitles(const SystemAnalysisView& view)
{
    std::vector<std::string> titles;
    for (const auto* history : view.histories())
        titles.push_back(history->spec().title);
    return titles;
}

// Adds the page and the overview panel to the harness, which supplies the model, monitor,
// defaults, clock and fake machine. A test calls makeMonitor first, then makeView, and then works
// through the view's own buttons, as a user would.
class SystemAnalysisPage : public SystemModelHarness {
protected:
    // Lets go of both widgets, which are built on the harness's model and monitor.
    void dropViews() override
    {
        view.reset();
        overview.reset();
    }
    // Dereferences the monitor, so makeMonitor must have run. The time style is fixed to UTC and
    // 24 hours to make the texts the same on any host.
    SystemAnalysisView& makeView()
    {
        view = std::make_unique<SystemAnalysisView>(SystemAnalysisView::Services { .model = *model,
            .monitor = *monitor,
            .clock = clock,
            .style = { Calendar::utc(), ClockText::HourCycle::twentyFourHour },
            .panels = AnalysisExport::Panels { [this](const QString& name) -> std::optional<std::filesystem::path> {
                                                  // Stands in for the save dialog: it keeps the
                                                  // suggested name for the test and answers with
                                                  // target, read at the time of the export. A test can
                                                  // thus set target before or after making the view.
                                                  suggested = name;
                                                  return target;
                                              },
                [](const QString&) {} } });
        view->resize(800, 900);
        return *view;
    }
    // Clicks the picker's button, so the choice takes the same path as a user's. The button ids
    // are the positions in kTabs; an id that isn't in the table clicks nothing and leaves the tab
    // as it was.
    void chooseTab(const char* id)
    {
        for (std::size_t index = 0; index < SystemAnalysisContent::kTabs.size(); ++index)
            if (std::string_view(SystemAnalysisContent::kTabs[index].id) == id)
                view->tabPicker()->button(int(index))->click();
    }

    std::unique_ptr<SystemAnalysisView> view;
    std::unique_ptr<SystemOverview> overview;
    QString suggested;
    std::filesystem::path target;
};

TEST_F(SystemAnalysisPage, StoredWindowAndTabAreCorrectedOnScreen)
{
    // Neither stored value can be shown: 14 isn't an offered window and "network" isn't a tab of
    // this page. The page falls back to one day and to memory.
    defaults->set(SystemAnalysisContent::kDaysKey, { 14.0 });
    model->setSystemDetail("network");
    makeMonitor();
    makeView();
    EXPECT_EQ(view->shownTab(), "memory");
    EXPECT_EQ(historyTitles(*view), (std::vector<std::string> { "Memory history", "Swap history" }));
    // Building the page already shows the corrected tab but doesn't write to the defaults. The
    // correction is stored when the page is first shown, so the old 14 must still be there now and
    // be 1 after show().
    EXPECT_EQ(defaults->number(SystemAnalysisContent::kDaysKey), std::optional<double>(14));
    view->show();
    EXPECT_EQ(defaults->number(SystemAnalysisContent::kDaysKey), std::optional<double>(1));
    EXPECT_EQ(model->state().systemDetail, "memory");
    // The ids of the window buttons are the numbers of days, not positions, so button(1) is the
    // one-day window and button(30) the thirty-day one.
    EXPECT_TRUE(view->windowPicker()->button(1)->isChecked());

    // Another window reaches every card of the tab and is stored.
    view->windowPicker()->button(30)->click();
    EXPECT_EQ(defaults->number(SystemAnalysisContent::kDaysKey), std::optional<double>(30));
    for (const auto* history : view->histories())
        EXPECT_EQ(history->spec().days, 30);
}

// Walks the tab through its three states without making the view again: nothing read yet, read and
// no battery found, and a battery that appears while the tab is open.
TEST_F(SystemAnalysisPage, BatteryTabFollowsWhatTheMachineReports)
{
    makeMonitor();
    makeView();
    chooseTab("battery");
    EXPECT_EQ(model->state().systemDetail, "battery");
    // Nothing read yet: the checking line.
    EXPECT_TRUE(labelTexts(*view->tabContent()).contains(QString::fromUtf8(SystemAnalysisContent::kCheckingBattery)));

    monitor->start(false);
    run(1);
    EXPECT_TRUE(labelTexts(*view->tabContent()).contains(QStringLiteral("No internal battery")));
    EXPECT_TRUE(view->histories().empty());

    // 79.6 percent is shown rounded as 80%. The time left comes from energy over power: 40 / 10 =
    // 4 hours, or 240 minutes.
    PowerSupply battery;
    battery.type = "Battery";
    battery.present = true;
    battery.status = "Discharging";
    battery.capacity = 79.6;
    battery.energyNow = 40;
    battery.powerNow = 10;
    machine->setSupplies({ battery });
    // Two minutes and a second, enough for the monitor to read the new supply and for a recorded
    // interval on battery to reach the list.
    run(121);
    const QStringList texts = labelTexts(*view->tabContent());
    EXPECT_TRUE(texts.contains(QStringLiteral("80%"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("About 240 min"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("On battery")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Battery / mixed interval")));
    EXPECT_EQ(historyTitles(*view), (std::vector<std::string> { "Charge history" }));
    EXPECT_TRUE(texts.contains(QString::fromUtf8(SystemAnalysisContent::kPowerStatesNote)));
}

// Guards updating in place. Making the rows again on each publish could lose the scroll position,
// so the same widgets must stay and just take new texts.
TEST_F(SystemAnalysisPage, PublishesKeepThePowerStateRowsAndShowTheNewIntervals)
{
    // Twenty minutes on external power recorded before this start: the list is full.
    GaugeArchive archive;
    // Minute buckets from twenty minutes ago up to one minute ago, oldest first. A sum of 2 over 2
    // samples is a mean of 1, on external power for the whole minute.
    for (int minute = 20; minute >= 1; --minute) {
        GaugeBucket bucket { .start = clock.now() - Seconds(60.0 * minute), .seconds = 60, .sums = {}, .counts = {} };
        bucket.sums[std::string(MetricKeys::batteryExternal)] = 2;
        bucket.counts[std::string(MetricKeys::batteryExternal)] = 2;
        archive.buckets.push_back(bucket);
    }
    // Has to be on disk before the monitor is made and started, since the monitor takes up its
    // earlier history from this cache file.
    AppFiles::writeBytes(archive.encode(), AppFiles::folder("cache") / "system-gauges.json");
    PowerSupply battery;
    battery.type = "Battery";
    battery.present = true;
    battery.status = "Discharging";
    battery.capacity = 80;
    machine->setSupplies({ battery });
    makeMonitor();
    makeView();
    // A low window, so that twenty rows don't fit and there is a scroll position to lose. The
    // assertion on scroll below makes sure of that.
    view->resize(800, 500);
    view->show();
    chooseTab("battery");
    monitor->start(false);
    run(5);
    const auto rows = powerStateRows(*view->tabContent());
    ASSERT_EQ(rows.size(), 20u);
    // Keeps the top row's texts from before the new intervals, for the last check that they really
    // changed.
    const auto firstTexts = labelTexts(*rows.front());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const int scroll = view->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    // Counts all widgets below the view, so that widgets added elsewhere on the page, or old rows
    // left behind hidden, are noticed too.
    const int widgets = int(view->findChildren<QWidget*>().size());

    // Three minutes on battery: many publishes, three intervals opened on top of the list.
    int publishes = 0;
    QObject::connect(monitor.get(), &SystemMonitor::changed, view.get(), [&publishes] { ++publishes; });
    run(180);
    // Makes the comparison below worth something: the rows have to survive many updates, not just
    // one or two.
    EXPECT_GE(publishes, 50);
    // Compares pointers, so equal texts in new widgets wouldn't pass.
    ASSERT_EQ(powerStateRows(*view->tabContent()), rows) << "the rows were made again";
    EXPECT_EQ(int(view->findChildren<QWidget*>().size()), widgets);
    EXPECT_EQ(view->verticalScrollBar()->value(), scroll);
    const auto states = SystemAnalysisContent::powerStates(
        monitor->archive(), { Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    // The list is capped at twenty, newest first. New intervals on top push the oldest ones out at
    // the bottom, and the texts move down through the fixed rows.
    ASSERT_EQ(states.size(), 20u);
    for (std::size_t index = 0; index < rows.size(); ++index)
        EXPECT_EQ(labelTexts(*rows[index]),
            (QStringList { QString::fromStdString(states[index].time), QString::fromStdString(states[index].state) }))
            << index;
    EXPECT_EQ(labelTexts(*rows[0]).back(), QStringLiteral("Battery / mixed interval"));
    // Just a few minutes were added, so the last row still shows one of the external-power minutes
    // from the stored archive.
    EXPECT_EQ(labelTexts(*rows[19]).back(), QStringLiteral("External power"));
    EXPECT_NE(labelTexts(*rows.front()), firstTexts);
}

TEST_F(SystemAnalysisPage, PausedLineStandsAboveTheTabAndOpensTheSettings)
{
    makeMonitor();
    makeView();
    EXPECT_FALSE(view->pausedLine()->isVisibleTo(view.get()));
    monitor->setEnabled(false);
    EXPECT_TRUE(view->pausedLine()->isVisibleTo(view.get()));
    auto* column = qobject_cast<QVBoxLayout*>(view->widget()->layout());
    ASSERT_TRUE(column);
    // Positions in the column's layout are compared, which fixes the order caption, paused line,
    // tab content with nothing in between. The view is never shown here, hence isVisibleTo above.
    const int paused = column->indexOf(view->pausedLine());
    EXPECT_EQ(column->indexOf(view->tabContent()), paused + 1);
    const auto* caption = qobject_cast<QLabel*>(column->itemAt(paused - 1)->widget());
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), QString::fromUtf8(SystemAnalysisContent::kMinuteAverages));
    view->pausedLine()->settingsButton()->click();
    EXPECT_EQ(model->state().selection, "settings");
    EXPECT_EQ(model->state().settingsSection, "system");
}

// The export command depends on the archive: it's off while there are no buckets and on after the
// first one, without the view being made again. Refresh isn't offered on this page.
TEST_F(SystemAnalysisPage, ExportIsOfferedOnceTheArchiveHoldsABucket)
{
    const auto folder = makeTemporaryFolder("system-export-");
    target = folder / "out.csv";
    makeMonitor();
    makeView();
    EXPECT_FALSE(view->actions().windowCanExport());
    EXPECT_FALSE(view->actions().windowCanRefresh());
    monitor->start(false);
    run(6);
    ASSERT_FALSE(monitor->archive().buckets.empty());
    EXPECT_TRUE(view->actions().windowCanExport());
    // The file is read right after this returns, so the command has to finish writing before it
    // reports true.
    EXPECT_TRUE(view->actions().handle(MeterWindowCommand::exportSelection));
    EXPECT_EQ(suggested, QStringLiteral("System-Measurements.csv"));
    std::ifstream stream(target, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    EXPECT_TRUE(
        text.str().starts_with("\"bucket_utc\",\"bucket_seconds\",\"metric\",\"mean\",\"unit\",\"sample_count\"\n"));
    // The quotes and commas are part of the search, so these match whole cells: the metric's name,
    // and "level" as its unit between the mean and the sample count.
    EXPECT_NE(text.str().find("\"memory.pressureLevel\",\""), std::string::npos);
    EXPECT_NE(text.str().find("\",\"level\",\""), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST_F(SystemAnalysisPage, TabsHoldTheirSections)
{
    // The monitor has readings before the view is made, so the tabs open with content rather than
    // with a checking line.
    makeMonitor().start(false);
    run(11);
    makeView();
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases {
        { "summary", { "CPU \u00B7 total capacity", "Memory counters" } },
        { "cpu", { "Processor activity" } },
        { "storage", { "Available capacity \u00B7 startup volume" } },
        { "gpu", {} },
        { "memory", { "Memory history", "Swap history" } },
    };
    for (const auto& [tab, titles] : cases) {
        chooseTab(tab);
        EXPECT_EQ(historyTitles(*view), titles) << tab;
    }
    chooseTab("summary");
    // The search goes to any depth, so the summary must hold exactly one overview panel, also
    // counting nested ones.
    EXPECT_EQ(view->tabContent()->findChildren<SystemOverview*>().size(), 1);
    chooseTab("cpu");
    // The figures here and in the storage tab come from the harness's fake machine, so they don't
    // vary with the computer running the test.
    EXPECT_TRUE(labelTexts(*view->tabContent()).contains(QStringLiteral("1.0 / 1.0 / 1.0")));
    EXPECT_TRUE(labelTexts(*view->tabContent()).contains(QStringLiteral("8")));
    chooseTab("storage");
    const QStringList storage = labelTexts(*view->tabContent());
    EXPECT_TRUE(storage.contains(QStringLiteral("500 GB")));
    EXPECT_TRUE(storage.contains(QStringLiteral("Home")));
    chooseTab("gpu");
    EXPECT_TRUE(labelTexts(*view->tabContent()).contains(QString::fromUtf8(SystemAnalysisContent::kGPU)));

    // The notes (also while folded) speak of this system and say how pressure is found: from the
    // kernel's stall information, else from the available memory.
    for (const char* tab : { "memory", "storage", "gpu" }) {
        chooseTab(tab);
        QString shown;
        // Takes all labels without asking for visibility, unlike labelTexts, because the notes may
        // be folded. The line breaks keep the end of one label and the start of the next from
        // forming one of the words searched for.
        for (const auto* label : view->tabContent()->findChildren<QLabel*>())
            shown += label->text() + u'\n';
        // Without any text the checks for absent words would pass for nothing.
        ASSERT_FALSE(shown.isEmpty()) << tab;
        for (const char* word : { "APFS", "Metal", "macOS", "not inferred from free RAM" })
            EXPECT_FALSE(shown.contains(QLatin1String(word))) << tab << ": " << word;
        if (std::string_view(tab) == "memory") {
            EXPECT_TRUE(shown.contains(QStringLiteral("pressure stall information"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("inferred from the available memory"))) << shown.toStdString();
        }
    }
}

// The CPU tile's detail reads whole at the narrowest, a middling and a wide window: the tile
// spans its column and its row grows with the detail's lines, all inside the card.
TEST_F(SystemAnalysisPage, TileDetailsAreDrawnWholeInsideTheirCard)
{
    makeMonitor().start(false);
    run(11);
    makeView();
    chooseTab("cpu");
    view->show();
    for (const int width : { 600, 900, 1400 }) {
        SCOPED_TRACE(width);
        view->resize(width, 1300);
        // A resize spreads through nested layouts by posted events, and a label's height depends
        // on the width it was just given. Several rounds let the sizes settle before they are
        // measured.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const auto tiles = view->tabContent()->findChildren<AnalysisMetric*>();
        // The tile is found by the start of its accessible name, since what follows may change
        // with the reading.
        const auto found = std::ranges::find_if(
            tiles, [](const AnalysisMetric* tile) { return tile->accessibleName().startsWith("CPU in use"); });
        ASSERT_NE(found, tiles.end());
        const QLabel* detail = (*found)->detailLabel();
        ASSERT_EQ(detail->text(), QStringLiteral("Total computer capacity"));
        ASSERT_TRUE(detail->isVisible());
        // Every line the text wraps to at its width has room.
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
        // The label's rectangle is moved into the tile's coordinates first, as the two can only be
        // compared in one system.
        EXPECT_TRUE((*found)->rect().contains(QRect(detail->mapTo(*found, QPoint()), detail->size())));
        const auto* card = (*found)->parentWidget();
        // Climbs to the section that encloses the tile, however many containers lie between.
        // Reaching the top without one gives null, which the assertion below reports.
        while (card && !qobject_cast<const AnalysisSection*>(card))
            card = card->parentWidget();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->contentsRect().contains(QRect(detail->mapTo(card, QPoint()), detail->size())))
            << QRect(detail->mapTo(card, QPoint()), detail->size()).bottom() << " in " << card->height();
    }
}

// Screen readers hear the page's column in its drawn order: the tab's content, then the closing
// text about gaps, whichever tab is chosen.
TEST_F(SystemAnalysisPage, ScreenReadersHearTheTabBeforeTheClosingText)
{
    makeMonitor().start(false);
    run(11);
    makeView();
    for (const char* tab : { "cpu", "gpu", "memory" }) {
        SCOPED_TRACE(tab);
        chooseTab(tab);
        QAccessibleInterface* column = QAccessible::queryAccessibleInterface(view->widget());
        ASSERT_NE(column, nullptr);
        // -1 means not found, so a missing part fails its own assertion and isn't mistaken for a
        // wrong order.
        int content = -1;
        int closing = -1;
        for (int index = 0; index < column->childCount(); ++index) {
            QObject* object = column->child(index)->object();
            if (object == view->tabContent())
                content = index;
            else if (const auto* text = qobject_cast<QLabel*>(object);
                     text && text->text().startsWith(QStringLiteral("Gaps remain gaps")))
                closing = index;
        }
        ASSERT_GE(content, 0);
        ASSERT_GE(closing, 0);
        EXPECT_LT(content, closing);
    }
}

TEST_F(SystemAnalysisPage, OverviewColumns)
{
    makeMonitor();
    // With true the grid keeps two columns at any width, tried here with a very narrow and a wide
    // panel. With false, further down, the count follows the width.
    overview = std::make_unique<SystemOverview>(*monitor, true);
    for (int width : { 120, 900 }) {
        overview->resize(width, 300);
        // Qt holds back the resize event of a hidden widget until it is shown, so the columns are
        // read after show(). Later resizes of the visible panel take effect at once.
        overview->show();
        EXPECT_EQ(overview->grid()->columnCount(), 2) << width;
    }
    overview = std::make_unique<SystemOverview>(*monitor, false);
    overview->resize(900, 300);
    overview->show();
    EXPECT_GE(overview->grid()->columnCount(), 3);
    // Inside the card's padding 300 points hold two columns of 120, 200 points one.
    overview->resize(300, 300);
    EXPECT_EQ(overview->grid()->columnCount(), 2);
    overview->resize(200, 300);
    EXPECT_EQ(overview->grid()->columnCount(), 1);
    // isHidden asks for the label's own flag and doesn't depend on whether the panel around it is
    // on screen.
    EXPECT_TRUE(overview->pausedLabel()->isHidden());
    monitor->setEnabled(false);
    EXPECT_FALSE(overview->pausedLabel()->isHidden());
}

} // namespace
} // namespace tallyvane
