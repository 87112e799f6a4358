// Shows the weather dashboard's conditions panel on a real display for the desktop test: the full
// variant with its details open and two alerts in force, and the compact variant of an outdated
// forecast, both over a blended forecast made here, and the hourly strip under the full panel. Prints "ready" once both
// are on screen.
//
//   weather-dashboard-preview
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "MeterCore/Clock.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverConditions.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverHourly.h"

using namespace tallyvane;

namespace {

ConsensusForecast previewForecast(Date now)
{
    ConsensusForecast forecast;
    forecast.location.name = "Lucerne";
    forecast.location.latitude = 47.05;
    forecast.location.longitude = 8.31;
    forecast.generatedAt = now - Seconds(900);
    forecast.nextPrecipitationSummary = "3 forecast feeds \u00b7 Close agreement \u00b7 4\u00b0 to 6\u00b0";
    WeatherSample current;
    current.date = now;
    current.temperatureC = 5.4;
    current.apparentTemperatureC = 2.1;
    current.humidity = 0.78;
    current.windKph = 17;
    current.precipitationProbability = 0.4;
    current.condition = WeatherCondition::rain;
    forecast.current = current;
    forecast.daily.push_back({ .date = now, .highC = 7.2, .lowC = 1.3 });
    WeatherAlert wind;
    wind.id = "wind";
    wind.title = "Strong wind on the lake shores";
    wind.summary = "Gusts of 70 to 90 km/h from the west until the evening.";
    wind.expiresAt = now + Seconds(6 * 3600);
    wind.sourceURL = "https://warnings.example.org/wind";
    WeatherAlert snow = wind;
    snow.id = "snow";
    snow.title = "Snow above 900 m";
    snow.summary = "5 to 15 cm of fresh snow above 900 m.";
    snow.sourceURL.reset();
    forecast.alerts = { wind, snow };
    return forecast;
}

WeatherSettings previewSettings()
{
    return WeatherSettings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12, 16, 30, {},
        WeatherSettings::currentProviderCatalogVersion, true, true, true, false);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const Date now = Clock::system().now();
    const auto settings = previewSettings();

    QWidget fullWindow;
    fullWindow.setWindowTitle(QStringLiteral("Weather dashboard"));
    auto* fullLayout = new QVBoxLayout(&fullWindow);
    fullLayout->setContentsMargins(14, 14, 14, 14);
    auto* full = new MacPopoverConditions(false, &fullWindow);
    full->setValues(previewForecast(now), settings, std::nullopt, {}, now);
    full->setShowsDetails(true);
    fullLayout->addWidget(full);
    auto* hourly = new MacPopoverHourly(&fullWindow);
    auto withHours = previewForecast(now);
    for (int hour = 0; hour < 14; ++hour) {
        WeatherSample sample = *withHours.current;
        sample.date = now + Seconds(3'600.0 * hour);
        sample.temperatureC = 5.4 + 2.5 * std::sin(hour / 3.0);
        sample.condition = hour % 5 == 0 ? WeatherCondition::rain : WeatherCondition::partlyCloudy;
        withHours.hourly.push_back(sample);
    }
    hourly->setValues(withHours, settings);
    fullLayout->addWidget(hourly);
    fullLayout->addStretch(1);
    fullWindow.resize(380, 700);
    fullWindow.move(20, 20);
    fullWindow.show();

    QWidget compactWindow;
    compactWindow.setWindowTitle(QStringLiteral("Weather dashboard, compact"));
    auto* compactLayout = new QVBoxLayout(&compactWindow);
    compactLayout->setContentsMargins(14, 14, 14, 14);
    auto* compact = new MacPopoverConditions(true, &compactWindow);
    auto outdated = previewForecast(now);
    outdated.generatedAt = now - Seconds(5 * 3600);
    compact->setValues(outdated, settings, std::string("The weather service did not answer."), {}, now);
    compactLayout->addWidget(compact);
    compactLayout->addStretch(1);
    compactWindow.resize(340, 220);
    compactWindow.move(440, 20);
    compactWindow.show();

    QTimer::singleShot(0, &application, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return application.exec();
}
