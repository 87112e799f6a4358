#pragma once

#include <QColor>
#include <QScrollArea>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Weather/Page/ObservedSection.h"
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"
#include "Tallyvane/Weather/Page/WeatherForecastChart.h"
#include "Tallyvane/Weather/SolarMemo.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "Tallyvane/Window/MeterPageActions.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/GoodTimes.h"
#include "WeatherCore/WeatherBlend.h"

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace tallyvane {

class AnalysisState;
class AppModel;
class ChartView;
class ConditionIconLabel;
class DefaultsStore;
class ElidedLabel;
class ForecastLanesView;
class InsightCard;
class InsightSection;
class OutlinedBadge;
class WeatherPageAlertPanel;
class WeatherPageRefresh;
class WeatherStore;

// The weather page of the main window: one scrolling column of the consensus forecast's
// sections. It blends the central model's forecasts itself when it is shown, once a minute and
// on every new set of forecasts, never per draw; every other change redraws from those points.
// A redraw updates the page in place: the column stays (and its scroll position), the forecast
// lanes and the comparison chart take new content under the pointer, the hourly table its new
// cells, and every other section sets new texts in the widgets it has, adding or dropping cards
// and rows only when their number changes. Hidden, the page
// does no work until it is shown; left (hidden by the window, not minimised), it drops its view
// state (points, criteria, the hourly disclosure, the scroll position). Main thread only.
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

    // The colour of an air-quality band in the palette's current appearance.
    static QColor airQualityBandColor(AirQualitySection::Band band);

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
    // The page's sections in their order; each is a host in the page's column.
    enum class Section {
        notice,
        header,
        alerts,
        outlook,
        forecast,
        goodTimes,
        observed,
        compare,
        daily,
        hourly,
        count
    };
    struct Slot {
        QWidget* host = nullptr;
        QVBoxLayout* column = nullptr;
        std::optional<std::string> key; // what the section shows; none: not built
    };
    // Makes the section again when `key` differs from what it shows, keeping the keyboard focus
    // on the control of the same name.
    void fill(Section section, std::string key, const std::function<void(QVBoxLayout*)>& build);
    void clear(Section section);
    // Clears `first` and every section after it.
    void clearFrom(Section first);
    void forgetViewState();
    void forecastChart(const WeatherContext& context);
    void updateCompare(const WeatherContext& context, int width);
    void updateCompareSummary(const std::optional<WeatherContext>& known = std::nullopt);
    void updateHourly(const WeatherContext& context);
    QTableWidget* hourlyContent();
    void updateHeader(const WeatherContext& context, const std::optional<AirportObservation>& observation);
    // The icon, temperature, condition and details of the first point, and the observation's badge.
    void currentConditions(const WeatherContext& context, const std::optional<AirportObservation>& observation);

    void prepare();
    void addHeader(QVBoxLayout* column);
    void alertList(const WeatherContext& context);
    void outlookCards(const WeatherContext& context, int width);
    void addForecast(QVBoxLayout* column, WeatherForecastChart chart, int hours);
    void goodTimeSection(QVBoxLayout* column);
    QLayout* goodTimeControls(QWidget* content);
    QWidget* criteriaChips(QWidget* content);
    QPushButton* criterionChip(bool WeatherInsights::Criteria::*criterion, QWidget* content);
    void goodTimeContent(const WeatherContext& context);
    void addObservedAndAirQuality(QVBoxLayout* column, int width);
    void observedSection();
    void observedContent(const WeatherContext& context, const std::optional<AirportObservation>& observation);
    void airQualitySection();
    QWidget* aqiHeadline(QWidget* content);
    void airQualityContent(const WeatherContext& context);
    // The observation's and the air quality's sections side by side, sharing the width.
    QHBoxLayout* pairedPanels();
    void addCompare(QVBoxLayout* column, int width);
    QWidget* compareContent(int width);
    QWidget* compareVariablePicker();
    void fillCompareList(const std::vector<SourceForecast>& forecasts, const WeatherContext& context);
    void updateCompareList(const std::vector<SourceForecast>& forecasts, const WeatherContext& context);
    void addDailyOutlook(QVBoxLayout* column, std::size_t dayCount);
    void updateDailyOutlook(const WeatherContext& context);
    void openWeatherSettings();
    void storeNumber(const char* key, double value);
    int layoutWidth() const;

    Services m_services;
    SolarMemo m_solar;
    WeatherBlend::Memo m_blend;
    std::vector<CombinedPoint> m_points;
    Date m_now {};
    WeatherInsights::Criteria m_criteria { true, true, true, true, false };
    bool m_hourlyExpanded = false;
    WeatherPageRefresh* m_refresh;
    AnalysisState* m_paused = nullptr;
    std::array<Slot, std::size_t(Section::count)> m_slots;
    ForecastLanesView* m_lanes = nullptr;
    ChartView* m_compareChart = nullptr;
    QLabel* m_compareSummary = nullptr;
    QWidget* m_compareList = nullptr;
    std::vector<WeatherCompareChart::Item> m_compareItems;
    std::vector<SourceForecast> m_comparePlotted;
    WeatherCompareChart::Variable m_compareVariable = WeatherCompareChart::Variable::temperature;
    // The stored text itself: one that names no variable compares temperatures and picks no segment.
    std::string m_compareStored = "temperature";
    // The header's widgets, made once and given new texts.
    struct Header {
        QLabel* caption = nullptr;
        ConditionIconLabel* icon = nullptr;
        QLabel* temperature = nullptr;
        QLabel* title = nullptr;
        QLabel* details = nullptr;
        QWidget* divider = nullptr;
        QWidget* badge = nullptr;
        QLabel* badgeTitle = nullptr;
        ElidedLabel* badgeLine = nullptr;
    } m_header;
    // One row of the sources beside the comparison chart, kept while the same sources are listed.
    struct CompareRow {
        WeatherSource source;
        QLabel* caption;
        QLabel* fields;
    };
    std::vector<CompareRow> m_compareRows;
    // One row of the 10-day outlook, kept while the outlook shows as many days.
    struct DayRow {
        QLabel* day;
        ConditionIconLabel* icon;
        QLabel* low;
        QWidget* bar;
        QLabel* high;
        QLabel* rain;
        QLabel* gusts;
        QLabel* uv;
        OutlinedBadge* badge;
        std::optional<bool> fewSources;
    };
    std::vector<DayRow> m_dayRows;
    // The active warnings' panels, each kept while its warning is active.
    std::vector<WeatherPageAlertPanel*> m_alertPanels;
    // The outlook cards, each kept while its question is asked.
    QBoxLayout* m_outlookRow = nullptr;
    std::vector<InsightCard*> m_outlookCards;
    // The good-time finder: its controls made once, a row per window found (rows come or go at the
    // end with their number).
    struct GoodTimeRow {
        QWidget* row;
        QLabel* range;
        QLabel* summary;
        QLabel* badge;
        QWidget* divider;
    };
    struct GoodTimes {
        InsightSection* section = nullptr;
        QWidget* durations = nullptr;
        std::array<QPushButton*, 5> chips {};
        QLabel* none = nullptr;
        QVBoxLayout* rows = nullptr;
        std::vector<GoodTimeRow> windows;
    } m_goodTimes;
    // A result row and its divider, added at the end of the results.
    GoodTimeRow goodTimeRow();
    // The observation beside the forecast: the empty line or the table, a row per compared value.
    struct Observed {
        InsightSection* section = nullptr;
        QWidget* empty = nullptr;
        QLabel* emptyText = nullptr;
        QWidget* turnOn = nullptr;
        QWidget* table = nullptr;
        QGridLayout* grid = nullptr;
        std::vector<std::array<QLabel*, 4>> rows;
    } m_observed;
    // The air-quality reading: the index, a row per pollutant and the provider's link.
    struct PollutantRow {
        QLabel* name;
        QWidget* bar;
        QLabel* amount;
    };
    struct AirQuality {
        InsightSection* section = nullptr;
        QLabel* unavailable = nullptr;
        QWidget* headline = nullptr;
        QLabel* number = nullptr;
        QLabel* category = nullptr;
        QWidget* pollutants = nullptr;
        QGridLayout* grid = nullptr;
        std::vector<PollutantRow> rows;
        QPushButton* linkButton = nullptr;
        std::optional<std::string> link;
        std::optional<AirQualitySection::Band> band;
    } m_airQuality;
    // A pollutant's name, bar and amount in row `r` of the grid.
    PollutantRow pollutantRow(int r);
    QToolButton* m_hourlyToggle = nullptr;
    QTableWidget* m_hourlyTable = nullptr;
    int m_builtWidthClass = -1;
    bool m_shownBefore = false;
    bool m_left = false;
};

} // namespace tallyvane
