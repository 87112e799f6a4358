/*
 * Drives the plot widgets as a user, a screen reader or a later redraw would, and checks what they
 * then show. A view is built from plain model values, clicked, keyed, inspected or handed new
 * values, and its labels, bars, tables and chart content are read back. Many tests compare a view
 * updated in place with its earlier self: QPointers to its child widgets tell whether they were
 * kept or built anew. Geometry and focus checks need the view shown and laid out first, while text
 * checks also work on views that were never shown.
 */
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Plots/ModelCapacityCardView.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumnView.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"
#include "Tallyvane/Models/Plots/ModelReadingDetailsView.h"
#include "Tallyvane/Models/Plots/ModelResetPatternsView.h"
#include "Tallyvane/Models/Plots/ModelUsageHistoryView.h"
#include "Tallyvane/Models/Plots/ModelWindowHistoryView.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"
#include "Tallyvane/TestSupport/StyledInk.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

// The text must match in full. A label counts unless it was itself hidden, so this works on a view
// that was never shown; it also means that a label inside a hidden parent still counts.
bool showsText(const QWidget& widget, const QString& text)
{
    for (const auto* label : widget.findChildren<QLabel*>())
        if (label->text() == text && !label->isHidden())
            return true;
    return false;
}

// The label does not take mouse presses itself, so a click on it has to reach the card around it;
// a click on the blank corner lands on the card directly. Two clicks must give two runs, not three
// or four.
TEST(PlotViews, CapacityCardRunsItsActionOnceFromAnywhereInside)
{
    int pressed = 0;
    ModelCapacityButton card { { ModelKind::codex(), { { reading("Codex", "7 days", 9, 40, 20) }, false, {} }, true,
                                   true, "" },
        true, at(10), [&] { ++pressed; }, usFormat() };
    ModelCapacityCardView view(card);
    view.resize(240, 140);
    view.show();
    // The card shows what is left, not what is used: 100 − 40 = 60.
    EXPECT_EQ(view.figureLabel()->text(), "60%");
    QTest::mouseClick(view.figureLabel(), Qt::LeftButton);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(230, 130)); // a blank corner
    // The action given here only counts and leaves the card's selected flag alone, so the state
    // checked below is still the one it was built with.
    EXPECT_EQ(pressed, 2);
    // Pressing does not change the selection; the owner does.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&view)->state().selected);
    EXPECT_TRUE(view.accessibleDescription().endsWith(", selected"));
}

// Assistive technology meets the card as one button: its name and its description (the status and
// the limits) stand for the labels inside, and the selected card carries the selected state, never
// a check box's.
TEST(PlotViews, CapacityCardIsOneAccessibleButtonSelectedOrNot)
{
    // Both states are tried, and each is then turned over through setCard, so the selected state
    // is seen going on as well as off.
    for (const bool selected : { true, false }) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        const ModelCapacityButton card = twoLimitCodexCard(selected);
        ModelCapacityCardView view(card);
        view.resize(240, 200);
        view.show();
        auto* element = QAccessible::queryAccessibleInterface(&view);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->role(), QAccessible::Button);
        // The labels are real child widgets, so the card's accessible interface has to leave them
        // out on purpose; otherwise a screen reader would read the figures a second time.
        EXPECT_EQ(element->childCount(), 0);
        EXPECT_EQ(element->child(0), nullptr);
        EXPECT_EQ(element->state().selected, selected);
        EXPECT_FALSE(element->state().checkable);
        EXPECT_FALSE(element->state().checked);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Codex usage history"));
        // The window and countdown texts are taken from the card, so what is pinned here is how
        // they are put together: a comma inside a limit, a semicolon between limits, and ",
        // selected" at the end. 70 % used in both gives the 30 percent.
        const QString value = QStringLiteral("30 percent available in the tightest reported limit. ")
            + QString::fromStdString(card.limits()[0].window + ", " + card.limits()[0].countdown + "; "
                + card.limits()[1].window + ", " + card.limits()[1].countdown)
            + (selected ? QStringLiteral(", selected") : QString());
        EXPECT_EQ(element->text(QAccessible::Description), value);
        // Having no children is not enough: a label asked about directly must not be claimed as a
        // child either. The cast is needed because the query takes a non-const object.
        for (const auto* label : view.findChildren<QLabel*>())
            EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->indexOfChild(
                          QAccessible::queryAccessibleInterface(const_cast<QLabel*>(label))),
                -1)
                << label->text().toStdString();

        // The owner moves the selection: the same element follows.
        auto other = card;
        // Only the flag differs from the card shown, so a change in the state can come from
        // nothing else.
        other.selected = !selected;
        view.setCard(other);
        // The interface fetched before setCard is asked again, which shows that a screen reader
        // holding it sees the new state.
        EXPECT_EQ(element->state().selected, !selected);
        EXPECT_FALSE(element->state().checkable);
    }
}

