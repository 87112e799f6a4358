/*
 * Works out what a saved forecast can show at a given instant, and when to draw or fetch again.
 * sampleAt finds the hourly sample that covers an instant; forecastAt puts it in place of a
 * current reading that is missing or no longer fresh. timeline trims that result, or falls back to
 * a copy marked stale. The reload functions ask forecastAt whether anything is usable, and
 * entryDates lists the instants at which the display can change. The caller supplies now, and the
 * forecast passed in is never modified.
 */
#include "WeatherCore/WeatherTimelineProjection.h"

#include <algorithm>

namespace tallyvane::WeatherTimelineProjection {

namespace {
constexpr Seconds kMatchTolerance { 1 };
constexpr double kShortestWindow = 900;
constexpr double kLongestWindow = 5400;
constexpr Seconds kLastSampleValidity { 2700 };
constexpr Seconds kDefaultSpacing { 3600 };
constexpr Seconds kReloadMargin { 1800 };
constexpr Seconds kEarliestReload { 900 };
// One second past kLastSampleValidity, so an entry at this offset is the first whole second at
// which sampleAt rejects the last sample.
constexpr Seconds kEntryAfterLastSample { 2701 };

Seconds settingsSpacing(const WeatherSettings& settings)
{
    // Intervals of 30 to 60 minutes all give one hour; 90 minutes gives 5400 s.
    const double interval = 60.0 * static_cast<double>(clampedRefreshMinutes(settings.refreshIntervalMinutes));
    return Seconds(std::clamp(interval, 3600.0, 10800.0));
}

template <class Item> std::vector<Item> keepFrom(const std::vector<Item>& items, Date start)
{
    std::vector<Item> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), [&](const Item& i) { return i.date >= start; });
    return kept;
}

std::optional<Date> latestHourlyDate(const ConsensusForecast& forecast)
{
    if (forecast.hourly.empty())
        return std::nullopt;
    // Searches for the maximum because the hourly list is not assumed to be sorted.
    return std::max_element(forecast.hourly.begin(), forecast.hourly.end(),
        [](const WeatherSample& a, const WeatherSample& b) { return a.date < b.date; })
        ->date;
}
} // namespace

std::optional<WeatherSample> sampleAt(const std::vector<WeatherSample>& samples, Date t)
{
    std::vector<WeatherSample> sorted = samples;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    // Searching from the end finds the latest sample not after t, with one second of grace: a
    // 12:00:00 sample already serves 11:59:59. Among equal dates the stable sort makes the last
    // one in the input win.
    auto it
        = std::find_if(sorted.rbegin(), sorted.rend(), [&](const auto& s) { return s.date <= t + kMatchTolerance; });
    if (it == sorted.rend())
        return std::nullopt;
    // Within the grace second the sample lies ahead of t, and its negative age is raised to 0.
    const double age = std::max(0.0, (t - it->date).count());
    if (it != sorted.rbegin()) {
        // On a reverse iterator, prev is the next later sample. A sample holds until its
        // successor, but for less than 90 minutes: with samples at 12:00 and 15:00, 13:29 is
        // covered and 13:30 is not.
        const double gap = (std::prev(it)->date - it->date).count();
        if (age < std::min(std::max(gap, kShortestWindow), kLongestWindow))
            return *it;
        return std::nullopt;
    }
    // The last sample has no successor to end it, so a fixed 45 minutes applies, bound included.
    if (age <= kLastSampleValidity.count())
        return *it;
    return std::nullopt;
}

std::optional<ConsensusForecast> forecastAt(
    const std::optional<ConsensusForecast>& forecast, Date now, const WeatherSettings& settings)
{
    if (!forecast)
        return std::nullopt;
    if (forecast->current && forecast->freshness(settings, now) == ForecastFreshness::fresh)
        return forecast;
    auto sample = sampleAt(forecast->hourly, now);
    if (!sample)
        return std::nullopt;
    ConsensusForecast projected = *forecast;
    // Only current is replaced; generatedAt and state stay, so the projection does not make the
    // forecast look newer.
    projected.current = std::move(sample);
    return projected;
}

