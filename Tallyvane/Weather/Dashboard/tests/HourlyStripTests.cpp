#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"

#include "Tallyvane/Weather/Dashboard/HourlyStripContent.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverHourly.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/tests/support/BoltPixels.h"

namespace tallyvane {
namespace {

// 2025-06-21 00:40 UTC; Zürich is two hours ahead.
const Date kStart = dateFromUnixSeconds(1'750'466'400);

ConsensusForecast hours(int count)
{
    ConsensusForecast forecast;
    forecast.location.latitude = 47.37;
    forecast.location.longitude = 8.54;
    for (int i = 0; i < count; ++i) {
        WeatherSample sample;
        sample.date = kStart + Seconds(3'600.0 * i);
        sample.temperatureC = 20;
        sample.condition = WeatherCondition::clear;
        forecast.hourly.push_back(sample);
    }
    return forecast;
}

WeatherSettings unit(TemperatureUnit temperatureUnit)
{
    return WeatherSettings(temperatureUnit, WindSpeedUnit::kilometersPerHour, {}, false, false, 12, 16, 30, {},
        WeatherSettings::currentProviderCatalogVersion, true, false, false, false);
}

TEST(HourlyStripCell, FirstTwelveHoursWithHourStartsAndDayOrNight)
{
    const auto zurich = QTimeZone("Europe/Zurich");
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_TRUE(HourlyStripCell::cells(hours(0), unit(TemperatureUnit::celsius)).empty());
    EXPECT_EQ(HourlyStripCell::cells(hours(5), unit(TemperatureUnit::celsius)).size(), 5u);
    const auto cells = HourlyStripCell::cells(hours(30), unit(TemperatureUnit::fahrenheit), german, zurich);
    ASSERT_EQ(cells.size(), 12u);
    // 02:40 local time reads as the start of its hour on a twelve-hour clock, also in German.
    EXPECT_EQ(cells[0].hour.substr(0, 4), "2:00");
    EXPECT_EQ(cells[0].temperature, "68\u00b0");
    EXPECT_FALSE(cells[0].isDaylight); // before sunrise in Zürich
    EXPECT_TRUE(cells[10].isDaylight); // 12:40 local
}

TEST(MacPopoverHourly, OneSixtyPointCellPerHourWithoutScrollBars)
{
    MacPopoverHourly strip;
    strip.setValues(hours(30), unit(TemperatureUnit::celsius));
    EXPECT_EQ(strip.cells().size(), 12u);
    ASSERT_NE(strip.widget(), nullptr);
    EXPECT_EQ(strip.widget()->sizeHint().width(), 12 * MacPopoverHourly::kCellWidth);
    EXPECT_EQ(strip.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    strip.setValues(hours(0), unit(TemperatureUnit::celsius));
    EXPECT_TRUE(strip.cells().empty());
}

// However wide the dashboard, the strip shows whole cells: at its start, one step on and at the end
// of its range, every cell it shows lies inside its view (the last one at the end), and no hour or
// temperature runs into the view's edges, where a cut cell would leave half a word.
TEST(MacPopoverHourly, ShowsWholeCellsFromTheStartToTheEnd)
{
    const ChartPixels::AppearanceScope scope(Appearance::light);
    for (const int width : { 338, 398, 300, 361 }) {
        SCOPED_TRACE(width);
        MacPopoverHourly strip;
        strip.setValues(hours(30), unit(TemperatureUnit::celsius));
        strip.resize(width, strip.height());
        strip.show();
        QApplication::processEvents();
        const auto boxes = strip.widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(boxes.size(), 12);
        QScrollBar& bar = *strip.horizontalScrollBar();
        for (const int position : { 0, bar.singleStep(), bar.maximum() }) {
            SCOPED_TRACE(position);
            bar.setValue(position);
            QApplication::processEvents();
            const QRect view = strip.viewport()->geometry();
            EXPECT_GE(view.width(), width - MacPopoverHourly::kCellWidth + 1);
            for (const QWidget* box : boxes) {
                const QRect cell(box->mapTo(&strip, QPoint(0, 0)), box->size());
                if (cell.intersects(view)) {
                    EXPECT_TRUE(view.contains(cell)) << "a cell from " << cell.left() << " to " << cell.right()
                                                     << " in a view from " << view.left() << " to " << view.right();
                }
            }
            if (position == bar.maximum()) {
                const QRect last(boxes.back()->mapTo(&strip, QPoint(0, 0)), boxes.back()->size());
                EXPECT_TRUE(view.contains(last)) << "the last cell ends at " << last.right();
            }
            const QImage image = ChartPixels::render(strip, 1);
            ChartPixels::keep(image, "dashboard-hourly-" + std::to_string(width) + "-at-" + std::to_string(position));
            const QColor ground = ChartPixels::background(Appearance::light);
            for (const int edge : { view.left(), view.right() }) {
                int inked = 0;
                for (int y = 0; y < image.height(); ++y)
                    inked += ChartPixels::inked(image, QPoint(edge, y), ground) ? 1 : 0;
                EXPECT_EQ(inked, 0) << "pixels of ink on the view's edge at x " << edge;
            }
        }
    }
}

// The temperature label under each cell's icon.
const QLabel* temperatureUnder(const ConditionIconLabel& icon)
{
    for (const auto* label : icon.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label != &icon && label->y() > icon.y())
            return label;
    return nullptr;
}

// Each cell stacks its parts 4 points apart under a 30-point icon. Without a storm the temperature
// follows the icon's square; with one among the cells, every cell keeps the bolt's reach under its
// icon, so no bolt runs over a temperature and the temperatures stay on one line.
TEST(MacPopoverHourly, TheTemperatureFollowsTheIconFourPointsBelowOrUnderAStormsBolt)
{
    for (const bool storm : { false, true }) {
        SCOPED_TRACE(storm ? "a storm" : "no storm");
        auto forecast = hours(6);
        if (storm)
            forecast.hourly[2].condition = WeatherCondition::thunderstorm;
        for (const auto& look : ChartPixels::kLooks) {
            const ChartPixels::AppearanceScope scope(look.appearance);
            MacPopoverHourly strip;
            strip.setValues(forecast, unit(TemperatureUnit::celsius));
            strip.resize(6 * MacPopoverHourly::kCellWidth, strip.height());
            strip.show();
            QApplication::processEvents();
            QWidget& row = *strip.widget();
            std::vector<const ConditionIconLabel*> icons;
            for (const auto* label : row.findChildren<QLabel*>())
                if (const auto* icon = dynamic_cast<const ConditionIconLabel*>(label))
                    icons.push_back(icon);
            ASSERT_EQ(icons.size(), 6u);
            const int below = 30 + 4 + (storm ? ConditionIconLabel::reach(30) : 0);
            for (const auto* icon : icons) {
                const QLabel* temperature = temperatureUnder(*icon);
                ASSERT_NE(temperature, nullptr);
                EXPECT_EQ(temperature->y() - icon->y(), below) << temperature->text().toStdString();
            }
            const QImage image = ChartPixels::render(row, look.ratio);
            ChartPixels::keep(image, std::string("dashboard-hourly-") + (storm ? "storm " : "clear ") + look.name());
            EXPECT_EQ(BoltPixels::expectWholeBolts(row, image, look.ratio, look.name()), storm ? 1 : 0);
        }
    }
}

} // namespace
} // namespace tallyvane
