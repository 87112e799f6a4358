#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PixelShots.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuPopover.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"
#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"
#include "Tallyvane/Weather/Widgets/tests/support/BoltPixels.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"
#include "WeatherCore/tests/ForecastFixtures.h"

namespace tallyvane {
namespace weather_dropdown_tests {

const Place kOslo { "Oslo, Norway", 59.9139, 10.7522 };

// A part of an hour of the strip as assistive technology meets it, placed in the coordinates of
// the widget the hours were read for.
struct HourPart {
    QAccessible::Role role;
    QString name;
    QRect at;
};
struct HourRead {
    QRect at;
    std::vector<HourPart> parts;
};

QRect placedIn(const QWidget& in, QRect global)
{
    return { in.mapFromGlobal(global.topLeft()), global.size() };
}

// The hours of `strip` (the scroll area) in the order a screen reader meets them.
std::vector<HourRead> hoursRead(const QScrollArea& strip, const QWidget& in)
{
    std::vector<HourRead> hours;
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(strip.widget());
    for (int i = 0; element && i < element->childCount(); ++i) {
        QAccessibleInterface* hour = element->child(i);
        HourRead read { placedIn(in, hour->rect()), {} };
        for (int p = 0; p < hour->childCount(); ++p) {
            QAccessibleInterface* part = hour->child(p);
            read.parts.push_back({ part->role(), part->text(QAccessible::Name), placedIn(in, part->rect()) });
        }
        hours.push_back(std::move(read));
    }
    return hours;
}
// A wheel turned by `delta` over the strip (a notch is 120).
void turnWheel(QScrollArea& strip, int delta)
{
    QWheelEvent wheel(QPointF(10, 10), strip.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip.viewport(), &wheel);
}

// 2024-06-21 12:00:30 UTC: midsummer noon in Oslo.
constexpr double kNoon = 1718971230;

class WeatherDropdownTest : public WeatherStoreHarness {
protected:
    void SetUp() override
    {
        WeatherStoreHarness::SetUp();
        clock.set(dateFromUnixSeconds(kNoon));
    }
    void TearDown() override
    {
        page.reset();
        WeatherStoreHarness::TearDown();
    }
    WeatherMenuPopover& open(std::optional<Place> place = kOslo)
    {
        if (!m_store)
            build(place);
        page = std::make_unique<WeatherMenuPopover>(*model, *m_store,
            StatusDropdownHooks { .close = {}, .onResize = [this] { ++resizes; }, .openWindow = [this] { ++opens; } },
            WeatherDropdownOptions { Calendar::utc(), ClockText::HourCycle::twentyFourHour });
        page->show();
        return *page;
    }
    // Two sources for ten days from this hour, raining now and then, one alert in force; `shift`
    // moves every temperature and rain chance, `hours` and `alerts` change the shape.
    void publish(Date fetchedAt, int shift = 0, int hours = 240, int alerts = 1)
    {
        const Date hour = dateFromUnixSeconds(std::floor(kNoon / 3600) * 3600);
        std::vector<SourceForecast> forecasts;
        for (const auto& [source, offset] :
            { std::pair(WeatherSource::metNorway, 0.0), { WeatherSource::openMeteo, 3.0 } }) {
            std::vector<ForecastPoint> points;
            for (int h = 0; h < hours; ++h) {
                const double temperature = h >= hotFrom ? 30 : 12 + offset + shift + (h % 24) / 3.0;
                auto point = fixtures::point(hour + Seconds(3600.0 * h), temperature, condition);
                point.rainChance = double((h * 13 + shift * 7) % 100);
                point.apparentTemperature = temperature - 2;
                point.windKph = 18;
                point.windDirection = 225;
                point.gustKph = 40;
                point.clearSkyUV = (h % 24) / 3.0;
                points.push_back(point);
            }
            forecasts.push_back(fixtures::forecast(source, fetchedAt, std::move(points)));
        }
        forecasts[0].alerts = std::vector { PublicWeatherAlert { PublicWeatherAlert::newID(), firstAlertTitle,
            "Strong gusts along the coast.", "moderate", clock.now(), clock.now() + firstAlertLasts,
            "https://api.met.no/weatherapi/metalerts/2.0/current.rss" } };
        if (alerts > 1)
            forecasts[0].alerts->push_back({ PublicWeatherAlert::newID(), "Orange rain warning", "Heavy rain inland.",
                "severe", clock.now(), clock.now() + Seconds(3600), std::nullopt });
        model->applyWeatherResult({ .forecasts = forecasts }, *model->state().settings.place);
    }
    // The labels of that name in the sections now laid out (a rebuild leaves the old ones hidden
    // until the event loop deletes them).
    std::vector<QWidget*> shown(const char* name) const
    {
        std::vector<QWidget*> found;
        for (auto* widget : page->findChildren<QWidget*>(QString::fromUtf8(name)))
            if (widget->isVisibleTo(page.get()))
                found.push_back(widget);
        return found;
    }
    QScrollArea* hourStrip() const { return page->findChild<QScrollArea*>(QStringLiteral("nextHours")); }
    // The strip of a dropdown opened over this hour's forecasts from a top panel.
    QScrollArea* openedStrip(StatusDropdown& dropdown)
    {
        build(kOslo);
        publish(clock.now());
        dropdown.setContent(new WeatherMenuPopover(
            *model, *m_store, {}, WeatherDropdownOptions { Calendar::utc(), ClockText::HourCycle::twentyFourHour }));
        dropdown.place(QRect(900, 0, 24, 24), QPoint(910, 10));
        dropdown.show();
        QApplication::processEvents();
        return dropdown.findChild<QScrollArea*>(QStringLiteral("nextHours"));
    }
    std::string text(const char* name) const
    {
        const auto found = shown(name);
        auto* label = found.empty() ? nullptr : qobject_cast<QLabel*>(found.front());
        return label ? label->text().toStdString() : std::string("<none>");
    }

    // The page opened, set up by `prepare`, drawn in `look` (whose palette the caller holds) and
    // kept under `name` and the look's name.
    QImage openedAndDrawn(
        const ChartPixels::Look& look, const std::string& name, const std::function<void()>& prepare = {})
    {
        open();
        if (prepare)
            prepare();
        QApplication::processEvents();
        QImage image = ChartPixels::render(*page, look.ratio);
        ChartPixels::keep(image, name + look.name());
        return image;
    }
    // Where `widget` lies in an image of the page drawn at `ratio`.
    QRect drawnAt(const QWidget* widget, double ratio) const
    {
        const QRect at(widget->mapTo(page.get(), QPoint(0, 0)), widget->size());
        return { at.topLeft() * ratio, at.size() * ratio };
    }