std::optional<ConsensusForecast> timeline(const std::optional<ConsensusForecast>& forecast, Date now,
    const WeatherSettings& settings, const Calendar& calendar)
{
    if (!forecast)
        return std::nullopt;
    const Date today = calendar.startOfDay(now);
    if (auto projected = forecastAt(forecast, now, settings)) {
        // Counts from the start of the hour to keep the one in progress: at 14:20 the 14:00 sample
        // stays. The stale copy below counts from now and drops it.
        projected->hourly = keepFrom(projected->hourly, calendar.startOfHour(now));
        projected->daily = keepFrom(projected->daily, today);
        return projected;
    }
    if (!forecast->current && forecast->hourly.empty() && forecast->daily.empty())
        return std::nullopt;
    ConsensusForecast stale = *forecast;
    // Nothing covers now, so the current reading and the alerts are removed, while later hours and
    // days from today on remain.
    stale.current.reset();
    stale.hourly = keepFrom(forecast->hourly, now);
    stale.daily = keepFrom(forecast->daily, today);
    stale.alerts.clear();
    stale.state = ConsensusState::stale;
    return stale;
}

bool needsReload(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings, Date now)
{
    // The null test must come first because the next one dereferences. The last catches a fresh
    // forecast without a current reading whose samples do not cover now.
    return !forecast || forecast->freshness(settings, now) != ForecastFreshness::fresh
        || !forecastAt(forecast, now, settings);
}

Date reloadAfter(bool usable, const WeatherSettings& settings, Date t)
{
    return t + (usable ? settingsSpacing(settings) : kDefaultSpacing);
}

Date reloadDate(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings, Date now)
{
    const Seconds spacing = forecastAt(forecast, now, settings) ? settingsSpacing(settings) : kDefaultSpacing;
    const Date limit = now + spacing;
    const auto last = forecast ? latestHourlyDate(*forecast) : std::nullopt;
    if (!last)
        return std::min(now + kReloadMargin, limit);
    // Aims for 30 minutes past the last sample, but no sooner than 15 minutes from now and no
    // later than limit. At 12:00 with one-hour spacing, a last sample at 09:00 gives 12:15, 12:10
    // gives 12:40 and 20:00 gives 13:00.
    return std::min(std::max(*last + kReloadMargin, now + kEarliestReload), limit);
}

std::optional<Date> nextRefreshDate(
    const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings, const Calendar& calendar)
{
    if (!forecast || !forecast->current)
        return std::nullopt;
    const Date due = forecast->generatedAt
        + Seconds(60.0 * static_cast<double>(clampedRefreshMinutes(settings.refreshIntervalMinutes)));
    // Moves to the next whole minute so the result is after the due time: 10:30:20 becomes
    // 10:31:00, and so does 10:30:00 exactly. It may lie in the past, which entryDates filters
    // out.
    return calendar.startOfMinute(due) + Seconds(60);
}

std::vector<Date> entryDates(const std::optional<ConsensusForecast>& forecast, const WeatherSettings& settings,
    Date now, int hours, const Calendar& calendar)
{
    // Zero or negative hours count as one, so the one-hour entry added below always fits.
    const Date horizon = now + Seconds(3600.0 * std::max(1, hours));
    const auto ahead = [&](Date t) { return t > now + kMatchTolerance && t <= horizon; };
    std::vector<Date> dates { now };
    if (forecast) {
        std::optional<Date> lastWithinHorizon;
        for (const auto& sample : forecast->hourly) {
            if (ahead(sample.date))
                dates.push_back(sample.date);
            // Past samples count too, since their validity may end after now: at 12:30 a last
            // sample at 12:00 still yields an entry at 12:45:01.
            if (sample.date <= horizon && (!lastWithinHorizon || sample.date > *lastWithinHorizon))
                lastWithinHorizon = sample.date;
        }
        for (const auto& day : forecast->daily) {
            for (const auto& event : { day.sunrise, day.sunset }) {
                if (event && ahead(*event))
                    dates.push_back(*event);
            }
        }
        if (const auto refresh = nextRefreshDate(forecast, settings, calendar);
            refresh && *refresh > now && *refresh <= horizon)
            dates.push_back(*refresh);
        // This entry may fall up to 2701 s beyond the horizon.
        if (lastWithinHorizon && *lastWithinHorizon + kEntryAfterLastSample > now)
            dates.push_back(*lastWithinHorizon + kEntryAfterLastSample);
        if (forecast->current)
            dates.push_back(now + kDefaultSpacing);
    }
    // Sorting must precede the thinning, which compares each date with the last one kept. The
    // other dates all lie after now, so now comes first and survives, and a date within a second
    // of its predecessor is dropped.
    std::sort(dates.begin(), dates.end());
    std::vector<Date> kept;
    for (const Date d : dates) {
        if (kept.empty() || d - kept.back() > kMatchTolerance)
            kept.push_back(d);
    }
    return kept;
}

} // namespace tallyvane::WeatherTimelineProjection
