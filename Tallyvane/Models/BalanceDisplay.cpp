/*
 * Builds the balance values a card shows, from either a rate-limit window or a Gemini usage item.
 * Each builder starts from a bare balance with a fallback detail text and returns it early when
 * its source is missing, so figures stay unset rather than zero. Only the rate-limit path fills
 * the elapsed share, so the pace sentence stays empty for the other balances.
 */
#include "Tallyvane/Models/BalanceDisplay.h"

#include <algorithm>
#include <cmath>

#include "MeterCore/Text.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/ResetWording.h"

namespace tallyvane {

namespace {

// A balance with its title, tint and detail and nothing else yet.
BalanceDisplay bareBalance(std::string title, std::string tint, std::string detail)
{
    BalanceDisplay display;
    display.title = std::move(title);
    display.tint = std::move(tint);
    display.detailText = std::move(detail);
    return display;
}

} // namespace

std::string BalanceDisplay::paceText() const
{
    // The finite check comes before the clamp, because clamping does not turn NaN into a number.
    if (!elapsedProgress || !std::isfinite(*elapsedProgress))
        return {};
    const double elapsed = std::clamp(*elapsedProgress, 0.0, 1.0) * 100;
    std::string text = ModelTexts::percentText(elapsed) + " of this period has elapsed.";
    if (!usedPercent)
        return text;
    // Both sides are percentages here. With 0.42 elapsed and 42.6 used the difference is 0.6,
    // which counts as on pace; 50 used gives 8, which is ahead.
    const double difference = *usedPercent - elapsed;
    if (std::abs(difference) < 1.0)
        return text + " Usage is on pace.";
    if (difference > 0)
        return text + " Usage is ahead of elapsed time.";
    return text + " Usage is behind elapsed time.";
}

BalanceDisplay BalanceDisplay::waiting() const
{
    return bareBalance(title, tint, "Waiting for status");
}

BalanceDisplay BalanceDisplay::unavailable(std::string title, std::string tint,
    std::optional<std::string> availabilityMessage, std::optional<std::string> detailHelpText)
{
    // The detail stays empty, so the reason is carried by the availability message alone.
    auto display = bareBalance(std::move(title), std::move(tint), {});
    display.availabilityMessage = std::move(availabilityMessage);
    display.detailHelpText = std::move(detailHelpText);
    return display;
}

BalanceDisplay BalanceDisplay::fromRateLimit(std::string title, const std::optional<RateLimitWindow>& window,
    std::string tint, Date now, ResetDisplayMode mode, const ModelTimeFormat& format, const Clock& clock)
{
    // This detail stands only while there is no window; the reset wording replaces it below.
    auto display = bareBalance(std::move(title), std::move(tint), "Waiting for status");
    if (!window)
        return display;
    display.usedPercent = window->usedPercent;
    display.remainingPercent = window->remainingPercent();
    display.progress = window->progress().value;
    // The pace follows the clock even when the texts are worded for another instant.
    display.elapsedProgress = window->elapsedFraction(clock.now());
    auto wording = ModelTexts::resetWordingPair(window->resetsAt, now, mode, format, clock);
    display.detailText = std::move(wording.detail);
    display.detailHelpText = std::move(wording.help);
    display.compactDetail = ModelTexts::resetTimeText(window->resetsAt, now, mode, format);
    return display;
}

BalanceDisplay BalanceDisplay::fromGeminiItem(std::string title, const std::optional<GeminiUsageItem>& item,
    std::string tint, Date now, ResetDisplayMode mode, const ModelTimeFormat& format, const Clock& clock)
{
    auto display = bareBalance(std::move(title), std::move(tint), "Reset not reported");
    if (!item)
        return display;
    display.usedPercent = item->usedPercent;
    display.remainingPercent = item->remainingPercent();
    // The bar's share is held to 0 through 1 while the percentage keeps its reported value: 125
    // used gives a full bar of 1.0.
    display.progress = std::clamp(item->usedPercent / 100, 0.0, 1.0);
    if (!item->detail)
        return display;
    // Trimming first makes a detail of nothing but blanks count as empty, which leaves "Reset not
    // reported" in place.
    const std::string sentence(Text::trimmed(*item->detail));
    if (const auto reset = ModelTexts::parseGeminiResetDate(sentence, now, format)) {
        auto wording = ModelTexts::resetWordingPair(*reset, now, mode, format, clock);
        display.detailText = std::move(wording.detail);
        display.detailHelpText = std::move(wording.help);
    } else if (!sentence.empty()) {
        // A sentence that yields no date is shown as it came, without help text.
        display.detailText = sentence;
    }
    return display;
}

} // namespace tallyvane
