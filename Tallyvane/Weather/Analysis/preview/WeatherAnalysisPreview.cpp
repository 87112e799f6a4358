// Shows the older full weather page on a real display for the desktop test, over a central model
// in the caller's private home that holds two source forecasts made here (one hourly with a gap
// and a stretch without humidity, one hourly then six-hourly), and beside it the weather
// dashboard's next-hours chart and day list. The model's place is Lucerne. The page opens on the view named by the
// argument
// ("forecast", "sources" or "data"). Prints "ready" once both windows are on screen. The weather
// client never leaves the process. Drawn in the colour scheme the desktop states, as the program is.
//
//   weather-analysis-preview [forecast|sources|data]
#include <QApplication>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <string>

#include "MeterCore/Clock.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Kit/preview/PreviewWindow.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/Analysis/WeatherAnalysisView.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverDaily.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverTrend.h"
#include "Tallyvane/Weather/preview/WeatherPreviewStage.h"
#include "WeatherCore/SolarCycle.h"

using namespace tallyvane;

namespace {

SourceForecast hourlySource(Date now)
{
    SourceForecast forecast;
    forecast.source = WeatherSource::brightSky;
    forecast.fetchedAt = now - Seconds(600);
    const double hourStart = std::floor(unixSeconds(now) / 3600) * 3600;
    for (int hour = 0; hour < 240; ++hour) {
        if (hour >= 30 && hour < 33)
            continue; // three hours the source left out
        ForecastPoint point;
        point.time = dateFromUnixSeconds(hourStart + hour * 3600.0);
        point.temperature = 8 + 6 * std::sin((hour - 9) * M_PI / 12) + hour * 0.02;
        point.apparentTemperature = point.temperature - 2.5;
        point.condition = hour % 9 < 3 ? "Light rain" : "Partly cloudy";
        point.rainChance = std::max(0.0, 60 * std::sin(hour * M_PI / 18));
        point.rainMm = hour % 9 < 3 ? std::optional(0.4 + 0.1 * (hour % 3)) : std::optional(0.0);
        point.windKph = 12 + 6 * std::cos(hour * M_PI / 10);
        point.gustKph = *point.windKph * 1.6;
        point.windDirection = std::fmod(200 + hour * 7.0, 360);
        if (hour < 12 || hour > 20)
            point.humidity = 0.6 + 0.25 * std::sin(hour * M_PI / 12);
        point.pressureHpa = 1012 + 4 * std::sin(hour * M_PI / 40);
        point.dewPointC = point.temperature - 4;
        point.cloudPercent = 50 + 40 * std::sin(hour * M_PI / 15);
        point.clearSkyUV = std::max(0.0, 5 * std::sin((hour - 6) * M_PI / 12));
        forecast.points.push_back(point);
    }
    return forecast;
}

SourceForecast coarseSource(Date now)
{
    SourceForecast forecast;
    forecast.source = WeatherSource::metNorway;
    forecast.fetchedAt = now - Seconds(900);
    const double hourStart = std::floor(unixSeconds(now) / 3600) * 3600;
    for (int hour = 0; hour < 240; hour += hour < 48 ? 1 : 6) {
        ForecastPoint point;
        point.time = dateFromUnixSeconds(hourStart + hour * 3600.0);
        point.temperature = 9 + 5 * std::sin((hour - 8) * M_PI / 12);
        point.condition = "Cloudy";
        point.windKph = 15 + 4 * std::sin(hour * M_PI / 9);
        point.rainChance = std::max(0.0, 50 * std::sin(hour * M_PI / 20));
        forecast.points.push_back(point);
    }
    return forecast;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    PreviewWindow::useProgramLook(application);
    const std::string view = argc > 1 ? argv[1] : "forecast";
    const Place lucerne { "Lucerne", 47.05, 8.31 };
    WeatherPreviewStage stage(DefaultsStore::standardFile(), lucerne);
    DefaultsStore& defaults = stage.defaults;
    defaults.set(WeatherAnalysisView::kPageKey, { view });
    defaults.set(WeatherAnalysisView::kCompareKey, { true });
    AppModel& model = stage.model;
    WeatherStore& weather = stage.weather;
    const Date now = Clock::system().now();
    model.setForecasts({ hourlySource(now), coarseSource(now) });

    WeatherAnalysisView page(WeatherAnalysisView::Services { .model = model, .store = weather, .defaults = defaults });
    page.setWindowTitle(QStringLiteral("Weather analysis"));
    PreviewWindow::show(page, { 1000, 1300 }, QPoint(0, 0));

    QWidget panels;
    auto* layout = PreviewWindow::column(panels, QStringLiteral("Weather dashboard panels"), 14);
    layout->setSpacing(8);
    auto* trend = new MacPopoverTrend(&panels);
    std::vector<WeatherSample> samples;
    for (const auto& point : hourlySource(now).points) {
        if (samples.size() == 14)
            break;
        WeatherSample sample;
        sample.date = point.time;
        sample.temperatureC = point.temperature;
        if (samples.size() % 6 != 4)
            sample.precipitationProbability = *point.rainChance / 100;
        samples.push_back(sample);
    }
    const auto settings = weather.settings();
    trend->setValues(samples, settings);
    trend->slider()->setValue(5);
    layout->addWidget(trend);
    auto* rainTrend = new MacPopoverTrend(&panels);
    rainTrend->setValues(samples, settings);
    rainTrend->setMetric(TrendChartContent::Metric::rain);
    layout->addWidget(rainTrend);
    auto* daily = new MacPopoverDaily(&panels);
    std::vector<DailyForecast> days;
    for (int day = 0; day < 8; ++day) {
        // Each day's own sunrise and sunset at the place, as the store gives them.
        const Date date = now + Seconds(86'400.0 * day);
        const auto sun = SolarCycle::sunriseSunset(date, Calendar::current(), lucerne.latitude, lucerne.longitude);
        days.push_back({ .date = date,
            .highC = 12.0 + day % 3 - (day == 7 ? 9 : 0),
            .lowC = 3.0 + day % 2 - (day == 7 ? 9 : 0),
            .condition = day % 2 ? WeatherCondition::rain : WeatherCondition::partlyCloudy,
            .precipitationProbability = day % 3 ? std::optional(0.1 * day) : std::nullopt,
            .sunrise = sun.sunrise,
            .sunset = sun.sunset });
    }
    daily->setValues(days, settings, now);
    daily->toggleDay(days[1].date);
    daily->toggleShowsAll();
    layout->addWidget(daily);
    layout->addStretch(1);
    PreviewWindow::show(panels, { 380, 760 }, QPoint(1010, 0));

    PreviewWindow::announceReady(application);
    const int status = application.exec();
    model.terminate();
    return status;
}
