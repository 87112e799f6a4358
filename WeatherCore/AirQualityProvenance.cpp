/*
 * Decides whether a model run is still current enough to back a reading, and carries the run's
 * details to and from JSON. Decoding does not judge what it reads, so an expired run loads
 * normally and is turned down only when isCurrent is asked with a time.
 */
#include "WeatherCore/AirQualityProvenance.h"

#include <cmath>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

namespace {
// Published at or after the run, at most 300 s ahead of now and at most 18 hours old.
bool isRecentStep(Date step, Date run, Date now)
{
    // A run of 00:00 published at 05:00 passes until 23:00, an hour before the run itself reaches
    // its 24-hour limit.
    return step >= run && (step - now).count() <= 300 && (now - step).count() <= 64'800;
}
} // namespace

bool AirQualityProvenance::isCurrent(Date now) const
{
    if (source != "cams_global")
        return false;
    // The longitude tests are negated so that NaN, which fails every comparison, is rejected too.
    // The range is half-open: -180 is accepted and 180 is not.
    if (!std::isfinite(gridLatitude) || std::fabs(gridLatitude) > 90 || !(gridLongitude >= -180)
        || !(gridLongitude < 180))
        return false;
    const double run = unixSeconds(modelRunAt);
    // 43,200 s is twelve hours, and Unix time counts from midnight UTC, so only 00:00 and 12:00
    // leave no remainder; a 06:00 run leaves 21,600.
    if (!std::isfinite(run) || std::fmod(run, 43'200) != 0)
        return false;
    // Unlike the publishing steps, the run gets no slack for a clock that is behind: one second
    // ahead of now already fails.
    if (modelRunAt > now || (now - modelRunAt).count() > 86'400)
        return false;
    if (!isRecentStep(modelAvailableAt, modelRunAt, now) || !isRecentStep(modelModifiedAt, modelRunAt, now))
        return false;
    // The forecast must reach now, but an end more than ten days ahead is refused as well.
    return modelEndAt >= now && (modelEndAt - now).count() <= 864'000;
}

void to_json(nlohmann::json& j, const AirQualityProvenance& provenance)
{
    j = { { "source", provenance.source }, { "modelRunAt", provenance.modelRunAt },
        { "modelAvailableAt", provenance.modelAvailableAt }, { "modelModifiedAt", provenance.modelModifiedAt },
        { "modelEndAt", provenance.modelEndAt }, { "gridLatitude", provenance.gridLatitude },
        { "gridLongitude", provenance.gridLongitude } };
}

void from_json(const nlohmann::json& j, AirQualityProvenance& provenance)
{
    provenance.source = required<std::string>(j, "source");
    provenance.modelRunAt = required<Date>(j, "modelRunAt");
    provenance.modelAvailableAt = required<Date>(j, "modelAvailableAt");
    provenance.modelModifiedAt = required<Date>(j, "modelModifiedAt");
    provenance.modelEndAt = required<Date>(j, "modelEndAt");
    provenance.gridLatitude = required<double>(j, "gridLatitude");
    provenance.gridLongitude = required<double>(j, "gridLongitude");
}

} // namespace tallyvane
