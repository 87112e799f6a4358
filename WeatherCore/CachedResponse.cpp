/*
 * Converts a cached HTTP response to and from JSON, with the body as Base64 because a JSON string
 * cannot hold arbitrary bytes. The body and both dates are required when reading, while
 * lastModified and etag may be absent.
 */
#include "WeatherCore/CachedResponse.h"

#include "MeterCore/JsonFields.h"
#include "WeatherCore/Base64.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const CachedResponse& response)
{
    j = { { "data", Base64::encode(response.data) }, { "expires", response.expires },
        { "receivedAt", response.receivedAt } };
    putOptional(j, "lastModified", response.lastModified);
    putOptional(j, "etag", response.etag);
}

// The pointer must not be null, as it is dereferenced without a test.
void to_json(nlohmann::json& j, const std::shared_ptr<const CachedResponse>& response)
{
    to_json(j, *response);
}

void from_json(const nlohmann::json& j, CachedResponse& response)
{
    if (!j.is_object())
        fail(j, "expected an object");
    // Read in place: a body can be megabytes, and a copy of the member would double the cost.
    const auto member = j.find("data");
    if (member == j.end() || !member->is_string())
        fail(j, "missing Base64 member data");
    // Decoding goes into a local value first, so a bad body fails before response is touched.
    auto data = Base64::decode(member->get_ref<const std::string&>());
    if (!data)
        fail(j, "data is no Base64");
    response.data = std::move(*data);
    response.expires = required<Date>(j, "expires");
    response.lastModified = optional<std::string>(j, "lastModified");
    response.receivedAt = required<Date>(j, "receivedAt");
    response.etag = optional<std::string>(j, "etag");
}

} // namespace tallyvane
