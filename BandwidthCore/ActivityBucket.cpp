/*
 * Writes a bucket as a JSON object of six members and reads it back under the same key names, so a
 * key renamed on one side must be renamed on the other.
 */
#include "BandwidthCore/ActivityBucket.h"

#include "MeterCore/JsonFields.h"

namespace tallyvane {

void to_json(nlohmann::json& j, const ActivityBucket& bucket)
{
    j = nlohmann::json { { "minute", bucket.minute }, { "id", bucket.id }, { "name", bucket.name },
        { "pid", bucket.pid }, { "download", bucket.download }, { "upload", bucket.upload } };
}

void from_json(const nlohmann::json& j, ActivityBucket& bucket)
{
    using json_fields::required;
    // Members are assigned one after another, so a read that throws partway leaves the earlier
    // ones changed.
    bucket.minute = required<Date>(j, "minute");
    bucket.id = required<std::string>(j, "id");
    bucket.name = required<std::string>(j, "name");
    bucket.pid = required<std::int32_t>(j, "pid");
    bucket.download = json_fields::requiredTotal<std::int64_t>(j, "download", json_fields::Total::bytes);
    bucket.upload = json_fields::requiredTotal<std::int64_t>(j, "upload", json_fields::Total::bytes);
}

} // namespace tallyvane