    std::string firstAlertTitle = "Yellow wind warning";
    std::string condition = "Rain";
    int hotFrom = 1000; // hours from this one on read 30 °C from both sources
    Seconds firstAlertLasts { 7200 };
    std::unique_ptr<WeatherMenuPopover> page;
    int resizes = 0;
    int opens = 0;
};

TEST_F(WeatherDropdownTest, EmptyStatesSayWhyThereIsNoForecast)
{
    open(std::nullopt);
    EXPECT_EQ(text("emptyTitle"), "No place chosen");
    EXPECT_EQ(text("emptyLine"), *m_store->errorMessage());
    // No reading will come without a place: the footer says why instead of waiting for one.
    const auto footerText = [this] { return page->findChild<MenuFooter*>()->refreshButton()->text().toStdString(); };
    EXPECT_EQ(footerText(), "No place chosen");
    page.reset();

    auto settings = model->state().settings;
    settings.place = kOslo;
    model->setSettings(settings);
    ASSERT_TRUE(model->state().weatherBusy); // the fetch started with the place
    resizes = 0;
    open();
    EXPECT_EQ(text("emptyTitle"), "Loading forecast\u2026");
    EXPECT_EQ(text("emptyLine"), "Forecasts arrive automatically.");
    EXPECT_EQ(footerText(), "Waiting for a reading");
    EXPECT_EQ(resizes, 1); // the first snapshot, when shown
    ASSERT_TRUE(page->snapshot());
    EXPECT_TRUE(page->snapshot()->points.empty());

    // The fetch fails (offline): its sentence. The next fetch runs: one state at a time, the
    // loading one, not the last failure's sentence under it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 30'000));
    page->refreshSnapshot();
    const auto failure = m_store->errorMessage();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(text("emptyTitle"), "No forecast yet");
    EXPECT_EQ(text("emptyLine"), *failure);
    model->refreshWeather();
    ASSERT_TRUE(model->state().weatherBusy);
    page->refreshSnapshot();
    EXPECT_EQ(text("emptyTitle"), "Loading forecast\u2026");
    EXPECT_EQ(text("emptyLine"), "Forecasts arrive automatically.");

    settings.weather.collect = false;
    model->setSettings(settings);
    page->refreshSnapshot();
    EXPECT_EQ(text("emptyTitle"), "No forecast yet");
    EXPECT_EQ(text("emptyLine"), "Collection paused");
    EXPECT_EQ(footerText(), "Collection paused");
    // Forecasts that are all out of date give the empty state and no update time.
    publish(clock.now() - Seconds(86400 * 3));
    page->refreshSnapshot();
    EXPECT_EQ(text("emptyTitle"), "No forecast yet");
    EXPECT_EQ(text("emptyLine"), "Collection paused");
    EXPECT_EQ(page->snapshot()->fetched, std::nullopt);
    ASSERT_EQ(shown("footer").size(), 1U);
    EXPECT_NE(shown("footer")[0]->findChild<QToolButton*>(), nullptr);
}

// Refresh in the footer while every request fails: a pass runs that asks the services again, not
// one that meets the cool-downs the first pass left and ends unseen, and it ends within a pass's
// bound with the failure said again and Refresh still offered.
TEST_F(WeatherDropdownTest, RefreshOfflineAsksAgainAndEndsWithTheFailure)
{
    build(kOslo);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !model->state().weatherBusy && model->state().weatherRefreshFailed; }, 30'000));
    open();
    int passes = 0;
    QObject::connect(model.get(), &AppModel::changed, page.get(), [&](AppModelField field) {
        if (field == AppModelField::weatherBusy && model->state().weatherBusy)
            ++passes;
    });
    const int asked = *requests;
    auto* refresh = page->findChild<MenuFooter*>()->refreshButton();
    ASSERT_TRUE(refresh->isEnabled());
    const auto pressed = std::chrono::steady_clock::now();
    refresh->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes == 1 && !model->state().weatherBusy; }, 30'000));
    const auto took = std::chrono::steady_clock::now() - pressed;
    std::printf("Refresh offline: %d requests, the pass ended after %lld ms\n", *requests - asked,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_GT(*requests, asked) << "the services were asked again";
    page->refreshSnapshot();
    EXPECT_EQ(text("emptyLine"), "Could not update. Any saved forecast is shown with its age.");
    EXPECT_EQ(refresh->text().toStdString(), "Could not update");
    EXPECT_TRUE(refresh->isEnabled());
}

// An open dropdown follows the pass as it starts and ends, not at its next 30 s tick: the failure
// shows as soon as the pass gives up, and Refresh (the footer's and the item's menu's) is offered
// only while no pass runs.
TEST_F(WeatherDropdownTest, AnOpenDropdownShowsThePassAsItStartsAndEnds)
{
    build(kOslo);
    ASSERT_TRUE(model->state().weatherBusy);
    open();
    const WeatherStatusItem item(*model, *m_store);
    auto* refresh = page->findChild<MenuFooter*>()->refreshButton();
    EXPECT_EQ(text("emptyTitle"), "Loading forecast\u2026");
    EXPECT_FALSE(refresh->isEnabled()) << "a click would restart the pass under way";
    EXPECT_FALSE(item.canRefresh()) << "the menu's Refresh is offered during the pass";

    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 30'000));
    QApplication::processEvents();
    EXPECT_EQ(text("emptyTitle"), "No forecast yet");
    EXPECT_EQ(text("emptyLine"), "Could not update. Any saved forecast is shown with its age.");
    EXPECT_EQ(refresh->text().toStdString(), "Could not update");
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(item.canRefresh());

    // Read before the event loop runs again, which may already bring this pass's end.
    refresh->click();
    ASSERT_TRUE(model->state().weatherBusy);
    EXPECT_EQ(text("emptyTitle"), "Loading forecast\u2026");
    EXPECT_EQ(text("emptyLine"), "Forecasts arrive automatically.");
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(item.canRefresh());
}

// While a pass runs (here one whose services never answer), neither the footer nor the weather
// item's context menu starts it again: a restart would only add its own length to the wait.
TEST_F(WeatherDropdownTest, RefreshDuringAPassLeavesThePassRunning)
{
    weatherClient = silentWeatherClient(clock);
    build(kOslo);
    publish(clock.now() - Seconds(120));
    ASSERT_TRUE(model->state().weatherBusy);
    open();
    const auto epoch = model->weatherEpoch();
    auto* refresh = page->findChild<MenuFooter*>()->refreshButton();
    EXPECT_FALSE(refresh->isEnabled());
    refresh->click();
    WeatherStatusItem item(*model, *m_store);
    item.refresh();
    EXPECT_EQ(model->weatherEpoch(), epoch) << "the pass was restarted";
    EXPECT_TRUE(model->state().weatherBusy);
}

// A forecast on screen and a pass that brought nothing: the footer says the update failed and
// how old the forecast shown is, whole, to the eye and to a screen reader.
TEST_F(WeatherDropdownTest, AFailedPassOverAShownForecastSaysSoInTheFooter)
{
    build(kOslo);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 30'000));
    publish(clock.now() - Seconds(150));
    open();
    auto* refresh = page->findChild<MenuFooter*>()->refreshButton();
    EXPECT_EQ(refresh->text().toStdString(), "Updated 11:58");

    model->refreshWeather();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !model->state().weatherBusy && model->state().weatherRefreshFailed; }, 30'000));
    QApplication::processEvents();
    ASSERT_TRUE(page->snapshot() && !page->snapshot()->points.empty()) << "the saved forecast stays on screen";
    const std::string said = "Could not update \u00b7 forecast from 11:58";
    EXPECT_EQ(refresh->text().toStdString(), said);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(refresh);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), said);
    EXPECT_GE(refresh->width(), refresh->sizeHint().width()) << "the status is cut short";
    EXPECT_TRUE(refresh->isEnabled());
}

