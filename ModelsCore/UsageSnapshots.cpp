/*
 * Turns provider snapshots into fractions, statuses and display labels, and maps their records to
 * and from JSON. A Codex or Claude window's percent becomes a fraction from 0 to 1, or -1 when
 * there is no window. The larger fraction of a pair goes to UsageMath::status, which reads a
 * negative value as unknown. Gemini has a list of items instead, searched by id with the position
 * as fallback, and its fullest item sets the status. Nothing here keeps state: the methods read
 * their snapshot's members and return new values.
 */
#include "ModelsCore/UsageSnapshots.h"

#include <algorithm>

#include "MeterCore/DateJson.h"
#include "MeterCore/EnumRawValues.h"
#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

namespace {
constexpr std::int64_t kWeekMinutes = 10'080;

// The clamp keeps a present window apart from the -1 that means "no window": -5 percent gives 0
// and 130 percent gives 1.
double windowFraction(const RateLimitWindow& window)
{
    return std::clamp(window.usedPercent / 100, 0.0, 1.0);
}

// Because -1 lies below the clamped range, std::max over two windows picks the present one when
// the other is absent.
double optionalWindowFraction(const std::optional<RateLimitWindow>& window)
{
    return window ? windowFraction(*window) : -1;
}

bool startsWithSlash(const std::string& path)
{
    // The empty test must come first, since front() on an empty string is undefined.
    return !path.empty() && path.front() == '/';
}

struct SourceRow {
    std::string_view raw;
    std::string_view title;
    std::string_view detail;
};

// The rows stand in the order of the CodexDataSource enumerators, because the accessors below use
// the enumerator's value as the index. Reordering one without the other would swap the texts.
constexpr std::array<SourceRow, 2> kSources { {
    { "liveOAuth", "Live ChatGPT",
        "Reads live usage balances from ChatGPT with your existing Codex sign-in (auth.json), falling back to the "
        "limits Codex records in its session logs." },
    { "localFiles", "Local Codex files",
        "Reads Codex's local session snapshots and state_5.sqlite. This can lag or miss live balance changes." },
} };
} // namespace

std::string CodexRateLimits::planText() const
{
    // An empty plan string counts the same as an absent one.
    return planType && !planType->empty() ? *planType : "Unknown plan";
}

std::string CodexRateLimits::sourceLabel() const
{
    // The two fixed names are matched exactly, and a leading slash marks a file path, so "/data/x"
    // gives "Local Codex snapshot". Other text, the empty string included, is returned unchanged.
    if (sourcePath == "codex oauth wham/usage")
        return "ChatGPT OAuth";
    if (sourcePath == "codex app-server")
        return "Codex app-server";
    if (startsWithSlash(sourcePath))
        return "Local Codex snapshot";
    return sourcePath;
}

bool CodexRateLimits::isLocalSnapshot() const
{
    return startsWithSlash(sourcePath);
}

bool CodexRateLimits::isEmptyLocalSnapshot() const
{
    // Both windows must be present: a missing one makes this false, and so does a use as small as
    // 0.1 percent.
    return isLocalSnapshot() && (!planType || planType->empty()) && primary && primary->usedPercent == 0 && secondary
        && secondary->usedPercent == 0;
}

double UsageSnapshot::primaryFraction() const
{
    return rateLimits ? optionalWindowFraction(rateLimits->primary) : -1;
}

double UsageSnapshot::secondaryFraction() const
{
    return rateLimits ? optionalWindowFraction(rateLimits->secondary) : -1;
}

UsageStatus UsageSnapshot::status() const
{
    if (!rateLimits)
        return UsageStatus::unknown;
    // Windows at 40 and 90 percent give max(0.4, 0.9) = 0.9, which is high. Limits holding neither
    // window give -1 and so unknown, just as missing limits do.
    return UsageMath::status(std::max(primaryFraction(), secondaryFraction()));
}

