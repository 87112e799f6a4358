/*
 * Splits a URL into scheme, host and path through a curl URL handle that lives for one call. A
 * port, user, password, query or fragment in the input is dropped from the result.
 */
#include "WeatherCore/URLOrigin.h"

#include <curl/curl.h>

namespace tallyvane {

std::optional<URLOrigin> URLOrigin::of(const std::string& url)
{
    CURLU* handle = curl_url();
    if (!handle)
        return std::nullopt;
    std::optional<URLOrigin> result;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        const auto part = [&](CURLUPart which) -> std::optional<std::string> {
            char* text = nullptr;
            if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text)
                return std::nullopt;
            // curl allocated this text, so it is copied first and then released with curl_free.
            std::string value(text);
            curl_free(text);
            return value;
        };
        const auto scheme = part(CURLUPART_SCHEME);
        const auto host = part(CURLUPART_HOST);
        if (scheme && host)
            result = URLOrigin { *scheme, *host, part(CURLUPART_PATH).value_or("/") };
    }
    curl_url_cleanup(handle);
    return result;
}

} // namespace tallyvane