// Every label's text in the order the card lays them out, the header's included.
std::vector<std::string> laidOutTexts(const QLayout& layout)
{
    std::vector<std::string> texts;
    for (int i = 0; i < layout.count(); ++i) {
        // widget() is null for spacers and for layouts nested directly, so both are passed over. A
        // widget that is not a label but has a layout, such as a header row, is entered, and its
        // texts land at its own place in the order.
        QWidget* widget = layout.itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.push_back(label->text().toStdString());
        else if (widget && widget->layout())
            for (auto& text : laidOutTexts(*widget->layout()))
                texts.push_back(std::move(text));
    }
    return texts;
}

// A card given new figures shows, in the same order, what a card made from them shows: when its
// lines stay, when a reading gives it more or fewer lines, and when it becomes another provider's.
TEST(PlotViews, CapacityCardTakesNewFiguresInPlaceAsAFreshCardShowsThem)
{
    // The limits are passed in as the current readings, and `hours` is the card's present moment,
    // from which countdowns are told.
    const auto card = [](ModelKind kind, std::vector<QuotaObservation> limits, bool connected, double hours) {
        return ModelCapacityButton { { std::move(kind), { std::move(limits), false, {} }, true, connected,
                                         "No reading yet" },
            false, at(hours), {}, usFormat() };
    };
    // Step 1 keeps the lines and changes figures, step 2 adds a second limit, step 3 drops all
    // limits and the connection, and step 4 changes the provider. Each step starts from what the
    // one before it left behind, so leftovers would show.
    const std::vector<ModelCapacityButton> steps {
        card(ModelKind::codex(), { reading("Codex", "7 days", 9, 40, 20) }, true, 10),
        card(ModelKind::codex(), { reading("Codex", "7 days", 10, 55, 20) }, true, 11),
        card(ModelKind::codex(), { reading("Codex", "5 hours", 11, 70, 14), reading("Codex", "7 days", 11, 70, 20) },
            true, 12),
        card(ModelKind::codex(), {}, false, 12),
        card(ModelKind::claude(), { reading("Claude", "7 days", 12, 30, 40) }, true, 13),
    };
    ModelCapacityCardView view(steps.front());
    view.show();
    // Step 0 is what the view was built from, so the updates begin at 1.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        view.setCard(steps[i]);
        // The fresh card is never shown; its layout, name and tool tip can be read without that.
        const ModelCapacityCardView fresh(steps[i]);
        EXPECT_EQ(laidOutTexts(*view.layout()), laidOutTexts(*fresh.layout())) << "step " << i;
        EXPECT_EQ(view.accessibleName(), fresh.accessibleName()) << "step " << i;
        EXPECT_EQ(view.toolTip(), fresh.toolTip()) << "step " << i;
        // A label hidden but kept from an earlier step would fail here, so lines that are no
        // longer needed must leave the card and not just be hidden.
        for (auto* label : view.findChildren<QLabel*>())
            EXPECT_TRUE(label->isVisibleTo(&view)) << "step " << i << ": " << label->text().toStdString();
    }
}

// Each binding limit is a pair of lines 2 points apart, its window over its countdown; the card's
// own rows stand 5 apart, the first pair 5 below the status.
TEST(PlotViews, CapacityCardStacksEachLimitsLinesTwoPointsApart)
{
    ModelCapacityCardView view(twoLimitCodexCard(false));
    view.resize(260, 240);
    view.show();
    // The layout is settled at once, so the positions read below are final without waiting for
    // events.
    view.layout()->activate();
    // Finds a visible line by its text and gives its place in the card's own coordinates, so that
    // lines inside nested widgets can be compared with each other.
    const auto box = [&](const QString& text) {
        for (const auto* label : view.findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(&view))
                return QRect(label->mapTo(&view, QPoint(0, 0)), label->size());
        // ASSERT_TRUE would return without a value, which a function returning a QRect cannot do;
        // so the failure is recorded and a null rectangle goes back.
        ADD_FAILURE() << "no line " << text.toStdString();
        return QRect();
    };
    const QRect status = box(QString::fromStdString(view.card().status()));
    const auto limits = view.card().limits();
    ASSERT_EQ(limits.size(), 2u);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below it. A
    // status at top 10 and 15 high ends at row 24; `above` is then 25 and the first window line
    // must start at 30.
    int above = status.bottom() + 1;
    for (const auto& limit : limits) {
        const QRect window = box(QString::fromStdString(limit.window));
        const QRect countdown = box(QString::fromStdString(limit.countdown));
        EXPECT_EQ(window.top() - above, 5) << limit.window;
        EXPECT_EQ(countdown.top() - (window.bottom() + 1), 2) << limit.window;
        EXPECT_EQ(countdown.left(), window.left()) << limit.window;
        // The next pair is measured from this countdown, which holds the same 5 points between two
        // limits as below the status.
        above = countdown.bottom() + 1;
    }
}