// Out-of-date forecasts held, no store message: with a place more are on their way, without one
// the line says where to choose one instead of promising forecasts that will not come.
TEST_F(WeatherDropdownTest, StaleForecastsWithoutAPlaceSayWhereToChooseOne)
{
    build(kOslo);
    // The model's own first fetch, refused offline, is over first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 30'000));
    publish(clock.now() - Seconds(86400 * 3));
    open();
    EXPECT_EQ(text("emptyTitle"), "No forecast yet");
    EXPECT_EQ(text("emptyLine"), "Forecasts arrive automatically.");
    auto settings = model->state().settings;
    settings.place = std::nullopt;
    model->setSettings(settings);
    ASSERT_FALSE(model->state().forecasts.empty());
    ASSERT_FALSE(m_store->errorMessage());
    page->refreshSnapshot();
    EXPECT_EQ(text("emptyTitle"), "No place chosen");
    EXPECT_EQ(text("emptyLine"), "Choose one in Settings \u2192 Weather \u2192 Locations.");
}

// A long alert title wraps onto two lines at most, the second ending in "…", in a larger desktop
// font too: the lines it shows are never cut at their top and bottom.
TEST_F(WeatherDropdownTest, ALongAlertTitleTakesTwoLinesAtMost)
{
    const QFont former = QApplication::font();
    QFont larger = former;
    larger.setPointSizeF(former.pointSizeF() * 1.3);
    QApplication::setFont(larger);
    firstAlertTitle
        = "Flood Watch issued December 20 at 1:34PM PST until December 22 at 10:00AM PST by NWS Portland OR";
    build(kOslo);
    publish(clock.now() - Seconds(120));
    open();
    page->adjustSize();
    QApplication::processEvents();
    const auto titles = shown("alertTitle");
    ASSERT_EQ(titles.size(), 1U);
    auto* title = qobject_cast<QLabel*>(titles.front());
    EXPECT_EQ(title->text().count(QLatin1Char('\n')), 1) << title->text().toStdString();
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("\u2026"))) << title->text().toStdString();
    const int needed
        = title->fontMetrics()
              .boundingRect(QRect(0, 0, title->contentsRect().width(), 10'000), Qt::TextWordWrap, title->text())
              .height();
    EXPECT_GE(title->contentsRect().height(), needed)
        << title->width() << " hfw " << title->heightForWidth(title->width()) << " row "
        << title->parentWidget()->parentWidget()->height();
    QApplication::setFont(former);
}

// The alert's end is its time alone, also when it falls on a later day.
TEST_F(WeatherDropdownTest, AnAlertsEndIsItsTimeWhateverTheDay)
{
    build(kOslo);
    for (const auto& [lasts, expected] : { std::pair(Seconds(7200), "Until 14:00"),
             { Seconds(86400 + 7200), "Until 14:00" }, { Seconds(3 * 86400 + 5400), "Until 13:30" } }) {
        firstAlertLasts = lasts;
        publish(clock.now() - Seconds(120));
        open();
        EXPECT_EQ(text("alertUntil"), expected) << lasts.count();
    }
}

TEST_F(WeatherDropdownTest, EverySectionIsFilledFromTheSnapshot)
{
    build(kOslo);
    publish(clock.now() - Seconds(120));
    open();
    ASSERT_TRUE(page->snapshot());
    EXPECT_EQ(shown("alertRow").size(), 1U);
    EXPECT_EQ(text("alertTitle"), "Yellow wind warning");
    EXPECT_EQ(text("alertUntil"), "Until 14:00");
    // At 12:00 the sources say 12 and 15 °C, dry; today runs to 23:00, at most 3.67 UV.
    EXPECT_EQ(text("currentTemperature"), "14\u00b0"); // the median 13.5, halves away from zero
    EXPECT_EQ(text("placeName"), "Oslo");
    EXPECT_EQ(text("conditionTitle"), "Cloudy"); // no rain in the hour outvotes the word "Rain"
    EXPECT_EQ(text("highLow"), "H 17\u00b0  L 14\u00b0");
    const auto chips = shown("chipRow").front()->findChildren<MenuChip*>();
    ASSERT_EQ(chips.size(), 3U); // UV, rain and the sun; no air-quality reading
    EXPECT_EQ(chips[0]->text().toStdString(), "UV 4 peak \u00b7 moderate");
    EXPECT_EQ(chips[1]->text().toStdString(), "Rain 16 \u00b7 52%");
    EXPECT_EQ(chips[2]->text().toStdString(), "Sunset 20:43");
    // The store's wind unit is miles per hour unless "weatherWindKph" says otherwise.
    EXPECT_EQ(text("feelsLike"), "12\u00b0"); // 11.5, two below the air
    EXPECT_EQ(text("rainTile"), "0%");
    EXPECT_EQ(text("windSpeed"), "11");
    EXPECT_EQ(text("windUnit"), "mph SW");
    EXPECT_EQ(text("gusts"), "gusts 25 mph");
    EXPECT_EQ(text("agreementText"), "2 sources \u00b7 \u00b11.5\u00b0");
    auto* info = page->findChild<InsightInfoButton*>("agreementInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->toolTip().toStdString(),
        "2 forecast feeds for this hour (MET Norway, Open-Meteo). They span 12\u00b0\u201315\u00b0; mixed agreement.");
    const auto hours = hoursRead(*hourStrip(), *page);
    ASSERT_EQ(hours.size(), 24U);
    ASSERT_EQ(hours.front().parts.size(), 4U);
    EXPECT_EQ(hours.front().parts[0].name, "Now");
    EXPECT_EQ(hours.front().parts[2].name, "14\u00b0");
    EXPECT_EQ(shown("dayRow").size(), 5U);
    EXPECT_EQ(text("dayLabel"), "Today");
    EXPECT_EQ(shown("dayRange").size(), 5U);
    auto* more = qobject_cast<QPushButton*>(shown("showAllDays").front());
    EXPECT_EQ(more->text(), "Show all 10 days");
    EXPECT_EQ(shown("emptyTitle").size(), 0U);

    auto* openButton = shown("footer").front()->findChild<QPushButton*>();
    ASSERT_NE(openButton, nullptr);
    openButton->click();
    EXPECT_EQ(opens, 1);
}

// The wind speed and its caption-sized unit stand on one text baseline: the unit's "m" ends on the
// device row where the figure's "1" does.
TEST_F(WeatherDropdownTest, TheWindSpeedAndItsUnitShareABaseline)
{
    build(kOslo);
    publish(clock.now() - Seconds(120));
    open();
    ASSERT_EQ(text("windSpeed"), "11");
    ASSERT_EQ(text("windUnit"), "mph SW");
    const auto* speed = qobject_cast<QLabel*>(shown("windSpeed").front());
    const auto* unit = qobject_cast<QLabel*>(shown("windUnit").front());
    const QImage image = DrawnText::drawnAtTwice(*page);
    keepPixelShot(image, QStringLiteral("weather-dropdown-wind"));
    const auto [figure, letter] = DrawnText::feet(image, *page, *speed, *unit);
    ASSERT_GE(figure, 0);
    ASSERT_GE(letter, 0);
    EXPECT_LE(std::abs(figure - letter), 1) << "feet at " << figure << " and " << letter << " (device pixels)";
}

TEST_F(WeatherDropdownTest, DayListExpandsOneDayAndShowsAllAndAsksToRefit)
{
    build(kOslo);
    publish(clock.now());
    open();
    const int before = resizes;
    qobject_cast<QPushButton*>(shown("showAllDays").front())->click();
    EXPECT_TRUE(page->showsAllDays());
    EXPECT_EQ(shown("dayRow").size(), 10U);
    EXPECT_EQ(qobject_cast<QPushButton*>(shown("showAllDays").front())->text(), "Show 5 days");
    const auto& days = page->snapshot()->days;
    page->toggleDay(days[2].date);
    EXPECT_EQ(shown("dayDetails").size(), 1U);
    page->toggleDay(days[3].date);
    EXPECT_EQ(page->openDay(), days[3].date);
    EXPECT_EQ(shown("dayDetails").size(), 1U);
    page->toggleDay(days[3].date);
    EXPECT_EQ(page->openDay(), std::nullopt);
    EXPECT_EQ(shown("dayDetails").size(), 0U);
    EXPECT_EQ(resizes - before, 4);
    // A rebuild keeps the expanded day and the whole list.
    page->toggleDay(days[1].date);
    page->refreshSnapshot();
    EXPECT_EQ(shown("dayDetails").size(), 1U);
    EXPECT_EQ(shown("dayRow").size(), 10U);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WeatherDropdownTest, ANewFetchIsPickedUpWithoutWaitingForTheTick)
{
    build(kOslo);
    publish(clock.now() - Seconds(600));
    open();
    EXPECT_EQ(page->snapshot()->fetched, clock.now() - Seconds(600));
    const int before = resizes;
    publish(clock.now());
    EXPECT_EQ(page->snapshot()->fetched, clock.now());
    EXPECT_GT(resizes, before);
}

TEST_F(WeatherDropdownTest, TheWeatherItemOpensTheDropdown)
{
    build(kOslo);
    publish(clock.now());
    WeatherStatusItem item(*model, *m_store);
    StatusItemTray tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = clock });
    tray.add(item);
    tray.update();
    tray.togglePopover("weather");
    ASSERT_NE(tray.popup("weather"), nullptr);
    EXPECT_EQ(tray.popup("weather")->width(), 320);
    auto* dropdown = qobject_cast<WeatherMenuPopover*>(tray.popup("weather")->content());
    ASSERT_NE(dropdown, nullptr);
    ASSERT_TRUE(dropdown->snapshot());
    EXPECT_EQ(dropdown->snapshot()->points.size(), 240U);
    auto* strip = dropdown->findChild<QScrollArea*>(QStringLiteral("nextHours"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(hoursRead(*strip, *dropdown).size(), 24U);
    tray.tearDown();
}

// The dropdown is kept between openings: a fetch that lands while it is hidden fills nothing then,
// and is what the next opening shows, with the days folded again as at the first opening.
TEST_F(WeatherDropdownTest, AFetchWhileTheDropdownIsClosedIsShownAtTheNextOpening)
{
    build(kOslo);
    publish(clock.now() - Seconds(120));
    WeatherStatusItem item(*model, *m_store);
    StatusItemTray tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = clock });
    tray.add(item);
    tray.update();
    tray.togglePopover("weather");
    const QPointer<StatusDropdown> dropdown = tray.popup("weather");
    ASSERT_NE(dropdown, nullptr);
    const QPointer<QWidget> content = dropdown->content();
    const auto label = [&](const char* name) {
        auto* found = content->findChild<QLabel*>(QString::fromUtf8(name));
        return found ? found->text().toStdString() : std::string("<none>");
    };
    EXPECT_EQ(label("currentTemperature"), "14\u00b0");
    qobject_cast<QPushButton*>(content->findChild<QWidget*>("showAllDays"))->click();
    auto* strip = content->findChild<QScrollArea*>(QStringLiteral("nextHours"));
    ASSERT_NE(strip, nullptr);
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    ASSERT_GT(strip->horizontalScrollBar()->value(), 0) << "the strip has hours past its width";
    dropdown->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dropdown && content) << "let go at its close";

    publish(clock.now(), 5);
    EXPECT_EQ(label("currentTemperature"), "14\u00b0") << "filled while hidden";
    QTest::qWait(350); // past the guard that keeps the closing click from reopening
    tray.togglePopover("weather");
    ASSERT_EQ(tray.popup("weather"), dropdown.data());
    EXPECT_EQ(dropdown->content(), content.data());
    EXPECT_EQ(label("currentTemperature"), "19\u00b0");
    EXPECT_EQ(qobject_cast<QPushButton*>(content->findChild<QWidget*>("showAllDays"))->text(), "Show all 10 days");
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0) << "the hours start again at the first";
    tray.tearDown();
}

