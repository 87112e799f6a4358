#include "WeatherCore/ConnectorEndpoint.h"

#include <fmt/format.h>

#include "WeatherCore/URLParts.h"

namespace tallyvane::ConnectorEndpoint {

namespace {

std::optional<URLParts> acceptableParts(std::string_view endpoint)
{
    // Checked on the text too: libcurl would read "https:///x" as the host "x", and "?" or "#"
    // with nothing after them as no query or fragment at all.
    constexpr std::string_view kScheme = "https://";
    if (!endpoint.starts_with(kScheme) || endpoint.substr(kScheme.size()).starts_with('/'))
        return std::nullopt;
    auto parts = URLParts::parse(endpoint);
    if (!parts || parts->scheme != "https" || !parts->user.empty() || !parts->password.empty() || !parts->query.empty()
        || !parts->fragment.empty() || endpoint.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;
    return parts;
}

} // namespace

bool isAcceptable(std::string_view endpoint)
{
    return acceptableParts(endpoint).has_value();
}

std::string host(std::string_view endpoint)
{
    const auto parts = acceptableParts(endpoint);
    return parts ? parts->host : std::string();
}

std::string withQuery(std::string_view endpoint, std::string_view query)
{
    const auto parts = acceptableParts(endpoint);
    return parts ? parts->withoutQuery() + "?" + std::string(query) : std::string();
}

std::string coordinateQuery(double latitude, double longitude)
{
    return fmt::format("lat={:.2f}&lon={:.2f}", latitude, longitude);
}

} // namespace tallyvane::ConnectorEndpoint
