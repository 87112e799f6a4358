// The weather core's stored files, as start-up reads them from disk: the HTTP response cache, its
// cool-downs, the supplemental cache state (whole forecasts with alerts and air quality), the global
// model client's file, and the HTTP dates those files' answers carried. Decoding may refuse a file,
// never crash; what decodes must encode again without a non-finite number slipping through unnoticed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MeterCore/JsonGuard.h"
#include "WeatherCore/CachedResponse.h"
#include "WeatherCore/GlobalCache.h"
#include "WeatherCore/HttpDate.h"
#include "WeatherCore/SupplementalForecastCache.h"
#include "WeatherCore/WeatherRetryState.h"

namespace {

template <class T> void decodeAndEncode(const nlohmann::json& document)
{
    try {
        const auto value = document.get<T>();
        tallyvane::requireFiniteNumbers(nlohmann::json(value));
    } catch (const nlohmann::json::exception&) {
    } catch (const tallyvane::JsonEncodingError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tallyvane::parseHTTPDate(text);
    const auto document = tallyvane::parseWithinDepth(text);
    if (!document)
        return 0;
    decodeAndEncode<std::map<std::string, tallyvane::CachedResponse>>(*document);
    decodeAndEncode<tallyvane::WeatherRetryState>(*document);
    decodeAndEncode<tallyvane::SupplementalForecastCache::State>(*document);
    decodeAndEncode<tallyvane::SourceForecast>(*document);
    decodeAndEncode<tallyvane::GlobalCache>(*document);
    return 0;
}
