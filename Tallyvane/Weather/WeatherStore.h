#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Weather/SolarMemo.h"
#include "Tallyvane/Weather/WeatherKeyTests.h"
#include "Tallyvane/Weather/WeatherSourceDetail.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"
#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;

// What the weather views read: the weather preferences as one record, the central model's weather
// state passed through, the per-source details and the consensus of the configured place, which
// is built afresh on every read (only sun times are remembered). Re-announces every change of the
// central model as its own. Main thread only.
class WeatherStore : public QObject {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        DefaultsStore& defaults;
        AppEvents& events;
        const Clock& clock = Clock::system();
        // The calendar days and sun times follow; the user's zone unless a test names one.
        std::optional<Calendar> calendar = {};
    };

    explicit WeatherStore(Services services, QObject* parent = nullptr);

    WeatherSettings settings() const;
    // Lets `change` alter the settings, then writes the seven preference keys and the unit and
    // interval into the settings record, and announces the change.
    void updateSettings(const std::function<void(WeatherSettings&)>& change);

    bool isBusy() const;
    bool resolvingCurrentLocation() const;
    const std::string& locationMessage() const;
    // "Collection paused", none while forecasts are held, else the model's weather status line.
    std::optional<std::string> errorMessage() const;
    std::map<std::string, std::vector<WeatherSourceDetail>> sourceDetails() const;
    // Restarts the central model's weather task; returns at once.
    void refresh();

    std::optional<ConsensusForecast> forecast();
    const std::vector<WeatherLocation>& locations() const { return m_locations; }
    // The first saved place within 0.0001° of the configured place.
    std::optional<WeatherLocation> selectedLocation() const;
    const std::string& fallbackLocationID() const { return m_fallbackLocationID; }
    const SolarMemo& solarMemo() const { return m_solar; }
    // The key tests of the keys page, which outlive the page.
    WeatherKeyTests& keyTests() { return m_keyTests; }

signals:
    void changed();

private:
    Services m_services;
    Calendar m_calendar;
    std::string m_fallbackLocationID;
    std::vector<WeatherLocation> m_locations;
    SolarMemo m_solar;
    WeatherKeyTests m_keyTests;
};

} // namespace tallyvane
