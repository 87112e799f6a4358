/*
 * Looks up sun results by a text key of day and place, and runs the SolarCycle search only on a
 * miss. Daylight and crossings sit in separate tables, each emptied on its own, but both add to
 * one computation count.
 */
#include "Tallyvane/Weather/SolarMemo.h"

#include <fmt/format.h>

#include <cmath>

namespace tallyvane {

namespace {

void appendNumber(std::string& out, double value)
{
    const auto start = out.size();
    fmt::format_to(std::back_inserter(out), "{}", value);
    // Searching from start ignores the point of a number already in the text. The letters catch
    // exponents, nan and inf, so 86400 becomes 86400.0 while 1e+20 stays as it is.
    if (out.find_first_of(".eEna", start) == std::string::npos)
        out += ".0";
}

} // namespace

std::string SolarMemo::key(Date day, double latitude, double longitude)
{
    std::string text;
    text.reserve(48);
    appendNumber(text, unixSeconds(day));
    text += ':';
    appendNumber(text, latitude);
    text += ':';
    appendNumber(text, longitude);
    return text;
}

SolarCycle::SunTimes SolarMemo::times(Date day, double latitude, double longitude, const Calendar& calendar)
{
    auto memoKey = key(day, latitude, longitude);
    if (const auto found = m_times.find(memoKey); found != m_times.end())
        return found->second;
    const auto computed = SolarCycle::daylight(day, calendar, latitude, longitude);
    ++m_computations;
    if (m_times.size() > kLimit)
        m_times.clear();
    m_times.emplace(std::move(memoKey), computed);
    return computed;
}

std::vector<SolarCycle::Crossing> SolarMemo::crossings(Date start, Date end, double latitude, double longitude)
{
    constexpr double kDay = 86'400;
    std::vector<SolarCycle::Crossing> result;
    // Whole UTC days let overlapping ranges share entries: 100000 to 180000 visits days 86400 and
    // 172800. An end at midnight adds no day.
    for (double day = std::floor(unixSeconds(start) / kDay) * kDay; day < unixSeconds(end); day += kDay) {
        const Date from = dateFromUnixSeconds(day);
        auto memoKey = key(from, latitude, longitude);
        auto found = m_crossings.find(memoKey);
        if (found == m_crossings.end()) {
            ++m_computations;
            if (m_crossings.size() > kLimit)
                m_crossings.clear();
            found = m_crossings
                        .emplace(
                            std::move(memoKey), SolarCycle::crossings(from, from + Seconds(kDay), latitude, longitude))
                        .first;
        }
        // Copied out because a later day's miss may clear the table.
        result.insert(result.end(), found->second.begin(), found->second.end());
    }
    return result;
}

} // namespace tallyvane
