/*
 * Converts a finished speed test to and from its JSON object and hashes it. Writing leaves out the
 * two optional members when they have no value; reading checks the id and passes each figure
 * through a bounded reader, so a document with an impossible number is refused as a whole.
 */
#include "BandwidthCore/SpeedTestResult.h"

#include "BandwidthCore/HashCombine.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/UUID.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const SpeedTestResult& result)
{
    j = nlohmann::json { { "id", result.id }, { "timestamp", result.timestamp },
        { "downloadMbps", result.downloadMbps }, { "uploadMbps", result.uploadMbps }, { "latencyMs", result.latencyMs },
        { "jitterMs", result.jitterMs } };
    putOptional(j, "packetLoss", result.packetLoss);
    j["serverName"] = result.serverName;
    j["isp"] = result.isp;
    putOptional(j, "resultURL", result.resultURL);
}

void from_json(const nlohmann::json& j, SpeedTestResult& result)
{
    // The id is kept in the form canonicalUUID returns, not as it was spelled in the document.
    const auto id = canonicalUUID(required<std::string>(j, "id"));
    if (!id)
        fail(j, "speed test id is no UUID");
    result.id = *id;
    result.timestamp = required<Date>(j, "timestamp");
    // Speeds use the byte bounds and times the duration bounds. SpeedTestRunner::result tests its
    // figures against the same kinds before it hands out a result, so the two places must change
    // together.
    result.downloadMbps = requiredTotal<double>(j, "downloadMbps", Total::bytes);
    result.uploadMbps = requiredTotal<double>(j, "uploadMbps", Total::bytes);
    result.latencyMs = requiredTotal<double>(j, "latencyMs", Total::duration);
    result.jitterMs = requiredTotal<double>(j, "jitterMs", Total::duration);
    result.packetLoss = optionalTotal<double>(j, "packetLoss", Total::percent);
    result.serverName = required<std::string>(j, "serverName");
    result.isp = required<std::string>(j, "isp");
    result.resultURL = optional<std::string>(j, "resultURL");
}

} // namespace tallyvane

std::size_t std::hash<tallyvane::SpeedTestResult>::operator()(const tallyvane::SpeedTestResult& result) const
{
    // operator== is defaulted and picks up a new member by itself, but this list does not. A
    // member left out here costs collisions, not correctness.
    return tallyvane::HashCombine()
        .add(result.id)
        .add(tallyvane::unixSeconds(result.timestamp))
        .add(result.downloadMbps)
        .add(result.uploadMbps)
        .add(result.latencyMs)
        .add(result.jitterMs)
        .add(result.packetLoss)
        .add(result.serverName)
        .add(result.isp)
        .add(result.resultURL)
        .value();
}