// Assistive technology finds every reading of the history as a mark of its own: the provider and
// limit, and the share used with the reading's date and time to the second.
TEST(PlotViews, UsageHistoryReadingsAreMarksOfTheirOwn)
{
    // The second reading has odd seconds and a fraction, so the expected text shows that the time
    // is given to the second and the share is rounded: 62.4 to 62, 7.5 to 8.
    ModelWindowHistoryView view({ ModelKind::claude(),
        { reading("Claude", "5 hours", 9, 40), reading("Claude", "5 hours", 9.5 + 7.0 / 3600, 62.4),
            reading("Claude", "Model:Opus", 10, 7.5) },
        { at(0), at(24) }, 2'400, 230, std::nullopt, usFormat() });
    view.resize(700, 400);
    ASSERT_TRUE(view.chart());
    auto spoken = ChartElements::spoken(*view.chart());
    // The order in which the chart lists its marks is not part of the check, so they are sorted
    // before being compared.
    std::ranges::sort(spoken);
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(spoken,
        (Spoken { { "Claude · 5-hour window", "40 percent used · Dec 7, 2026, 9:00:00 AM" },
            { "Claude · 5-hour window", "62 percent used · Dec 7, 2026, 9:30:07 AM" },
            { "Claude · Model:Opus", "8 percent used · Dec 7, 2026, 10:00:00 AM" } }));
}

// Covers both ways to move the selection, the inspector's button and a press on the chart, and
// then the plot that has nothing to select.
TEST(PlotViews, ConsumptionInspectorMovesTheAlignedRuleAndReportsIt)
{
    std::vector<QuotaObservation> rows;
    // A 7-day cycle that resets at 168 h began at 0 h, so each reading's hour is also its elapsed
    // hour; the same number is used as its share.
    for (double hours : { 2.0, 30.0, 31.0 })
        rows.push_back(reading("Codex", "7 days", hours, hours, 168));
    std::optional<double> reported;
    ModelConsumptionPlotView view({ shared(ModelAllowanceSeries::build(rows, 600).front()), { at(0), at(168) }, 7200,
                                      true, std::nullopt, std::nullopt, usFormat() },
        [&](std::optional<Date>, std::optional<double> elapsed) { reported = elapsed; });
    ASSERT_TRUE(view.inspector());
    view.inspector()->previousButton()->click(); // from the newest (31 h) to 30 h
    ASSERT_TRUE(reported);
    EXPECT_DOUBLE_EQ(*reported, 30);
    // The selection is drawn as a series of its own, so the rule is looked for by name and by its
    // x, which has to be the reported hour.
    bool ruled = false;
    for (const auto& series : view.chart()->content().series)
        ruled = ruled || (series.name == "Selected elapsed hour" && series.points.front().x == 30);
    EXPECT_TRUE(ruled);

    // Pressing on the chart writes the exact value under the pointer.
    view.resize(600, 400);
    view.show();
    const QRectF plot = view.chart()->plotRect();
    QTest::mousePress(view.chart(), Qt::LeftButton, {}, plot.center().toPoint());
    ASSERT_TRUE(reported);
    // Both sides use the same whole pixel, as a press carries integer coordinates; the plot's
    // exact centre could differ by part of a pixel and fail the narrow tolerance.
    EXPECT_NEAR(*reported, *view.chart()->valueAt(plot.center().toPoint().x()), 1e-9);

    // One unconfirmed reading still makes a series, but it gives nothing to draw: the view then
    // has no chart and shows its empty text.
    auto unconfirmed = rows.front();
    unconfirmed.confirmed = false;
    ModelConsumptionPlotView empty({ shared(ModelAllowanceSeries::build({ unconfirmed }, 600).front()),
        { at(0), at(168) }, 7200, true, std::nullopt, std::nullopt, usFormat() });
    EXPECT_FALSE(empty.chart());
    EXPECT_TRUE(showsText(empty, ModelConsumptionPlot::kEmptyText));
}

// Aligned cycles lie on an axis of hours since each reset: its marks count hours, not the
// percentages of the value axis.
TEST(PlotViews, AlignedConsumptionAxisCountsHours)
{
    std::vector<QuotaObservation> rows;
    // The shares are half the hours, 1, 15 and 39, so marks taken from the wrong axis could not
    // pass for the expected ones.
    for (double hours : { 2.0, 30.0, 78.0 })
        rows.push_back(reading("Codex", "7 days", hours, hours / 2, 168));
    ModelConsumptionPlotView view({ shared(ModelAllowanceSeries::build(rows, 600).front()), { at(0), at(168) }, 7200,
        true, std::nullopt, std::nullopt, usFormat() });
    ASSERT_TRUE(view.chart());
    view.resize(600, 400);
    std::vector<std::string> marks;
    for (const auto& label : view.chart()->xTickLabels())
        marks.push_back(label.first);
    // The cycle is 168 h long, so with marks 50 h apart the last one is 150 h; 200 h would lie
    // outside it.
    EXPECT_EQ(marks, (std::vector<std::string> { "0 h", "50 h", "100 h", "150 h" }));
}

// Each reading of a consumption plot is read by its line and then its value: in the aligned mode by
// its cycle with the hours since the reset, by date with the provider's window and the time.
TEST(PlotViews, ConsumptionReadingsAreMarksForScreenReaders)
{
    std::vector<QuotaObservation> rows;
    // The reading at −100 h resets at 0 h, so its cycle began at −168 h and it stands 68 h into
    // it. The other two belong to the next cycle, which began at 0 h.
    for (double hours : { -100.0, 2.0, 30.0 })
        rows.push_back(reading("Codex", "7 days", hours, hours < 0 ? 60 : hours, hours < 0 ? 0 : 168));
    const auto series = shared(ModelAllowanceSeries::build(rows, 600).front());
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    ModelConsumptionPlotView aligned(
        { series, { at(-168), at(168) }, 7200, true, std::nullopt, std::nullopt, usFormat() });
    ASSERT_TRUE(aligned.chart());
    // The latest cycle comes first although its readings are newer, and both cycles count their
    // hours from their own start.
    EXPECT_EQ(ChartElements::spoken(*aligned.chart()),
        (Spoken { { "Latest observed cycle", "2.0 percent used at 2.0 hours since reset" },
            { "Latest observed cycle", "30.0 percent used at 30.0 hours since reset" },
            { "Previous observed cycle", "60.0 percent used at 68.0 hours since reset" } }));
    ModelConsumptionPlotView byDate(
        { series, { at(-168), at(168) }, 7200, false, std::nullopt, std::nullopt, usFormat() });
    ASSERT_TRUE(byDate.chart());
    const auto spoken = ChartElements::spoken(*byDate.chart());
    // front() and back() below need the marks to be there, so the count stops the test first.
    ASSERT_EQ(spoken.size(), 3u);
    EXPECT_EQ(spoken.front().first, "Codex · 7-day window");
    // By date the marks run in time order: the last is the reading at 30 h, which is 6:00 AM on
    // the second day.
    EXPECT_EQ(spoken.back().second, "30.0 percent used · Dec 8, 2026, 6:00:00 AM");
}

// The aligned legend's two names stay on one line where the row has room for them: each draws as
// wide and as high as the whole name on one caption line, at 1x and 2x.
TEST(PlotViews, TheCycleLegendReadsOnOneLine)
{
    std::vector<QuotaObservation> rows;
    for (double hours : { 2.0, 30.0, 31.0 })
        rows.push_back(reading("Codex", "7 days", hours, hours, 168));
    ModelConsumptionPlotView view({ shared(ModelAllowanceSeries::build(rows, 600).front()), { at(0), at(168) }, 7200,
        true, std::nullopt, std::nullopt, usFormat() });
    // Wide enough for both names; in a narrow row they could rightly wrap and the check would mean
    // nothing.
    view.resize(820, 500);
    view.show();
    // Lets the layout finish, since the label's size is used below for the reference drawing.
    QApplication::processEvents();
    for (const QString& name :
        { QStringLiteral("—— Latest observed cycle"), QStringLiteral("- - Previous observed cycle") }) {
        SCOPED_TRACE(name.toStdString());
        QLabel* label = nullptr;
        for (auto* shown : view.findChildren<QLabel*>())
            if (shown->text() == name)
                label = shown;
        ASSERT_TRUE(label);
        for (const double ratio : { 1.0, 2.0 }) {
            const auto drawn
                = StyledInk::of(*label, ratio, QStringLiteral("consumption-legend-%1-%2x").arg(name).arg(ratio));
            // The reference is the same text in the same style, drawn in a box 400 wider and 40
            // higher than the label, so it has room to stay whole on one line.
            const auto line = StyledInk::ofLabel(
                name, TextStyle::caption, Tone::primary, QSize(label->width() + 400, label->height() + 40), ratio);
            ASSERT_TRUE(drawn.bounds.isValid());
            // The tolerance grows with the scale: 1 pixel at 1x and 2 at 2x. A second line would
            // add far more than that to the height.
            EXPECT_NEAR(drawn.bounds.height(), line.bounds.height(), ratio) << "drawn on more than one line";
            EXPECT_NEAR(drawn.bounds.width(), line.bounds.width(), ratio);
        }
    }
}

// A column without any series still has a working name button; in place of charts it shows the
// text for no history.
TEST(PlotViews, ComparisonNameOpensTheProviderOnce)
{
    int opened = 0;
    ModelComparisonColumnView view(
        { ModelKind::claude(), {}, {}, { at(0), at(24) }, "Fresh reading", [&] { ++opened; } });
    view.openButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(showsText(view, ModelComparisonColumn::kNoHistoryText));
    EXPECT_TRUE(view.findChildren<ChartView*>().empty());
}

// "Weekly" is not among the current limits, so it goes to the collapsed group and leaves the main
// chart with two limits.
TEST(PlotViews, UsageHistoryKeepsEarlierLabelsCollapsedAndInspectsOnPointer)
{
    const ModelUsageHistory history { ModelKind::claude(),
        { reading("Claude", "7 days", 1, 10), reading("Claude", "5 hours", 2, 20), reading("Claude", "Weekly", 3, 30) },
        { at(0), at(24) }, 3 * kHour, false, { "7 days", "5 hours" }, usFormat() };
    ModelUsageHistoryView view(history);
    view.resize(700, 600);
    view.show();
    ASSERT_TRUE(view.mainChart());
    ASSERT_TRUE(view.additionalButton());
    // The expected text is exactly 39 characters long, so whatever the button writes after it does
    // not matter here.
    EXPECT_EQ(view.additionalButton()->text().left(39), "Additional and earlier limit labels (1)");
    // The group's chart exists from the start and is merely hidden; opening the group shows it and
    // does not build it.
    EXPECT_EQ(view.findChildren<ModelWindowHistoryView*>().size(), 2u);
    EXPECT_FALSE(view.findChildren<ModelWindowHistoryView*>().back()->isVisible());
    view.additionalButton()->click();
    EXPECT_TRUE(view.findChildren<ModelWindowHistoryView*>().back()->isVisible());

    // At 2 h the 5-hour limit has a reading of that very moment. The 7-day one was read at 1 h,
    // inside the 3-hour gap, so its line gives that earlier time.
    view.mainChart()->inspect(at(2));
    EXPECT_TRUE(showsText(*view.mainChart(), "5-hour window · 20% used · Dec 7, 2026, 2:00 AM"));
    EXPECT_TRUE(showsText(*view.mainChart(), "7-day window · 10% used · Dec 7, 2026, 1:00 AM"));

    // Compact, so that the title is there to be checked even when no reading is.
    const ModelUsageHistory none { ModelKind::claude(), {}, { at(0), at(24) }, 3 * kHour, true, {}, usFormat() };
    ModelUsageHistoryView empty(none);
    EXPECT_EQ(empty.titleLabel()->text(), "Claude");
    EXPECT_FALSE(empty.mainChart());
    EXPECT_TRUE(showsText(empty, "No retained readings for Claude in this period."));
}

// A later redraw's history: with the same limits the charts take the new readings and keep their
// inspected moment; a limit label that comes builds them anew, and the open group stays open.
TEST(PlotViews, UsageHistoryTakesNewReadingsInPlaceUntilALimitComes)
{
    std::vector<QuotaObservation> rows;
    // Twelve rows, two limits an hour, with shares that differ between limits and hours, so a
    // line's text tells which reading it came from.
    for (int hour = 1; hour <= 6; ++hour) {
        rows.push_back(reading("Claude", "7 days", hour, 5.0 * hour));
        rows.push_back(reading("Claude", "5 hours", hour, 10.0 * hour));
    }
    // The current limits stay the same throughout, so a change in the view can come from the rows
    // alone.
    const auto historyOf = [](const std::vector<QuotaObservation>& of) {
        return ModelUsageHistory { ModelKind::claude(), of, { at(0), at(24) }, 3 * kHour, false,
            { "7 days", "5 hours" }, usFormat() };
    };
    ModelUsageHistoryView view(historyOf(rows));
    // A QPointer turns null when its widget is deleted, which tells a chart kept in place from a
    // new one.
    const QPointer<ModelWindowHistoryView> main = view.mainChart();
    ASSERT_TRUE(main);
    main->inspect(at(3));

    // A later reading of a known limit: no label is added, so the same chart must take it.
    rows.push_back(reading("Claude", "7 days", 7, 50));
    view.setHistory(historyOf(rows));
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(view.mainChart(), main.data());
    EXPECT_EQ(main->plot().rows.size(), rows.size());
    EXPECT_EQ(main->plot().inspection, at(3));
    EXPECT_EQ(main->plot().inspectionTimes().back(), at(7));
    // The inspected 3 h keeps its figure, 5 × 3 = 15 %, although the newest reading is now 50 % at
    // 7 h.
    EXPECT_TRUE(showsText(*main, "7-day window · 15% used · Dec 7, 2026, 3:00 AM"));

    rows.push_back(reading("Claude", "Weekly", 8, 30));
    view.setHistory(historyOf(rows));
    // No events are processed after setHistory, so the old chart must be deleted within that call
    // for this to hold.
    EXPECT_TRUE(main.isNull()) << "a new limit label builds the charts anew";
    ASSERT_TRUE(view.additionalButton());
    EXPECT_EQ(view.additionalButton()->text().left(39), "Additional and earlier limit labels (1)");
    view.additionalButton()->click();
    // Taken after the group is opened, to follow its chart through the next update.
    const QPointer<ModelWindowHistoryView> weekly = view.findChildren<ModelWindowHistoryView*>().back();
    // Both charts get one new reading and no new label, so the open group's chart has to survive.
    rows.push_back(reading("Claude", "Weekly", 9, 35));
    rows.push_back(reading("Claude", "5 hours", 9, 80));
    view.setHistory(historyOf(rows));
    ASSERT_FALSE(weekly.isNull());
    // The group's plot holds just its own label's rows, those at 8 h and 9 h.
    EXPECT_EQ(weekly->plot().rows.size(), 2u);
    ASSERT_TRUE(view.additionalButton());
    EXPECT_TRUE(view.additionalButton()->isExpanded());
    EXPECT_EQ(weekly->plot().windows(), std::vector<std::string> { "Weekly" });

    // With no rows left the charts and the button go too, and the empty text takes their place.
    view.setHistory(historyOf({}));
    EXPECT_FALSE(view.mainChart());
    EXPECT_FALSE(view.additionalButton());
    EXPECT_TRUE(showsText(view, "No retained readings for Claude in this period."));
}

// The inspection lines shown, top to bottom.
QStringList inspectionLinesShown(const QWidget& view)
{
    std::vector<QLabel*> lines;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" used \u00b7 ")) && label->isVisibleTo(&view))
            lines.push_back(label);
    // findChildren does not follow the order on screen, so the labels are sorted by their height
    // within the view.
    std::sort(lines.begin(), lines.end(),
        [&](QLabel* a, QLabel* b) { return a->mapTo(&view, QPoint()).y() < b->mapTo(&view, QPoint()).y(); });
    QStringList texts;
    for (const auto* label : lines)
        texts << label->text();
    return texts;
}

