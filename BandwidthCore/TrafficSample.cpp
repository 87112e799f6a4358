/*
 * Converts one traffic sample to and from a flat JSON object. All five members are required when
 * reading. encodedTrafficHistory spells out the same keys itself, so both must change together.
 */
#include "BandwidthCore/TrafficSample.h"

#include "MeterCore/JsonFields.h"

namespace tallyvane {

void to_json(nlohmann::json& j, const TrafficSample& sample)
{
    j = nlohmann::json { { "time", sample.time }, { "download", sample.download }, { "upload", sample.upload },
        { "downloadedBytes", sample.downloadedBytes }, { "uploadedBytes", sample.uploadedBytes } };
}

void from_json(const nlohmann::json& j, TrafficSample& sample)
{
    using json_fields::required;
    using json_fields::requiredTotal;
    using json_fields::Total;
    sample.time = required<Date>(j, "time");
    // The two rates are held to the same bounds as the byte counts below.
    sample.download = requiredTotal<double>(j, "download", Total::bytes);
    sample.upload = requiredTotal<double>(j, "upload", Total::bytes);
    sample.downloadedBytes = requiredTotal<double>(j, "downloadedBytes", Total::bytes);
    sample.uploadedBytes = requiredTotal<double>(j, "uploadedBytes", Total::bytes);
}

} // namespace tallyvane
