#pragma once

#include <QScrollArea>

#include <functional>
#include <memory>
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
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherSettings.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tallyvane {

class AnalysisMetric;
class AnalysisSection;
class AnalysisState;
class AppModel;
class ChartView;
class ConditionIconLabel;
class DefaultsStore;
class AirQualityAttribution;
class SegmentedPicker;
class WeatherPageRefresh;
class WeatherStore;

// The older full weather page: the chosen forecast range over the blend of every source, the
// current conditions with the sources' agreement, then the forecast lanes, the source comparison
// or the hourly tables, and the alerts and daylight. It blends when shown, once a minute and on
// every new set of forecasts, never per draw. One inspection time is shared by every chart. A
// redraw sets new values in the widgets the page has: rows come or go only with their number, and
// the chosen view's part is made again only when another view is chosen or the points come or go,
// so the scroll position, open days and notes, the inspected time and the focus stay. Main thread
// only.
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
    bool viewportEvent(QEvent* event) override;

private:
    class HourlyTablePart;
    class DayRow;
    // Widgets laid out in a grid whose column count follows the page's width: as many equal
    // columns of at least `least`, the grid's spacing apart, as fit in the width less `inset`
    // (the margins around the grid). Columns left over by few cells stay empty at the trailing end.
    struct GridCells {
        QGridLayout* grid = nullptr;
        std::vector<QWidget*> cells;
        int inset = 0;
        int least = 1;
        Qt::Alignment alignment {};
        int columns = 0;
        int columnWidth = 0;
        void place(int pageWidth);
        // Placed again at a new width; cells not placed yet wait for their section's content.
        void reflow(int pageWidth);
    };

    void normaliseStoredChoices();
    WeatherSettings settings() const;
    Calendar calendar() const;
    ClockText::HourCycle hourCycle() const;
    void openWeatherSettings();
    // A chart whose presses and drags set the inspection time; its content is set by a follower.
    ChartView* inspectingChart(int height, QWidget* parent);
    void followInspection(std::function<void()> follow);

    void buildPage();
    // Puts `block` in the page's column after `after`.
    void placeBlock(QWidget* block, QWidget* after);
    void updateStatus();
    void buildConditions(QWidget* page);
    void updateConditions(const CombinedPoint& point);
    // The part of the chosen view, made again when `key` differs from the one shown.
    void placeViewPart(const std::string& key);
    QWidget* forecastPage(QWidget* parent);
    QWidget* sourceComparisonPage(QWidget* parent);
    void updateSourceLegend();
    // The lane charts below the temperature chart, as many side by side as the width holds.
    QGridLayout* forecastLanes(QWidget* box);
    // The hourly table with its column choice: the data view's, and an open day's.
    HourlyTablePart* hourlyTables(QWidget* parent);
    void airQualitySection();
    void dailyList();
    void alertsAndDaylight();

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

    // What the last redraw read; the followers of the inspection draw from it.
    WeatherSettings m_units;
    std::vector<CombinedPoint> m_visible;
    std::pair<Date, Date> m_domain {};
    std::vector<SourceForecast> m_current;

    // The page's blocks, made once; the paused notice and the status line only while they show.
    QVBoxLayout* m_blocks = nullptr;
    QWidget* m_header = nullptr;
    SegmentedPicker* m_range = nullptr;
    AnalysisState* m_paused = nullptr;
    AnalysisState* m_status = nullptr;
    std::optional<std::pair<QString, bool>> m_statusShown;
    AnalysisSection* m_conditions = nullptr;
    SegmentedPicker* m_pages = nullptr;
    AnalysisSection* m_alertsSection = nullptr;

    struct Conditions {
        ConditionIconLabel* icon = nullptr;
        AnalysisMetric* temperature = nullptr;
        AnalysisMetric* feelsLike = nullptr;
        AnalysisMetric* rain = nullptr;
        AnalysisMetric* wind = nullptr;
        QLabel* agreement = nullptr;
        GridCells cells;
    } m_conditionParts;

    // The chosen view's part and its pieces; none while no point is visible.
    QWidget* m_viewPart = nullptr;
    std::string m_viewKey;
    HourlyTablePart* m_dataTables = nullptr;
    GridCells m_laneCells;
    QVBoxLayout* m_airColumn = nullptr;
    struct AirQuality {
        std::optional<std::size_t> tileCount; // none: the unavailable sentence
        std::vector<AnalysisMetric*> tiles;
        GridCells cells;
        QLabel* pollutants = nullptr;
        AirQualityAttribution* attribution = nullptr;
    } m_air;
    QVBoxLayout* m_dayColumn = nullptr;
    std::vector<DayRow*> m_days;
    SegmentedPicker* m_metricPicker = nullptr;
    QCheckBox* m_combined = nullptr;
    QHBoxLayout* m_legend = nullptr;
    QHBoxLayout* m_sourceNames = nullptr;
    std::vector<QLabel*> m_legendNames;
    QLabel* m_combinedName = nullptr;

    struct Alerts {
        QVBoxLayout* list = nullptr;
        std::vector<QWidget*> rows; // a title over a summary each
        QWidget* daylight = nullptr;
        QLabel* sunrise = nullptr;
        QLabel* sunset = nullptr;
        QLabel* note = nullptr;
    } m_alerts;
};

} // namespace tallyvane
