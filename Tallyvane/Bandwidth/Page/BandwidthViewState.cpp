/*
 * Maps the stored bandwidth page choices to a BandwidthViewState and repairs the store itself.
 * Both jobs look texts up through one table of keys, permitted values and fallbacks, so they agree
 * on what counts as valid. read() takes a const store and substitutes in memory; normalise()
 * writes the corrections back.
 */
#include "Tallyvane/Bandwidth/Page/BandwidthViewState.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "Platform/Qt/DefaultsStore.h"

namespace tallyvane {

namespace {

struct TextChoice {
    const char* key;
    std::initializer_list<std::string_view> values;
    const char* fallback;
};

// The order is fixed: read() takes entries 0 to 3 as range, page, network page and order, and
// normalise() takes entry 3 as the order.
const TextChoice kTextChoices[] = {
    { BandwidthViewState::kRangeKey, { "recent", "today", "week", "month", "custom" }, "today" },
    { BandwidthViewState::kPageKey, { "traffic", "network", "speed" }, "traffic" },
    { BandwidthViewState::kNetworkPageKey, { "internet", "wifi", "events" }, "events" },
    { BandwidthViewState::kOrderKey, { "name", "download", "upload", "total" }, "total" },
};

std::string choiceText(const DefaultsStore& defaults, const TextChoice& choice)
{
    const auto stored = defaults.text(choice.key);
    // The match is exact, so a stored "Today" falls back to "today".
    if (stored && std::find(choice.values.begin(), choice.values.end(), *stored) != choice.values.end())
        return *stored;
    return choice.fallback;
}

} // namespace

BandwidthViewState BandwidthViewState::read(const DefaultsStore& defaults, Date now, const Calendar& calendar)
{
    BandwidthViewState state;
    state.range = choiceText(defaults, kTextChoices[0]);
    state.page = choiceText(defaults, kTextChoices[1]);
    state.networkPage = choiceText(defaults, kTextChoices[2]);
    state.order = choiceText(defaults, kTextChoices[3]);
    // The fallback covers absence alone; a stored NaN or future time passes through here until
    // normalise() has replaced it.
    state.fromTimestamp = defaults.number(kFromKey).value_or(unixSeconds(calendar.startOfDay(now - Seconds(604'800))));
    state.toTimestamp = defaults.number(kToKey).value_or(unixSeconds(now));
    state.sortAscending = defaults.boolean(kAscendingKey).value_or(false);
    return state;
}

void BandwidthViewState::normalise(DefaultsStore& defaults, Date now, const Calendar& calendar)
{
    // An absent key stays absent, since read() supplies its fallback anyway.
    for (const auto& choice : kTextChoices)
        if (defaults.value(choice.key) && defaults.text(choice.key) != choiceText(defaults, choice))
            defaults.set(choice.key, { choiceText(defaults, choice) });
    if (!defaults.value(kAscendingKey))
        defaults.set(kAscendingKey, { choiceText(defaults, kTextChoices[3]) == "name" });
    const double nowSeconds = unixSeconds(now);
    // NaN compares false with everything, so the isfinite test is what catches it.
    if (const auto from = defaults.number(kFromKey); from && (!std::isfinite(*from) || *from > nowSeconds))
        defaults.set(kFromKey, { unixSeconds(calendar.startOfDay(now)) });
    if (const auto to = defaults.number(kToKey); to && (!std::isfinite(*to) || *to > nowSeconds))
        defaults.set(kToKey, { nowSeconds });
}

} // namespace tallyvane
