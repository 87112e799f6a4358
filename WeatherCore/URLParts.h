#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallyvane {

// A URL split by libcurl's own parser, the same parse BoundedHTTP connects with, so a check made
// on these parts holds for the request that goes out. Absent parts are empty.
struct URLParts {
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    std::string port;
    std::string path;
    std::string query;
    std::string fragment;

    // No value for a text libcurl does not read as an absolute URL with a scheme and a host.
    static std::optional<URLParts> parse(std::string_view url);
    // scheme://host[:port]path, without user, query or fragment.
    std::string withoutQuery() const;
};

} // namespace tallyvane
