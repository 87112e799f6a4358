#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// One HTTP response kept by the weather client, keyed by the request URL's absolute text.
struct CachedResponse {
    std::string data {}; // the body; for a revalidated entry the body saved earlier
    Date expires {}; // fresh while now is strictly before it
    std::optional<std::string> lastModified {}; // sent back verbatim as If-Modified-Since
    Date receivedAt {}; // the date the cached GET reports for the body
    std::optional<std::string> etag {}; // sent back verbatim as If-None-Match

    bool operator==(const CachedResponse&) const = default;
};

// "data" is stored as Base64 text.
void to_json(nlohmann::json& j, const CachedResponse& response);
void from_json(const nlohmann::json& j, CachedResponse& response);
// A shared entry of the weather client's cache is written as the entry itself.
void to_json(nlohmann::json& j, const std::shared_ptr<const CachedResponse>& response);

} // namespace tallyvane
