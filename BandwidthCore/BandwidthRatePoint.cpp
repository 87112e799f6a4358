/*
 * Stores a chart point as a JSON object, reads it back under the same keys, and hashes it.
 */
#include "BandwidthCore/BandwidthRatePoint.h"

#include "BandwidthCore/HashCombine.h"
#include "MeterCore/JsonFields.h"

namespace tallyvane {

void to_json(nlohmann::json& j, const BandwidthRatePoint& point)
{
    j = nlohmann::json { { "timestamp", point.timestamp }, { "downloadBps", point.downloadBps },
        { "uploadBps", point.uploadBps } };
}

void from_json(const nlohmann::json& j, BandwidthRatePoint& point)
{
    using json_fields::required;
    // The members are set in turn, so a read that throws partway leaves the earlier ones changed.
    point.timestamp = required<Date>(j, "timestamp");
    point.downloadBps = json_fields::requiredTotal<double>(j, "downloadBps", json_fields::Total::bytes);
    point.uploadBps = json_fields::requiredTotal<double>(j, "uploadBps", json_fields::Total::bytes);
}

} // namespace tallyvane

std::size_t std::hash<tallyvane::BandwidthRatePoint>::operator()(const tallyvane::BandwidthRatePoint& point) const
{
    // The timestamp is hashed as its number of seconds, next to the two rates; these are the three
    // members that equality compares.
    return tallyvane::HashCombine()
        .add(tallyvane::unixSeconds(point.timestamp))
        .add(point.downloadBps)
        .add(point.uploadBps)
        .value();
}
