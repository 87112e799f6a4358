/*
 * Gives a traffic bucket its text id and its JSON form. The id joins start and length, so a minute
 * and an hour that begin together stay distinct. All five members are required when reading.
 */
#include "BandwidthCore/TrafficBucket.h"

#include <array>
#include <charconv>
#include <string_view>

#include <fmt/format.h>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

std::string TrafficBucket::id() const
{
    // Shortest fixed form that reads back exactly; ".0" added to whole numbers.
    std::array<char, 400> buffer {};
    // The longest fixed form of a finite double is under 330 characters, so the buffer suffices
    // and the error code needs no check.
    const auto end
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), unixSeconds(start), std::chars_format::fixed).ptr;
    std::string_view number(buffer.data(), std::size_t(end - buffer.data()));
    return fmt::format("{}{}:{}", number, number.find('.') == std::string_view::npos ? ".0" : "", seconds);
}

void to_json(nlohmann::json& j, const TrafficBucket& bucket)
{
    j = nlohmann::json { { "start", bucket.start }, { "seconds", bucket.seconds }, { "download", bucket.download },
        { "upload", bucket.upload }, { "observedSeconds", bucket.observedSeconds } };
}

void from_json(const nlohmann::json& j, TrafficBucket& bucket)
{
    using json_fields::required;
    bucket.start = required<Date>(j, "start");
    using json_fields::requiredTotal;
    using json_fields::Total;
    // The length and the observed time share the duration bounds, but neither is compared with the
    // other here.
    bucket.seconds = requiredTotal<std::int64_t>(j, "seconds", Total::duration);
    bucket.download = requiredTotal<double>(j, "download", Total::bytes);
    bucket.upload = requiredTotal<double>(j, "upload", Total::bytes);
    bucket.observedSeconds = requiredTotal<double>(j, "observedSeconds", Total::duration);
}

} // namespace tallyvane
