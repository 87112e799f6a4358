#pragma once

#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/RefreshWhenShown.h"
#include "Tallyvane/StatusItems/StatusItem.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSnapshot.h"

namespace tallyvane {

class AppModel;
class WeatherStore;

// The user's calendar and clock style unless a test names them.
struct WeatherDropdownOptions {
    std::optional<Calendar> calendar = {};
    std::optional<ClockText::HourCycle> hourCycle = {};
};

// The weather item's dropdown: the alerts in force, the current hour (header, chips, tiles), the
// agreement of the sources and the next 24 hours, the day list and the footer. Every section
// reads one snapshot, made when the page is first shown, every 30 s, and when the forecasts'
// fetch times change; the dropdown blends the central model's forecasts itself and asks the store
// only for the weather settings and its error line. A new snapshot sets its values on the blocks
// that are there (rows are added or dropped when their number changes), so the row under the
// pointer, the open day, the strip's scroll position and the keyboard focus stay. Main thread only.
class WeatherMenuPopover : public MenuDropdownPage {
    Q_OBJECT
public:
    static constexpr int kTickMilliseconds = 30'000;

    using Options = WeatherDropdownOptions;

    WeatherMenuPopover(AppModel& model, WeatherStore& store, StatusDropdownHooks hooks, Options options = {},
        QWidget* parent = nullptr);
    ~WeatherMenuPopover() override;

    const std::optional<WeatherMenuSnapshot>& snapshot() const { return m_snap; }
    bool showsAllDays() const { return m_showAllDays; }
    const std::optional<Date>& openDay() const { return m_openDay; }

    // Builds a new snapshot, brings the sections up to date and asks the host to re-fit.
    void refreshSnapshot();
    // The day list's "Show all" button and a click on a day.
    void toggleAllDays();
    void toggleDay(Date day);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Parts;

    void fill();
    void makeBlocks(bool forecast);
    void fillEmptyState();
    bool lastFetchFailed() const;
    const char* withoutReading() const;
    std::string footerStatus() const;
    void fillAlerts();
    void fillForecast();
    void fillDays();
    void updateDays();
    void resized();
    Calendar calendar() const;
    ClockText::HourCycle hourCycle() const;
    std::vector<Date> fetchTimes() const;

    AppModel& m_model;
    WeatherStore& m_store;
    StatusDropdownHooks m_hooks;
    Options m_options;
    std::optional<WeatherMenuSnapshot> m_snap;
    bool m_showAllDays = false;
    std::optional<Date> m_openDay;
    std::vector<Date> m_seenFetchTimes;
    std::unique_ptr<Parts> m_parts;
    QTimer m_tick;
    RefreshWhenShown m_refreshWhenShown { *this, [this] { refreshSnapshot(); } };
};

} // namespace tallyvane
