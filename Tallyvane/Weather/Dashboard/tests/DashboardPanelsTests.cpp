#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <set>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/TestSupport/ButtonTitleInk.h"
#include "Tallyvane/TestSupport/StyledInk.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"
#include "Tallyvane/Weather/Dashboard/DailyListContent.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverDaily.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverTrend.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/Widgets/tests/support/BoltPixels.h"

namespace tallyvane {
namespace dashboard_panels_tests {

const WeatherSettings kPanelSettings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12,
    16, 30, {}, WeatherSettings::currentProviderCatalogVersion, true, true, true, false);

Date dayStart(int day)
{
    return Calendar::current().instant(2026, 3, day);
}

std::vector<DailyForecast> daysFrom(int count)
{
    std::vector<DailyForecast> days;
    for (int i = 0; i < count; ++i)
        days.push_back({ .date = dayStart(1 + i), .highC = 10.0 + i, .lowC = 2.0 + i });
    return days;
}

// What assistive technology reads: a disclosure's state as the value (and its states), never as
// the description; a slider's time as the value and, for AT-SPI, as the description too.
QString accessibleValue(QWidget* widget)
{
    auto* accessible = QAccessible::queryAccessibleInterface(widget);
    EXPECT_TRUE(accessible);
    if (!accessible)
        return {};
    const QString value = accessible->text(QAccessible::Value);
    EXPECT_EQ(accessible->text(QAccessible::Description), qobject_cast<QSlider*>(widget) ? value : QString());
    return value;
}

TEST(MacPopoverDaily, ShowMoreOpensUpToTenDaysAndRowsToggleTheirDetail)
{
    MacPopoverDaily panel;
    panel.setValues(daysFrom(3), kPanelSettings, dayStart(1));
    EXPECT_EQ(panel.rowButtons().size(), 3u);
    EXPECT_FALSE(panel.showMoreButton());

    panel.setValues(daysFrom(4), kPanelSettings, dayStart(1));
    ASSERT_TRUE(panel.showMoreButton());
    EXPECT_EQ(panel.showMoreButton()->text(), QStringLiteral("Show 4 days \u203a"));
    EXPECT_EQ(accessibleValue(panel.showMoreButton()), QStringLiteral("Collapsed"));
    QTest::mouseClick(panel.showMoreButton(), Qt::LeftButton);
    EXPECT_EQ(panel.rowButtons().size(), 4u);
    EXPECT_EQ(panel.showMoreButton()->text(), QStringLiteral("Show fewer days"));
    EXPECT_EQ(accessibleValue(panel.showMoreButton()), QStringLiteral("Expanded"));

    panel.setValues(daysFrom(12), kPanelSettings, dayStart(1));
    EXPECT_EQ(panel.rowButtons().size(), 10u); // still showing all: at most ten
    QTest::mouseClick(panel.showMoreButton(), Qt::LeftButton);
    EXPECT_EQ(panel.showMoreButton()->text(), QStringLiteral("Show 10 days \u203a"));

    // Two rows open at once; a second press closes; the state reads on each row.
    QTest::mouseClick(panel.rowButtons()[0], Qt::LeftButton);
    QTest::mouseClick(panel.rowButtons()[2], Qt::LeftButton);
    EXPECT_EQ(panel.expanded(), (std::set { dayStart(1), dayStart(3) }));
    EXPECT_EQ(accessibleValue(panel.rowButtons()[2]), QStringLiteral("Expanded"));
    EXPECT_EQ(accessibleValue(panel.rowButtons()[1]), QStringLiteral("Collapsed"));
    QTest::mouseClick(panel.rowButtons()[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(panel.expanded(), (std::set { dayStart(3) }));
    EXPECT_TRUE(panel.rowButtons()[0]->accessibleName().startsWith(QStringLiteral("Mar 1, 2026, ")))
        << panel.rowButtons()[0]->accessibleName().toStdString();
    // A row is one element: its name stands for the labels inside, which are not offered again.
    auto* row = QAccessible::queryAccessibleInterface(panel.rowButtons()[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->childCount(), 0);
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_EQ(row->text(QAccessible::Name), panel.rowButtons()[0]->accessibleName());
}

// Ten days whose figures move with `step`: highs, lows, rain chances and conditions.
// A storm day's icon is drawn at its full size: its bolt reaches below the icon's square, whole,
// inside its row, light and dark; an open day's details under it change nothing of that.
// What a screen reader meets, depth first: every named element.
void collectHeard(QAccessibleInterface* node, QStringList& heard)
{
    if (!node)
        return;
    if (const QString name = node->text(QAccessible::Name); !name.isEmpty())
        heard << name;
    for (int i = 0; i < node->childCount(); ++i)
        collectHeard(node->child(i), heard);
}

// A screen reader meets the panel in the order it is drawn: the header, the days, then the button
// that shows more of them.
TEST(MacPopoverDaily, ScreenReadersMeetTheHeaderTheDaysAndThenShowMore)
{
    MacPopoverDaily panel;
    panel.setValues(daysFrom(5), kPanelSettings, dayStart(1));
    panel.show();
    QApplication::processEvents();
    ASSERT_TRUE(panel.showMoreButton());
    QStringList heard;
    collectHeard(QAccessible::queryAccessibleInterface(&panel), heard);
    const auto at = [&heard](const QString& name) { return heard.indexOf(name); };
    const int header = at(QStringLiteral("Daily forecast"));
    const int firstDay = at(panel.rowButtons().front()->accessibleName());
    const int lastDay = at(panel.rowButtons().back()->accessibleName());
    const int showMore = at(panel.showMoreButton()->text());
    ASSERT_GE(header, 0) << heard.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(firstDay, 0) << heard.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LT(header, firstDay) << heard.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LT(firstDay, lastDay);
    EXPECT_LT(lastDay, showMore) << heard.join(QStringLiteral(" | ")).toStdString();
}

// An open day's details are heard right after its row, before the next day, as they are drawn:
// a middle day of the first three, and one shown only after "Show 10 days".
TEST(MacPopoverDaily, ScreenReadersMeetAnOpenDaysDetailsRightUnderItsRow)
{
    auto days = daysFrom(10);
    for (std::size_t i = 0; i < days.size(); ++i)
        days[i].sunrise = days[i].date + Seconds(7 * 3600 + 60 * double(i)); // a line of its own each
    MacPopoverDaily panel;
    panel.setValues(days, kPanelSettings, dayStart(1));
    panel.show();
    panel.toggleDay(days[1].date);
    ASSERT_TRUE(panel.showMoreButton());
    QTest::mouseClick(panel.showMoreButton(), Qt::LeftButton);
    panel.toggleDay(days[5].date);
    QApplication::processEvents();
    QStringList heard;
    collectHeard(QAccessible::queryAccessibleInterface(&panel), heard);
    const auto rows = panel.rowButtons();
    ASSERT_EQ(rows.size(), 10u);
    for (const std::size_t open : { 1u, 5u }) {
        const int row = heard.indexOf(rows[open]->accessibleName());
        const int next = heard.indexOf(rows[open + 1]->accessibleName());
        ASSERT_GE(row, 0) << heard.join(QStringLiteral(" | ")).toStdString();
        const auto details = DailyListContent::row(days[open], kPanelSettings, dayStart(1)).details;
        ASSERT_EQ(details.size(), 2u); // the condition, the sunrise
        for (const auto& line : details) {
            const int at = heard.indexOf(QString::fromStdString(line), row + 1);
            EXPECT_EQ(at - row, int(&line - details.data()) + 1)
                << "day " << open << ": " << line << " in " << heard.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(next - row, int(details.size()) + 1) << "day " << open;
    }
}

TEST(MacPopoverDaily, AStormDaysBoltReachesBelowItsIconWhole)
{
    auto days = daysFrom(3);
    for (auto& day : days)
        day.condition = WeatherCondition::thunderstorm;
    for (const auto& look : ChartPixels::kLooks) {
        const ChartPixels::AppearanceScope scope(look.appearance);
        MacPopoverDaily panel;
        panel.setValues(days, kPanelSettings, dayStart(1));
        panel.show();
        panel.toggleDay(days[0].date);
        panel.resize(380, panel.sizeHint().height());
        QApplication::processEvents();
        const QImage image = ChartPixels::render(panel, look.ratio);
        ChartPixels::keep(image, "dashboard-daily-storm " + look.name());
        EXPECT_EQ(BoltPixels::expectWholeBolts(panel, image, look.ratio, look.name()), 3) << look.name();
    }
}

std::vector<DailyForecast> movingDays(int count, int step)
{
    auto days = daysFrom(count);
    for (std::size_t i = 0; i < days.size(); ++i) {
        days[i].highC += step % 9;
        days[i].lowC -= step % 4;
        days[i].precipitationProbability = double((step * 11 + int(i) * 7) % 100) / 100;
        days[i].condition = step % 3 == 0 ? WeatherCondition::rain : WeatherCondition::partlyCloudy;
    }
    return days;
}

std::set<QWidget*> allWidgets(const QWidget& root)
{
    const auto all = root.findChildren<QWidget*>();
    return { all.begin(), all.end() };
}

std::set<QWidget*> leftOut(const std::set<QWidget*>& from, const std::set<QWidget*>& taken)
{
    std::set<QWidget*> left;
    std::ranges::set_difference(from, taken, std::inserter(left, left.end()));
    return left;
}

std::set<QWidget*> andDescendants(QWidget* widget)
{
    auto all = allWidgets(*widget);
    all.insert(widget);
    return all;
}

// A day opened before the list was ever on screen shows its details once it is: every line of the
// box is drawn, light and dark, as when the day is opened on screen.
TEST(MacPopoverDaily, ADayOpenedBeforeTheListIsShownDrawsItsDetails)
{
    auto days = daysFrom(3);
    days[0].condition = WeatherCondition::rain;
    days[0].sunrise = dayStart(1) + Seconds(7 * 3600);
    days[0].sunset = dayStart(1) + Seconds(18 * 3600);
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        MacPopoverDaily panel;
        panel.setValues(days, kPanelSettings, dayStart(1));
        const auto before = allWidgets(panel);
        panel.toggleDay(days[0].date);
        panel.resize(380, 400);
        panel.show();
        QApplication::processEvents();
        const QImage image = ChartPixels::render(panel, look.ratio);
        ChartPixels::keep(image, "dashboard-daily-opened-unseen " + look.name());
        int lines = 0;
        for (auto* widget : leftOut(allWidgets(panel), before)) {
            auto* line = qobject_cast<QLabel*>(widget);
            if (!line || line->text().isEmpty())
                continue;
            ++lines;
            EXPECT_TRUE(line->isVisible()) << line->text().toStdString();
            const QPoint origin = line->mapTo(&panel, QPoint(0, 0)) * look.ratio;
            const QRect ink = ChartPixels::inkBounds(
                image, QRect(origin, line->size() * look.ratio), ChartPixels::background(look.appearance));
            EXPECT_FALSE(ink.isEmpty()) << line->text().toStdString() << " is not drawn";
        }
        EXPECT_EQ(lines, 3) << "the condition, the sunrise and the sunset";
    }
}

TEST(MacPopoverDaily, UpdatesOfTheSameShapeKeepTheRowsOpenDaysAndFocus)
{
    MacPopoverDaily panel;
    panel.resize(340, 400);
    panel.setValues(movingDays(10, 0), kPanelSettings, dayStart(1));
    panel.show();
    QTest::mouseClick(panel.showMoreButton(), Qt::LeftButton);
    // The fifth day opened from the keyboard: the focus is on its row.
    QPushButton* fifth = panel.rowButtons()[4];
    fifth->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fifth, Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(panel.expanded(), (std::set { dayStart(5) }));
    ASSERT_EQ(panel.focusWidget(), fifth);

    const auto widgets = allWidgets(panel);
    const auto rows = panel.rowButtons();
    QPushButton* showMore = panel.showMoreButton();
    WidgetConstructions placed(&panel);
    std::set<QString> names;
    for (int step = 1; step <= 100; ++step) {
        panel.setValues(movingDays(10, step), kPanelSettings, dayStart(1) + Seconds(60.0 * step));
        names.insert(panel.rowButtons()[0]->accessibleName());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(names.size(), 5U); // the rows did take the new figures
    EXPECT_EQ(placed.count(), 0);
    EXPECT_EQ(allWidgets(panel), widgets);
    EXPECT_EQ(panel.rowButtons(), rows);
    EXPECT_EQ(panel.showMoreButton(), showMore);
    EXPECT_EQ(panel.expanded(), (std::set { dayStart(5) }));
    EXPECT_EQ(panel.focusWidget(), fifth);
    EXPECT_EQ(accessibleValue(fifth), QStringLiteral("Expanded"));

    // It reads and looks as a list made fresh over the last figures does.
    MacPopoverDaily fresh;
    fresh.resize(340, 400);
    fresh.setValues(movingDays(10, 100), kPanelSettings, dayStart(1) + Seconds(6000));
    fresh.show();
    fresh.toggleShowsAll();
    fresh.toggleDay(dayStart(5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (std::size_t i = 0; i < fresh.rowButtons().size(); ++i)
        EXPECT_EQ(panel.rowButtons()[i]->accessibleName(), fresh.rowButtons()[i]->accessibleName());
    if (auto* focus = panel.focusWidget())
        focus->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(panel.grab().toImage(), fresh.grab().toImage());
}

TEST(MacPopoverDaily, AnotherShapeAddsOrDropsOnlyTheRowsThatChanged)
{
    MacPopoverDaily panel;
    panel.setValues(movingDays(10, 0), kPanelSettings, dayStart(1));
    panel.show();
    panel.toggleShowsAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(panel.rowButtons().size(), 10U);
    const auto rows = panel.rowButtons();

    // A day fewer: only the last row goes; a day more: only a new last row comes.
    auto before = allWidgets(panel);
    panel.setValues(movingDays(9, 1), kPanelSettings, dayStart(1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.rowButtons(), std::vector(rows.begin(), rows.end() - 1));
    auto after = allWidgets(panel);
    EXPECT_TRUE(leftOut(after, before).empty());
    EXPECT_EQ(leftOut(before, after).size(), andDescendants(panel.rowButtons()[0]).size());

    before = after;
    panel.setValues(movingDays(10, 2), kPanelSettings, dayStart(1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(panel.rowButtons().size(), 10U);
    EXPECT_EQ(std::vector(panel.rowButtons().begin(), panel.rowButtons().end() - 1),
        std::vector(rows.begin(), rows.end() - 1));
    after = allWidgets(panel);
    EXPECT_TRUE(leftOut(before, after).empty());
    EXPECT_EQ(leftOut(after, before), andDescendants(panel.rowButtons().back()));

    // Opening a day adds its details panel only and leaves the focus on the row pressed.
    const auto tenRows = panel.rowButtons();
    QPointer<QPushButton> second = tenRows[1];
    second->setFocus(Qt::TabFocusReason);
    before = after;
    QTest::keyClick(second, Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    after = allWidgets(panel);
    const auto added = leftOut(after, before);
    EXPECT_TRUE(leftOut(before, after).empty());
    EXPECT_FALSE(added.empty());
    EXPECT_EQ(panel.rowButtons(), tenRows);
    EXPECT_EQ(panel.focusWidget(), second.data());
    ASSERT_TRUE(second);
    QTest::keyClick(second, Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(allWidgets(panel), before);
    EXPECT_EQ(panel.focusWidget(), second.data());

    // "Show fewer days" drops the rows past the third only and keeps the focus on itself.
    QPointer<QPushButton> showMore = panel.showMoreButton();
    showMore->setFocus(Qt::TabFocusReason);
    QTest::keyClick(showMore, Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.rowButtons(), std::vector(rows.begin(), rows.begin() + 3));
    EXPECT_EQ(panel.showMoreButton(), showMore.data());
    EXPECT_EQ(panel.focusWidget(), showMore.data());
    EXPECT_TRUE(leftOut(allWidgets(panel), before).empty());
}

std::vector<WeatherSample> hoursFrom(int count)
{
    std::vector<WeatherSample> samples;
    for (int i = 0; i < count; ++i) {
        WeatherSample sample;
        sample.date = Calendar::current().instant(2026, 3, 1, 8 + i);
        sample.temperatureC = 5 + i;
        samples.push_back(sample);
    }
    return samples;
}

TEST(MacPopoverTrend, EmptyStateInspectionAndShrinkingSamples)
{
    MacPopoverTrend panel;
    panel.resize(340, 200);
    panel.setValues({}, kPanelSettings);
    EXPECT_FALSE(panel.emptyLabel()->isHidden());
    EXPECT_EQ(panel.emptyLabel()->text(), QStringLiteral("No hourly temperature forecast available"));
    EXPECT_TRUE(panel.readoutLabel()->isHidden());
    EXPECT_TRUE(panel.slider()->isHidden());

    panel.setValues(hoursFrom(12), kPanelSettings);
    EXPECT_TRUE(panel.emptyLabel()->isHidden());
    EXPECT_EQ(panel.slider()->maximum(), 11);
    panel.slider()->setValue(9);
    EXPECT_EQ(panel.inspection(), 9);
    // Assistive technology hears the inspected hour as the slider's value, not its position.
    EXPECT_EQ(
        accessibleValue(panel.slider()), QString::fromStdString(WeatherFormatting::hourLabel(hoursFrom(12)[9].date)));

    // Rain without chances: the empty state in rain words while the slider and read-out go on.
    panel.setMetric(TrendChartContent::Metric::rain);
    EXPECT_EQ(panel.emptyLabel()->text(), QStringLiteral("No hourly rain probability forecast available"));
    EXPECT_TRUE(panel.readoutLabel()->text().endsWith(QStringLiteral("No reading")));
    EXPECT_EQ(panel.inspection(), 9);

    panel.setMetric(TrendChartContent::Metric::temperature);
    panel.setValues(hoursFrom(5), kPanelSettings);
    EXPECT_EQ(panel.slider()->maximum(), 4);
    EXPECT_EQ(panel.slider()->value(), 4);
    EXPECT_TRUE(panel.readoutLabel()->text().endsWith(QStringLiteral("9\u00b0C forecast"))); // the fifth hour

    // A press over the plot inspects the hour under it; the right edge is the last hour.
    panel.show();
    QApplication::processEvents();
    const QRectF plot = panel.chartView()->plotRect();
    QTest::mouseClick(panel.chartView(), Qt::LeftButton, {}, QPoint(int(plot.left() + 1), int(plot.center().y())));
    EXPECT_EQ(panel.inspection(), 0);
    panel.updateInspection(plot.right());
    EXPECT_EQ(panel.inspection(), 4);
}

// A screen reader finds each hour of the trend as a mark under its line's segment, with its time
// and value; a gap of more than an hour and a half starts the next segment.
TEST(MacPopoverTrend, EachHourIsAMarkForScreenReaders)
{
    MacPopoverTrend panel;
    panel.resize(340, 200);
    auto hours = hoursFrom(4);
    hours.erase(hours.begin() + 2); // two hours between the second reading and the third
    panel.setValues(hours, kPanelSettings);
    panel.show();
    QApplication::processEvents();
    const auto spoken = ChartElements::spoken(*panel.chartView());
    ASSERT_EQ(spoken.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected { { "Segment 0", "5" }, { "Segment 0", "6" },
        { "Segment 1", "8" } };
    for (std::size_t i = 0; i < spoken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spoken[i].first, expected[i].first);
        EXPECT_TRUE(spoken[i].second.starts_with("Time ")) << spoken[i].second;
        EXPECT_TRUE(spoken[i].second.ends_with(", \u00b0C " + expected[i].second)) << spoken[i].second;
    }
}

// The measurement picker is 156 points wide, "Temperature" and "Rain" sharing it and both drawn
// whole, light and dark, at 1x and 2x.
TEST(MacPopoverTrend, TheMeasurementPickerHasItsWidthWithBothTitlesWhole)
{
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        MacPopoverTrend panel;
        panel.resize(340, 200);
        panel.setValues(hoursFrom(12), kPanelSettings);
        panel.show();
        QApplication::processEvents();
        SegmentedPicker& picker = *panel.picker();
        EXPECT_EQ(picker.width(), 156);
        const QImage image = ChartPixels::render(picker, look.ratio);
        ChartPixels::keep(image, "trend-measurement-picker " + look.name());
        EXPECT_EQ(cutTitles(image, look.ratio, picker), std::vector<std::string> {});
    }
}

// The empty state's sentence is drawn in the caption style: as wide and in the same ink as a caption
// label of the same words, light and dark, at 1x and 2x.
TEST(MacPopoverTrend, TheEmptyStateIsACaption)
{
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        MacPopoverTrend panel;
        panel.resize(340, 200);
        panel.setValues({}, kPanelSettings);
        panel.show();
        QApplication::processEvents();
        QLabel& empty = *panel.emptyLabel();
        const auto drawn = StyledInk::of(empty, look.ratio, QString::fromStdString("trend-empty-state " + look.name()));
        const auto caption
            = StyledInk::ofLabel(empty.text(), TextStyle::caption, Tone::secondary, empty.size(), look.ratio);
        StyledInk::expectSameInk(drawn, caption, look.ratio);
    }
}

} // namespace dashboard_panels_tests
} // namespace tallyvane