// Stepping through the readings with the keyboard and dragging across the chart move the inspected
// moment a hundred times: the lines take each moment's figures in the widgets they have, a limit's
// line shows only while a reading of it is near, and the slider keeps the keyboard focus.
TEST(PlotViews, WindowHistoryInspectionsChangeTheLinesInPlace)
{
    std::vector<QuotaObservation> rows;
    for (int hour = 0; hour < 120; ++hour) {
        // 5-hour readings come hourly and wrap below 100: hour 15 gives 105, so 5.
        rows.push_back(reading("Claude", "5 hours", hour, std::fmod(hour * 7.0, 100)));
        // 7-day readings come at 0.5 h, 3.5 h, 6.5 h and so on. With a gap of 40 minutes, 3 h and
        // 4 h are 30 minutes from one and show its line; 5 h is 90 minutes from the nearest and
        // does not.
        if (hour % 3 == 0)
            rows.push_back(reading("Claude", "7 days", hour + 0.5, hour / 3.0));
    }
    ModelWindowHistoryView view(
        { ModelKind::claude(), rows, { at(0), at(121) }, 2'400, 230, std::nullopt, usFormat() });
    view.resize(700, 500);
    view.show();
    view.activateWindow();
    // A widget has the keyboard focus only in an active window, so without this wait the focus
    // check at the end could not hold.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(view.inspector() && view.chart());
    // The first inspection comes before the widgets are counted, so anything it creates is part of
    // the starting set.
    view.inspect(at(0));
    auto* slider = view.inspector()->slider();
    slider->setFocus();
    QCoreApplication::processEvents();
    const auto widgets = view.findChildren<QWidget*>();
    // Held as QPointers, so that a widget deleted and replaced is noticed even when the total
    // stays the same.
    const std::vector<QPointer<QWidget>> held(widgets.begin(), widgets.end());

    // The expected lines are worked out from the plot for its present moment, in the order of its
    // windows; a window without a near reading adds none.
    const auto expected = [&] {
        QStringList lines;
        for (const auto& window : view.plot().windows())
            if (const auto line = view.plot().inspectionLine(window))
                lines << QString::fromStdString(*line);
        return lines;
    };
    std::set<qsizetype> lineCounts;
    std::set<QString> shown;
    for (int step = 0; step < 100; ++step) {
        // Steps 3, 7, 11 and so on drag, the other three in four press a key: 25 drags and 75 key
        // presses.
        if (step % 4 == 3) {
            // A drag with the button held across the plot.
            const QRectF plot = view.chart()->plotRect();
            // The drag goes to the step's share of the width, so step 51 lands at 51 %; the key
            // presses after it carry on from there.
            const QPointF point(plot.left() + plot.width() * step / 100.0, plot.center().y());
            // In a move event no button has just changed, hence NoButton, while the left button is
            // given as held; that makes it a drag and not a hover.
            QMouseEvent drag(QEvent::MouseMove, point, view.chart()->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
            QCoreApplication::sendEvent(view.chart(), &drag);
        } else {
            QTest::keyClick(slider, Qt::Key_Right);
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(view.plot().inspection) << step;
        const auto lines = inspectionLinesShown(view);
        ASSERT_EQ(lines, expected()) << step;
        lineCounts.insert(lines.size());
        shown.insert(lines.join(u'\n'));
    }
    // If the count never changed, the comparison at each step would not have tested a line being
    // hidden and shown again.
    EXPECT_TRUE(lineCounts.contains(1) && lineCounts.contains(2)) << "the 7-day line should come and go";
    EXPECT_GT(shown.size(), 50u) << "the moments should show other figures";
    // An equal count shows that nothing was added, and the pointers below that nothing was taken
    // away.
    EXPECT_EQ(view.findChildren<QWidget*>().size(), widgets.size());
    for (const auto& widget : held)
        EXPECT_FALSE(widget.isNull()) << "an inspection deleted a widget";
    EXPECT_EQ(QApplication::focusWidget(), slider);
}

// Ten cycles are more than a section shows at once, so two go to the group for earlier ones; their
// bars exist even while it is closed.
TEST(PlotViews, ResetPatternsShowBarsWithTheirPeaks)
{
    std::vector<QuotaObservation> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back(reading("Codex", "5 hours", 5.0 * i - 1, 8.0 * i, 5.0 * i));
    ModelResetPatternsView view({ rows, { ModelKind::codex() }, at(0), usFormat() });
    const auto bars = view.findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 10u);
    // The newest cycle comes first, and i = 10 has a peak of 8 × 10 = 80.
    EXPECT_EQ(bars.front()->value(), 80);
    EXPECT_EQ(bars.front()->accessibleDescription(), "80 percent");
    EXPECT_EQ(view.findChildren<DisclosureButton*>().size(), 1u);

    ModelResetPatternsView empty({ {}, { ModelKind::codex() }, at(0), usFormat() });
    EXPECT_TRUE(showsText(empty, ModelResetPatterns::kNoCyclesText));
}

// A higher reading in the current cycle moves its bar in place; a new reset builds the bars anew.
TEST(PlotViews, ResetPatternsTakeNewPeaksInPlaceAndRebuildForANewReset)
{
    std::vector<QuotaObservation> rows;
    // Gives three cycles with resets at 5 h, 10 h and 15 h and peaks of 8, 16 and 24.
    for (int i = 1; i <= 3; ++i)
        rows.push_back(reading("Codex", "5 hours", 5.0 * i - 1, 8.0 * i, 5.0 * i));
    const auto patternsOf = [](const std::vector<QuotaObservation>& of) {
        // 14 h lies before the reset at 15 h, so the third cycle is still running.
        return ModelResetPatterns { of, { ModelKind::codex() }, at(14), usFormat() };
    };
    ModelResetPatternsView view(patternsOf(rows));
    const auto bars = view.findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 3u);
    const std::vector<QPointer<QProgressBar>> kept(bars.begin(), bars.end());
    // Collected as a set, because the check is on which peaks are shown and not on their order.
    const auto values = [&] {
        std::set<int> result;
        for (auto* bar : view.findChildren<QProgressBar*>())
            result.insert(bar->value());
        return result;
    };
    EXPECT_EQ(values(), (std::set<int> { 8, 16, 24 }));

    // Same reset at 15 h, so this reading joins the third cycle and lifts its peak from 24 to 90.
    rows.push_back(reading("Codex", "5 hours", 14.5, 90, 15));
    view.setPatterns(patternsOf(rows));
    EXPECT_TRUE(std::ranges::none_of(kept, [](const auto& bar) { return bar.isNull(); }));
    EXPECT_EQ(view.findChildren<QProgressBar*>().size(), 3u);
    EXPECT_EQ(values(), (std::set<int> { 8, 16, 90 }));
    EXPECT_TRUE(showsText(view, "90%"));

    // A reset at 20 h starts a fourth cycle, so there is one more bar than before.
    rows.push_back(reading("Codex", "5 hours", 19, 12, 20));
    view.setPatterns(patternsOf(rows));
    // As no events run in between, the old bars must be gone by the time setPatterns returns.
    EXPECT_TRUE(std::ranges::all_of(kept, [](const auto& bar) { return bar.isNull(); }));
    EXPECT_EQ(values(), (std::set<int> { 8, 16, 90, 12 }));
}

// New recorded readings reach the shown table in place, so it keeps its place.
TEST(PlotViews, ReadingDetailsTakeNewReadingsInTheShownTable)
{
    // The readings, the recorded rows and the journal are declared ahead of the view and so
    // outlive it. The view reads them again on refresh(), which takes no arguments, so the test
    // changes them where they are.
    ModelReadings readings;
    readings["codex"].windows = { { "7 days", 3, std::nullopt, std::nullopt } };
    const std::vector<QuotaObservation> rows { reading("Codex", "7 days", 1, 3) };
    UsageRecorder::RowList recorded(rows.begin(), rows.end());
    const std::deque<RefreshObservation> journal;
    ModelReadingDetailsView view({ ModelKind::codex(), Calendar::utc(), ClockText::HourCycle::twelveHour, usFormat() },
        { readings, recorded, journal });
    view.showPage("readings");
    const QPointer<QTableWidget> table = view.table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 1);

    // Added at the end of the rows, yet expected in the table's first line.
    recorded.push_back(reading("Codex", "7 days", 2, 7.5));
    view.refresh();
    // The pointer is checked before it is used, as a rebuilt table would leave it null.
    ASSERT_FALSE(table.isNull());
    EXPECT_EQ(view.table(), table.data());
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), "7.5%") << "newest first";
    EXPECT_EQ(table->item(1, 1)->text(), "3.0%");

    // Back on the current limits, a new figure of the same limit is shown by the same labels.
    view.showPage("current");
    // Found by its old text and then held, so that the new text is looked for in the same label
    // and not in a replacement.
    QPointer<QLabel> figure;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("3.0% used · reset not reported"))
            figure = label;
    ASSERT_TRUE(figure);
    readings["codex"].windows.front().used = 9;
    view.refresh();
    ASSERT_FALSE(figure.isNull());
    EXPECT_EQ(figure->text(), QStringLiteral("9.0% used · reset not reported"));
}

