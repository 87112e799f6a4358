/*
 * Builds the text forms of an allowance row: the time part of its identifier, the length implied
 * by its window label, and its JSON object. id() relies on secondsText() giving one instant one
 * spelling, since equal identifiers mark rows of the same fetch and window. Label tests work on
 * the text alone, and windowLength() builds on them.
 */
#include "ModelsCore/QuotaObservation.h"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

namespace jf = json_fields;

std::string secondsText(Date date)
{
    // Plain digits for every instant a reading can carry; exponents only far outside them.
    const double seconds = unixSeconds(date);
    const double magnitude = std::fabs(seconds);
    const bool plain = seconds == 0 || (magnitude >= 1e-4 && magnitude < 9'007'199'254'740'992.0);
    std::array<char, 400> buffer {};
    const auto end = plain
        ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed).ptr
        : std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds).ptr;
    std::string text(buffer.data(), end);
    // to_chars writes 1718000000 without a point, so it becomes "1718000000.0". Text with a point,
    // an exponent as in "1e+16", or the letters of inf and nan stays as it is.
    if (text.find_first_not_of("-0123456789") == std::string::npos)
        text += ".0";
    return text;
}

bool isWeeklyLabel(std::string_view window)
{
    return window.find("7 days") != std::string_view::npos || window.find("1 week") != std::string_view::npos
        || window == "Weekly";
}

bool isFiveHourLabel(std::string_view window)
{
    return window.find("5 hours") != std::string_view::npos || window == "5-hour";
}

std::optional<double> windowLength(std::string_view window)
{
    // Weekly is tested first, so a label holding both "7 days" and "5 hours" counts as 604,800 s.
    if (isWeeklyLabel(window))
        return kWeeklyWindowSeconds;
    if (isFiveHourLabel(window))
        return kFiveHourWindowSeconds;
    return std::nullopt;
}

std::string QuotaObservation::id() const
{
    return provider + ":" + window + ":" + secondsText(fetchedAt);
}

void to_json(nlohmann::json& j, const QuotaObservation& row)
{
    j = { { "provider", row.provider }, { "window", row.window }, { "used", row.used }, { "fetchedAt", row.fetchedAt },
        { "confirmed", row.confirmed } };
    jf::putOptional(j, "observedAt", row.observedAt);
    jf::putOptional(j, "reset", row.reset);
    jf::putOptional(j, "resetText", row.resetText);
}

void from_json(const nlohmann::json& j, QuotaObservation& row)
{
    // Values follow the member order of the struct, so a new member must be added at the same
    // place here. The row is assigned after every field has been read: a field that throws leaves
    // it unchanged.
    row = { jf::required<std::string>(j, "provider"), jf::required<std::string>(j, "window"),
        jf::requiredTotal<double>(j, "used", jf::Total::percent), jf::optional<Date>(j, "observedAt"),
        jf::required<Date>(j, "fetchedAt"), jf::optional<Date>(j, "reset"), jf::optional<std::string>(j, "resetText"),
        jf::required<bool>(j, "confirmed") };
}

} // namespace tallyvane
