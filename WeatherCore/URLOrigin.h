#pragma once

#include <optional>
#include <string>

namespace tallyvane {

// Scheme, host and path of a URL as curl parses it, the same parse the transport connects to.
struct URLOrigin {
    std::string scheme;
    std::string host;
    std::string path;

    // No value when curl cannot parse the URL or it has no scheme or host.
    static std::optional<URLOrigin> of(const std::string& url);
};

} // namespace tallyvane
