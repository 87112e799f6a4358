/*
 * Looks the preference up in the store at each call, keeping no copy.
 */
#include "Tallyvane/Model/DockPreference.h"

#include "Platform/Qt/DefaultsStore.h"

namespace tallyvane::DockPreference {

bool showInDock(const DefaultsStore& defaults)
{
    return defaults.boolean(kKey).value_or(false);
}

} // namespace tallyvane::DockPreference
