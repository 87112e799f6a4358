// Shows the weather dashboard's conditions panel on a real display for the desktop test: the full
// variant with its details open and two alerts in force, and the compact variant of an outdated
// forecast, both over a blended forecast made here, and the hourly strip under the full panel.
// Beside them the whole resizable dashboard over a central model in the caller's private home
// holding a source forecast made here; its window follows the grip's drags within the dashboard's
// limits and keeps its size in the preview's defaults. Prints "ready" once the windows are on
// screen and "size <width> <height>" at every change of the dashboard's size. The
// weather client never leaves the process. Drawn in the colour scheme the desktop states, as the
// program is.
//
//   weather-dashboard-preview
#include <QApplication>
#include <QSize>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Kit/preview/PreviewWindow.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardContent.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardView.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverConditions.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverHourly.h"
#include "Tallyvane/Weather/preview/WeatherPreviewStage.h"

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
    current.condition = WeatherCondition::thunderstorm; // the icon that reaches below its square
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

// Ten days of hours from one source, fetched a few minutes ago.
SourceForecast sourceForecast(Date now)
{
    SourceForecast forecast;
    forecast.source = WeatherSource::metNorway;
    forecast.fetchedAt = now - Seconds(300);
    const double hourStart = std::floor(unixSeconds(now) / 3600) * 3600;
    for (int hour = 0; hour < 240; ++hour) {
        ForecastPoint point;
        point.time = dateFromUnixSeconds(hourStart + hour * 3600.0);
        point.temperature = 6 + 5 * std::sin((hour - 9) * M_PI / 12) + (hour / 24) % 3;
        point.apparentTemperature = point.temperature - 2;
        // The second day stormy, so its row shows the icon that reaches below its square.
        point.condition = hour / 24 == 1 ? "Thunderstorms" : hour % 7 < 2 ? "Light rain" : "Partly cloudy";
        point.rainChance = std::max(0.0, 55 * std::sin(hour * M_PI / 16));
        point.windKph = 14 + 5 * std::cos(hour * M_PI / 10);
        point.humidity = 0.7;
        forecast.points.push_back(point);
    }
    return forecast;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    PreviewWindow::useProgramLook(application);
    const Date now = Clock::system().now();
    const auto settings = previewSettings();

    QWidget fullWindow;
    auto* fullLayout = PreviewWindow::column(fullWindow, QStringLiteral("Weather dashboard"), 14);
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
    PreviewWindow::show(fullWindow, { 380, 700 }, QPoint(20, 20));

    QWidget compactWindow;
    auto* compactLayout = PreviewWindow::column(compactWindow, QStringLiteral("Weather dashboard, compact"), 14);
    auto* compact = new MacPopoverConditions(true, &compactWindow);
    auto outdated = previewForecast(now);
    outdated.generatedAt = now - Seconds(5 * 3600);
    compact->setValues(outdated, settings, std::string("The weather service did not answer."), {}, now);
    compactLayout->addWidget(compact);
    compactLayout->addStretch(1);
    PreviewWindow::show(compactWindow, { 340, 220 }, QPoint(440, 20));

    WeatherPreviewStage stage(AppFiles::folder("preview") / "defaults.json", Place { "Lucerne", 47.05, 8.31 });
    DefaultsStore& defaults = stage.defaults;
    WeatherStore& store = stage.weather;
    store.updateSettings([](WeatherSettings& weather) {
        weather.showTwelveHourTrendGraph = true;
        weather.showHourlyForecastCards = true;
    });
    stage.model.setForecasts({ sourceForecast(now) });

    // The host: the window takes each drag within the dashboard's limits and keeps the size.
    QWidget dashboardWindow;
    auto* dashboardLayout = PreviewWindow::column(dashboardWindow, QStringLiteral("Weather dashboard, resizable"), 0);
    QSizeF size = MacDashboardContent::storedSize(
        defaults.number(MacDashboardContent::kWidthKey), defaults.number(MacDashboardContent::kHeightKey));
    auto* dashboard = new MacDashboardView([] { std::puts("settings"); }, store, [] { std::puts("close"); },
        [&](QSizeF delta) {
            size = MacDashboardContent::resized(size, delta);
            defaults.set(MacDashboardContent::kWidthKey, { size.width() });
            defaults.set(MacDashboardContent::kHeightKey, { size.height() });
            dashboardWindow.resize(size.toSize());
        },
        &dashboardWindow);
    dashboardLayout->addWidget(dashboard);
    PreviewWindow::show(dashboardWindow, size.toSize(), QPoint(820, 20));

    PreviewWindow::announceReady(application);
    QTimer report;
    QSize reported;
    QObject::connect(&report, &QTimer::timeout, &application, [&] {
        if (dashboardWindow.size() != reported) {
            reported = dashboardWindow.size();
            std::printf("size %d %d\n", reported.width(), reported.height());
            std::fflush(stdout);
        }
    });
    report.start(200);
    const int status = application.exec();
    stage.model.terminate();
    return status;
}