double ClaudeUsageSnapshot::sessionFraction() const
{
    return rateLimits ? windowFraction(rateLimits->session) : -1;
}

double ClaudeUsageSnapshot::weeklyFraction() const
{
    return rateLimits ? windowFraction(rateLimits->weekly) : -1;
}

UsageStatus ClaudeUsageSnapshot::status() const
{
    if (!rateLimits)
        return UsageStatus::unknown;
    // Only the session and weekly windows count; a full opusWeekly window does not change the
    // status.
    return UsageMath::status(std::max(sessionFraction(), weeklyFraction()));
}

double GeminiUsageItem::remainingPercent() const
{
    // Use above 100 percent leaves 0 rather than a negative rest, so 130 gives 0. There is no
    // upper bound: -5 used gives 105.
    return std::max(0.0, 100 - usedPercent);
}

std::optional<GeminiUsageItem> GeminiUsageSnapshot::currentUsage() const
{
    const auto it = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.id == "current-usage"; });
    if (it != items.end())
        return *it;
    return items.empty() ? std::nullopt : std::optional(items.front());
}

std::optional<GeminiUsageItem> GeminiUsageSnapshot::weeklyLimit() const
{
    const auto it = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.id == "weekly-limit"; });
    if (it != items.end())
        return *it;
    // The fallback goes by position, so this and currentUsage() can return the same item: they do
    // when "weekly-limit" is the only one. A lone item with another id yields no weekly limit.
    return items.size() >= 2 ? std::optional(items[1]) : std::nullopt;
}

UsageStatus GeminiUsageSnapshot::status() const
{
    if (items.empty())
        return UsageStatus::unknown;
    // The empty check above is what makes the iterator fit to dereference; max_element returns
    // end() for an empty list.
    const auto largest = std::max_element(
        items.begin(), items.end(), [](const auto& a, const auto& b) { return a.usedPercent < b.usedPercent; });
    // The percent is not clamped here, unlike a window's: 120 gives 1.2, still capped, but a
    // largest value of -5 gives -0.05 and so unknown.
    return UsageMath::status(largest->usedPercent / 100);
}

const std::array<CodexDataSource, 2> kAllCodexDataSources { CodexDataSource::liveOAuth, CodexDataSource::localFiles };

std::string_view rawValue(CodexDataSource source)
{
    return kSources[static_cast<std::size_t>(source)].raw;
}
std::optional<CodexDataSource> codexDataSourceFromRawValue(std::string_view text)
{
    // The member pointer selects the column that is compared, so titles and details are not
    // accepted as raw values.
    return caseFromRawValue<CodexDataSource>(kSources, text, &SourceRow::raw);
}
std::string_view title(CodexDataSource source)
{
    return kSources[static_cast<std::size_t>(source)].title;
}
std::string_view detail(CodexDataSource source)
{
    return kSources[static_cast<std::size_t>(source)].detail;
}

namespace CodexRateLimitWindows {

// Windows of 300 and 10,080 minutes give the short one as primary and the week as secondary. A
// lone 300-minute window fills both places, a lone week only the secondary, and an empty list
// neither.
std::pair<std::optional<RateLimitWindow>, std::optional<RateLimitWindow>> split(
    const std::vector<RateLimitWindow>& windows)
{
    std::optional<RateLimitWindow> primary;
    for (const auto& w : windows) {
        // The strict comparison keeps the first of equally long windows.
        if (w.windowMinutes != kWeekMinutes && (!primary || w.windowMinutes < primary->windowMinutes))
            primary = w;
    }
    std::optional<RateLimitWindow> secondary;
    const auto week
        = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.windowMinutes == kWeekMinutes; });
    if (week != windows.end()) {
        secondary = *week;
    } else {
        // This pass looks at all windows again, the chosen primary included.
        for (const auto& w : windows) {
            if (!secondary || w.windowMinutes > secondary->windowMinutes)
                secondary = w;
        }
    }
    return { primary, secondary };
}

} // namespace CodexRateLimitWindows

