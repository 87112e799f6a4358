/*
 * Turns weather values into the short strings that the views and the menu bar item show. The
 * builders hold no state and lean on each other: the percentage texts that need a value go through
 * percentOf, the menu bar title starts from menuBarTemperature, updatedText from relativeAgo and
 * sourceSummary from confidenceSummary. Missing values become placeholder text rather than an
 * error, so a caller can ask before a forecast has arrived.
 */
#include "Tallyvane/Weather/WeatherFormatting.h"

#include <QDateTime>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "MeterCore/WholeNumbers.h"
#include "Tallyvane/Model/LocaleTime.h"

namespace tallyvane::WeatherFormatting {

namespace {

std::string percentOf(double fraction)
{
    return wholeNumber(fraction * 100) + "%";
}

} // namespace

std::string percent(std::optional<double> fraction)
{
    return fraction ? percentOf(*fraction) : std::string("--%");
}

std::string hourLabel(Date date, const QLocale& locale, const QTimeZone& zone)
{
    auto local = LocaleTime::inZone(date, zone);
    // The hour is cut after the conversion to the zone, so a zone offset by half an hour still
    // gets its own full hour: 3:45 PM there becomes 3:00 PM.
    local.setTime(QTime(local.time().hour(), 0));
    return locale.toString(local, QStringLiteral("h:00 AP")).toStdString();
}

std::string time(Date date, const QLocale& locale, const QTimeZone& zone)
{
    return LocaleTime::shortTime(date, locale, zone);
}

std::string relativeAgo(Seconds age)
{
    struct Unit {
        double seconds;
        const char* one;
        const char* many;
    };
    // Ordered from largest to smallest, because relativeAgo takes the first unit that fits. Months
    // count 30 days and years 365, so an age of 360 days reads "12 mo. ago".
    static constexpr std::array<Unit, 7> kUnits { {
        { 365 * 86400.0, "yr.", "yr." },
        { 30 * 86400.0, "mo.", "mo." },
        { 7 * 86400.0, "wk.", "wk." },
        { 86400.0, "day", "days" },
        { 3600.0, "hr.", "hr." },
        { 60.0, "min.", "min." },
        { 1.0, "sec.", "sec." },
    } };
    // Negative and non-finite ages become 0, which matches no unit below and falls through to "0
    // sec. ago".
    const double seconds = std::isfinite(age.count()) ? std::max(0.0, age.count()) : 0.0;
    for (const auto& unit : kUnits) {
        // Counts are cut, not rounded: 5400 seconds give 0 days, then 1.5 hours, which reads "1
        // hr. ago". A quotient without a whole number counts as 0 and moves on to the next unit.
        const auto count = truncatedTowardZero(seconds / unit.seconds).value_or(0);
        if (count >= 1)
            return fmt::format("{} {} ago", count, count == 1 ? unit.one : unit.many);
    }
    return "0 sec. ago";
}

std::string updatedText(Date date, Date now)
{
    return "Updated " + relativeAgo(std::max(Seconds(0), now - std::min(date, now)));
}

std::string menuBarText(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings)
{
    auto text = menuBarTemperature(forecast, settings.temperatureUnit);
    // Without a current hour the text is already the dash placeholder, so the word in front tells
    // the user what the item is.
    if (!forecast || !forecast->current)
        return "Weather " + text;
    if (settings.showConditionInMenuBar)
        fmt::format_to(std::back_inserter(text), " {}", title(forecast->current->condition));
    if (settings.showConfidenceInMenuBar)
        text += " " + percentOf(forecast->confidence);
    return text;
}

std::string menuBarTemperature(const std::optional<ConsensusForecast>& forecast, TemperatureUnit unit)
{
    if (!forecast || !forecast->current)
        return "--\u00b0";
    return temperature(forecast->current->temperatureC, unit);
}

// The view returned points at a string literal, so it stays valid after the point is gone.
std::string_view menuBarAgreement(const CombinedPoint& point)
{
    if (point.contributors < 2)
        return "1 source";
    const double spread = point.high - point.low;
    // Sources between 18 and 21.5 °C spread 3.5 and read "Mixed". A NaN spread fails both
    // comparisons and so ends at the last return.
    if (spread <= 2)
        return "Close";
    if (spread <= 5)
        return "Mixed";
    return "Differ";
}

std::string confidenceText(double fraction)
{
    return percentOf(fraction) + " confidence";
}

std::string confidenceSummary(const ConsensusForecast& forecast)
{
    const bool calibrated = forecast.effectiveConfidenceKind() == ForecastConfidenceKind::calibrated;
    return percentOf(forecast.confidence) + (calibrated ? " confidence" : " agreement");
}

std::string sourceSummary(const ConsensusForecast& forecast)
{
    const char* lead = nullptr;
    switch (forecast.state) {
    case ConsensusState::ready:
        lead = "Live";
        break;
    case ConsensusState::partial:
        lead = "Partial";
        break;
    case ConsensusState::stale:
        lead = "Stale";
        break;
    case ConsensusState::unavailable:
        // Returns at once, so the feed count and confidence are not shown for a forecast that is
        // unavailable.
        return "No live forecast";
    }
    const auto feeds = forecast.providerCount == 1 ? std::string("1 forecast feed")
                                                   : fmt::format("{} forecast feeds", forecast.providerCount);
    return fmt::format("{} \u2022 {} \u2022 {}", lead, feeds, confidenceSummary(forecast));
}

} // namespace tallyvane::WeatherFormatting
