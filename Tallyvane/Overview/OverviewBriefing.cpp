/*
 * Puts the briefing together in a single constructor call: it fixes the moment, then runs the
 * section builders one after another on the same sources. Markers, attention items and events draw
 * a new UUID as they are constructed, so two briefings built from equal sources still differ in
 * their ids.
 */
#include "Tallyvane/Overview/OverviewBriefing.h"

#include <utility>

#include "MeterCore/UUID.h"

namespace tallyvane {

OverviewBriefing::Marker::Marker(Date at, std::string text, BriefingColor tint)
    : id(newUUID())
    , time(at)
    , label(std::move(text))
    , color(std::move(tint))
{
}

OverviewBriefing::Attention::Attention(
    Tone itemTone, std::string itemTitle, std::string itemDetail, std::vector<Action> itemActions)
    : id(newUUID())
    , tone(itemTone)
    , title(std::move(itemTitle))
    , detail(std::move(itemDetail))
    , actions(std::move(itemActions))
{
}

OverviewBriefing::Event::Event(std::string eventWhen, Date sortTime, bool isUpcoming, std::string eventTitle,
    std::string eventDetail, BriefingColor tint)
    : id(newUUID())
    , when(std::move(eventWhen))
    , sort(sortTime)
    , upcoming(isUpcoming)
    , title(std::move(eventTitle))
    , detail(std::move(eventDetail))
    , color(std::move(tint))
{
}

// The day's start follows the calendar in the sources, while the timeline runs a fixed 21,600
// seconds, or six hours, past the moment: a briefing judged at 14:00 ends its timeline at 20:00.
OverviewBriefing::OverviewBriefing(const BriefingSources& sources, Date moment)
    : now(moment)
    , startOfDay(sources.time.calendar.startOfDay(moment))
    , thermal(sources.thermal)
    , timelineEnd(moment + Seconds(21'600))
{
    // Later sections read what earlier ones stored (the lead, sunset, the swap and idle figures).
    fillWeather(sources);
    fillModels(sources);
    fillNetworkVerdict(sources);
    fillSystem(sources);
    fillDevice(sources);
    fillTimeline(sources);
    fillDetails(sources);
}

BriefingColor toneColor(OverviewBriefing::Tone tone)
{
    switch (tone) {
    case OverviewBriefing::Tone::good:
        return { BriefingColor::Role::green, {} };
    case OverviewBriefing::Tone::warn:
        return { BriefingColor::Role::orange, {} };
    case OverviewBriefing::Tone::bad:
        return { BriefingColor::Role::red, {} };
    case OverviewBriefing::Tone::plain:
        break;
    }
    // Plain ends here, as would a value outside the enumeration; the default colour has the
    // secondary role and no kind.
    return {};
}

} // namespace tallyvane