// The page fills itself when it is shown; the popup measures it then, before it maps, so it opens
// at its full height and stays where it opened (on a bottom panel its top would otherwise move up
// as the content arrives). The strip of the next hours lies inside it and scrolls to its last hour.
TEST_F(WeatherDropdownTest, TheDropdownOpensAtItsFullSizeWhereItStays)
{
    build(kOslo);
    publish(clock.now());
    WeatherStatusItem item(*model, *m_store);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QPoint cursor :
        { QPoint(screen.center().x(), screen.top()), QPoint(screen.center().x(), screen.bottom()) }) {
        SCOPED_TRACE(cursor.y());
        std::map<std::string, QRect> placed;
        StatusItemTray tray({ .openSettings = {},
            .openWindow = {},
            .quit = {},
            .dropdownPlaced
            = [&placed](const StatusDropdown& dropdown, const std::optional<QRect>&, const std::string&,
                  const std::string& phase, const std::string&) { placed[phase] = dropdown.geometry(); },
            .clock = clock });
        tray.add(item);
        tray.update();
        QCursor::setPos(cursor);
        tray.togglePopover("weather");
        ASSERT_TRUE(QTest::qWaitFor([&] { return placed.contains("settled"); }, 10'000));
        const auto text = [](const QRect& r) {
            return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at y " + std::to_string(r.y());
        };
        EXPECT_EQ(placed["shown"], placed["settled"])
            << "shown " << text(placed["shown"]) << ", settled " << text(placed["settled"]);
        auto* dropdown = tray.popup("weather");
        EXPECT_GE(dropdown->height(), std::min(dropdown->contentHeight(), screen.height() - 40));

        auto* strip = dropdown->findChild<QScrollArea*>(QStringLiteral("nextHours"));
        ASSERT_NE(strip, nullptr);
        const QRect inside = dropdown->contentsRect();
        EXPECT_TRUE(inside.contains(QRect(strip->mapTo(dropdown, QPoint(0, 0)), strip->size())))
            << "the strip ends at x " << strip->mapTo(dropdown, QPoint(strip->width() - 1, 0)).x();
        // It reaches 4 px into the page's margins on both sides.
        auto* content = dropdown->content();
        const QRect blocks = content->contentsRect().marginsRemoved(content->layout()->contentsMargins());
        EXPECT_EQ(strip->geometry().left(), blocks.left() - 4);
        EXPECT_EQ(strip->geometry().right(), blocks.right() + 4);
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        const auto hours = hoursRead(*strip, *strip->viewport());
        ASSERT_EQ(hours.size(), 24U);
        EXPECT_TRUE(strip->viewport()->rect().contains(hours.back().at));
        tray.tearDown();
    }
}

// The strip of the next hours shows whole cells only: none is cut at either end, where the popup
// opens, after a wheel's notch or a touchpad's small turn, and scrolled to its end; nothing is
// drawn beside the whole cells, light and dark, at 1x and 2x.
TEST_F(WeatherDropdownTest, TheHourStripShowsWholeCellsOnly)
{
    StatusDropdown dropdown;
    QScrollArea* strip = openedStrip(dropdown);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(hoursRead(*strip, *strip).size(), 24U);

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        const QRect shownArea(strip->viewport()->mapTo(strip, QPoint(0, 0)), strip->viewport()->size());
        QRect whole;
        for (const auto& hour : hoursRead(*strip, *strip)) {
            const QRect at = hour.at;
            if (!shownArea.intersects(at))
                continue;
            if (shownArea.contains(at))
                whole |= at;
            else
                ADD_FAILURE() << "a cell from x " << at.left() << " to " << at.right() << " in a strip showing "
                              << shownArea.left() << " to " << shownArea.right();
        }
        ASSERT_GE(whole.width(), 6 * 46) << "six hours at a glance";
        for (const ChartPixels::Look& look : ChartPixels::kLooks) {
            SCOPED_TRACE(look.name());
            const ChartPixels::AppearanceScope scope(look.appearance);
            const QImage image = ChartPixels::render(*strip, look.ratio);
            ChartPixels::keep(image, std::string("hour strip ") + when + " " + look.name());
            const QColor ground = QApplication::palette().color(QPalette::Window);
            const int r = int(look.ratio);
            const QRect before(0, 0, whole.left() * r, image.height());
            const QRect after((whole.right() + 1) * r, 0, image.width() - (whole.right() + 1) * r, image.height());
            EXPECT_TRUE(ChartPixels::inkBounds(image, before, ground).isEmpty());
            const QRect beyond = ChartPixels::inkBounds(image, after, ground);
            EXPECT_TRUE(beyond.isEmpty()) << "drawn from x " << beyond.left() << " to " << beyond.right()
                                          << ", past the whole cells ending at " << (whole.right() + 1) * r - 1;
            EXPECT_FALSE(ChartPixels::inkBounds(image, QRect(whole.topLeft() * r, whole.size() * r), ground).isEmpty());
        }
    };
    check("as opened");
    const auto turn = [&](int delta) { turnWheel(*strip, delta); };
    turn(-120);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
    check("after a wheel's notch");
    for (int i = 0; i < 3; ++i)
        turn(-25);
    check("after a touchpad's turns");
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    check("at the end");
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum() - 17);
    check("dragged short of the end");
}

