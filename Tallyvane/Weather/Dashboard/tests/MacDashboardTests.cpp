/*
 * Checks the weather dashboard at two levels: the functions that choose the panels, texts and
 * size, and the widget tree built over a store. The first group needs only hand-made forecasts and
 * a fixed minute. The second uses a fixture that builds a store, puts a view on it and then feeds
 * forecasts or settings in, so the view has to follow the store. The clock, the delayed work and
 * the callbacks are handed in by the fixture, which lets a test read counters and run the delayed
 * step itself. Layout, drag and colour checks show the window and let it settle before measuring.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/BandwidthDashboardResizeHandle.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardContent.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardView.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverConditions.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverDaily.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverHourly.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverTrend.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"

namespace tallyvane {
namespace mac_dashboard_tests {

namespace C = MacDashboardContent;

// A whole hour as well as a whole minute, so hour offsets from it fall on hour starts and the hour
// at the minute itself still counts as ahead.
const Date kMinute = dateFromUnixSeconds(1'765'630'800); // 2025-12-13 13:00 UTC

WeatherSettings settingsWith(bool trend, bool hourly)
{
    // The switches go in by position: trend and hourly are the second and third of the last four
    // booleans. Swapping them would still compile and would reverse the cases that turn on just
    // one of the two.
    WeatherSettings settings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12, 16, 30,
        {}, WeatherSettings::currentProviderCatalogVersion, true, trend, hourly, false);
    return settings;
}

// A blended forecast made a minute ago with hours from `firstHour` hours after the minute and
// days from `firstDay` days after it.
ConsensusForecast forecastWith(int hours, int firstHour, int days, int firstDay)
{
    ConsensusForecast forecast;
    forecast.location.id = "PLACE";
    // This age feeds the footer test: read 240 seconds after the minute, the forecast is 240 + 60
    // = 300 seconds old, hence "Updated 5 min. ago".
    forecast.generatedAt = kMinute - Seconds(60);
    WeatherSample current;
    current.date = kMinute;
    current.temperatureC = 4;
    forecast.current = current;
    for (int hour = 0; hour < hours; ++hour) {
        // Copies the current sample, so each hour has 4 degrees and differs in its date alone.
        WeatherSample sample = current;
        sample.date = kMinute + Seconds(3600.0 * (firstHour + hour));
        forecast.hourly.push_back(sample);
    }
    // Days start at midnight UTC, not at the minute. With firstDay -3 and two days they are 10 and
    // 11 December, both over by the 13th, which is how a case gets a day list with nothing left to
    // show.
    for (int day = 0; day < days; ++day)
        forecast.daily.push_back({ .date = Calendar::utc().startOfDay(kMinute) + Seconds(86'400.0 * (firstDay + day)),
            .highC = 6,
            .lowC = 1 });
    return forecast;
}

// Runs a table of forecasts and switches through the panel choice. The trend depends on its switch
// and on there being a forecast, even one without hours; the hourly cards also need an hour that
// is not past, and the day list needs a remaining day but no switch.
TEST(MacDashboardContent, PanelsFollowTheSettingsAndWhatIsLeftAtTheMinute)
{
    struct Case {
        const char* name;
        std::optional<ConsensusForecast> forecast;
        bool trendSetting, hourlySetting;
        bool trend, hourly, daily;
    };
    // The past-hours case starts 12 hours before 13:00, so its three samples lie at 01:00, 02:00
    // and 03:00. The hourly cards drop out although their switch is on, while the trend stays.
    const Case cases[] = {
        { "no forecast: conditions alone", std::nullopt, true, true, false, false, false },
        { "trend on, cards off", forecastWith(6, 0, 3, 0), true, false, true, false, true },
        { "cards on, trend off", forecastWith(6, 0, 3, 0), false, true, false, true, true },
        { "cards on but every hour past", forecastWith(3, -12, 3, 0), true, true, true, false, true },
        { "days all past", forecastWith(6, 0, 2, -3), true, true, true, true, false },
        { "neither hours nor days: the trend still shows", forecastWith(0, 0, 0, 0), true, true, true, false, false },
    };
    for (const auto& c : cases) {
        const auto panels
            = C::panels(c.forecast, settingsWith(c.trendSetting, c.hourlySetting), kMinute, Calendar::utc());
        EXPECT_EQ(panels.projected.has_value(), c.forecast.has_value()) << c.name;
        EXPECT_EQ(panels.trend, c.trend) << c.name;
        EXPECT_EQ(panels.hourly, c.hourly) << c.name;
        EXPECT_EQ(panels.daily, c.daily) << c.name;
    }
    // The projection keeps only what lies ahead of the minute's hour.
    const auto partly = C::panels(forecastWith(6, -3, 1, 0), settingsWith(true, true), kMinute, Calendar::utc());
    // Six hours from three before the minute run from 10:00 to 15:00. The samples at 13:00, 14:00
    // and 15:00 remain, so the hour that begins at the minute is kept.
    ASSERT_TRUE(partly.projected);
    EXPECT_EQ(partly.projected->hourly.size(), 3u);
}

TEST(MacDashboardContent, SourceDetailsOfThePlaceAndTheFooterText)
{
    // Two places have details, so returning all of them, or the wrong entry, would fail. The
    // lookup goes by the forecast's location id; an id without an entry and a missing forecast
    // both give an empty list.
    const std::map<std::string, std::vector<WeatherSourceDetail>> details {
        { "PLACE", { { .id = "metNorway", .provider = { "MET Norway" }, .issuedAt = kMinute, .errorMessage = {} } } },
        { "ELSEWHERE", { { .id = "dwd", .provider = { "DWD" }, .issuedAt = kMinute, .errorMessage = {} } } },
    };
    auto forecast = forecastWith(1, 0, 1, 0);
    ASSERT_EQ(C::sourceDetails(forecast, details).size(), 1u);
    EXPECT_EQ(C::sourceDetails(forecast, details).front().id, "metNorway");
    forecast.location.id = "UNKNOWN";
    EXPECT_TRUE(C::sourceDetails(forecast, details).empty());
    EXPECT_TRUE(C::sourceDetails(std::nullopt, details).empty());

    EXPECT_EQ(C::footerText(std::nullopt, kMinute), "Not refreshed");
    EXPECT_EQ(C::footerText(forecastWith(1, 0, 1, 0), kMinute + Seconds(240)), "Updated 5 min. ago");
}

// Separates two kinds of bad size. A finite size outside the limits is held to the nearest limit
// on each axis by itself, whereas a size with a missing, NaN or infinite part is dropped as a
// whole for the default, even if its other part is usable.
TEST(MacDashboardContent, SizeHeldBetweenTheLimitsAndDamagedSizesReset)
{
    EXPECT_EQ(C::resized({ 400, 600 }, { 20, -30 }), QSizeF(420, 570));
    // 330 - 50 gives 280, below the least width, so the width stops at the limit while the height
    // stays 600.
    EXPECT_EQ(C::resized({ 330, 600 }, { -50, 0 }), QSizeF(C::kMinimumSize.width(), 600));
    // The sum would be 1200 by 1800; both axes pass their upper limits and stop there.
    EXPECT_EQ(C::resized({ 700, 1300 }, { 500, 500 }), C::kMaximumSize);
    EXPECT_EQ(C::boundedSize({ std::nan(""), 500 }), C::kDefaultSize);
    EXPECT_EQ(C::boundedSize({ 500, INFINITY }), C::kDefaultSize);
    EXPECT_EQ(C::storedSize(450, 700), QSizeF(450, 700));
    EXPECT_EQ(C::storedSize(100, 5000), QSizeF(C::kMinimumSize.width(), C::kMaximumSize.height()));
    // The width of 450 is valid, yet without a height it is not kept: a stored size counts only as
    // a pair.
    EXPECT_EQ(C::storedSize(450, std::nullopt), C::kDefaultSize);
}

// Fixture for the tests on the real view. It adds to the store harness a fixed time, ready-made
// forecasts and a view whose callbacks write into the members below, so a test acts on a button or
// the grip and then reads what was recorded.
class MacDashboardViewTest : public WeatherStoreHarness {
protected:
    void SetUp() override
    {
        WeatherStoreHarness::SetUp();
        // Set 20 seconds into the minute on purpose: a view that kept the raw time instead of the
        // start of its minute would fail the check that minute() equals kMinute.
        clock.set(kMinute + Seconds(20));
    }

    // One source's hourly forecast from the current hour, fetched a minute ago.
    SourceForecast sourceForecast(int hours)
    {
        SourceForecast forecast;
        forecast.source = WeatherSource::metNorway;
        forecast.fetchedAt = clock.now() - Seconds(60);
        for (int hour = 0; hour < hours; ++hour) {
            ForecastPoint point;
            // Hours count from kMinute, not from the clock, which is 20 seconds later; otherwise
            // no point would lie on a whole hour.
            point.time = kMinute + Seconds(3600.0 * hour);
            point.temperature = 3 + hour * 0.5;
            point.condition = "Cloudy";
            forecast.points.push_back(point);
        }
        return forecast;
    }

    // A place, with the trend and the hourly cards switched on.
    WeatherStore& withEveryPanel()
    {
        auto& store = build(Place { "Lucerne", 47.05, 8.31 });
        store.updateSettings([](WeatherSettings& settings) {
            settings.showTwelveHourTrendGraph = true;
            settings.showHourlyForecastCards = true;
        });
        return store;
    }

    // The callbacks capture the fixture, so the view must not outlive it; tests hold the view in a
    // local variable, which is destroyed first. The "after" service runs nothing: it queues the
    // delay and the function, and the test calls the function when it wants that moment to come.
    std::unique_ptr<MacDashboardView> view(WeatherStore& store)
    {
        return std::make_unique<MacDashboardView>([this] { ++settingsOpened; }, store, [this] { ++closed; },
            [this](QSizeF delta) { drags.push_back(delta); },
            MacDashboardView::Services { .clock = clock,
                .calendar = Calendar::utc(),
                .after = [this](int delay, std::function<void()> run) { later.emplace_back(delay, std::move(run)); } });
    }

    int settingsOpened = 0;
    int closed = 0;
    std::vector<QSizeF> drags;
    // Delayed work in the order it was requested, each entry with its delay. An entry runs only if
    // the test calls it.
    std::vector<std::pair<int, std::function<void()>>> later;
};

TEST_F(MacDashboardViewTest, WithoutForecastOnlyTheConditionsAndNotRefreshed)
{
    auto& store = build(std::nullopt);
    const auto dashboard = view(store);
    EXPECT_TRUE(dashboard->shownPanels().empty());
    EXPECT_EQ(dashboard->footerText()->text(), "Not refreshed");
    EXPECT_EQ(dashboard->refreshButton()->toolTip(), "Refresh");
    EXPECT_EQ(dashboard->refreshButton()->accessibleName(), "Refresh weather");
    EXPECT_EQ(dashboard->settingsButton()->text(), "Settings");
    EXPECT_EQ(dashboard->settingsButton()->toolTip(), "Settings");
    EXPECT_EQ(dashboard->minute(), kMinute);
}

// The header's icon is the application's mark, not a forecast: assistive technology hears the
// title and the refresh button there, never a condition, also after the icon is drawn afresh at
// another pixel ratio.
TEST_F(MacDashboardViewTest, TheHeaderIconIsNotReadAsACondition)
{
    auto& store = build(std::nullopt);
    const auto dashboard = view(store);
    dashboard->resize(380, 600);
    dashboard->show();
    QApplication::processEvents();
    // Rendering at the ratio of each look makes the icon be drawn afresh before the names are
    // read, so a name set during redrawing would show up too.
    for (const auto& look : ChartPixels::kLooks)
        ChartPixels::render(*dashboard, look.ratio);
    // The refresh button marks the header's height, with 10 points to spare. Direct children that
    // end lower belong to the panels or the footer and are skipped.
    const int headerBottom = dashboard->refreshButton()->geometry().bottom() + 10;
    QStringList names;
    for (auto* widget : dashboard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->isHidden() || widget->geometry().bottom() > headerBottom)
            continue;
        if (const auto* accessible = QAccessible::queryAccessibleInterface(widget))
            if (const QString name = accessible->text(QAccessible::Name); !name.isEmpty())
                names << name;
    }
    // Sorted so that the comparison does not depend on the order in which the children were
    // created.
    names.sort();
    EXPECT_EQ(names.join(QStringLiteral(" | ")).toStdString(), "Cloudwick | Refresh weather");
    // Nor is it offered as an unnamed element: it is decoration.
    const auto* mark = dashboard->findChild<QWidget*>(QStringLiteral("dashboardMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(AccessibleTree::offers(*dashboard, *mark)) << AccessibleTree::dump(*dashboard).toStdString();
    // Also guards the check before it: on an empty accessibility tree the mark would be absent as
    // well, but this lookup would then find nothing and fail.
    EXPECT_EQ(AccessibleTree::named(*dashboard, QStringLiteral("Refresh weather")).size(), 1u);
}

TEST_F(MacDashboardViewTest, ForecastsFromTheStoreFillThePanelsAndTheFooter)
{
    auto& store = withEveryPanel();
    const auto dashboard = view(store);
    // The forecasts arrive after the view exists and no event loop runs before the checks, so the
    // view must follow the store's change directly.
    model->setForecasts({ sourceForecast(30) });
    // Compares pointers in order, which fixes both the sequence of the panels and that these same
    // widgets are the ones shown.
    EXPECT_EQ(dashboard->shownPanels(),
        (std::vector<QWidget*> { dashboard->trend(), dashboard->hourly(), dashboard->daily() }));
    EXPECT_FALSE(dashboard->hourly()->cells().empty());
    EXPECT_EQ(dashboard->footerText()->text(), "Updated 1 min. ago");

    // The trend switched off leaves the strip and the days; their own state survives the redraw.
    dashboard->daily()->toggleShowsAll();
    store.updateSettings([](WeatherSettings& settings) { settings.showTwelveHourTrendGraph = false; });
    EXPECT_EQ(dashboard->shownPanels(), (std::vector<QWidget*> { dashboard->hourly(), dashboard->daily() }));
    EXPECT_TRUE(dashboard->daily()->showsAll());
}

// Opening the settings and closing the panel are two steps. The click calls the first callback
// directly and only queues the second with a delay of 120, so closed stays 0 until the test runs
// the queued function.
TEST_F(MacDashboardViewTest, SettingsOpensAtOnceAndClosesThePanelAMomentLater)
{
    auto& store = build(std::nullopt);
    const auto dashboard = view(store);
    dashboard->settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later.front().first, 120);
    later.front().second();
    EXPECT_EQ(closed, 1);
}

TEST_F(MacDashboardViewTest, RefreshShowsProgressStaysEnabledAndTheGripReportsDrags)
{
    auto& store = build(Place { "Lucerne", 47.05, 8.31 });
    const auto dashboard = view(store);
    dashboard->resize(400, 600);
    dashboard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dashboard.get()));
    // The model's own first fetch fails at once, offline; the symbol shows once it ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isBusy(); }, 10'000));
    EXPECT_FALSE(dashboard->refreshProgress()->isVisible());
    EXPECT_FALSE(dashboard->refreshButton()->icon().isNull());
    // While a refresh runs, the progress indicator takes the place of the button's icon. The
    // button itself stays enabled, so the busy state must be read from the store, not from the
    // button.
    dashboard->refreshButton()->click();
    EXPECT_TRUE(store.isBusy());
    EXPECT_TRUE(dashboard->refreshProgress()->isVisible());
    EXPECT_TRUE(dashboard->refreshButton()->isEnabled());
    EXPECT_TRUE(dashboard->refreshButton()->icon().isNull());

    // The grip lies 5 points inside the bottom-right corner and reports each movement.
    auto* grip = dashboard->resizeHandle();
    // In a dashboard of 400 by 600, a grip of 20 points set 5 points in starts at 400 - 20 - 5 =
    // 375 and 600 - 20 - 5 = 575.
    EXPECT_EQ(grip->geometry(), QRect(375, 575, 20, 20));
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(10, 10));
    // Each report is the movement since the previous one, not since the press: from 10 to 14 gives
    // 4, then from 14 to 20 gives 6. The recording callback does not resize the dashboard, so the
    // grip stays in place between the moves.
    QTest::mouseMove(grip, QPoint(14, 10));
    QTest::mouseMove(grip, QPoint(20, 10));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(drags, (std::vector<QSizeF> { QSizeF(4, 0), QSizeF(6, 0) }));
}

// Where a widget lies across the dashboard. The column scrolls only up and down, so what it holds
// must fit its width; a strip inside it that scrolls sideways (the hours) is seen through its
// window, which stands for its contents.
QRect shownAcross(QWidget& widget, QWidget& dashboard)
{
    std::vector<QWidget*> areas;
    for (auto* above = widget.parentWidget(); above && above != &dashboard; above = above->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(above))
            areas.push_back(above);
    // The areas are listed from the inside out, so the last is the column and the one before it is
    // the sideways strip. For a label in the hours the list is strip, column, and index 2 - 2 = 0
    // picks the strip. With the column alone, the widget itself is measured.
    QWidget* seen = areas.size() > 1 ? areas[areas.size() - 2] : &widget;
    return { seen->mapTo(&dashboard, QPoint(0, 0)), seen->size() };
}

// At the dashboard's default width every panel fits: a long alert title, the details, the metric
// cells, the day list with its legend and bars all end inside the right edge, and the header's
// "Details" button can be reached.
TEST_F(MacDashboardViewTest, AtItsDefaultWidthEveryPartStaysInside)
{
    auto& store = withEveryPanel();
    const auto dashboard = view(store);
    // 240 hours make ten days, enough to fill the day list as well as the strip.
    auto forecast = sourceForecast(240);
    forecast.alerts = std::vector { PublicWeatherAlert { PublicWeatherAlert::newID(),
        "Flood warning in effect until Saturday evening for the river basins of the northern district",
        "Rivers may overflow.", "severe", clock.now(), clock.now() + Seconds(7200), std::nullopt } };
    model->setForecasts({ forecast });
    const int width = int(C::kDefaultSize.width());
    dashboard->resize(width, int(C::kDefaultSize.height()));
    dashboard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dashboard.get()));
    auto* details = dashboard->conditions()->detailsButton();
    ASSERT_TRUE(details->isVisible());
    details->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->conditions()->showsDetails(); }, 10'000));
    QApplication::processEvents();

    const QRect button = shownAcross(*details, *dashboard);
    EXPECT_GE(button.left(), 0);
    // QRect::right() is left + width - 1, so the last column inside the dashboard is width - 1.
    EXPECT_LE(button.right(), width - 1) << "the Details button ends at " << button.right();
    // The alert's title is shortened to the room it has (the button elides what it cannot show).
    const auto toggles = dashboard->conditions()->findChildren<DisclosureButton*>();
    // Details has a toggle of the same class, so it is excluded by pointer; with a single alert in
    // the forecast, the other toggle found is taken as the alert's.
    const auto alert = std::ranges::find_if(toggles, [&](auto* toggle) { return toggle != details; });
    ASSERT_NE(alert, toggles.end());
    EXPECT_LT((*alert)->width(), (*alert)->sizeHint().width());
    for (auto* widget : dashboard->findChildren<QWidget*>()) {
        // Hidden widgets may still have a geometry from before any layout, and empty ones show
        // nothing, so neither says anything about the fit.
        if (!widget->isVisibleTo(dashboard.get()) || widget->width() == 0)
            continue;
        const QRect shown = shownAcross(*widget, *dashboard);
        const auto* label = qobject_cast<QLabel*>(widget);
        EXPECT_LE(shown.right(), width - 1)
            << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " "
            << (label ? label->text().toStdString() : std::string());
    }
}

// An opened alert's "Read official alert" is a link: drawn in the link colour, light and dark.
TEST_F(MacDashboardViewTest, TheOfficialAlertLinkIsDrawnInTheLinkColour)
{
    auto& store = withEveryPanel();
    auto forecast = sourceForecast(240);
    forecast.alerts
        = std::vector { PublicWeatherAlert { PublicWeatherAlert::newID(), "Flood warning", "Rivers may overflow.",
            "severe", clock.now(), clock.now() + Seconds(7200), "https://warnings.example.org/a" } };
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        // Must come before the view is created and last until the colours are compared, so that
        // the drawn link and the palette read below belong to the same appearance.
        const ChartPixels::AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        const auto dashboard = view(store);
        model->setForecasts({ forecast });
        dashboard->show();
        QApplication::processEvents();
        // findChildren returns hidden buttons too, so the link is looked up by its text without
        // opening the alert first.
        const auto buttons = dashboard->conditions()->findChildren<QPushButton*>();
        const auto link = std::ranges::find_if(
            buttons, [](auto* button) { return button->text() == QStringLiteral("Read official alert"); });
        ASSERT_NE(link, buttons.end()) << look;
        const QImage image = ChartPixels::render(**link, 2);
        ChartPixels::keep(image, "weather-dashboard-alert-link " + look);
        const QColor ink = ChartPixels::strongestInk(image, image.rect(), ChartPixels::background(appearance));
        const QColor expected = QApplication::palette().color(QPalette::Link);
        // Checked first because an invalid colour reports 0 for each channel and would be compared
        // as if it were black.
        ASSERT_TRUE(ink.isValid()) << look;
        EXPECT_NEAR(ink.red(), expected.red(), 16) << look << " " << ink.name().toStdString();
        EXPECT_NEAR(ink.green(), expected.green(), 16) << look << " " << ink.name().toStdString();
        EXPECT_NEAR(ink.blue(), expected.blue(), 16) << look << " " << ink.name().toStdString();
    }
}

} // namespace mac_dashboard_tests
} // namespace tallyvane
