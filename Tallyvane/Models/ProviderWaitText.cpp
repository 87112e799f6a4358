/*
 * Looks up one provider's busy mark before its stored message, so an old failure text stays hidden
 * during a new read; an empty message counts as none.
 */
#include "Tallyvane/Models/ProviderWaitText.h"

#include "Tallyvane/Model/AppModelState.h"

namespace tallyvane::ProviderWaitText {

std::string of(const AppModelState& state, std::string_view kind)
{
    const std::string key(kind);
    if (state.modelBusy.contains(key))
        return kWaiting;
    const auto message = state.modelMessages.find(key);
    return message == state.modelMessages.end() || message->second.empty() ? std::string(kWaiting) : message->second;
}

} // namespace tallyvane::ProviderWaitText
