#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Window/MeterPageActions.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/WeatherSettings.h"

class QVBoxLayout;

namespace tallyvane {

class AppModel;
class ChartView;
class DefaultsStore;
class WeatherPageRefresh;
class WeatherStore;

// The older full weather page: the chosen forecast range over the blend of every source, the
// current conditions with the sources' agreement, then the forecast lanes, the source comparison
// or the hourly tables, and the alerts and daylight. It blends when shown, once a minute and on
// every new set of forecasts, never per draw. One inspection time is shared by every chart.
// Main thread only.
class WeatherAnalysisView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr const char* kHoursKey = "window.weather.hours";
    static constexpr const char* kPageKey = "window.weather.page";
    static constexpr const char* kCompareKey = "window.weather.includeCombined";
    static constexpr const char* kMetricKey = "window.weather.comparisonMetric";
    static constexpr const char* kAtmosphereKey = "window.weather.atmosphere";

    struct Services {
        AppModel& model;
        WeatherStore& store;
        DefaultsStore& defaults;
        const Clock& clock = Clock::system();
        std::optional<Calendar> calendar = {};
        std::optional<ClockText::HourCycle> hourCycle = {};
        // The save and alert panels of the export; the desktop's when none.
        std::optional<AnalysisExport::Panels> panels = {};
    };

    explicit WeatherAnalysisView(Services services, QWidget* parent = nullptr);

    MeterPageActions actions();
    void exportCSV();

    // The minute tick: a new present and a new blend. Public for tests.
    void reloadPoints();
    void redraw();

    std::vector<CombinedPoint> visiblePoints() const;
    std::optional<CombinedPoint> inspectedPoint() const;
    std::pair<Date, Date> timeDomain() const;

    // The choices of the page's controls; each stores what it changes.
    void setHours(int hours);
    void setPage(const std::string& page);
    void setInspect(std::optional<Date> inspect);
    void setAtmosphere(bool atmosphere);
    void setCompare(bool compare);
    void setMetric(const std::string& metric);
    void toggleDay(Date date);

    int hours() const { return m_hours; }
    const std::string& page() const { return m_page; }
    std::optional<Date> inspect() const { return m_inspect; }
    const std::set<Date>& expandedDays() const { return m_expandedDays; }
    const std::vector<CombinedPoint>& allPoints() const { return m_all; }
    // The charts of the page as drawn, the temperature chart first.
    const std::vector<ChartView*>& charts() const { return m_charts; }
    Q_SIGNAL void actionsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void normaliseStoredChoices();
    WeatherSettings settings() const;
    Calendar calendar() const;
    ClockText::HourCycle hourCycle() const;
    void openWeatherSettings();
    // A chart whose presses and drags set the inspection time; `build` draws it for the current one.
    ChartView* inspectingChart(std::function<ChartContent(std::optional<Date>)> build, int height,
        const std::string& accessibleName, QWidget* parent);
    void followInspection(std::function<void()> follow);

    QWidget* conditionsSection(const CombinedPoint& point, QWidget* parent);
    QWidget* forecastPage(const std::vector<CombinedPoint>& visible, QWidget* parent);
    QWidget* sourceComparisonPage(const std::vector<CombinedPoint>& visible, QWidget* parent);
    QWidget* hourlyTables(const std::vector<CombinedPoint>& points, QWidget* parent);
    QWidget* airQualitySection(QWidget* parent);
    QWidget* dailyList(QWidget* parent);
    QWidget* alertsAndDaylight(QWidget* parent);

    Services m_services;
    std::vector<CombinedPoint> m_all;
    Date m_now {};
    int m_hours = 48;
    std::string m_page = "forecast";
    bool m_compare = false;
    std::string m_metric = "temperature";
    bool m_atmosphere = false;
    std::optional<Date> m_inspect;
    std::set<Date> m_expandedDays;
    WeatherPageRefresh* m_refresh;
    std::vector<ChartView*> m_charts;
    std::vector<std::function<void()>> m_followers;
};

} // namespace tallyvane