// Each segment has its own source: the current limits come from the readings, the table of
// readings from the recorded rows, and the status from the journal.
TEST(PlotViews, ReadingDetailsSwitchesBetweenItsThreeSegments)
{
    ModelReadings readings;
    // 12.5 here against 10 in the recorded row, so the figure shown tells which of the two sources
    // a page used.
    readings["gemini"].windows = { { "Pro", 12.5, std::nullopt, std::nullopt } };
    const std::vector<QuotaObservation> rows { reading("Gemini", "Pro", 1, 10), reading("Codex", "7 days", 1, 3) };
    const UsageRecorder::RowList recorded(rows.begin(), rows.end());
    const std::deque<RefreshObservation> journal { { at(1), "refreshFailed", "gemini", std::nullopt, std::nullopt } };
    ModelReadingDetailsView view({ ModelKind::gemini(), Calendar::utc(), ClockText::HourCycle::twelveHour, usFormat() },
        { readings, recorded, journal });
    EXPECT_EQ(view.picker()->current(), "current");
    EXPECT_TRUE(showsText(view, "12.5% used · reset not reported"));
    view.picker()->button("readings")->click();
    ASSERT_TRUE(view.table());
    // The Codex row is recorded too but left out, as the view is for Gemini.
    EXPECT_EQ(view.table()->rowCount(), 1);
    EXPECT_EQ(view.table()->item(0, 1)->text(), "10.0%");
    view.picker()->button("status")->click();
    // The table is asked for again after each switch, since another page may show another table.
    ASSERT_TRUE(view.table());
    EXPECT_EQ(view.table()->item(0, 1)->text(), "Failed");
    EXPECT_TRUE(showsText(view, "1 recorded attempt · 1 failed"));

    // Codex has a recorded row but no entry among the current readings, and the first page goes by
    // the latter.
    ModelReadingDetailsView nothing(
        { ModelKind::codex(), Calendar::utc(), ClockText::HourCycle::twelveHour, usFormat() },
        { readings, recorded, journal });
    EXPECT_TRUE(showsText(nothing, ModelReadingDetails::kNoReadingText));
}

