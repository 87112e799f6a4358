#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Model/WeatherPlacesLink.h"
#include "Tallyvane/Weather/ForecastMoment.h"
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
// central model as its own. Keeps the saved places, which the central model edits through
// WeatherPlacesLink while the store exists; the list never sets the place by itself, it asks the
// model to choose one. Main thread only.
class WeatherStore : public QObject, public WeatherPlacesLink {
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

    // The stand-in for the current location while no saved place is flagged as it.
    static constexpr auto kPlaceholderID = "1D4B03AC-CA38-4802-8DCD-93F84978196A";

    explicit WeatherStore(Services services, QObject* parent = nullptr);
    ~WeatherStore() override;

    WeatherSettings settings() const;
    // settings().temperatureUnit without reading the other preferences: asked every status turn.
    TemperatureUnit temperatureUnit() const;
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

    // The consensus of the held forecasts now. Kept between reads at the same forecast moment
    // (ForecastMoment) with the same place, issues, unit and location id; only its time of
    // update is the read's own.
    std::optional<ConsensusForecast> forecast();
    const std::vector<WeatherLocation>& locations() const override { return m_locations; }
    void replaceLocations(std::vector<WeatherLocation> locations) override;
    // The first saved place within 0.0001° of the configured place; without a place, currentLocation.
    std::optional<WeatherLocation> selectedLocation() const;
    // The first flagged entry, else the placeholder (fixed id, "Current Location", 0/0).
    WeatherLocation currentLocation() const;
    // The list without the flagged entries, in order.
    std::vector<WeatherLocation> savedLocations() const;
    bool hasNoCurrentLocation() const;
    // Some saved place lies within 0.01° in both coordinates.
    bool containsLocation(const WeatherLocation& location) const;
    // Appends, saves and selects the location unless containsLocation; then nothing happens.
    void addLocation(const WeatherLocation& location);
    // Stores the follow switch, asks for a fix for the current location, and asks the model to
    // choose the place (a never-located placeholder waits for its fix).
    void selectLocation(const WeatherLocation& location);
    void selectAndRefresh(const WeatherLocation& location);
    // Asks the central model for a fix; the follow switch stays as it is.
    void useCurrentLocation();
    // Removes the entries of savedLocations() at these offsets (others are ignored) and saves;
    // when the selected place went, selects the first left, or clears the place when none is.
    void removeLocations(const std::set<std::size_t>& offsets);
    // "weather.locations"; an encoding failure stores nothing.
    void saveLocations();
    const std::string& fallbackLocationID() const { return m_fallbackLocationID; }
    const SolarMemo& solarCache() const { return m_solarCache; }
    // The key tests of the keys page, which outlive the page.
    WeatherKeyTests& keyTests() { return m_keyTests; }

signals:
    void changed();

private:
    Services m_services;
    // The model the places are registered with; a store may outlive it (tests do).
    QPointer<AppModel> m_placesModel;
    Calendar m_calendar;
    std::string m_fallbackLocationID;
    std::vector<WeatherLocation> m_locations;
    SolarMemo m_solarCache;
    WeatherKeyTests m_keyTests;
    struct KeptConsensus {
        ForecastMoment moment;
        std::optional<Place> place;
        bool hasIssues = false;
        bool fahrenheit = false;
        std::string locationID;
        std::optional<ConsensusForecast> forecast;
    };
    std::optional<KeptConsensus> m_consensus;
};

} // namespace tallyvane
