#include "Tallyvane/Weather/SolarMemo.h"

#include <fmt/format.h>

namespace tallyvane {

namespace {

void appendNumber(std::string& out, double value)
{
    const auto start = out.size();
    fmt::format_to(std::back_inserter(out), "{}", value);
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
    const auto computed = SolarCycle::sunriseSunset(day, calendar, latitude, longitude);
    ++m_computations;
    if (m_times.size() > kLimit)
        m_times.clear();
    m_times.emplace(std::move(memoKey), computed);
    return computed;
}

} // namespace tallyvane
