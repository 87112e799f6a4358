/*
 * Runs a delayed city search for a text field and keeps its results, error and busy flag. Each
 * edit resets that state and starts a task, which waits, asks the search service and delivers
 * through finish(); changed() is emitted at both ends.
 */
#include "Tallyvane/Settings/Panes/LocationSearch.h"

#include <exception>

#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

LocationSearch::LocationSearch(const Services& services, QObject* parent)
    : QObject(parent)
    , m_store(services.store)
    , m_clock(services.clock)
    , m_locationSearchService(services.geocoder, services.workers, services.clock)
{
}

LocationSearch::~LocationSearch() = default;

std::string LocationSearch::trimmedText() const
{
    return std::string(Text::trimmed(m_locationSearchText));
}

std::optional<std::string> LocationSearch::statusLine() const
{
    // Comes before the check for empty results, which are also cleared while a search runs.
    if (m_searching)
        return "Searching";
    if (trimmedText().empty())
        return std::nullopt;
    if (m_searchError)
        return m_searchError;
    if (m_searchResults.empty())
        return "No matching cities found.";
    return std::nullopt;
}

void LocationSearch::scheduleLocationSearch(std::string text)
{
    m_locationSearchText = std::move(text);
    // Cancelled before the state is reset, so the older search cannot deliver into the new one.
    m_searchTask.cancel();
    m_searchError.reset();
    m_searchResults.clear();
    const auto query = trimmedText();
    m_searching = !query.empty();
    if (m_searching)
        m_searchTask.start([this, query](std::stop_token stop) {
            return runLocationSearch(LoopGuard<LocationSearch>(stop, this), query);
        });
    emit changed();
}

void LocationSearch::addSearchResult(const WeatherLocation& location)
{
    m_store.addLocation(location);
    if (const auto selected = m_store.selectedLocation())
        m_store.selectAndRefresh(*selected);
    // Must come last: it clears m_searchResults, and location may refer to an element of that
    // list.
    scheduleLocationSearch({});
}

// Static, with the guard in place of this, because the object may go while the coroutine is
// suspended; live() is therefore asked again after each wait.
QCoro::Task<> LocationSearch::runLocationSearch(LoopGuard<LocationSearch> guard, std::string query)
{
    LocationSearch* search = guard.live();
    if (!search)
        co_return;
    const bool elapsed = co_await search->m_clock.sleep(Seconds(kPauseSeconds), guard.stop());
    search = guard.live();
    if (!elapsed || !search)
        co_return;
    std::vector<WeatherLocation> found;
    std::optional<std::string> failure;
    try {
        found = co_await search->m_locationSearchService.search(query);
    } catch (const Cancelled&) {
        // A cancelled search ends silently instead of showing an error.
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    search = guard.live();
    if (!search)
        co_return;
    search->finish(std::move(found), std::move(failure));
}

void LocationSearch::finish(std::vector<WeatherLocation> results, std::optional<std::string> error)
{
    m_searchResults.clear();
    // Places already kept are dropped, so if all matches are saved the status line reads "No
    // matching cities found."
    if (!error)
        for (auto& location : results)
            if (!m_store.containsLocation(location))
                m_searchResults.push_back(std::move(location));
    m_searchError = std::move(error);
    m_searching = false;
    emit changed();
}

} // namespace tallyvane
