/*
 * Splits a URL into its eight parts with libcurl and can join scheme, host, port and path again.
 * Parsing fails as a whole or yields parts with a scheme and a host.
 */
#include "WeatherCore/URLParts.h"

#include <memory>

#include <curl/curl.h>

namespace tallyvane {

std::optional<URLParts> URLParts::parse(std::string_view url)
{
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    const std::string text(url);
    // c_str() ends at the first NUL, so a text with one inside would be parsed only up to it; such
    // a text is refused.
    if (!handle || text.find('\0') != std::string::npos
        || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    const auto part = [&](CURLUPart which) {
        char* value = nullptr;
        if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || !value)
            return std::string();
        std::string result(value);
        curl_free(value);
        return result;
    };
    URLParts parts { part(CURLUPART_SCHEME), part(CURLUPART_USER), part(CURLUPART_PASSWORD), part(CURLUPART_HOST),
        part(CURLUPART_PORT), part(CURLUPART_PATH), part(CURLUPART_QUERY), part(CURLUPART_FRAGMENT) };
    if (parts.scheme.empty() || parts.host.empty())
        return std::nullopt;
    return parts;
}

std::string URLParts::withoutQuery() const
{
    std::string url = scheme + "://" + host;
    if (!port.empty())
        url += ":" + port;
    // Parts filled in by hand may have an empty path, which becomes a slash.
    return url + (path.empty() ? "/" : path);
}

} // namespace tallyvane
