/*
 * Chooses each card's badge from the facts passed in: done with a reading, waiting when connected
 * without one, and to do otherwise. Claude's connection comes from the model's state, Codex's from
 * the caller's credential check.
 */
#include "Tallyvane/Settings/Setup/ModelsStepStates.h"

#include <cmath>

#include <fmt/format.h>

namespace tallyvane::ModelsStepStates {

std::string readingText(const ModelReading& reading)
{
    // The empty check must come first, since front() on an empty list is undefined.
    if (reading.windows.empty() || !std::isfinite(reading.windows.front().used))
        return "Connected";
    // Formatting alone would round halves to even: 42.5 would give 42, while std::round makes it
    // 43 first.
    return fmt::format("Connected \u00b7 {:.0f}% used", std::round(reading.windows.front().used));
}

SetupCard::State claudeState(const AppModelState& state, bool statusLineInstalled, bool ownSession)
{
    const bool connected = state.connected.contains("claude");
    // A reading left over from a lost connection does not count.
    if (const auto reading = state.modelReadings.find("claude"); reading != state.modelReadings.end() && connected)
        return SetupCard::State::done(readingText(reading->second));
    if (!connected)
        return SetupCard::State::todo();
    // With only the status line, the next figure depends on Claude Code being used, so the text
    // says so.
    if (statusLineInstalled && !ownSession)
        return SetupCard::State::waiting("Connected. The reading appears after Claude Code's next reply.");
    return SetupCard::State::waiting("Connected. Fetching your first reading\u2026");
}

SetupCard::State codexState(const AppModelState& state, bool codexSignedIn)
{
    if (const auto reading = state.modelReadings.find("codex"); reading != state.modelReadings.end() && codexSignedIn)
        return SetupCard::State::done(readingText(reading->second));
    if (codexSignedIn)
        return SetupCard::State::waiting("Signed in. Fetching your first reading\u2026");
    return SetupCard::State::todo();
}

} // namespace tallyvane::ModelsStepStates