// Assistive technology meets the hours scrolled out of the strip as off the screen, each at the
// place it is drawn, and the ones in view as on it, with their parts: as the strip opens, after a
// wheel's notch, at its end, and at the first hours again when the dropdown opens anew.
TEST_F(WeatherDropdownTest, HoursOutOfTheStripsViewAreOffTheScreen)
{
    StatusDropdown dropdown;
    QScrollArea* strip = openedStrip(dropdown);
    ASSERT_NE(strip, nullptr);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(strip->widget());
    ASSERT_EQ(view->childCount(), 24);

    // One letter an hour: 'o' on the screen, '.' off it.
    const auto onScreen = [&] {
        QApplication::processEvents();
        const QPoint shownFrom = strip->viewport()->mapToGlobal(QPoint(0, 0));
        std::string letters;
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface* hour = view->child(i);
            const bool off = hour->state().offscreen;
            EXPECT_FALSE(hour->state().invisible) << i;
            letters += off ? '.' : 'o';
            // Drawn one cell after another from where the strip is scrolled to.
            const QRect at = hour->rect();
            EXPECT_EQ(at.left(), shownFrom.x() - strip->horizontalScrollBar()->value() + i * 46) << i;
            EXPECT_EQ(at.width(), 46) << i;
            for (int p = 0; p < hour->childCount(); ++p) {
                EXPECT_EQ(hour->child(p)->state().offscreen, off) << i << " part " << p;
                EXPECT_TRUE(at.contains(hour->child(p)->rect())) << i << " part " << p;
            }
        }
        return letters;
    };
    const std::string six(6, 'o');
    EXPECT_EQ(onScreen(), six + std::string(18, '.')) << "as opened";
    turnWheel(*strip, -120);
    EXPECT_EQ(onScreen(), ".." + six + std::string(16, '.')) << "after a wheel's notch";
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    EXPECT_EQ(onScreen(), std::string(18, '.') + six) << "at the end";
    dropdown.hide();
    QApplication::processEvents();
    for (int i = 0; i < view->childCount(); ++i)
        EXPECT_TRUE(view->child(i)->state().invisible) << "closed, hour " << i;
    dropdown.show();
    EXPECT_EQ(onScreen(), six + std::string(18, '.')) << "opened again";
}

// The strip is one painted view, read hour by hour: each hour's time, condition, temperature and
// rain chance in that order, each drawn where the reader places it and nothing drawn elsewhere,
// rain chances in blue, light and dark at 1x and 2x; a switch of the desktop's appearance shows as
// a strip made in it.
TEST_F(WeatherDropdownTest, TheHourStripIsOneViewReadHourByHour)
{
    condition = "Thunderstorm";
    build(kOslo);
    publish(clock.now(), 10);
    open();
    QWidget* view = hourStrip()->widget();
    EXPECT_EQ(view->findChildren<QWidget*>().size(), 0) << "widgets under the strip";

    const auto cells = WeatherMenuSections::hourCells(*page->snapshot());
    const auto hours = hoursRead(*hourStrip(), *view);
    ASSERT_EQ(hours.size(), cells.size());
    ASSERT_EQ(hours.size(), 24U);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        SCOPED_TRACE(i);
        const auto name = title(cells[i].condition);
        const std::vector<std::pair<QAccessible::Role, std::string>> expected {
            { QAccessible::StaticText, cells[i].label }, { QAccessible::Graphic, std::string(name) },
            { QAccessible::StaticText, cells[i].temperature }, { QAccessible::StaticText, cells[i].rain }
        };
        ASSERT_EQ(hours[i].parts.size(), expected.size());
        for (std::size_t p = 0; p < expected.size(); ++p) {
            EXPECT_EQ(hours[i].parts[p].role, expected[p].first) << p;
            EXPECT_EQ(hours[i].parts[p].name.toStdString(), expected[p].second) << p;
        }
    }

    int blue = 0;
    for (const ChartPixels::Look& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        QApplication::processEvents();
        const QImage image = ChartPixels::render(*view, look.ratio);
        ChartPixels::keep(image, "hour strip read " + look.name());
        const QColor ground = QApplication::palette().color(QPalette::Window);
        const double r = look.ratio;
        const auto pixels = [r](QRect at) { return QRect(at.topLeft() * r, at.size() * r); };
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            QRegion parts;
            for (const auto& part : hours[i].parts) {
                parts += pixels(part.at);
                if (part.name.trimmed().isEmpty())
                    continue;
                EXPECT_FALSE(ChartPixels::inkBounds(image, pixels(part.at), ground).isEmpty())
                    << part.name.toStdString() << " is not drawn where it is read";
            }
            const QRect cell = pixels(hours[i].at);
            int astray = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    astray += !parts.contains(QPoint(x, y)) && ChartPixels::inked(image, { x, y }, ground);
            EXPECT_EQ(astray, 0) << "pixels drawn outside the parts read";
            if (cells[i].rain.find('%') != std::string::npos) {
                const QColor rain = ChartPixels::strongestInk(image, pixels(hours[i].parts[3].at), ground);
                EXPECT_GT(rain.blue() - rain.red(), 60) << rain.name().toStdString();
                ++blue;
            }
        }
    }
    EXPECT_GE(blue, 4);

    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        const int unlike = ChartPixels::pixelsUnlikeFresh(
            to, page->sizeHint(),
            [this]() -> std::unique_ptr<QWidget> {
                return std::make_unique<WeatherMenuPopover>(*model, *m_store, StatusDropdownHooks {},
                    WeatherDropdownOptions { Calendar::utc(), ClockText::HourCycle::twentyFourHour });
            },
            "weather dropdown");
        EXPECT_EQ(unlike, 0) << (to == Appearance::dark ? "to dark" : "to light");
    }
}

