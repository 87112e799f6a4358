#pragma once

#include <string>
#include <vector>

#include "Tallyvane/Overview/BriefingTimeText.h"
#include "Tallyvane/Overview/OverviewBriefing.h"

namespace tallyvane::OverviewSectionTexts {

// "Needs attention", or with items "Needs attention · 2".
std::string attentionTitle(std::size_t count);
// "Live · 3:05 PM" at the briefing's own moment, " · everything else normal" after it with items.
std::string attentionSubtitle(const OverviewBriefing& brief, const BriefingTimeText& time);

// The coming-up card's events: the first four that lie ahead, in the briefing's order.
std::vector<const OverviewBriefing::Event*> comingUp(const OverviewBriefing& brief);
// The second run of an event's line: " · " and its detail, or its time when it has none.
std::string comingUpDetail(const OverviewBriefing::Event& event);

// The quit confirmation: the application is asked as its own Quit command asks it, so it can ask to save.
std::string quitTitle(const std::string& name);
std::string quitMessage();
std::string quitButton(const std::string& name);

} // namespace tallyvane::OverviewSectionTexts
