/*
 * Checks the conditions panel in two layers: the texts and flags that ConditionsContent derives
 * from a forecast, and the MacPopoverConditions widget that shows them. The fixtures build one
 * forecast of a given age, which each test changes in the few fields it is about, and hand it over
 * with a fixed current time. The widget tests lay the panel out at the dashboard's width and then
 * look at its child widgets or at the pixels of a rendered image. The last one sets values many
 * times over to prove that widgets are reused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"
#include "Tallyvane/Weather/Dashboard/ConditionsContent.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverConditions.h"
#include "Tallyvane/Weather/Widgets/tests/support/BoltPixels.h"

namespace tallyvane {
namespace {

// Ages, expiry times and validity times are counted from this moment, which is also passed as the
// current time, so no result depends on the real clock.
const Date kNow = dateFromUnixSeconds(1'765'620'000); // 2025-12-13 10:00 UTC

// Only the values that the tests vary are parameters; the rest is the same for all of them.
WeatherSettings settings(
    long long refreshMinutes = 30, bool showAlerts = true, TemperatureUnit unit = TemperatureUnit::celsius)
{
    return WeatherSettings(unit, WindSpeedUnit::kilometersPerHour, {}, false, false, 12, 16, refreshMinutes, {},
        WeatherSettings::currentProviderCatalogVersion, showAlerts, false, false, false);
}

// The numbers are chosen for their rounding: 4.6 and 6.5 go up, and -0.4 must not become a zero
// with a minus sign. No alerts and no validity time are set; tests that need them add them.
ConsensusForecast forecast(Seconds age)
{
    ConsensusForecast made;
    // The tags and the umlauts show whether a name is passed on unchanged instead of being read as
    // markup.
    made.location.name = "Zürich <b>Höngg</b>";
    made.location.latitude = 47.4;
    made.location.longitude = 8.5;
    made.generatedAt = kNow - age;
    made.nextPrecipitationSummary = "3 forecast feeds \u00b7 82% agreement";
    WeatherSample current;
    current.date = kNow;
    current.temperatureC = 4.6;
    current.apparentTemperatureC = 1.2;
    current.humidity = 0.81;
    current.windKph = 14.4;
    current.precipitationProbability = 0.35;
    current.condition = WeatherCondition::cloudy;
    made.current = current;
    made.daily.push_back({ .date = kNow, .highC = 6.5, .lowC = -0.4 });
    return made;
}

ConditionsContent make(const std::optional<ConsensusForecast>& shown, const WeatherSettings& chosen,
    const std::optional<std::string>& error = std::nullopt)
{
    // The locale and the time zone are fixed, so the expected texts do not change with the
    // machine's settings.
    return ConditionsContent::make(
        { shown, chosen, error, kNow, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() });
}

// A validity time decides when there is one, otherwise the age against the refresh interval. An
// interval of 240 minutes counts as 180, and the limit then lies between 359 and 361 minutes, at
// twice the interval; without the clamp it would be 480 and the last age case would still be
// fresh.
TEST(ConditionsContent, OutdatedFollowsTheValidityTimeOrTheClampedInterval)
{
    struct Case {
        const char* name;
        double ageSeconds;
        long long refresh;
        // When empty, the forecast has no validity time and its age decides.
        std::optional<double> freshUntilOffset; // seconds after now
        ConsensusState state;
        bool outdated;
    };
    // The first two rows fix the edge of the validity time: at that very second the forecast is
    // already outdated, one second before it is not.
    const Case cases[] = {
        { "valid until now", 0, 30, 0, ConsensusState::ready, true },
        { "valid one second more", 0, 30, 1, ConsensusState::ready, false },
        { "59 min, 30 min interval: delayed", 59 * 60, 30, std::nullopt, ConsensusState::ready, false },
        { "121 min, 30 min interval", 121 * 60, 30, std::nullopt, ConsensusState::ready, true },
        { "121 min, 10 min counts as 30", 121 * 60, 10, std::nullopt, ConsensusState::ready, true },
        { "359 min, 240 min counts as 180", 359 * 60, 240, std::nullopt, ConsensusState::ready, false },
        { "361 min, 240 min counts as 180", 361 * 60, 240, std::nullopt, ConsensusState::ready, true },
        { "stale state whatever the age", 0, 30, std::nullopt, ConsensusState::stale, true },
    };
    for (const auto& c : cases) {
        auto shown = forecast(Seconds(c.ageSeconds));
        if (c.freshUntilOffset)
            shown.sourceFreshUntil = kNow + Seconds(*c.freshUntilOffset);
        shown.state = c.state;
        // Every case also carries an error, so both warnings compete and one of them must be
        // present whatever the case.
        const auto content = make(shown, settings(c.refresh), std::string("Network down"));
        EXPECT_EQ(content.isOutdated, c.outdated) << c.name;
        // Outdated wins over the failed update.
        ASSERT_TRUE(content.warning) << c.name;
        EXPECT_EQ(content.warning->title, c.outdated ? "Weather outdated" : "Unable to update weather") << c.name;
        EXPECT_EQ(content.current->title, c.outdated ? "Last reading \u00b7 Cloudy" : "Cloudy") << c.name;
    }
}

// Without a forecast the place falls back to a general title, and the current hour and the details
// stay empty rather than showing placeholders.
TEST(ConditionsContent, WithoutForecastOnlyTheNameAndTheFailedUpdate)
{
    const std::optional<ConsensusForecast> none;
    auto content = make(none, settings());
    EXPECT_EQ(content.placeName, "Weather");
    EXPECT_FALSE(content.warning);
    EXPECT_FALSE(content.current);
    EXPECT_TRUE(content.details.empty());
    // A failed update is reported even with no forecast to show. The message keeps the given
    // reason, while the compact line is a fixed text without it.
    content = make(none, settings(), std::string("The weather service did not answer."));
    ASSERT_TRUE(content.warning);
    EXPECT_EQ(content.warning->message, "The weather service did not answer.");
    EXPECT_EQ(content.warning->compactLine, "Update failed \u00b7 saved forecast");
}

TEST(ConditionsContent, CurrentHourMetricsAndDetails)
{
    auto shown = forecast(Seconds(600));
    auto content = make(shown, settings());
    EXPECT_EQ(content.placeName, "Zürich <b>Höngg</b>"); // outside text as it reads
    ASSERT_TRUE(content.current);
    EXPECT_EQ(content.current->temperature, "5\u00b0");
    // 6.5 rounds up to 7, and -0.4 becomes a plain 0 without a minus sign.
    EXPECT_EQ(content.current->highLow, "H 7\u00b0 \u00b7 L 0\u00b0");
    EXPECT_EQ(content.metrics,
        (std::vector<ConditionsContent::Metric> {
            { "Feels like", "1\u00b0" }, { "Rain chance", "35%" }, { "Wind", "14 km/h" } }));
    // The size has to be certain before the lines are read by index. Of the second line only the
    // start up to the date is compared, so the way the locale writes the time cannot fail the
    // test.
    ASSERT_EQ(content.details.size(), 3u);
    EXPECT_EQ(content.details[0], "3 forecast feeds \u00b7 82% agreement");
    // The abbreviated date, not the locale's numeric one, then the short time.
    EXPECT_TRUE(content.details[1].starts_with("Latest source update: Dec 13, 2025, ")) << content.details[1];
    EXPECT_EQ(content.details[2], "Humidity: 81%");

    // Missing values drop their cell, line or text; never a zero.
    shown.current->apparentTemperatureC.reset();
    shown.current->precipitationProbability.reset();
    shown.current->humidity.reset();
    shown.daily.clear();
    // The same forecast in Fahrenheit: 4.6 * 9 / 5 + 32 = 40.28, shown as 40. The wind keeps its
    // own unit.
    content = make(shown, settings(30, true, TemperatureUnit::fahrenheit));
    EXPECT_EQ(content.metrics, (std::vector<ConditionsContent::Metric> { { "Wind", "14 km/h" } }));
    // Only the humidity line is gone; the summary and the update time remain.
    EXPECT_EQ(content.details.size(), 2u);
    EXPECT_FALSE(content.current->highLow);
    EXPECT_EQ(content.current->temperature, "40\u00b0");
}

// The alerts differ in one thing each: "b" has no time left, "c" has a script as its link and "d"
// has no link. An alert whose link is refused must still be shown, since its warning matters
// without it.
TEST(ConditionsContent, ActiveAlertsKeepOrderAndOnlySafeLinks)
{
    auto shown = forecast(Seconds(60));
    const auto alert = [](std::string id, Seconds left, std::optional<std::string> url) {
        WeatherAlert made;
        made.id = id;
        made.title = "Wind warning " + id;
        made.summary = "Gusts up to 90 km/h.";
        made.expiresAt = kNow + left;
        made.sourceURL = std::move(url);
        return made;
    };
    shown.alerts = { alert("a", Seconds(3600), "https://warnings.example.org/a"), alert("b", Seconds(0), std::nullopt),
        alert("c", Seconds(60), "javascript:alert(1)"), alert("d", Seconds(60), std::nullopt) };
    auto content = make(shown, settings());
    ASSERT_EQ(content.alerts.size(), 3u); // "b" expires exactly now
    // With "b" gone the list reads "a", "c", "d", so index 1 is "c" and index 2 is "d".
    EXPECT_EQ(content.alerts[0].link, "https://warnings.example.org/a");
    EXPECT_EQ(content.alerts[1].id, "c");
    EXPECT_FALSE(content.alerts[1].link);
    EXPECT_FALSE(content.alerts[2].link);
    EXPECT_EQ(content.alertCount(), "3 active weather alerts");
    // Only "a" is left, which checks the singular wording.
    shown.alerts.resize(1);
    EXPECT_EQ(make(shown, settings()).alertCount(), "1 active weather alert");
    // With alerts switched off in the settings there is no count at all, although the forecast
    // still holds one.
    EXPECT_FALSE(make(shown, settings(30, false)).alertCount());
}

TEST(MacPopoverConditions, DetailsBoxOpensFromTheButtonAndOnlyWithAForecast)
{
    MacPopoverConditions panel(false);
    panel.setValues(forecast(Seconds(60)), settings(), std::nullopt, {}, kNow);
    // A child counts as visible only when its window is shown, so the checks below need this call.
    panel.show();
    ASSERT_NE(panel.detailsButton(), nullptr);
    EXPECT_EQ(panel.detailsButton()->accessibleValue(), "Collapsed");
    // The box is looked up afresh on each call, and a panel without one counts as not showing
    // details.
    const auto detailsShown = [&] {
        const auto* box = panel.findChild<QWidget*>(QStringLiteral("detailsBox"));
        return box && box->isVisible();
    };
    EXPECT_FALSE(detailsShown());
    panel.detailsButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(panel.showsDetails());
    EXPECT_TRUE(detailsShown());
    EXPECT_EQ(panel.detailsButton()->accessibleValue(), "Expanded");
    // The forecast goes away while the details are open. The box must disappear by itself, without
    // another click on the button.
    panel.setValues(std::nullopt, settings(), std::nullopt, {}, kNow);
    EXPECT_FALSE(detailsShown());
}

// The panel at the dashboard's 380 points, laid out and shown.
void showAtDashboardWidth(MacPopoverConditions& panel)
{
    // heightForWidth gives -1 when the height does not depend on the width; the size hint then
    // supplies the height.
    panel.resize(380, panel.heightForWidth(380) > 0 ? panel.heightForWidth(380) : panel.sizeHint().height());
    panel.show();
    QApplication::processEvents();
}

// A storm now is drawn at the icon's full size in both variants: the bolt reaches below the icon's
// square, whole, and ends above the line under it, light and dark.
TEST(MacPopoverConditions, AStormsBoltReachesBelowTheIconAndAboveTheNextLine)
{
    auto stormy = forecast(Seconds(60));
    stormy.current->condition = WeatherCondition::thunderstorm;
    for (const bool compact : { false, true })
        for (const auto& look : ChartPixels::kLooks) {
            // The appearance is set before the panel is built and stays in force until its image
            // has been taken, at the end of this round.
            const ChartPixels::AppearanceScope scope(look.appearance);
            const std::string name = std::string(compact ? "compact " : "full ") + look.name();
            MacPopoverConditions panel(compact);
            panel.setValues(stormy, settings(), std::nullopt, {}, kNow);
            showAtDashboardWidth(panel);
            const QImage image = ChartPixels::render(panel, look.ratio);
            ChartPixels::keep(image, "dashboard-conditions-storm " + name);
            // Exactly one bolt is expected, because the current hour is the only stormy thing in
            // this forecast.
            EXPECT_EQ(BoltPixels::expectWholeBolts(panel, image, look.ratio, name), 1) << name;
        }
}

// The header's "Details" stands on the place name's baseline: the first letters of both end on
// the same device row, light and dark, at 1x and 2x.
TEST(MacPopoverConditions, DetailsStandsOnThePlaceNamesBaseline)
{
    auto shown = forecast(Seconds(60));
    shown.location.name = "Bern"; // no descender: its letters end on the baseline
    for (const auto& look : ChartPixels::kLooks) {
        const ChartPixels::AppearanceScope scope(look.appearance);
        MacPopoverConditions panel(false);
        panel.setValues(shown, settings(), std::nullopt, {}, kNow);
        showAtDashboardWidth(panel);
        const auto labels = panel.findChildren<QLabel*>();
        // The label is found by its exact text, and the check below must come before the iterator
        // is read.
        const auto place = std::ranges::find_if(labels, [](auto* label) { return label->text() == "Bern"; });
        ASSERT_NE(place, labels.end());
        const QImage image = ChartPixels::render(panel, look.ratio);
        ChartPixels::keep(image, "dashboard-conditions-header " + look.name());
        // Widget positions are in logical points but the image is in device pixels, so everything
        // is multiplied by the ratio: an x of 14 is column 28 at 2x.
        const auto area = [&](const QWidget& widget) {
            const QPoint origin = widget.mapTo(&panel, QPoint(0, 0));
            return QRect(int(origin.x() * look.ratio), int(origin.y() * look.ratio), int(widget.width() * look.ratio),
                int(widget.height() * look.ratio));
        };
        // The letters are told from the background by this colour, which differs between light and
        // dark.
        const QColor paper = ChartPixels::background(look.appearance);
        // The stems of "B" and "D", a little narrower than either letter.
        const int stem = int(QFontMetricsF(panel.detailsButton()->font()).horizontalAdvance("D") * look.ratio * 0.6);
        const double placeFoot = DrawnText::firstLetterFoot(image, area(**place), stem, paper);
        const double detailsFoot = DrawnText::firstLetterFoot(image, area(*panel.detailsButton()), stem, paper);
        // A negative foot has to stop the test here, because two equal negative values would pass
        // the comparison below.
        ASSERT_GE(placeFoot, 0) << look.name();
        ASSERT_GE(detailsFoot, 0) << look.name();
        // Both feet are device rows, so half a row of tolerance rules out a shift by one whole row
        // at either ratio.
        EXPECT_NEAR(detailsFoot, placeFoot, 0.5) << look.name();
    }
}

// A long alert title shortens instead of widening the panel: at the dashboard's 380 points the
// header's "Details" button and the metric cells stay inside.
TEST(MacPopoverConditions, ALongAlertTitleStaysInsideTheWidth)
{
    WeatherAlert alert;
    alert.id = "flood";
    alert.title = "Flood warning in effect until Saturday evening for the river basins of the northern district";
    alert.summary = "Rivers may overflow.";
    alert.expiresAt = kNow + Seconds(7200);
    auto shown = forecast(Seconds(60));
    shown.alerts = { alert };
    MacPopoverConditions panel(false);
    panel.setValues(shown, settings(), std::nullopt, {}, kNow);
    panel.show();
    // The details are opened so that the widgets inside them are measured too; hidden ones are
    // left out below.
    panel.detailsButton()->click();
    QApplication::processEvents();
    // A title that refused to shrink would raise the panel's least width above the dashboard's,
    // and the resize below could then not be kept to.
    EXPECT_LE(panel.minimumSizeHint().width(), 380);
    panel.resize(380, panel.heightForWidth(380) > 0 ? panel.heightForWidth(380) : panel.sizeHint().height());
    QApplication::processEvents();
    for (auto* widget : panel.findChildren<QWidget*>()) {
        // Hidden widgets may hold a position from before the layout and would give false failures.
        if (!widget->isVisible())
            continue;
        const QRect inPanel(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        // QRect's right edge is left + width - 1, so a widget filling all 380 points from 0 ends
        // at 379.
        EXPECT_LE(inPanel.right(), 379) << widget->metaObject()->className() << " "
                                        << widget->objectName().toStdString();
    }
}

// Each drawing (every tick, every new forecast) sets new values into the widgets it has: the same
// widgets stay, an opened alert stays open, the focus and a selected text stay.
TEST(MacPopoverConditions, ManyDrawingsKeepTheWidgetsTheOpenAlertTheFocusAndTheSelection)
{
    for (const bool compact : { false, true }) {
        SCOPED_TRACE(compact ? "compact" : "full");
        WeatherAlert wind;
        wind.id = "wind";
        wind.title = "Wind warning";
        wind.summary = "Gusts up to 90 km/h.";
        wind.expiresAt = kNow + Seconds(7200);
        wind.sourceURL = "https://warnings.example.org/wind";
        WeatherAlert frost = wind;
        frost.id = "frost";
        frost.title = "Frost warning";
        frost.sourceURL.reset();
        // Each pass changes the texts, so that keeping the widgets cannot succeed merely because
        // nothing changed. The humidity wraps after 40 passes and stays between 0.50 and 0.89;
        // pass 100 gives 52 degrees, 70% and 110 km/h. The age grows by one second a pass, which
        // leaves the forecast fresh.
        const auto drawing = [&](int pass) {
            auto shown = forecast(Seconds(60 + pass));
            shown.current->temperatureC = 2.0 + pass * 0.5;
            shown.current->humidity = 0.5 + (pass % 40) * 0.01;
            shown.current->windKph = 10.0 + pass;
            shown.alerts = { wind, frost };
            return shown;
        };
        MacPopoverConditions panel(compact);
        panel.setValues(drawing(0), settings(), std::nullopt, {}, kNow);
        panel.show();
        panel.activateWindow();
        // A widget reports focus only in an active window, so without this wait the focus checks
        // could fail for reasons outside the panel.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

        // These pointers become null when their widget is deleted, so a widget that was made again
        // shows up as a failed check instead of a dangling pointer.
        QPointer<DisclosureButton> alert;
        QPointer<QLabel> selected;
        if (!compact) {
            panel.detailsButton()->click();
            QApplication::processEvents();
            for (auto* toggle : panel.findChildren<DisclosureButton*>())
                if (toggle->text().contains(QStringLiteral("Wind warning")))
                    alert = toggle;
            ASSERT_TRUE(alert);
            alert->click();
            QApplication::processEvents();
            auto* box = panel.findChild<QWidget*>(QStringLiteral("detailsBox"));
            ASSERT_TRUE(box);
            selected = box->findChild<QLabel*>();
            ASSERT_TRUE(selected);
            // The label takes a selection only if its text can be selected; the next check makes
            // sure there is one to lose.
            selected->setSelection(0, 5);
            ASSERT_TRUE(selected->hasSelectedText());
            // The focus is set last, since the clicks and the selection before it could move it
            // elsewhere.
            panel.detailsButton()->setFocus();
            ASSERT_TRUE(panel.detailsButton()->hasFocus());
        }
        // The count and the list are taken once the details and the alert are open, so widgets
        // made by opening them are not held against the repeated drawings.
        const int widgets = widgetCount(panel);
        std::vector<QPointer<QWidget>> before;
        for (auto* widget : panel.findChildren<QWidget*>())
            before.emplace_back(widget);

        // Counting starts only now, after all the setting up.
        WidgetConstructions made(&panel);
        for (int pass = 1; pass <= 100; ++pass) {
            panel.setValues(drawing(pass), settings(), std::nullopt, {}, kNow);
            QApplication::processEvents();
        }
        // The three checks catch different things: a widget made and deleted again within the
        // passes, a total that grew or shrank, and an old widget replaced by a new one with the
        // total unchanged.
        EXPECT_EQ(made.count(), 0);
        EXPECT_EQ(widgetCount(panel), widgets);
        EXPECT_TRUE(std::ranges::all_of(before, [](const QPointer<QWidget>& widget) { return !widget.isNull(); }))
            << "a widget was made again";
        // The values of the last drawing are the ones shown.
        const auto labels = panel.findChildren<QLabel*>();
        // Visibility is judged relative to the panel, so a label inside a closed box does not
        // count even when its text matches.
        const auto showing = [&](const std::string& text) {
            return std::ranges::any_of(labels, [&](QLabel* label) {
                return label->isVisibleTo(&panel) && label->text() == QString::fromStdString(text);
            });
        };
        // The expected texts come from the same content code and the same last forecast that the
        // panel was given, so this checks what the widgets show and not the formatting.
        const auto content = make(drawing(100), settings());
        EXPECT_TRUE(showing(content.current->temperature));
        for (const auto& metric : content.metrics)
            EXPECT_TRUE(showing(metric.value)) << metric.label;
        if (!compact) {
            // The last detail is the humidity, which has no date in it, so the panel's locale and
            // time zone do not matter here.
            EXPECT_TRUE(showing(content.details.back()));
            ASSERT_TRUE(alert);
            EXPECT_TRUE(alert->isExpanded());
            EXPECT_TRUE(showing(wind.summary)) << "the opened alert's text";
            EXPECT_TRUE(panel.detailsButton()->hasFocus());
            ASSERT_TRUE(selected);
            EXPECT_TRUE(selected->hasSelectedText());
            // An alert ends and another begins: only their rows go and come.
            WeatherAlert storm = wind;
            storm.id = "storm";
            storm.title = "Storm warning";
            auto changed = drawing(101);
            // The wind alert moves from first to second place while the frost alert goes. Its open
            // state must therefore follow the alert itself and not its position in the list.
            changed.alerts = { storm, wind };
            panel.setValues(changed, settings(), std::nullopt, {}, kNow);
            EXPECT_TRUE(alert && alert->isExpanded());
            std::vector<QString> titles;
            // Hidden children are found as well, so the count of two proves that the frost row was
            // removed and not just hidden. The panel's own button is the same type and has to be
            // left out.
            for (auto* toggle : panel.findChildren<DisclosureButton*>())
                if (toggle != panel.detailsButton())
                    titles.push_back(toggle->text());
            EXPECT_EQ(titles.size(), 2U);
            EXPECT_TRUE(std::ranges::none_of(titles, [](const QString& t) { return t.contains("Frost"); }));
        }
    }
}

} // namespace
} // namespace tallyvane
