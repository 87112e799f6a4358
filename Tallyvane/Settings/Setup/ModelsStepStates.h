#pragma once

#include <string>

#include "Tallyvane/Model/AppModelState.h"
#include "Tallyvane/Settings/Setup/SetupParts.h"

// The badges of the setup's AI-tools cards, from the central model's state and what the step
// finds on this computer. Pure.
namespace tallyvane::ModelsStepStates {

// "Connected", or "Connected · 42% used" from the first window (halves away from zero); a first
// window whose figure is not a number reads as "Connected".
std::string readingText(const ModelReading& reading);
SetupCard::State claudeState(const AppModelState& state, bool statusLineInstalled, bool ownSession);
SetupCard::State codexState(const AppModelState& state, bool codexSignedIn);

} // namespace tallyvane::ModelsStepStates
