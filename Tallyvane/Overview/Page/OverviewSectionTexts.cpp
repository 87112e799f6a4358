/*
 * Builds the strings of the overview's sections and of the quit question, and picks the events of
 * the coming-up card. The functions keep no state of their own. The pointers from comingUp() lead
 * into the briefing passed in, so that briefing has to outlive them.
 */
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"

namespace tallyvane::OverviewSectionTexts {

std::string attentionTitle(std::size_t count)
{
    return count == 0 ? std::string("Needs attention") : "Needs attention \u00b7 " + std::to_string(count);
}

std::string attentionSubtitle(const OverviewBriefing& brief, const BriefingTimeText& time)
{
    auto subtitle = "Live \u00b7 " + time.shortTime(brief.now);
    if (!brief.attention.empty())
        subtitle += " \u00b7 everything else normal";
    return subtitle;
}

std::vector<const OverviewBriefing::Event*> comingUp(const OverviewBriefing& brief)
{
    std::vector<const OverviewBriefing::Event*> events;
    // Bound by reference: the addresses kept below must be those of the briefing's own elements,
    // not of a copy that ends with the loop.
    for (const auto& event : brief.events) {
        if (events.size() == 4)
            break;
        if (event.upcoming)
            events.push_back(&event);
    }
    return events;
}

std::string comingUpDetail(const OverviewBriefing::Event& event)
{
    return " \u00b7 " + (event.detail.empty() ? event.when : event.detail);
}

std::string quitTitle(const std::string& name)
{
    return "Quit " + name + "?";
}

std::string quitMessage()
{
    return "It will ask to save any unsaved work first.";
}

std::string quitButton(const std::string& name)
{
    return "Quit " + name;
}

} // namespace tallyvane::OverviewSectionTexts
