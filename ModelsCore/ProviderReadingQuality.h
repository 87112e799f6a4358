#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"

namespace tallyvane {

// How fresh a provider card's reading is. Colours are names the presentation kit resolves.
struct ProviderReadingQuality {
    enum class Case { freshLive, localFallback, lastGood, unavailable, notConfigured };
    Case kind = Case::notConfigured;
    std::string source {}; // freshLive and localFallback
    std::optional<Date> observedAt {}; // lastGood

    static ProviderReadingQuality freshLive(std::string source) { return { Case::freshLive, std::move(source) }; }
    static ProviderReadingQuality localFallback(std::string source)
    {
        return { Case::localFallback, std::move(source) };
    }
    static ProviderReadingQuality lastGood(std::optional<Date> at) { return { Case::lastGood, {}, at }; }
    static ProviderReadingQuality unavailable() { return { Case::unavailable }; }
    static ProviderReadingQuality notConfigured() { return { Case::notConfigured }; }

    // Formats an instant as the user's short time, without a date ("3:41 PM").
    using ShortTime = std::function<std::string(Date)>;

    std::string_view label() const;
    std::optional<std::string> detailValue(const ShortTime& shortTime) const;
    std::string detailText(const ShortTime& shortTime) const;
    bool hasReading() const;
    std::string badgeText() const;
    std::string_view symbolName() const;
    std::string_view color() const;

    bool operator==(const ProviderReadingQuality&) const = default;
};

} // namespace tallyvane