// Every widget under `root`, for telling which ones an update made or dropped.
std::set<QWidget*> widgetsUnder(const QWidget& root)
{
    const auto all = root.findChildren<QWidget*>();
    return { all.begin(), all.end() };
}

std::set<QWidget*> withDescendants(QWidget* widget)
{
    auto all = widgetsUnder(*widget);
    all.insert(widget);
    return all;
}

std::set<QWidget*> without(const std::set<QWidget*>& from, const std::set<QWidget*>& taken)
{
    std::set<QWidget*> left;
    std::ranges::set_difference(from, taken, std::inserter(left, left.end()));
    return left;
}

std::vector<QWidget*> blockWidgets(const WeatherMenuPopover& page)
{
    std::vector<QWidget*> widgets;
    for (int i = 0; i < page.blocks()->count(); ++i)
        widgets.push_back(page.blocks()->itemAt(i)->widget());
    return widgets;
}

QImage drawn(QWidget& widget)
{
    // At the full height the dropdown opens at: a window's own fit stops short of it on a small
    // test screen, and how far the rows are then squeezed depends on the window's past sizes.
    widget.resize(widget.sizeHint());
    QApplication::processEvents();
    return widget.grab().toImage();
}

TEST_F(WeatherDropdownTest, UpdatesOfTheSameShapeKeepEveryWidgetAndTheUsersPlace)
{
    build(kOslo);
    // The first pass over first: its end, shown at once, would otherwise land between the two
    // drawings compared below.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 30'000));
    publish(clock.now() - Seconds(60));
    open();
    // The user shows all days, opens the third, scrolls the hours and leaves the focus on "Show".
    auto* showAll = qobject_cast<QPushButton*>(shown("showAllDays").front());
    showAll->click();
    const Date openDay = page->snapshot()->days[2].date;
    page->toggleDay(openDay);
    QPointer<QScrollArea> hours = page->findChild<QScrollArea*>("nextHours");
    hours->horizontalScrollBar()->setValue(92);
    showAll->setFocus(Qt::TabFocusReason);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const int count = widgetCount(*page);
    const auto blocks = blockWidgets(*page);
    const auto dayRows = shown("dayRow");
    // A screen reader on an hour stays on it.
    const auto hourElements = [&hours] {
        std::vector<QAccessible::Id> ids;
        QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(hours->widget());
        for (int i = 0; i < strip->childCount(); ++i)
            ids.push_back(QAccessible::uniqueId(strip->child(i)));
        return ids;
    };
    const auto hourIds = hourElements();
    ASSERT_EQ(hourIds.size(), 24U);
    ASSERT_EQ(dayRows.size(), 10U);
    ASSERT_EQ(shown("dayDetails").size(), 1U);
    QWidget* details = shown("dayDetails").front();
    WidgetConstructions placed(page.get());
    std::set<std::string> temperatures;
    for (int i = 0; i < 100; ++i) {
        clock.advance(Seconds(30));
        // New fetches with other figures, and the 30-s tick between them.
        if (i % 2 == 0)
            publish(clock.now(), i % 7 - 3);
        else
            page->refreshSnapshot();
        temperatures.insert(text("currentTemperature"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(temperatures.size(), 5U); // the updates did change what shows
    EXPECT_EQ(placed.count(), 0);
    EXPECT_EQ(widgetCount(*page), count);
    EXPECT_EQ(blockWidgets(*page), blocks);
    EXPECT_EQ(shown("dayRow"), dayRows);
    ASSERT_TRUE(hours);
    EXPECT_EQ(hourElements(), hourIds);
    ASSERT_EQ(shown("dayDetails").size(), 1U);
    EXPECT_EQ(shown("dayDetails").front(), details);
    EXPECT_EQ(page->openDay(), openDay);
    EXPECT_TRUE(page->showsAllDays());
    EXPECT_EQ(page->focusWidget(), showAll);
    ASSERT_TRUE(hours);
    EXPECT_EQ(hours->horizontalScrollBar()->value(), 92);

    // It looks as a page made fresh over the same forecasts does.
    WeatherMenuPopover fresh(
        *model, *m_store, {}, WeatherDropdownOptions { Calendar::utc(), ClockText::HourCycle::twentyFourHour });
    fresh.show();
    fresh.toggleAllDays();
    fresh.toggleDay(openDay);
    fresh.findChild<QScrollArea*>("nextHours")->horizontalScrollBar()->setValue(92);
    if (auto* focus = page->focusWidget())
        focus->clearFocus();
    EXPECT_EQ(drawn(*page), drawn(fresh));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WeatherDropdownTest, AnotherShapeAddsOrDropsOnlyTheRowsThatChanged)
{
    build(kOslo);
    publish(clock.now());
    open();
    page->toggleAllDays();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shown("dayRow").size(), 10U);
    ASSERT_EQ(shown("alertRow").size(), 1U);
    QWidget* firstAlert = shown("alertRow").front();
    const auto lastDay = withDescendants(shown("dayRow").back());
    auto before = widgetsUnder(*page);

    // A day fewer and an alert more: the second alert's row comes, the last day's row goes.
    clock.advance(Seconds(60));
    publish(clock.now(), 2, 200, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(page->snapshot()->days.size(), 9U);
    ASSERT_EQ(shown("alertRow").size(), 2U);
    EXPECT_EQ(shown("alertRow").front(), firstAlert);
    QWidget* secondAlert = shown("alertRow").back();
    EXPECT_EQ(text("alertTitle"), "Yellow wind warning");
    EXPECT_EQ(shown("dayRow").size(), 9U);
    auto after = widgetsUnder(*page);
    EXPECT_EQ(without(after, before), withDescendants(secondAlert));
    EXPECT_EQ(without(before, after), lastDay);

    // And back.
    before = after;
    const auto secondAlertWidgets = withDescendants(secondAlert);
    clock.advance(Seconds(60));
    publish(clock.now(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown("alertRow"), std::vector<QWidget*> { firstAlert });
    EXPECT_EQ(shown("dayRow").size(), 10U);
    after = widgetsUnder(*page);
    EXPECT_EQ(without(before, after), secondAlertWidgets);
    EXPECT_EQ(without(after, before), withDescendants(shown("dayRow").back()));

    // "Show 5 days" pressed from the keyboard drops the last five rows only and keeps the focus.
    QPointer<QPushButton> showAll = qobject_cast<QPushButton*>(shown("showAllDays").front());
    showAll->setFocus(Qt::TabFocusReason);
    before = widgetsUnder(*page);
    const auto tenRows = shown("dayRow");
    std::set<QWidget*> lastFive;
    for (auto row = tenRows.begin() + 5; row != tenRows.end(); ++row)
        lastFive.merge(withDescendants(*row));
    QTest::keyClick(showAll, Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->showsAllDays());
    EXPECT_EQ(shown("dayRow").size(), 5U);
    ASSERT_TRUE(showAll);
    EXPECT_EQ(showAll->text(), "Show all 10 days");
    EXPECT_EQ(page->focusWidget(), showAll.data());
    after = widgetsUnder(*page);
    EXPECT_TRUE(without(after, before).empty());
    EXPECT_EQ(without(before, after), lastFive);

    // Opening a day adds its details and nothing else.
    before = after;
    page->toggleDay(page->snapshot()->days[1].date);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shown("dayDetails").size(), 1U);
    after = widgetsUnder(*page);
    EXPECT_TRUE(without(before, after).empty());
    EXPECT_EQ(without(after, before), withDescendants(shown("dayDetails").front()));
    EXPECT_EQ(page->focusWidget(), showAll.data());
}

} // namespace weather_dropdown_tests
} // namespace tallyvane

namespace tallyvane::weather_dropdown_tests {

// The figures, the alert, the open day's details and the day bars as drawn, light and dark, at 1x
// and 2x.
TEST_F(WeatherDropdownTest, DrawnFiguresAlertDetailsAndBars)
{
    firstAlertTitle
        = "Flood Watch issued December 20 at 1:34PM PST until December 22 at 10:00AM PST by NWS Portland OR "
          "with more text that runs on";
    hotFrom = 200; // the last day at 30 °C throughout: its bar sits at the top of the scale
    build(kOslo);
    publish(clock.now() - Seconds(120));
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        const QImage image = openedAndDrawn(look, "dropdown-", [this] {
            qobject_cast<QPushButton*>(shown("showAllDays").front())->click();
            page->toggleDay(page->snapshot()->days[1].date);
            page->adjustSize();
        });
        const double r = look.ratio;
        const auto region = [&](QWidget* widget) { return drawnAt(widget, r); };

        // The title's two lines are drawn, not three.
        auto* title = qobject_cast<QLabel*>(shown("alertTitle").front());
        const QRect titleArea = region(title);
        const QColor panel = image.pixelColor(titleArea.topRight() - QPoint(1, 0));
        const QRect titleInk = ChartPixels::inkBounds(image, titleArea, panel, 60);
        const int line = title->fontMetrics().lineSpacing();
        EXPECT_GT(titleInk.height(), line * r) << titleInk.height();
        EXPECT_LE(titleInk.height(), 2 * line * r) << titleInk.height();

        // The figures in points of a 13-point body: a digit is as tall as the font's capitals.
        for (const auto& [name, points] : { std::pair("currentTemperature", 44.0), { "feelsLike", 17.0 } }) {
            auto* figure = qobject_cast<QLabel*>(shown(name).front());
            // The tile's faint fill stays under the tolerance; the figure's ink does not.
            const QRect ink
                = ChartPixels::inkBounds(image, region(figure), ChartPixels::background(look.appearance), 60);
            const double capital = QFontMetricsF(PointFont::font(points, QFont::DemiBold)).capHeight() * r;
            EXPECT_NEAR(ink.height(), capital, capital * 0.15 + 1) << name;
        }

        // The open day's chips start 50 points in, 8 points above the next row.
        auto* details = shown("dayDetails").front();
        const auto chips = details->findChildren<MenuChip*>();
        ASSERT_FALSE(chips.empty());
        EXPECT_EQ(chips.front()->x(), 50);
        EXPECT_EQ(details->height(), chips.front()->height() + 8);
        const QRect detailsInk
            = ChartPixels::inkBounds(image, region(details), ChartPixels::background(look.appearance));
        EXPECT_GE(detailsInk.left(), region(details).left() + int(49 * r)) << detailsInk.left();

        // The hot last day's shortest bar ends at the track's end, whole, in the scale's top colour.
        auto* bar = shown("dayRange").back();
        const QRect barArea = region(bar);
        const QColor top = WeatherMenuSections::scaleColor(1);
        int topColoured = 0;
        for (int x = barArea.right() - int(6 * r); x <= barArea.right(); ++x) {
            const QColor seen = image.pixelColor(x, barArea.center().y());
            if (std::abs(seen.red() - top.red()) < 40 && std::abs(seen.green() - top.green()) < 40
                && std::abs(seen.blue() - top.blue()) < 40)
                ++topColoured;
        }
        EXPECT_GE(topColoured, int(3 * r)) << "the bar's last points";

        // A condition icon keeps its square in the row and reaches below it for a storm's bolt.
        const auto firstHour = hoursRead(*hourStrip(), *page).front();
        ASSERT_EQ(firstHour.parts.size(), 4U);
        ASSERT_EQ(firstHour.parts[1].role, QAccessible::Graphic);
        EXPECT_EQ(firstHour.parts[1].at.height(),
            28 + int(std::ceil(28 * WeatherConditionIcon::overhang(WeatherCondition::thunderstorm))));
        page.reset();
    }
}

// The header's storm icon draws its bolt whole: it ends in a point 0.27 of the icon's side below
// its square, not cut off where the square ends.
TEST_F(WeatherDropdownTest, TheHeadersStormBoltReachesBelowItsSquareUncut)
{
    condition = "Thunderstorm";
    build(kOslo);
    publish(clock.now() - Seconds(120), 10); // a 70 % chance of rain this hour: the storm stands
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        const QImage image = openedAndDrawn(look, "dropdown-storm-");
        const double r = look.ratio;
        QLabel* icon = nullptr;
        for (auto* label : shown("headerRow").front()->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                icon = label;
        ASSERT_NE(icon, nullptr);
        const QPoint corner = icon->mapTo(page.get(), QPoint(0, 0));
        const int side = icon->width();
        const int squareBottom = int((corner.y() + side) * r);
        // The bolt's yellow to orange (its faint antialiased tip included: warm over a grey
        // ground), below the square and above the chips that follow 16 points below it.
        const auto bolt = [](QColor c) { return c.red() - c.blue() > 40 && c.red() >= c.green(); };
        const int reach = int(std::ceil(side * WeatherConditionIcon::overhang(WeatherCondition::thunderstorm)));
        int lowest = -1;
        int widthThere = 0;
        for (int y = squareBottom; y < squareBottom + int(reach * r) && y < image.height(); ++y) {
            int inRow = 0;
            for (int x = int(corner.x() * r); x < int((corner.x() + side) * r); ++x)
                inRow += bolt(image.pixelColor(x, y));
            if (inRow > 0) {
                lowest = y;
                widthThere = inRow;
            }
        }
        // The lowest inked row's lower edge, in pixels below the square.
        const int reached = lowest + 1 - squareBottom;
        EXPECT_GE(reached, int(15 * r)) << "bolt ends " << reached << " px below";
        EXPECT_LE(widthThere, 2) << "the bolt's tip, not a cut edge";
        page.reset();
    }
}

// Every storm icon of the day list and the hour strip draws its bolt down to its tip, the last
// day's too, and the bolt stays off what follows it: the next day's icon, an open day's chips, the
// button under the list, the hour's temperature.
TEST_F(WeatherDropdownTest, StormBoltsAreWholeAndClearOfWhatFollows)
{
    condition = "Thunderstorm";
    build(kOslo);
    const auto iconOf = [](QWidget* host) {
        for (auto* label : host->findChildren<QLabel*>())
            if (auto* icon = dynamic_cast<ConditionIconLabel*>(label))
                return icon;
        return static_cast<ConditionIconLabel*>(nullptr);
    };
    const auto warmIn = [](const QImage& image, QRect region) {
        int warm = 0;
        region &= image.rect();
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                warm += BoltPixels::warm(image.pixel(x, y)) ? 1 : 0;
        return warm;
    };
    // The first line of `square` that holds ink other than a bolt's.
    const auto firstInk = [](const QImage& image, QRect square, QColor background) {
        for (int y = square.top(); y <= square.bottom(); ++y)
            for (int x = square.left(); x <= square.right(); ++x)
                if (ChartPixels::inked(image, { x, y }, background) && !BoltPixels::warm(image.pixel(x, y)))
                    return y;
        return square.bottom() + 1;
    };
    struct Case {
        const char* name;
        int hours;
        bool expanded; // every day shown and the second one open, so a day's chips follow a storm
    };
    for (const auto& [name, hours, expanded] : { Case { "ten-days", 240, true }, Case { "five-days", 96, false } }) {
        publish(clock.now() - Seconds(hours), 10, hours); // a 70 % chance of rain now: the storms stand
        for (const auto& look : ChartPixels::kLooks) {
            SCOPED_TRACE(std::string(name) + " " + look.name());
            const ChartPixels::AppearanceScope scope(look.appearance);
            // At the full height the dropdown opens at (a window's own fit stops short of it on a
            // small test screen and squeezes the rows).
            const QImage image = openedAndDrawn(look, std::string("dropdown-storm-") + name + "-", [&] {
                if (expanded) {
                    qobject_cast<QPushButton*>(shown("showAllDays").front())->click();
                    page->toggleDay(page->snapshot()->days[1].date);
                }
                page->resize(page->sizeHint());
            });
            const double r = look.ratio;
            const auto bolted = [&](QRect square, const std::string& what) {
                const auto tip = BoltPixels::tip(image, square);
                // A whole bolt ends 0.27 sides below its square in a point; a cut one ends on the cut.
                EXPECT_GE(tip.below, int(0.25 * square.height())) << what;
                EXPECT_GE(tip.width, 1) << what;
                EXPECT_LE(tip.width, 2) << what << " ends " << tip.below << " px below its square";
                return square.bottom() + tip.below;
            };

            const auto days = shown("dayRow");
            const auto dayRows = WeatherMenuSections::dayRows(*page->snapshot(), page->showsAllDays());
            ASSERT_EQ(days.size(), expanded ? 10U : 5U);
            for (std::size_t i = 0; i < days.size(); ++i) {
                ASSERT_EQ(dayRows[i].condition, WeatherCondition::thunderstorm) << i;
                const std::string what = "day " + std::to_string(i);
                const int boltEnd = bolted(BoltPixels::square(*iconOf(days[i]), *page, r), what);
                if (i + 1 < days.size()) {
                    const QRect next = BoltPixels::square(*iconOf(days[i + 1]), *page, r);
                    EXPECT_LT(boltEnd, firstInk(image, next, ChartPixels::background(look.appearance))) << what;
                }
            }
            if (expanded) {
                const auto chips = shown("dayDetails").front()->findChildren<MenuChip*>();
                ASSERT_FALSE(chips.empty());
                EXPECT_EQ(warmIn(image, drawnAt(chips.front(), r)), 0) << "the open day's first chip";
                // The flat button draws only its text, centred in it.
                auto* button = shown("showAllDays").front();
                const QRect buttonArea = drawnAt(button, r);
                const int textHeight = int(button->fontMetrics().height() * r);
                const QRect text(
                    buttonArea.left(), buttonArea.center().y() - textHeight / 2, buttonArea.width(), textHeight);
                EXPECT_EQ(warmIn(image, text), 0) << "the button's text";
            }

            // The storms among the cells the strip shows before it is scrolled.
            const auto hourCells = WeatherMenuSections::hourCells(*page->snapshot());
            const auto read = hoursRead(*hourStrip(), *page);
            ASSERT_GE(read.size(), 6U);
            int storms = 0;
            for (std::size_t i = 0; i < 6; ++i) {
                if (hourCells[i].condition != WeatherCondition::thunderstorm)
                    continue;
                ++storms;
                const std::string what = "hour " + std::to_string(i);
                const auto& parts = read[i].parts;
                ASSERT_EQ(parts.size(), 4U);
                bolted(BoltPixels::square(parts[1].at, 28, r), what);
                const QRect temperature = parts[2].at;
                EXPECT_EQ(warmIn(image, QRect(temperature.topLeft() * r, temperature.size() * r)), 0)
                    << what << "'s temperature";
            }
            EXPECT_GE(storms, 3);
            page.reset();
        }
    }
}

// An open day whose chips wrap to a second line at the dropdown's width takes the height of both
// lines: every chip is drawn whole above the next day's row, which starts below them, and a storm
// day's chips still start under its bolt.
TEST_F(WeatherDropdownTest, AnOpenDaysWrappedChipsPushTheNextRowDown)
{
    condition = "Thunderstorm";
    build(kOslo);
    publish(clock.now() - Seconds(120), 10);
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        const QImage image = openedAndDrawn(look, "dropdown-wrapped-chips-", [&] {
            page->toggleDay(page->snapshot()->days[1].date);
            page->resize(page->sizeHint());
        });
        const double r = look.ratio;
        const auto days = shown("dayRow");
        ASSERT_GE(days.size(), 3U);
        const auto chips = shown("dayDetails").front()->findChildren<MenuChip*>();
        ASSERT_FALSE(chips.empty());
        std::set<int> lines;
        for (auto* chip : chips)
            lines.insert(chip->y());
        ASSERT_EQ(lines.size(), 2U) << "the chips at this width wrap once";

        // The open row keeps its 30 points; its chips start 5 under it, clear of the bolt's tip.
        const int openRowTop = days[1]->mapTo(page.get(), QPoint(0, 0)).y();
        EXPECT_EQ(chips.front()->mapTo(page.get(), QPoint(0, 0)).y() - openRowTop, 35);

        const QRect next = drawnAt(days[2], r);
        const QColor background = ChartPixels::background(look.appearance);
        for (auto* chip : chips) {
            const std::string what = chip->text().toStdString();
            const QRect at = drawnAt(chip, r);
            EXPECT_LT(at.bottom(), next.top())
                << what << " ends at " << at.bottom() << ", the next row starts at " << next.top();
            const QRect ink = ChartPixels::inkBounds(image, at, background);
            ASSERT_FALSE(ink.isEmpty()) << what << " is not drawn";
            EXPECT_LT(ink.bottom(), next.top()) << what;
            // Drawn whole, not cut off by the details block it lies in.
            EXPECT_TRUE(chip->parentWidget()->rect().contains(chip->geometry())) << what;
        }
        page.reset();
    }
}

} // namespace tallyvane::weather_dropdown_tests