// The desktop turning dark and back while the per-limit history and the consumption plot each show
// 8,000 readings (one every three minutes for 400 hours, weekly resets): each switch repaints the
// charts with the marks they hold, their colours resolved at paint, and makes none of them again.
TEST(PlotViews, AnAppearanceSwitchKeepsTheChartsMarks)
{
    // Starts from a known light appearance, so the first switch to dark is a real change.
    const ChartPixels::AppearanceScope light(Appearance::light);
    std::vector<QuotaObservation> limits;
    std::vector<QuotaObservation> weekly;
    for (int i = 0; i < 8000; ++i) {
        const double hours = i * 0.05;
        // The end of the week that holds the reading: 170 h gives 168 × 2 = 336, and 168 h itself
        // already belongs to the next week.
        const double reset = 168 * (std::floor(hours / 168) + 1);
        // Even steps go to the 5-hour limit and odd ones to the 7-day limit, so each gets 4,000
        // readings, six minutes apart.
        limits.push_back(reading("Codex", i % 2 ? "7 days" : "5 hours", hours, std::fmod(i * 0.3, 100), reset));
        weekly.push_back(reading("Codex", "7 days", hours, std::fmod(hours, 168) / 2, reset));
    }
    ModelWindowHistoryView history(
        { ModelKind::codex(), limits, { at(0), at(400) }, 3 * kHour, 230, at(200), usFormat() });
    ModelConsumptionPlotView consumption({ shared(ModelAllowanceSeries::build(weekly, 3 * kHour).front()),
        { at(0), at(400) }, 3 * kHour, false, at(200), std::nullopt, usFormat() });
    // The two views have different types; the casts give the list the one type it needs.
    for (QWidget* view : { static_cast<QWidget*>(&history), static_cast<QWidget*>(&consumption) }) {
        view->resize(900, 500);
        view->show();
    }
    // Lets the first layout and paint happen before the marks are noted, so they are not mistaken
    // for an effect of the switch.
    QCoreApplication::processEvents();
    for (const ChartView* chart : { history.chart(), consumption.chart() }) {
        ASSERT_TRUE(chart);
        // One mark for each reading at least; with fewer, the test would not cover the load it is
        // meant for.
        ASSERT_GE(chart->content().markElements.size(), 8000u);
    }
    // New content lands in new storage while the old is still held: the same storage after a
    // switch is the content the chart was given before it.
    const auto marksOf = [&] {
        return std::pair(
            history.chart()->content().markElements.data(), consumption.chart()->content().markElements.data());
    };
    const auto made = marksOf();
    QElapsedTimer timer;
    for (const auto& [name, to] : { std::pair("to dark", Appearance::dark), { "to light", Appearance::light } }) {
        SCOPED_TRACE(name);
        timer.start();
        // The switch reaches the widgets through the application's palette, and the repaints it
        // asks for are run by processEvents.
        QApplication::setPalette(ChartPixels::palette(to));
        QCoreApplication::processEvents();
        const auto spent = timer.elapsed();
        // Both switches are compared with the storage noted before the first one, so a rebuild on
        // the way to dark cannot become the new measure. The time spent is only reported, never
        // checked.
        EXPECT_EQ(marksOf().first, made.first)
            << "the history made its marks again; the switch took " << spent << " ms";
        EXPECT_EQ(marksOf().second, made.second)
            << "the consumption plot made its marks again; the switch took " << spent << " ms";
    }
}

} // namespace
