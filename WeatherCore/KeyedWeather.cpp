/*
 * Asks a forecast service with the user's own key and turns its refusals into sentences a person
 * can read. Text for a key passes through normalizedKey before request builds a URL from it;
 * testKey then sends that request to the source's host and hands a 200 to the matching parser.
 * loader wraps the same path for the supplemental cache, fetching the key anew at each load.
 * Because the URL contains the key, transport messages are scrubbed before they leave testKey.
 */
#include "WeatherCore/KeyedWeather.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "MeterCore/MeterError.h"
#include "WeatherCore/PirateWeatherParser.h"
#include "WeatherCore/VisualCrossingParser.h"
#include "WeatherCore/WeatherAPIParser.h"
#include "WeatherCore/WeatherClient.h"

namespace tallyvane {

// Private, so failures come from the three factories, which keep kind, code and sentence in step.
// Equality compares kind and code and leaves the sentence out.
KeyedWeatherFailure::KeyedWeatherFailure(Kind kind, std::int64_t code, const std::string& sentence)
    : std::runtime_error(sentence)
    , m_kind(kind)
    , m_code(code)
{
}

KeyedWeatherFailure KeyedWeatherFailure::http(std::int64_t code)
{
    return { Kind::http, code, fmt::format("The forecast request failed (HTTP {}).", code) };
}

KeyedWeatherFailure KeyedWeatherFailure::badKey()
{
    return { Kind::badKey, 0,
        "The key wasn't accepted. Check it, or wait if the provider says new keys take a while to activate." };
}

KeyedWeatherFailure KeyedWeatherFailure::quota()
{
    return { Kind::quota, 0, "This key's free allowance is used up for now. Other forecasts continue." };
}

namespace KeyedWeather {

namespace {

constexpr std::size_t kShortestKey = 16;
constexpr std::size_t kLongestKey = 64;
constexpr auto kTimeout = std::chrono::seconds(20);

// White space a pasted key may carry at either end: ASCII blanks and line breaks, and the Unicode
// spaces and separators in UTF-8.
constexpr std::array<std::string_view, 21> kUnicodeSpaces { "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002",
    "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F",
    "\u205F", "\u3000", "\uFEFF", "\u180E" };

// The length of the white space that `text` begins (atFront) or ends with, 0 for none.
std::size_t spaceLength(std::string_view text, bool atFront)
{
    if (text.empty())
        return 0;
    const char edge = atFront ? text.front() : text.back();
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    if (edge == ' ' || (edge >= '\t' && edge <= '\r'))
        return 1;
    for (const auto space : kUnicodeSpaces) {
        if (atFront ? text.starts_with(space) : text.ends_with(space))
            return space.size();
    }
    return 0;
}

bool isKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Letters and digits stay; every other byte becomes %XX.
std::string percentEncoded(std::string_view key)
{
    std::string encoded;
    for (const char c : key) {
        // Of the characters normalizedKey lets through, "_" and "-" are the ones changed here, to
        // %5F and %2D.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            encoded += c;
        else
            encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
    return encoded;
}

// The transport's own message with the key cut out, should the network layer ever quote the URL.
std::string withoutKey(std::string message, std::string_view key)
{
    // Both spellings are cut, since a message may quote the key as typed or as it stands in the
    // URL. They differ when the key holds "_" or "-".
    for (const std::string& secret : { std::string(key), percentEncoded(key) }) {
        // The search resumes at the replacement itself, which cannot match again because a key is
        // plain ASCII.
        for (std::size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at))
            message.replace(at, secret.size(), "…");
    }
    return message;
}

// Visual Crossing is the default branch, so the source must be one that request accepted; testKey
// makes sure of that by building the request first.
SourceForecast parse(WeatherSource source, std::string_view body, Date now)
{
    switch (source) {
    case WeatherSource::pirateWeather:
        return PirateWeatherParser::parse(body, now, now);
    case WeatherSource::weatherAPI:
        return WeatherAPIParser::parse(body, now, now);
    default:
        return VisualCrossingParser::parse(body, now, now);
    }
}

} // namespace

const std::vector<WeatherSource>& sources()
{
    // Built once and shared, so the returned reference stays valid between calls.
    static const std::vector<WeatherSource> list { WeatherSource::weatherAPI, WeatherSource::pirateWeather,
        WeatherSource::visualCrossing };
    return list;
}

std::string signUpURL(WeatherSource source)
{
    switch (source) {
    case WeatherSource::pirateWeather:
        return "https://pirate-weather.apiable.io/";
    case WeatherSource::visualCrossing:
        return "https://www.visualcrossing.com/sign-up";
    default:
        return "https://www.weatherapi.com/signup.aspx";
    }
}

std::string freePlanText(WeatherSource source)
{
    switch (source) {
    case WeatherSource::pirateWeather:
        return "Free: 10,000 calls a month";
    case WeatherSource::visualCrossing:
        return "Free: 1,000 records a day";
    default:
        return "Free plan: 3-day hourly forecast";
    }
}

CallBudget callBudget(WeatherSource source)
{
    // The interval is the tighter limit for a single steady series of calls: one each 3,600
    // seconds makes 744 in a 31-day month, and one each 1,800 seconds makes 1,488.
    switch (source) {
    case WeatherSource::pirateWeather:
        return { 9'000, 3'600 }; // below the plan's 10,000, so a settings test never tips it over
    case WeatherSource::visualCrossing:
        return { 20'000, 3'600 };
    default:
        return { 100'000, 1'800 };
    }
}

std::optional<std::string> normalizedKey(std::string_view text)
{
    // Both loops end on text that is nothing but white space, because spaceLength gives 0 for an
    // empty view; the length check then refuses it. White space inside the key is not removed and
    // fails the character test.
    while (const std::size_t n = spaceLength(text, true))
        text.remove_prefix(n);
    while (const std::size_t n = spaceLength(text, false))
        text.remove_suffix(n);
    // ASCII only, so characters and bytes count alike.
    if (text.size() < kShortestKey || text.size() > kLongestKey
        || !std::all_of(text.begin(), text.end(), isKeyCharacter))
        return std::nullopt;
    return std::string(text);
}

std::string host(WeatherSource source, const WeatherServiceConfiguration& services)
{
    switch (source) {
    case WeatherSource::weatherAPI:
        return services.weatherAPIHost;
    case WeatherSource::pirateWeather:
        return services.pirateWeatherHost;
    case WeatherSource::visualCrossing:
        return services.visualCrossingHost;
    // Unlike the texts and budgets above, an unknown source does not fall back to WeatherAPI here,
    // so no host is named for it.
    default:
        return {};
    }
}

std::optional<HttpRequest> request(WeatherSource source, std::string_view key, double latitude, double longitude,
    const WeatherServiceConfiguration& services)
{
    // Normalizing again here means a caller may pass the key as pasted, and no URL is built from
    // one that fails.
    const auto normalized = normalizedKey(key);
    if (!normalized)
        return std::nullopt;
    const std::string k = percentEncoded(*normalized);
    // Four decimals for both coordinates, latitude first: 52.52 and 13.405 become
    // "52.5200,13.4050". Without an "L" in the format, fmt writes a point whatever the locale, so
    // the comma can only be the separator.
    const std::string c = fmt::format("{:.4f},{:.4f}", latitude, longitude);
    std::string url;
    switch (source) {
    case WeatherSource::weatherAPI:
        url = fmt::format(
            "https://{}/v1/forecast.json?key={}&q={}&days=3&aqi=no&alerts=no", services.weatherAPIHost, k, c);
        break;
    case WeatherSource::pirateWeather:
        url = fmt::format("https://{}/forecast/{}/{}?units=si&exclude=minutely,alerts&extend=hourly",
            services.pirateWeatherHost, k, c);
        break;
    case WeatherSource::visualCrossing:
        url = fmt::format("https://{}/VisualCrossingWebServices/rest/services/timeline/{}/next7days"
                          "?unitGroup=metric&include=hours&contentType=json&key={}",
            services.visualCrossingHost, c, k);
        break;
    default:
        return std::nullopt;
    }
    return HttpRequest { std::move(url), "GET", { { "User-Agent", "Tallyvane" } }, {} };
}

std::shared_ptr<BoundedHTTP> makeSession()
{
    BoundedHTTP::Options options;
    options.requestTimeout = kTimeout;
    return std::make_shared<BoundedHTTP>(options);
}

SourceForecast testKey(WeatherSource source, std::string_view key, const Place& place, BoundedHTTP& session, Date now,
    std::stop_token stop, const WeatherServiceConfiguration& services)
{
    // Comes before anything that relies on the key or source: a value here proves that the source
    // is one of the three and that normalizedKey accepts the key.
    const auto outgoing = request(source, key, place.latitude, place.longitude, services);
    if (!outgoing)
        throw MeterError::invalid("keyed weather source");
    HttpResponse response;
    try {
        response = session.data(*outgoing, { host(source, services) }, WeatherClient::kByteLimit, stop);
    } catch (const MeterError& error) {
        // This one payload marks an answer that was not HTTP, so there is no status to report and
        // 0 stands in. Other errors of this type go on unchanged.
        if (error.kind() == MeterError::Kind::invalid && error.payload() == "HTTP")
            throw KeyedWeatherFailure::http(0);
        throw;
    } catch (const TransportError& error) {
        // The kind is kept and the message rewritten. Dereferencing is valid because request has
        // already accepted the same key.
        throw TransportError(error.kind(), withoutKey(error.what(), *normalizedKey(key)));
    }
    switch (response.status) {
    case 200:
        return parse(source, response.body, now);
    case 400:
        // A 400 counts as a refused key for WeatherAPI; for the other two it leaves the switch and
        // is reported as a plain HTTP failure.
        if (source == WeatherSource::weatherAPI)
            throw KeyedWeatherFailure::badKey();
        break;
    case 401:
    case 403:
        throw KeyedWeatherFailure::badKey();
    case 429:
        throw KeyedWeatherFailure::quota();
    default:
        break;
    }
    // Reached by each status not handled above, including successes other than 200, whose bodies
    // are not parsed.
    throw KeyedWeatherFailure::http(response.status);
}

SupplementalForecastCache::Loader loader(WeatherSource source, KeyReader readKey, std::shared_ptr<BoundedHTTP> session,
    const Clock& clock, WeatherServiceConfiguration services)
{
    // The clock is captured by reference and must outlive the loader; the session is shared and
    // the rest is owned by the closure.
    return [source, readKey = std::move(readKey), session = std::move(session), &clock, services = std::move(services)](
               const Place& place, std::stop_token stop) {
        // Read at each load, so a key that was changed or removed counts from the next load on
        // without a new loader.
        const auto key = readKey();
        if (!key)
            throw MeterError::unavailable("No key saved.");
        return testKey(source, *key, place, *session, clock.now(), stop, services);
    };
}

} // namespace KeyedWeather
} // namespace tallyvane
