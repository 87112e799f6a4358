#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Weather/LocationSearchService.h"
#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

class LoopClock;
class LoopWorkers;
class PlaceGeocoder;
class WeatherStore;

// The place search of the locations tab: every edit cancels the search before it and, for a
// text that is not blank, searches once the text stood unchanged for 0.35 s. Places the store
// already keeps are not offered. Main thread only.
class LocationSearch : public QObject {
    Q_OBJECT
public:
    struct Services {
        WeatherStore& store;
        std::shared_ptr<PlaceGeocoder> geocoder;
        LoopWorkers& workers;
        LoopClock& clock;
    };
    static constexpr double kPauseSeconds = 0.35;

    explicit LocationSearch(const Services& services, QObject* parent = nullptr);
    ~LocationSearch() override;

    const std::string& locationSearchText() const { return m_locationSearchText; }
    // The text without white space and line breaks at both ends.
    std::string trimmedText() const;
    const std::vector<WeatherLocation>& searchResults() const { return m_searchResults; }
    bool isSearching() const { return m_searching; }
    const std::optional<std::string>& searchError() const { return m_searchError; }
    // The status line under the field: "Searching", the error, "No matching cities found." or none.
    std::optional<std::string> statusLine() const;

    // The user edited the text.
    void scheduleLocationSearch(std::string text);
    // Keeps a found place (the store saves and selects it), then empties the search.
    void addSearchResult(const WeatherLocation& location);
    // Ends a pending search; what is shown stays.
    void cancel() { m_searchTask.cancel(); }

signals:
    void changed();

private:
    static QCoro::Task<> runLocationSearch(LoopGuard<LocationSearch> guard, std::string query);
    void finish(std::vector<WeatherLocation> results, std::optional<std::string> error);

    WeatherStore& m_store;
    LoopClock& m_clock;
    std::string m_locationSearchText;
    std::vector<WeatherLocation> m_searchResults;
    bool m_searching = false;
    std::optional<std::string> m_searchError;
    LocationSearchService m_locationSearchService;
    // Declared last: cancelled before the service goes.
    LoopTask m_searchTask;
};

} // namespace tallyvane
