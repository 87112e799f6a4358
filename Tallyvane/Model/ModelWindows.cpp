/*
 * Converts the window lists of Claude, Gemini and Codex into one UsageWindow form with a title,
 * the used percentage and an optional reset. Claude and Gemini titles come from the period's name,
 * Codex titles from the bucket id and the window's length. Input order is kept, and an empty list
 * gives an empty result.
 */
#include "Tallyvane/Model/ModelWindows.h"

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "MeterCore/Dates.h"
#include "MeterCore/StoredBounds.h"

namespace tallyvane::ModelWindows {

namespace {

char upper(char c)
{
    // Only ASCII letters change, whatever the locale; other bytes pass through, so UTF-8 text
    // stays intact.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string title(std::string_view period)
{
    if (period == "fiveHour" || period == "five_hour")
        return "5 hours";
    if (period == "weekly" || period == "seven_day")
        return "7 days";
    std::string text;
    bool wordStart = true;
    for (const char c : period) {
        const char letter = c == '_' ? ' ' : c;
        // The rest of each word is lowered too, so "WEEKLY_total" becomes "Weekly Total".
        text.push_back(letter == ' ' ? ' ' : (wordStart ? upper(letter) : lower(letter)));
        wordStart = letter == ' ';
    }
    return text;
}

std::string durationWords(std::int64_t minutes)
{
    constexpr std::int64_t kWeek = 10'080;
    // Weeks are tested first because they are also whole hours: 10,080 would otherwise read "168
    // hours". 1,440 gives "24 hours" and 90 gives "90 minutes".
    if (minutes % kWeek == 0)
        return fmt::format("{} week", minutes / kWeek);
    if (minutes % 60 == 0)
        return CountText::of(minutes / 60, "hour");
    return CountText::of(minutes, "minute");
}

std::vector<UsageWindow> fromClaude(const std::vector<ClaudeWindow>& windows)
{
    std::vector<UsageWindow> result;
    for (const auto& window : windows) {
        auto reset = window.resetText ? Dates::parse(*window.resetText) : std::nullopt;
        // A text naming a year the readings cannot store is kept as text only.
        if (reset && !StoredBounds::isStorableDate(unixSeconds(*reset)))
            reset.reset();
        result.push_back({ title(window.period), window.usedPercent, reset, window.resetText });
    }
    return result;
}

std::vector<UsageWindow> fromGemini(const std::vector<WindowReading>& windows)
{
    std::vector<UsageWindow> result;
    for (const auto& window : windows)
        result.push_back({ title(window.period), window.usedPercent, window.reset, std::nullopt });
    return result;
}

std::vector<UsageWindow> fromCodex(const std::vector<QuotaBucket>& buckets)
{
    std::vector<UsageWindow> result;
    for (const auto& bucket : buckets)
        for (const auto& window : bucket.windows) {
            std::optional<Date> reset;
            if (window.reset)
                reset = dateFromUnixSeconds(*window.reset);
            // The id tells apart windows of equal length in different buckets; 300 minutes in a
            // bucket "a" gives "a · 5 hours".
            result.push_back(
                { bucket.id + " \u00b7 " + durationWords(window.minutes), window.usedPercent, reset, std::nullopt });
        }
    return result;
}

} // namespace tallyvane::ModelWindows
