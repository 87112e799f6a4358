/*
 * Works out the texts, numbers and tones of one provider card. card() picks the chip, chooses the
 * windows and turns each into a column, which in turn asks for its pace marker, tooltip and reset
 * line. The title alone decides whether a window is weekly, five-hour or other, and that kind
 * governs its label, whether it has a marker and what trails its reset line. One `now` is handed
 * through all steps, so the parts of a card agree with each other.
 */
#include "Tallyvane/Models/Widgets/ModelsMenuCard.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane::ModelsMenuCard {

namespace {

// Six days of 86,400 s. A date a full week off falls on today's weekday again, so from this
// distance on the day and month are added to the weekday.
constexpr double kSixDays = 518'400;

// The full length of a window in seconds. Other windows have no known length, and therefore no
// pace marker.
std::optional<double> windowSeconds(WindowKind kind)
{
    switch (kind) {
    case WindowKind::weekly:
        return ModelInsights::cycleLength;
    case WindowKind::fiveHour:
        return kFiveHourWindowSeconds;
    case WindowKind::other:
        break;
    }
    return std::nullopt;
}

} // namespace

WindowKind windowKind(std::string_view title)
{
    if (isWeeklyWindowTitle(title))
        return WindowKind::weekly;
    if (isFiveHourLabel(title))
        return WindowKind::fiveHour;
    return WindowKind::other;
}

Chip statusChip(const ModelInsights& insights, Date now, const ModelTimeFormat& format)
{
    // The first matching rule wins, so the order is the priority: connection, freshness, weekly
    // forecast, short window, then room left. A record whose forecast peaks at 92% says "Close to
    // cap" even if only 20% is used now.
    if (!insights.connected)
        return { "Not connected", ChipTone::warn };
    if (!insights.isFresh())
        return { "No recent reading", ChipTone::plain };
    const auto& projection = insights.projection;
    if (projection) {
        // A dated cap comes before the general warning, because a forecast that reaches the cap
        // would usually pass the 90% test as well.
        if (const auto limit = projection->limitDate(now))
            return { "May hit cap " + ModelWindowStyle::weekdayTime(*limit, format), ChipTone::warn };
        if (const auto highest = projection->highestAtReset(); highest && *highest >= 90)
            return { "Close to cap", ChipTone::warn };
    }
    if (insights.shortWindow && insights.shortWindow->used >= 90)
        return { "5-hour nearly used", ChipTone::warn };
    if (insights.weekly) {
        const auto highest = projection ? projection->highestAtReset() : std::nullopt;
        // The forecast's high value decides, and current use stands in when there is none: 59
        // gives "Plenty left", 60 stays "On pace". Without a weekly window the result is "On pace"
        // too.
        if (highest.value_or(insights.weekly->used) < 60)
            return { "Plenty left", ChipTone::good };
    }
    return { "On pace", ChipTone::plain };
}

std::vector<UsageWindow> cardWindows(const ModelInsights& insights)
{
    std::vector<UsageWindow> shown;
    if (insights.shortWindow)
        shown.push_back(*insights.shortWindow);
    if (insights.weekly)
        shown.push_back(*insights.weekly);
    // The fallback copies at most two windows; the minimum keeps the end iterator in range when
    // the record has one or none.
    if (shown.empty())
        shown.assign(insights.windows.begin(),
            insights.windows.begin() + std::min<std::ptrdiff_t>(2, std::ssize(insights.windows)));
    return shown;
}

std::optional<double> paceMarker(const UsageWindow& window, Date now)
{
    const auto length = windowSeconds(windowKind(window.title));
    if (!length || !window.reset)
        return std::nullopt;
    // One minus the share of time left: a quarter of the window left gives 0.75. The clamp holds a
    // reset already passed at 1 and one farther off than the window's length at 0.
    return std::clamp(1 - (*window.reset - now).count() / *length, 0.0, 1.0);
}

std::string paceHelp(std::optional<double> marker)
{
    if (!marker)
        return {};
    return "At an even pace you would be at " + ModelTexts::wholeNumberText(*marker * 100) + "% now";
}

std::string resetTimeText(Date exact, Date now, const ModelTimeFormat& format)
{
    const Date reset = roundedToMinute(exact);
    // The day is judged from the rounded time because that is the one printed; a reset rounded
    // across midnight counts as the next day.
    if (format.daysBetween(now, reset) == 0)
        return format.shortTime(reset);
    // How far off the reset is counts from the exact instant; only its shown minute is rounded.
    if ((exact - now).count() < kSixDays)
        return format.abbreviatedWeekday(reset);
    return format.abbreviatedWeekday(reset) + ", " + format.dayAndMonth(reset);
}

ResetLine resetLine(const UsageWindow& window, const ModelInsights& insights, Date now, const ModelTimeFormat& format)
{
    ResetLine line;
    if (window.reset)
        line.left = "Resets " + resetTimeText(*window.reset, now, format);
    else
        line.left = window.resetText.value_or("");
    switch (windowKind(window.title)) {
    case WindowKind::fiveHour:
        // The time left stops at zero, so a reset that has passed does not give a negative
        // duration.
        if (window.reset)
            line.trailing = ModelTexts::durationText(std::max(0.0, (*window.reset - now).count()));
        break;
    case WindowKind::weekly:
        // The forecast takes precedence; last week's peak fills the place only when there is no
        // projection text. With neither, the trailing text stays empty.
        if (const auto projected = ModelInsightTexts::projectionText(insights))
            line.trailing = "\u2192 " + *projected;
        else if (!insights.past.empty())
            line.trailing = "last week " + ModelTexts::percentText(insights.past.back().peakUsed());
        break;
    case WindowKind::other:
        break;
    }
    return line;
}

Column windowColumn(const UsageWindow& window, const ModelInsights& insights, Date now, const ModelTimeFormat& format)
{
    const auto kind = windowKind(window.title);
    Column column;
    column.title = window.title;
    column.label = kind == WindowKind::weekly ? "Weekly" : kind == WindowKind::fiveHour ? "5-hour" : window.title;
    column.percent = ModelTexts::percentText(window.used);
    // Percent to share, so 85 becomes 0.85. It is not clamped: use above 100% gives a fraction
    // above 1.
    column.fraction = window.used / 100;
    column.marker = paceMarker(window, now);
    column.help = paceHelp(column.marker);
    column.reset = resetLine(window, insights, now, format);
    return column;
}

Card card(const ModelInsights& insights, Date now, const ModelTimeFormat& format)
{
    // Only a connected provider with an old reading is dimmed; an unconnected one keeps full
    // opacity, as its card carries the prompt to connect.
    Card card { .kind = insights.kind,
        .title = insights.kind.displayName(),
        .chip = statusChip(insights, now, format),
        .opacity = !insights.isFresh() && insights.connected ? 0.7 : 1.0 };
    for (const auto& window : cardWindows(insights))
        card.columns.push_back(windowColumn(window, insights, now, format));
    // Reached without columns only if the record has no short, weekly or other window at all.
    if (card.columns.empty())
        card.emptyText
            = insights.connected ? insights.waitingText : "Connect this provider in Settings \u2192 Accounts";
    return card;
}

} // namespace tallyvane::ModelsMenuCard
