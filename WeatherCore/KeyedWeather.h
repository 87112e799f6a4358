#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/SupplementalForecastCache.h"
#include "WeatherCore/WeatherServiceConfiguration.h"

namespace tallyvane {

// The failure of a request made with the user's own key, with the sentence the settings and the
// weather issues show.
class KeyedWeatherFailure : public std::runtime_error {
public:
    enum class Kind { http, badKey, quota };

    static KeyedWeatherFailure http(std::int64_t code);
    static KeyedWeatherFailure badKey();
    static KeyedWeatherFailure quota();

    Kind kind() const { return m_kind; }
    std::int64_t code() const { return m_code; } // the HTTP status for `http`, 0 otherwise
    std::string errorDescription() const { return what(); }
    bool operator==(const KeyedWeatherFailure& other) const { return m_kind == other.m_kind && m_code == other.m_code; }

private:
    KeyedWeatherFailure(Kind kind, std::int64_t code, const std::string& sentence);
    Kind m_kind;
    std::int64_t m_code;
};

// The three forecast services asked only with the user's own free key. The key rides in the URL,
// as these services require, so a request's URL is never logged, shown or stored.
namespace KeyedWeather {

struct CallBudget {
    std::int64_t monthlyLimit;
    double minimumIntervalSeconds;
};

// weatherAPI, pirateWeather, visualCrossing.
const std::vector<WeatherSource>& sources();
// The provider's own sign-up page; any other source gets WeatherAPI's.
std::string signUpURL(WeatherSource source);
std::string freePlanText(WeatherSource source);
CallBudget callBudget(WeatherSource source);

// The pasted key trimmed of white space at both ends, when it is 16 to 64 of the characters
// A-Z, a-z, 0-9, "_" and "-"; none otherwise.
std::optional<std::string> normalizedKey(std::string_view text);

// The one GET the source is asked, with the key percent-encoded; none for a source outside the
// three and for a key normalizedKey does not accept, so an unchecked key never reaches a URL.
std::optional<HttpRequest> request(WeatherSource source, std::string_view key, double latitude, double longitude,
    const WeatherServiceConfiguration& services = {});
// The only host that request may reach.
std::string host(WeatherSource source, const WeatherServiceConfiguration& services = {});

// The session keyed requests go through: BoundedHTTP with a 20 s time-out.
std::shared_ptr<BoundedHTTP> makeSession();

// Sends the request once and reads a 200 with the source's parser, `now` being both the fetch
// time and the parser's now. Throws MeterError::invalid("keyed weather source") when there is no
// request, KeyedWeatherFailure for another status (or http(0) for an answer that is not HTTP),
// the parser's errors, and the session's errors (Cancelled, TransportError) unchanged.
SourceForecast testKey(WeatherSource source, std::string_view key, const Place& place, BoundedHTTP& session, Date now,
    std::stop_token stop = {}, const WeatherServiceConfiguration& services = {});

// The loader of a keyed source's supplemental cache: reads the user's key when it is called, fails
// with MeterError::unavailable("No key saved.") without one, else runs testKey at the clock's now.
using KeyReader = std::function<std::optional<std::string>()>;
SupplementalForecastCache::Loader loader(WeatherSource source, KeyReader readKey, std::shared_ptr<BoundedHTTP> session,
    const Clock& clock, WeatherServiceConfiguration services = {});

} // namespace KeyedWeather
} // namespace tallyvane