void to_json(nlohmann::json& j, const CreditBalance& value)
{
    // The assignment replaces whatever j held, so optional members have to be added after it.
    j = { { "hasCredits", value.hasCredits }, { "unlimited", value.unlimited } };
    putOptional(j, "balance", value.balance);
}

void from_json(const nlohmann::json& j, CreditBalance& value)
{
    value.hasCredits = required<bool>(j, "hasCredits");
    value.unlimited = required<bool>(j, "unlimited");
    value.balance = optional<double>(j, "balance");
}

void to_json(nlohmann::json& j, const CodexRateLimits& value)
{
    j = { { "capturedAt", value.capturedAt }, { "sourcePath", value.sourcePath } };
    putOptional(j, "primary", value.primary);
    putOptional(j, "secondary", value.secondary);
    putOptional(j, "credits", value.credits);
    putOptional(j, "planType", value.planType);
}

void from_json(const nlohmann::json& j, CodexRateLimits& value)
{
    value.primary = optional<RateLimitWindow>(j, "primary");
    value.secondary = optional<RateLimitWindow>(j, "secondary");
    value.credits = optional<CreditBalance>(j, "credits");
    value.planType = optional<std::string>(j, "planType");
    value.capturedAt = required<Date>(j, "capturedAt");
    value.sourcePath = required<std::string>(j, "sourcePath");
}

void from_json(const nlohmann::json& j, ThreadUsage& value)
{
    value.id = required<std::string>(j, "id");
    value.title = required<std::string>(j, "title");
    value.tokens = required<std::int64_t>(j, "tokens");
    value.updatedAt = required<Date>(j, "updatedAt");
    value.model = required<std::string>(j, "model");
    value.cwd = required<std::string>(j, "cwd");
}

void from_json(const nlohmann::json& j, ModelUsage& value)
{
    value.model = required<std::string>(j, "model");
    value.tokens = required<std::int64_t>(j, "tokens");
    value.threads = required<std::int64_t>(j, "threads");
}

void to_json(nlohmann::json& j, const ClaudeExtraUsage& value)
{
    // Starting from an empty object keeps a value with neither amount as {} instead of null, so it
    // still reads as present but blank.
    j = nlohmann::json::object();
    putOptional(j, "currentSpending", value.currentSpending);
    putOptional(j, "budgetLimit", value.budgetLimit);
}

void from_json(const nlohmann::json& j, ClaudeExtraUsage& value)
{
    value.currentSpending = optional<double>(j, "currentSpending");
    value.budgetLimit = optional<double>(j, "budgetLimit");
}

void to_json(nlohmann::json& j, const ClaudeRateLimits& value)
{
    j = { { "session", value.session }, { "weekly", value.weekly } };
    putOptional(j, "opusWeekly", value.opusWeekly);
    putOptional(j, "extraUsage", value.extraUsage);
}

void from_json(const nlohmann::json& j, ClaudeRateLimits& value)
{
    // Both windows are required here, whereas CodexRateLimits accepts either of its windows
    // missing.
    value.session = required<RateLimitWindow>(j, "session");
    value.weekly = required<RateLimitWindow>(j, "weekly");
    value.opusWeekly = optional<RateLimitWindow>(j, "opusWeekly");
    value.extraUsage = optional<ClaudeExtraUsage>(j, "extraUsage");
}

void to_json(nlohmann::json& j, const GeminiUsageItem& value)
{
    // The percent is stored as held, without limiting it to 0...100.
    j = { { "id", value.id }, { "title", value.title }, { "usedPercent", value.usedPercent } };
    putOptional(j, "detail", value.detail);
}

void from_json(const nlohmann::json& j, GeminiUsageItem& value)
{
    value.id = required<std::string>(j, "id");
    value.title = required<std::string>(j, "title");
    value.usedPercent = required<double>(j, "usedPercent");
    value.detail = optional<std::string>(j, "detail");
}

} // namespace tallyvane
