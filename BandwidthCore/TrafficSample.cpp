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
    sample.time = required<Date>(j, "time");
    sample.download = required<double>(j, "download");
    sample.upload = required<double>(j, "upload");
    sample.downloadedBytes = required<double>(j, "downloadedBytes");
    sample.uploadedBytes = required<double>(j, "uploadedBytes");
}

} // namespace tallyvane
