/*
 * Describes how good a provider's reading is, as a label, a longer text, a badge, a symbol and a
 * colour. Label, symbol and colour come from one table indexed by `kind`; the badge has its own
 * wording, and the detail adds the source or the time of the last good reading.
 */
#include "ModelsCore/ProviderReadingQuality.h"

#include <array>

#include "MeterCore/Utf8Text.h"

namespace tallyvane {

namespace {
struct QualityRow {
    std::string_view label;
    std::string_view symbol;
    std::string_view color;
};

// The rows must follow the order of the Case values, since the lookups use `kind` as an unchecked
// index.
constexpr std::array<QualityRow, 5> kQualities { {
    { "Live", "bolt.circle.fill", "green" },
    { "Local", "folder.circle.fill", "blue" },
    { "Last good", "clock.badge.checkmark.fill", "orange" },
    { "Unavailable", "exclamationmark.circle.fill", "secondary" },
    { "Not configured", "questionmark.circle.fill", "secondary" },
} };

// The sign-in a source text names, in a word or two.
std::string shortSourceName(const std::string& source)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNames { {
        { "oauth", "OAuth" },
        { "claude", "Claude" },
        { "gemini", "Gemini" },
        { "local", "Local" },
        { "app", "App server" },
    } };
    const std::string lower = Utf8Text::asciiLowercase(source);
    // The first match wins, so the order of kNames matters: "Claude OAuth" gives "OAuth", not
    // "Claude". The needles are lower case because the source is lowered first; a source with no
    // match is returned as it was written.
    for (const auto& [needle, name] : kNames) {
        if (lower.find(needle) != std::string::npos)
            return std::string(name);
    }
    return source;
}
} // namespace

std::string_view ProviderReadingQuality::label() const
{
    return kQualities[static_cast<std::size_t>(kind)].label;
}

std::optional<std::string> ProviderReadingQuality::detailValue(const ShortTime& shortTime) const
{
    switch (kind) {
    case Case::freshLive:
    case Case::localFallback:
        return source;
    case Case::lastGood:
        // Without an observation time there is no detail, and detailText then shows just "Last
        // good".
        if (observedAt)
            return shortTime(*observedAt);
        break;
    case Case::unavailable:
    case Case::notConfigured:
        break;
    }
    return std::nullopt;
}

std::string ProviderReadingQuality::detailText(const ShortTime& shortTime) const
{
    std::string text(label());
    if (const auto value = detailValue(shortTime))
        text += ": " + *value;
    return text;
}

bool ProviderReadingQuality::hasReading() const
{
    // A last good value does not count as a reading here, although it may have a time to show.
    return kind == Case::freshLive || kind == Case::localFallback;
}

std::string ProviderReadingQuality::badgeText() const
{
    switch (kind) {
    case Case::freshLive:
        return "Fresh \u00B7 " + shortSourceName(source);
    case Case::localFallback:
        return "Local \u00B7 " + shortSourceName(source);
    case Case::lastGood:
        return "Last good";
    case Case::unavailable:
        return "Not refreshed";
    case Case::notConfigured:
        // Leaves the switch for the text below it, which differs from the table's label "Not
        // configured".
        break;
    }
    return "Not connected";
}

std::string_view ProviderReadingQuality::symbolName() const
{
    return kQualities[static_cast<std::size_t>(kind)].symbol;
}

std::string_view ProviderReadingQuality::color() const
{
    return kQualities[static_cast<std::size_t>(kind)].color;
}

} // namespace tallyvane
