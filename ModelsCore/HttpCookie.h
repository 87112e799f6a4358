#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"

namespace tallyvane {

// One cookie of a web session store, or one set by a response.
struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain; // as stored, possibly with a leading dot
    std::string path = "/";
    bool secureOnly = false;
    std::optional<Date> expires; // none: a session cookie

    bool operator==(const HttpCookie&) const = default;

    // Reads one "Set-Cookie" value received for `requestHost` and `requestPath` (RFC 6265: a
    // Domain that does not cover the host drops the cookie, Max-Age wins over Expires, a missing
    // Path defaults to the request path's folder). Nothing for a value without "name=".
    static std::optional<HttpCookie> fromSetCookie(
        std::string_view header, const std::string& requestHost, std::string_view requestPath, Date now);
};

// An HTTP or cookie date ("Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06-Nov-94 08:49:37 GMT") read the
// way RFC 6265 reads cookie dates; none when it holds no valid date.
std::optional<Date> parseCookieDate(std::string_view text);

} // namespace tallyvane
