#pragma once

#include <QScrollArea>

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Weather/SolarMemo.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "Tallyvane/Window/MeterPageActions.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/GoodTimes.h"

class QVBoxLayout;

namespace tallyvane {

class AppModel;
class DefaultsStore;
class ForecastLanesView;
class WeatherPageRefresh;
class WeatherStore;

// The weather page of the main window: one scrolling column of the consensus forecast's
// sections. It blends the central model's forecasts itself when it is shown, once a minute and
// on every new set of forecasts, never per draw; every other change redraws from those points.
// Main thread only.
class WeatherWorkspace : public QScrollArea {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        WeatherStore& store;
        DefaultsStore& defaults;
        const Clock& clock = Clock::system();
        std::optional<Calendar> calendar = {};
        std::optional<ClockText::HourCycle> hourCycle = {};
    };

    explicit WeatherWorkspace(Services services, QWidget* parent = nullptr);

    // The page's commands: refresh while no fetch runs and collection is on, export with points.
    MeterPageActions actions();
    // Builds the CSV rows of the page's points and hands them to the saver.
    void exportCSV();

    // Steps of the page's life, public for tests and benchmarks.
    void reloadPoints(); // now and the blend (the minute tick)
    void redraw(); // every section from the current points

    const std::vector<CombinedPoint>& points() const { return m_points; }
    Date now() const { return m_now; }
    WeatherContext context() const;
    ForecastLanesView* lanesView() const { return m_lanes; }
    // Emitted when a redraw changes what the page's commands may do; the frame reads them again.
    Q_SIGNAL void actionsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void prepare();
    void addHeader(QVBoxLayout* column, const WeatherContext& context);
    void addAlerts(QVBoxLayout* column, const WeatherContext& context);
    void addOutlookCards(QVBoxLayout* column, const WeatherContext& context, int width);
    void addForecast(QVBoxLayout* column, const WeatherContext& context);
    void addGoodTimes(QVBoxLayout* column, const WeatherContext& context);
    void addObservedAndAirQuality(QVBoxLayout* column, const WeatherContext& context, int width);
    void addCompare(QVBoxLayout* column, const WeatherContext& context, int width);
    void addDailyOutlook(QVBoxLayout* column, const WeatherContext& context);
    void addHourly(QVBoxLayout* column, const WeatherContext& context);
    QWidget* observedSection(const WeatherContext& context);
    QWidget* airQualitySection(const WeatherContext& context);
    void openWeatherSettings();
    void storeNumber(const char* key, double value);
    int layoutWidth() const;

    Services m_services;
    SolarMemo m_solar;
    std::vector<CombinedPoint> m_points;
    Date m_now {};
    WeatherInsights::Criteria m_criteria { true, true, true, true, false };
    bool m_hourlyExpanded = false;
    WeatherPageRefresh* m_refresh;
    ForecastLanesView* m_lanes = nullptr;
    int m_builtWidthClass = -1;
    bool m_shownBefore = false;
};

} // namespace tallyvane
