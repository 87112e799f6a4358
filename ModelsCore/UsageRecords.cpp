/*
 * Supplies the fixed texts of providers and statuses, the arithmetic behind usage figures, and the
 * JSON form of rate windows and history entries. UsageMath::fraction() turns a count and its limit
 * into a share, with -1 for no usable limit, and status() and percentText() both understand that
 * marker. A status then selects one table row that holds its name, title, symbol and colours. Pace
 * questions about a window share one helper, which derives the start from the reset time. No
 * mutable state is kept, so results depend on the arguments alone.
 */
#include "ModelsCore/UsageRecords.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "MeterCore/DateJson.h"
#include "MeterCore/EnumRawValues.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/UUID.h"
#include "MeterCore/WholeNumbers.h"

namespace tallyvane {

using namespace json_fields;

namespace {
// rawValue() uses the enumerator's number as index, so the order must follow ProviderKind.
constexpr std::array<std::string_view, 4> kProviderRawValues { "Codex", "Claude", "Gemini", "Muse" };

struct StatusRow {
    std::string_view name;
    std::string_view title;
    std::string_view symbol;
    std::string_view menuBarColor;
    std::string_view color;
};

// Indexed by the number of the UsageStatus value: a new status needs its row at the matching
// place, or every text and colour after it shifts.
constexpr std::array<StatusRow, 5> kStatuses { {
    { "normal", "Plenty remaining", "gauge.with.dots.needle.bottom.50percent", "systemGreen", "green" },
    { "busy", "Usage elevated", "gauge.with.dots.needle.67percent", "systemYellow", "yellow" },
    { "high", "Limit approaching", "gauge.with.dots.needle.100percent", "systemOrange", "orange" },
    { "capped", "Limit reached", "exclamationmark.triangle.fill", "systemRed", "red" },
    { "unknown", "No data", "questionmark.circle", "secondaryLabel", "secondary" },
} };

const StatusRow& row(UsageStatus status)
{
    return kStatuses[static_cast<std::size_t>(status)];
}
} // namespace

const std::array<ProviderKind, 4> kAllProviderKinds { ProviderKind::codex, ProviderKind::claude, ProviderKind::gemini,
    ProviderKind::muse };

std::string_view rawValue(ProviderKind kind)
{
    return kProviderRawValues[static_cast<std::size_t>(kind)];
}

std::optional<ProviderKind> providerKindFromRawValue(std::string_view text)
{
    return caseFromRawValue<ProviderKind>(kProviderRawValues, text);
}

void to_json(nlohmann::json& j, ProviderKind kind)
{
    j = rawValue(kind);
}

void from_json(const nlohmann::json& j, ProviderKind& kind)
{
    const auto parsed = providerKindFromRawValue(strictGet<std::string>(j));
    // fail() has to leave by throwing, because the empty result would be read next.
    if (!parsed)
        fail(j, "unknown provider");
    kind = *parsed;
}

std::string_view name(UsageStatus status)
{
    return row(status).name;
}
std::string_view title(UsageStatus status)
{
    return row(status).title;
}
std::string_view symbolName(UsageStatus status)
{
    return row(status).symbol;
}
std::string_view menuBarColor(UsageStatus status)
{
    return row(status).menuBarColor;
}
std::string_view color(UsageStatus status)
{
    return row(status).color;
}

namespace UsageMath {

// Each bound belongs to the higher level: 0.65 is already busy, 0.85 high and 1 capped. A negative
// share, such as the -1 of fraction(), means unknown.
UsageStatus status(double fraction)
{
    if (fraction < 0)
        return UsageStatus::unknown;
    if (fraction < 0.65)
        return UsageStatus::normal;
    if (fraction < 0.85)
        return UsageStatus::busy;
    if (fraction < 1)
        return UsageStatus::high;
    return UsageStatus::capped; // 1 or more, or not a number
}

double fraction(std::int64_t used, std::int64_t limit)
{
    if (limit <= 0)
        return -1;
    // Converted before dividing, since integer division would drop the share. 150 of 100 gives 1
    // and so counts as capped; a negative count gives 0.
    return std::clamp(static_cast<double>(used) / static_cast<double>(limit), 0.0, 1.0);
}

std::string percentText(double fraction)
{
    // Written as a negation so that not-a-number is caught along with negative shares.
    if (!(fraction >= 0))
        return "--";
    // A fraction whose hundredfold leaves the 64-bit range has no figure to show either.
    const auto percent = truncatedTowardZero(fraction * 100);
    return percent ? fmt::format("{}%", *percent) : "--";
}

std::string compactCount(std::int64_t count)
{
    // Negative counts end here too and are written in full; 1,500 goes on to become "1.5k".
    if (count < 1'000)
        return fmt::format("{}", count);
    if (count < 1'000'000)
        return fmt::format("{:.1f}k", static_cast<double>(count) / 1'000);
    return fmt::format("{:.1f}M", static_cast<double>(count) / 1'000'000);
}

} // namespace UsageMath

namespace {
double windowSeconds(const RateLimitWindow& window)
{
    return static_cast<double>(window.windowMinutes) * 60.0;
}

// The share of the window that has passed, before clamping; no value for a window under 1 s.
std::optional<double> rawElapsedShare(const RateLimitWindow& window, Date now)
{
    const double length = windowSeconds(window);
    // Keeps zero and negative lengths out of the division below.
    if (length < 1)
        return std::nullopt;
    // A window of 300 minutes is 18,000 s long. With 3,600 s left until the reset it began 14,400
    // s ago, a share of 0.8. Before the start the share is negative, after the reset above 1.
    const Date start = window.resetsAt - Seconds(length);
    return (now - start).count() / length;
}
} // namespace

double RateLimitWindow::remainingPercent() const
{
    // Use above 100 percent leaves 0, not a negative remainder.
    return std::max(0.0, 100 - usedPercent);
}

RateLimitWindow::Progress RateLimitWindow::progress() const
{
    return { std::clamp(usedPercent / 100, 0.0, 1.0), 1 };
}

double RateLimitWindow::elapsedFraction(Date now) const
{
    // A window too short to have a share counts as not begun.
    return std::clamp(rawElapsedShare(*this, now).value_or(0), 0.0, 1.0);
}

double RateLimitWindow::elapsedPercent(Date now) const
{
    return elapsedFraction(now) * 100;
}

bool RateLimitWindow::isAheadOfPace(Date now) const
{
    const auto share = rawElapsedShare(*this, now);
    // Use may run 2 points ahead of time: at a share of 0.8 the margin is 82, so 82 is still on
    // pace and 82.5 is ahead. Without a share, or before the start, the margin is 2. After the
    // reset it stays at 102, so use of up to 100 percent is not ahead then.
    const double margin = (!share || !(*share > 0)) ? 2 : std::min(*share, 1.0) * 100 + 2;
    return usedPercent > margin;
}

std::string RateLimitWindow::windowLabel() const
{
    // These two texts are the ones isFiveHourLabel() and isWeeklyLabel() look for, so changing
    // them here would break that recognition.
    if (windowMinutes == 300)
        return "5 hours";
    if (windowMinutes == 10'080)
        return "7 days";
    // Days go before hours, because every multiple of 1,440 is also one of 60. 2,880 is counted as
    // 2 days, 120 as 2 hours, and 90 stays in minutes.
    if (windowMinutes % 1'440 == 0)
        return CountText::of(windowMinutes / 1'440, "day");
    if (windowMinutes % 60 == 0)
        return CountText::of(windowMinutes / 60, "hour");
    return CountText::of(windowMinutes, "minute");
}

void to_json(nlohmann::json& j, const RateLimitWindow& window)
{
    j = { { "usedPercent", window.usedPercent }, { "windowMinutes", window.windowMinutes },
        { "resetsAt", window.resetsAt } };
}

void from_json(const nlohmann::json& j, RateLimitWindow& window)
{
    // Fields are set one by one, so a later one that throws leaves the window partly filled.
    window.usedPercent = json_fields::requiredTotal<double>(j, "usedPercent", json_fields::Total::percent);
    window.windowMinutes = required<std::int64_t>(j, "windowMinutes");
    window.resetsAt = required<Date>(j, "resetsAt");
}

void to_json(nlohmann::json& j, const UsageHistoryEntry& entry)
{
    j = { { "id", entry.id }, { "provider", entry.provider }, { "capturedAt", entry.capturedAt },
        { "sourceLabel", entry.sourceLabel } };
    putOptional(j, "primaryUsedPercent", entry.primaryUsedPercent);
    putOptional(j, "primaryRemainingPercent", entry.primaryRemainingPercent);
    putOptional(j, "secondaryUsedPercent", entry.secondaryUsedPercent);
    putOptional(j, "secondaryRemainingPercent", entry.secondaryRemainingPercent);
}

void from_json(const nlohmann::json& j, UsageHistoryEntry& entry)
{
    const auto id = canonicalUUID(required<std::string>(j, "id"));
    if (!id)
        fail(j, "history entry id is no UUID");
    // Takes the form that canonicalUUID() returns, not the text as it was read.
    entry.id = *id;
    entry.provider = required<ProviderKind>(j, "provider");
    entry.capturedAt = required<Date>(j, "capturedAt");
    // The four percentages may each be missing, unlike id, provider, time and source label.
    entry.primaryUsedPercent = json_fields::optionalTotal<double>(j, "primaryUsedPercent", json_fields::Total::percent);
    entry.primaryRemainingPercent
        = json_fields::optionalTotal<double>(j, "primaryRemainingPercent", json_fields::Total::percent);
    entry.secondaryUsedPercent
        = json_fields::optionalTotal<double>(j, "secondaryUsedPercent", json_fields::Total::percent);
    entry.secondaryRemainingPercent
        = json_fields::optionalTotal<double>(j, "secondaryRemainingPercent", json_fields::Total::percent);
    entry.sourceLabel = required<std::string>(j, "sourceLabel");
}

} // namespace tallyvane
