/*
 * Turns a provider's status into the words, symbol, colour and weight shown for it. One table
 * holds the texts for each severity and the free functions look them up by the enum's value, while
 * two parsers map a status page's words onto that enum. ProviderOperationalStatus builds its
 * sentences from severity, message and owner name, with componentLabel() supplying the short name
 * that summaryLine() and readingNote() share. ProviderStatusSnapshot picks one status by provider,
 * or the heaviest incident.
 */
#include "ModelsCore/ProviderStatus.h"

#include <array>

#include "MeterCore/Utf8Text.h"
#include "MeterCore/Text.h"

namespace tallyvane {

namespace {
struct SeverityRow {
    std::string_view raw;
    int weight;
    std::string_view title;
    std::string_view phrase;
    std::string_view symbol;
    std::string_view color;
};

constexpr std::string_view kWarningSymbol = "exclamationmark.triangle.fill";

// Indexed by the enum's numeric value, so the rows must keep the enum's declaration order rather
// than the order of weight: maintenance is declared last and sits at index 5, though its weight is
// 2. A new severity needs its row at the matching position and a larger array size.
constexpr std::array<SeverityRow, 6> kSeverities { {
    { "unknown", 0, "Status unknown", "status unknown", "questionmark.circle.fill", "secondary" },
    { "operational", 1, "Operational", "operational", "checkmark.circle.fill", "green" },
    { "degraded", 3, "Degraded", "having problems", kWarningSymbol, "yellow" },
    { "partialOutage", 4, "Partial outage", "partly down", kWarningSymbol, "orange" },
    { "majorOutage", 5, "Major outage", "down for many users", kWarningSymbol, "orange" },
    { "maintenance", 2, "Maintenance", "under maintenance", kWarningSymbol, "blue" },
} };

// The Claude web application's domain: a component named after it is the "web" component.
constexpr std::string_view kClaudeWebDomain = "claude.ai";

const SeverityRow& row(ProviderStatusSeverity severity)
{
    // There is no range check, so the value must be one of the declared enumerators.
    return kSeverities[static_cast<std::size_t>(severity)];
}

std::string_view ownerName(ProviderKind provider)
{
    switch (provider) {
    case ProviderKind::codex:
        return "OpenAI";
    case ProviderKind::claude:
        return "Claude";
    case ProviderKind::gemini:
        return "Google";
    case ProviderKind::muse:
        // Leaves the switch so that the final return gives the function a value on every path.
        break;
    }
    return "Muse";
}

} // namespace

std::string_view rawValue(ProviderStatusSeverity severity)
{
    return row(severity).raw;
}
int weight(ProviderStatusSeverity severity)
{
    return row(severity).weight;
}
std::string_view title(ProviderStatusSeverity severity)
{
    return row(severity).title;
}
std::string_view phrase(ProviderStatusSeverity severity)
{
    return row(severity).phrase;
}
std::string_view symbolName(ProviderStatusSeverity severity)
{
    return row(severity).symbol;
}
std::string_view color(ProviderStatusSeverity severity)
{
    return row(severity).color;
}

// Maintenance counts as an incident too, so planned work can also become a snapshot's worst
// incident.
bool isIncident(ProviderStatusSeverity severity)
{
    return severity != ProviderStatusSeverity::unknown && severity != ProviderStatusSeverity::operational;
}

// The page's scale sits one step away from the enum's names: "major" gives partialOutage (weight
// 4), and only "critical" gives majorOutage (weight 5).
ProviderStatusSeverity severityFromIndicator(std::string_view indicator)
{
    const std::string word = Utf8Text::asciiLowercase(indicator);
    if (word == "none")
        return ProviderStatusSeverity::operational;
    if (word == "minor")
        return ProviderStatusSeverity::degraded;
    if (word == "major")
        return ProviderStatusSeverity::partialOutage;
    if (word == "critical")
        return ProviderStatusSeverity::majorOutage;
    return ProviderStatusSeverity::unknown;
}

// Here the words line up with the enum, so "major_outage" is majorOutage, unlike the indicator
// "major". The whole text must match after lower-casing; surrounding spaces are not trimmed and
// would give unknown.
ProviderStatusSeverity severityFromComponentStatus(std::string_view componentStatus)
{
    const std::string word = Utf8Text::asciiLowercase(componentStatus);
    if (word == "operational")
        return ProviderStatusSeverity::operational;
    if (word == "degraded_performance")
        return ProviderStatusSeverity::degraded;
    if (word == "partial_outage")
        return ProviderStatusSeverity::partialOutage;
    if (word == "major_outage")
        return ProviderStatusSeverity::majorOutage;
    if (word == "under_maintenance")
        return ProviderStatusSeverity::maintenance;
    return ProviderStatusSeverity::unknown;
}

ProviderOperationalStatus ProviderOperationalStatus::unchecked(ProviderKind provider, std::string source)
{
    return { provider, ProviderStatusSeverity::unknown, std::nullopt, std::move(source), std::nullopt };
}

// A message that is present wins whatever the severity, so an unknown status can still explain
// itself; the table's title stands in only when there is none.
std::string ProviderOperationalStatus::headline() const
{
    return message ? *message : std::string(title(severity));
}

std::optional<std::string> ProviderOperationalStatus::componentLabel() const
{
    if (!message)
        return std::nullopt;
    std::string label = std::string(Text::trimmed(*message));
    if (label.empty())
        return std::nullopt;
    // Comparisons use the lower-cased copy, while an unmatched label is returned with its own
    // capitals.
    const std::string lower = Utf8Text::asciiLowercase(label);
    // This is a substring test, whereas the two below need the whole label: "claude.ai website"
    // becomes "web", but "Login page" stays as it is.
    if (provider == ProviderKind::claude && lower.find(kClaudeWebDomain) != std::string::npos)
        return "web";
    if (lower == "login")
        return "login";
    if (lower == "api")
        return "API";
    return label;
}

std::string ProviderOperationalStatus::summaryLine() const
{
    const std::string owner(ownerName(provider));
    if (!isIncident()) {
        return owner
            + (severity == ProviderStatusSeverity::operational ? " status: all clear" : " status not available");
    }
    // A claude status with the message "claude.ai" reads "Claude web issue"; without a usable
    // message it reads "Claude service issue".
    const auto label = componentLabel();
    return label ? owner + " " + *label + " issue" : owner + " service issue";
}

std::string ProviderOperationalStatus::explanation() const
{
    const std::string owner(ownerName(provider));
    if (severity == ProviderStatusSeverity::operational)
        return owner + "'s public status page says services are running normally.";
    if (severity == ProviderStatusSeverity::unknown)
        return "Quotalune could not check " + owner + "'s public status page.";
    // Uses the trimmed message itself rather than componentLabel(), so the long sentence keeps the
    // page's full wording. A message of blanks counts as none and falls through to "some
    // services".
    const std::string trimmed = message ? std::string(Text::trimmed(*message)) : std::string();
    // Starts with the full stop that ends the sentence before it, so the callers below add none.
    constexpr std::string_view kTail = ". Your Quotalune balance reading may still work.";
    if (!trimmed.empty())
        return owner + "'s public status page says " + trimmed + " is " + std::string(phrase(severity))
            + std::string(kTail);
    return owner + "'s public status page says some services are " + std::string(phrase(severity)) + std::string(kTail);
}

// The severity is not consulted: the note speaks of issues in every case, so it suits only a
// status that is an incident. The quality of the reading then decides the ending, and each branch
// supplies its own punctuation.
std::string ProviderOperationalStatus::readingNote(const ProviderReadingQuality& quality) const
{
    const auto label = componentLabel();
    std::string note = std::string(ownerName(provider)) + " reports " + (label ? *label + " issues" : "service issues");
    using Case = ProviderReadingQuality::Case;
    switch (quality.kind) {
    case Case::freshLive:
    case Case::localFallback:
        return note + ", but this reading succeeded.";
    case Case::lastGood:
        return note + ". Showing the last good reading.";
    case Case::unavailable:
    case Case::notConfigured:
        break;
    }
    return note + ".";
}

ProviderOperationalStatus ProviderStatusSnapshot::status(ProviderKind provider) const
{
    switch (provider) {
    case ProviderKind::codex:
        return codex;
    case ProviderKind::claude:
        return claude;
    case ProviderKind::gemini:
        return gemini;
    case ProviderKind::muse:
        break;
    }
    return ProviderOperationalStatus::unchecked(ProviderKind::muse);
}

std::optional<ProviderOperationalStatus> ProviderStatusSnapshot::worstIncident() const
{
    std::optional<ProviderOperationalStatus> worst;
    for (const auto* status : { &codex, &claude, &gemini }) {
        // The strict comparison keeps the earlier provider on equal weights: codex and claude both
        // degraded (3 and 3) leave codex, while claude at partialOutage (4) replaces it. Unknown
        // and operational statuses are skipped, so the result is empty when nothing is wrong.
        if (status->isIncident() && (!worst || weight(status->severity) > weight(worst->severity)))
            worst = *status;
    }
    return worst;
}

} // namespace tallyvane
